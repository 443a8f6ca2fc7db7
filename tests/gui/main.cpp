#include <gtest/gtest.h>

#include <cstdlib>

#include "Gui.h"

// The font library keeps a cache that it never frees; it is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  // Never a real display, also when the binary is run by hand.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  Application->SetTitle("Sample");
  return RUN_ALL_TESTS();
}
