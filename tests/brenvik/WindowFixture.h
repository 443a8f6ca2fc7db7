// A Brenvik main window over private per-user folders, driven as a user
// drives it; dialogs are answered by a test-hook script.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "TempFolder.h"
#include "TestHook.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace BrenvikTest {

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Home / "data").c_str(), 1);
  }
  void TearDown() override { Form.reset(); }

  Brenvik::TForm1& Open() {
    Form = std::make_unique<Brenvik::TForm1>(nullptr);
    return *Form;
  }
  // A window whose general keys are set, as an encryption needs them.
  Brenvik::TForm1& OpenWithKeys(const std::string& Key1 = "first key", const std::string& Key2 = "second key") {
    Open();
    Brenvik::Keys.GeneralKey1 = Key1;
    Brenvik::Keys.GeneralKey2 = Key2;
    return *Form;
  }
  // The text of status panel I.
  std::string Status(int I) const { return Form->StatusBar1->Panels(I)->Text(); }
  bool Idle() const {
    return !Form->Button1->Enabled() && !Form->Start1->Enabled() && Form->LblEncryption->Caption() == "Not Working" &&
           !Form->LblEncryption->Checked();
  }
  void UseSpecialKeys() {
    if (Form->UseGeneralKeys1->Checked()) TestHook::UserChoose(*Form->UseSpecialKeys1);
    ASSERT_FALSE(Brenvik::Keys.UseGeneralKey);
  }
  // Answers for the two key prompts of a run with special keys.
  static void AnswerKeys(TestHook::TScript& Script, const std::string& Key1, const std::string& Key2) {
    for (const std::string& Key : {Key1, Key2})
      Script.Modal(mrOk, [Key](TForm& F) { static_cast<Brenvik::TForm2&>(F).Edit1->SetText(Key); });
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

  TTempFolder Home;  // the user's folders
  TTempFolder Docs;  // the user's files
  std::unique_ptr<Brenvik::TForm1> Form;
};

}  // namespace BrenvikTest
