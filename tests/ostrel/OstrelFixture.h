// An Ostrel main window over private per-user folders, with helpers to run
// its commands as a user does and to compute the expected coding apart from
// the window.
#pragma once

#include <memory>
#include <string>

#include "Cipher.h"
#include "ProgramWindow.h"
#include "textapp/Unit1.h"
#include "textapp/Unit2.h"

namespace OstrelTest {

class OstrelWindowTest : public TestSupport::ProgramWindowTest<Ostrel::TForm1, Ostrel::Keys> {
protected:
  void Encrypt() { TestHook::UserClick(*Form->Button1); }
  void Decrypt() { TestHook::UserClick(*Form->Button2); }
  std::string Text() const { return Form->Memo1->Text(); }
  void SetText(const std::string& T) { Form->Memo1->SetText(T); }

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
};

}  // namespace OstrelTest
