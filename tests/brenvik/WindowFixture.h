// A Brenvik main window over private per-user folders, driven as a user
// drives it; dialogs are answered by a test-hook script.
#pragma once

#include <map>
#include <string>

#include "tests/support/ProgramWindow.h"
#include "fileapp/Unit1.h"
#include "fileapp/Unit2.h"
#include "fileapp/Unit3.h"

namespace BrenvikTest {

class WindowTest : public TestSupport::ProgramWindowTest<Brenvik::TForm1, Brenvik::Keys> {
protected:
  // The text of status panel I.
  std::string Status(int I) const { return Form->StatusBar1->Panels(I)->Text(); }
  bool Idle() const {
    return !Form->Button1->Enabled() && !Form->Start1->Enabled() && Form->LblEncryption->Caption() == "Not Working" &&
           !Form->LblEncryption->Checked();
  }
  // Chooses one file by typing its name, then starts the run with the button.
  void RunOn(const std::string& Path) {
    TestHook::UserType(*Form->OpenFile, Path);
    ASSERT_TRUE(Form->Button1->Enabled()) << Path;
    TestHook::UserClick(*Form->Button1);
  }
  void ChooseFolder(TestHook::TScript& Script, TMenuItem& Item, const std::string& Folder) {
    Script.Folder(Folder);
    TestHook::UserChoose(Item);
  }
  // Makes Folder with Files (name and content) and encrypts them all in a
  // folder run of the open window.
  void EncryptFolder(TestHook::TScript& Script, const std::string& Folder,
                     const std::map<std::string, std::string>& Files) {
    TestSupport::MakeFolder(Folder);
    for (const auto& [Name, Content] : Files) TestSupport::WriteFile(Folder + "/" + Name, Content);
    ChooseFolder(Script, *Form->SelectDirectory1, Folder);
    TestHook::UserClick(*Form->Button1);
    const std::string All = std::to_string(Files.size());
    ASSERT_EQ(Status(1), "Encrypted " + All + " of " + All + " file(s)");
  }
  // The files a, b and c, each Size bytes of its own letter.
  void EncryptThreeFiles(TestHook::TScript& Script, const std::string& Folder, size_t Size) {
    EncryptFolder(Script, Folder,
                  {{"a", std::string(Size, 'a')}, {"b", std::string(Size, 'b')}, {"c", std::string(Size, 'c')}});
  }

  TestSupport::TTempFolder Docs;  // the user's files
};

}  // namespace BrenvikTest
