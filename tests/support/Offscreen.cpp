#include "tests/support/Offscreen.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gui/Gui.h"
#include "tests/support/ModalGuard.h"

// The font library keeps a cache that it never frees; it is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace TestSupport {

int RunOffscreenTests(int argc, char** argv, const char* Title, void (*Start)()) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  if (Start) Start();
  Application->Initialize();
  Application->SetTitle(Title);
  GuardModalWindows();
  return RUN_ALL_TESTS();
}

}  // namespace TestSupport
