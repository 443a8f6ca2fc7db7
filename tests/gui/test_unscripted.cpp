// A window suite never waits for a user: a dialog that no script answers
// and no test awaits fails the test at once, named by what it says, and is
// closed as a user closing it would close it.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <functional>
#include <string>

#include "tests/gui/SampleWindow.h"

TEST(UnscriptedDialogTest, FailsTheTestAtOnceAndIsClosedAsByTheUser) {
  TKeyDialog Key(nullptr);
  const struct {
    const char* Dialog;
    std::function<bool()> ClosedByTheUser;  // opens it; whether it got a closing user's answer
    std::string Names;                      // what the failure says of it
  } Cases[] = {
      {"message box",
       [] {
         ShowMessageBox("Input is not an valid MIME Base 64 Format.", TMsgIcon::Error, "Mirendo");
         return true;
       },
       "titled \"Mirendo\", saying \"Input is not an valid MIME Base 64 Format.\""},
      {"question, Yes by default", [] { return !AskYesNo("Replace 2 file(s)?", "Veltrano", true); },
       "titled \"Veltrano\", saying \"Replace 2 file(s)?\""},
      {"open-file dialog", [] { return !PromptForFileName("Open a file", "*.*", "/"); }, "titled \"Open a file\""},
      {"folder chooser", [] { return !BrowseForFolder("Encrypt Folder", "Any file will be included."); },
       "titled \"Encrypt Folder\", saying \"Any file will be included."},
      {"modal form", [&] { return Key.ShowModal() == mrCancel; }, "titled \"Encyption Key\""},
  };
  for (const auto& C : Cases) {
    bool Closed = false;
    EXPECT_NONFATAL_FAILURE(Closed = C.ClosedByTheUser(), C.Names);
    EXPECT_TRUE(Closed) << C.Dialog;
  }
}
