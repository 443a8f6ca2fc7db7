// Window tests run on Qt's offscreen platform with the library started, as
// the program starts it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Gui.h"
#include "VexelUtil.h"

// The font library keeps a cache that it never frees; it is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  LibraryStart();
  Application->Initialize();
  Application->SetTitle("Mirendo");
  return RUN_ALL_TESTS();
}
