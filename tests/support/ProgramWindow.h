// A test of one program's main window over a home folder of its own,
// driven as a user drives it; dialogs are answered by a test-hook script.
// Both programs' windows have the same key menu and key prompt.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appcommon/KeySettings.h"
#include "tests/support/TempFolder.h"
#include "platform/gui/TestHook.h"

namespace TestSupport {

// TMainForm is the program's main window, Keys its key settings.
template <class TMainForm, KeySettings::TKeySettings& Keys>
class ProgramWindowTest : public ::testing::Test {
protected:
  void TearDown() override { Form.reset(); }

  TMainForm& Open() {
    Form = std::make_unique<TMainForm>(nullptr);
    return *Form;
  }
  // A window whose general keys are set, as an encryption needs them.
  TMainForm& OpenWithKeys(const std::string& Key1 = "first key", const std::string& Key2 = "second key") {
    Open();
    Keys.GeneralKey1 = Key1;
    Keys.GeneralKey2 = Key2;
    return *Form;
  }
  void UseSpecialKeys() {
    if (Form->UseGeneralKeys1->Checked()) TestHook::UserChoose(*Form->UseSpecialKeys1);
    ASSERT_FALSE(Keys.UseGeneralKey);
  }
  // Answers for the two key prompts of a run with special keys.
  static void AnswerKeys(TestHook::TScript& Script, const std::string& Key1, const std::string& Key2) {
    for (const std::string& Key : {Key1, Key2})
      Script.Modal(mrOk, [Key](TForm& F) { static_cast<KeySettings::TKeyEntryForm&>(F).Edit1->SetText(Key); });
  }

  // Answers for the two key prompts as a user gives them: the key typed
  // into whatever has the focus, then a click on Continue, which takes the
  // focus with it. Each prompt must open empty, its key box focused.
  static void TypeKeys(TestHook::TScript& Script, const std::string& Key1, const std::string& Key2) {
    for (const std::string& Key : {Key1, Key2})
      Script.Modal(mrNone, [Key](TForm& F) {
        auto& D = static_cast<KeySettings::TKeyEntryForm&>(F);
        EXPECT_EQ(QApplication::focusWidget(), D.Edit1->Handle()) << D.Caption();
        EXPECT_EQ(D.Edit1->Text(), "") << D.Caption();
        TestHook::UserKeys(F, Key);
        TestHook::UserClick(*D.Button1);
      });
  }
  // Opens the general-keys dialog and types two new keys, Tab between them,
  // over the stored ones, then saves. The keys must replace what the boxes
  // held, also when Save has been clicked before: the typed keys are the
  // ones in force afterwards.
  void TypeGeneralKeys(TestHook::TScript& Script, const std::string& Key1, const std::string& Key2) {
    Script.Modal(mrNone, [Key1, Key2](TForm& F) {
      auto& D = static_cast<KeySettings::TGeneralKeysForm&>(F);
      EXPECT_EQ(QApplication::focusWidget(), D.EdtKey1->Handle());
      TestHook::UserKeys(F, Key1 + "\t" + Key2);
      TestHook::UserClick(*D.BtnSave);
    });
    TestHook::UserChoose(*Form->SetGeneralKeys1);
    EXPECT_EQ(Keys.GeneralKey1, Key1) << "typed over the stored keys";
    EXPECT_EQ(Keys.GeneralKey2, Key2) << "typed over the stored keys";
  }

  // Whether the script saw exactly one message box, and it said Text.
  static ::testing::AssertionResult OneMessage(const TestHook::TScript& Script, const std::string& Text) {
    const auto Boxes = Script.Messages();
    if (Boxes.size() != 1) return ::testing::AssertionFailure() << Boxes.size() << " message boxes were shown";
    if (Boxes[0].Text != Text)
      return ::testing::AssertionFailure() << "the message box said \"" << Boxes[0].Text << '"';
    return ::testing::AssertionSuccess();
  }

  // A dialog button: its caption and the result it closes the dialog with.
  static void ExpectButton(const TButton& Button, const std::string& Caption, int Result) {
    EXPECT_EQ(Button.Caption(), Caption) << Button.Name();
    EXPECT_EQ(Button.ModalResult(), Result) << Button.Name();
  }

  // The window as it is drawn now, shown first if it was not yet.
  QImage Grab() {
    Form->Show();
    Application->ProcessMessages();
    return Form->Window()->grab().toImage();
  }
  // The window shown and dragged to W x H, as a user drags its border;
  // answers the size it took.
  QSize ShrinkTo(int W, int H) {
    Form->Show();
    Form->Window()->resize(W, H);
    Application->ProcessMessages();
    return Form->Window()->size();
  }
  // The window dragged to a size far too small for its controls: whether it
  // kept a larger size at which every control is usable.
  ::testing::AssertionResult HoldsItsControlsWhenShrunk() {
    const QSize Shrunk = ShrinkTo(80, 60);
    if (Shrunk.width() <= 80 || Shrunk.height() <= 60)
      return ::testing::AssertionFailure() << "the window took " << Shrunk.width() << " x " << Shrunk.height();
    return EveryControlUsable();
  }
  // Whether every control shows whole inside the part of the window it
  // stands in, clear of the controls beside it (an empty label takes no room).
  ::testing::AssertionResult EveryControlUsable() const {
    std::vector<std::string> Problems;
    const QRect Client = Form->ClientWidget()->geometry();
    if (!Form->Window()->rect().contains(Client)) Problems.push_back("the client area lies outside the window");
    if (Form->MenuBar() && Form->MenuBar()->geometry().intersects(Client))
      Problems.push_back("the menu bar covers the client area");
    CheckControls(*Form, Problems);
    if (Problems.empty()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult Failure = ::testing::AssertionFailure();
    for (const std::string& P : Problems) Failure << P << "; ";
    return Failure;
  }

  // Where a picture for docs/ goes: the suite's build folder.
  static std::string ShotPath(const std::string& Name) { return std::string(VX_SHOT_DIR) + "/" + Name; }

  // A separator is its line alone: no text that a style would draw beside it.
  static void ExpectBareSeparators(std::initializer_list<TMenuItem*> Separators) {
    for (TMenuItem* Separator : Separators) {
      EXPECT_EQ(Separator->Caption(), "-");
      EXPECT_TRUE(Separator->Action()->isSeparator()) << Separator->Name();
      EXPECT_TRUE(Separator->Action()->text().isEmpty()) << Separator->Name();
    }
  }

  TTempHome Home;  // the user's folders
  std::unique_ptr<TMainForm> Form;

private:
  static void CheckControls(const TWinControl& Parent, std::vector<std::string>& Problems) {
    const QRect Room = Parent.ClientWidget()->rect();
    std::vector<std::pair<const TControl*, QRect>> Placed;
    for (int I = 0; I < Parent.ControlCount(); ++I) {
      const TControl* C = Parent.Controls(I);
      const QRect At = C->Handle()->geometry();
      if (!C->Visible() || (At.isEmpty() && dynamic_cast<const TLabel*>(C))) continue;
      if (At.isEmpty()) Problems.push_back(C->Name() + " has no room");
      if (!Room.contains(At)) Problems.push_back(C->Name() + " lies outside " + Parent.Name());
      for (const auto& [Other, OtherAt] : Placed)
        if (At.intersects(OtherAt)) Problems.push_back(C->Name() + " overlaps " + Other->Name());
      Placed.emplace_back(C, At);
      if (auto* W = dynamic_cast<const TWinControl*>(C)) CheckControls(*W, Problems);
    }
  }
};

}  // namespace TestSupport
