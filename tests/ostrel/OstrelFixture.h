// An Ostrel main window over private per-user folders, with helpers to run
// its commands as a user does; the expected coding comes from OstrelStages.h.
#pragma once

#include <string>

#include "tests/ostrel/OstrelStages.h"
#include "tests/support/ProgramWindow.h"
#include "textapp/Unit1.h"
#include "textapp/Unit2.h"

namespace OstrelTest {

using OstrelStages::Encrypted;

class OstrelWindowTest : public TestSupport::ProgramWindowTest<Ostrel::TForm1, Ostrel::Keys> {
protected:
  void Encrypt() { TestHook::UserClick(*Form->Button1); }
  void Decrypt() { TestHook::UserClick(*Form->Button2); }
  std::string Text() const { return Form->Memo1->Text(); }
  void SetText(const std::string& T) { Form->Memo1->SetText(T); }
};

}  // namespace OstrelTest
