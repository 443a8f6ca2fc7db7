// Window tests run on Qt's offscreen platform with the library started.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Gui.h"
#include "VexelUtil.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  LibraryStart();
  Application->Initialize();
  Application->SetTitle("Veltrano");
  return RUN_ALL_TESTS();
}
