// An Ostrel main window over private per-user folders, with helpers to run
// its commands as a user does and to compute the expected coding apart from
// the window.
#pragma once

#include <memory>
#include <string>

#include "Cipher.h"
#include "TempHome.h"
#include "TestHook.h"
#include "textapp/Unit1.h"
#include "textapp/Unit2.h"

namespace OstrelTest {

class OstrelWindowTest : public TempHome {
protected:
  void TearDown() override {
    Form.reset();
    TempHome::TearDown();
  }

  Ostrel::TForm1& Open() {
    Form = std::make_unique<Ostrel::TForm1>(nullptr);
    return *Form;
  }
  // Opens the window and gives it two general keys of the test's own.
  Ostrel::TForm1& OpenWithKeys(const std::string& Key1 = "first key", const std::string& Key2 = "second key") {
    Open();
    Ostrel::Keys.GeneralKey1 = Key1;
    Ostrel::Keys.GeneralKey2 = Key2;
    return *Form;
  }
  void Encrypt() { TestHook::UserClick(*Form->Button1); }
  void Decrypt() { TestHook::UserClick(*Form->Button2); }
  std::string Text() const { return Form->Memo1->Text(); }
  void SetText(const std::string& T) { Form->Memo1->SetText(T); }

  void UseSpecialKeys() {
    if (Form->UseGeneralKeys1->Checked()) TestHook::UserChoose(*Form->UseSpecialKeys1);
    ASSERT_FALSE(Ostrel::Keys.UseGeneralKey);
  }
  // Answers for the two key prompts of a command with special keys.
  static void AnswerKeys(TestHook::TScript& Script, const std::string& Key1, const std::string& Key2) {
    for (const std::string& Key : {Key1, Key2})
      Script.Modal(mrOk, [Key](TForm& F) { static_cast<Ostrel::TForm2&>(F).Edit1->SetText(Key); });
  }

  // One stage as the library codes it, apart from the window and its managers.
  static std::string Stage(const char* CipherName, const std::string& Key, const std::string& In,
                           TProcessAction Action) {
    std::unique_ptr<TCipher> C(TCipher::Create(FindCipherClass(CipherName)));
    C->Mode = cmCTS;
    C->InitKey(Key, nullptr);
    return C->ProcessText(In, Action);
  }
  // The two stages of an encryption: Blowfish with the first key, then Q128
  // with the second.
  static std::string Expected(const std::string& Plain, const std::string& Key1, const std::string& Key2) {
    return Stage("TCipher_Q128", Key2, Stage("TCipher_Blowfish", Key1, Plain, acEncode), acEncode);
  }

  std::unique_ptr<Ostrel::TForm1> Form;
};

}  // namespace OstrelTest
