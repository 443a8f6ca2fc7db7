// Window tests run on Qt's offscreen platform with the library started.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Gui.h"
#include "VexelUtil.h"

// The font library keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  LibraryStart();
  Application->Initialize();
  Application->SetTitle("Veltrano");
  return RUN_ALL_TESTS();
}
