// The text area of the main window as the user edits it: what is pasted or
// typed around a decrypted long line is what gets encrypted, and a command's
// result can be undone.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "tests/ostrel/OstrelFixture.h"

using namespace Ostrel;
using namespace OstrelTest;

namespace {

void Press(QWidget* W, Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = QString()) {
  QKeyEvent Down(QEvent::KeyPress, Key, Mods, Text);
  QApplication::sendEvent(W, &Down);
}

}  // namespace

// A 100,000-character line is decrypted into the window; the edits below
// read back, and encrypt, as the same edits on the plain line.
TEST_F(OstrelWindowTest, EditsOfADecryptedLongLineAreEncryptedAsMade) {
  OpenWithKeys("k1", "k2");
  auto* Q = static_cast<QPlainTextEdit*>(Form->Memo1->Handle());
  std::string Line;
  for (int I = 0; Line.size() < 100000; ++I) Line += char('a' + I % 26);
  const struct {
    const char* What;
    int From, To;  // the selection pasted over
    bool UndoRedo;
    std::string Expected;
  } Cases[] = {
      // The selection's 1,500 places hold 1,499 characters and one row break.
      {"a paste at the start", 0, 0, false, "Dear Bob, " + Line},
      {"a paste over a selection from the start", 0, 1500, false, "Dear Bob, " + Line.substr(1499)},
      {"a paste at the start undone and redone", 0, 0, true, "Dear Bob, " + Line},
  };
  for (const auto& C : Cases) {
    SetText(Line);
    Encrypt();
    Decrypt();
    ASSERT_EQ(Text(), Line);
    QTextCursor Cursor(Q->document());
    Cursor.setPosition(C.From);
    Cursor.setPosition(C.To, QTextCursor::KeepAnchor);
    Q->setTextCursor(Cursor);
    QGuiApplication::clipboard()->setText("Dear Bob, ");
    Press(Q, Qt::Key_V, Qt::ControlModifier);
    if (C.UndoRedo) {
      Press(Q, Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(Text(), Line) << C.What;
      Press(Q, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    QApplication::processEvents();
    EXPECT_EQ(Text(), C.Expected) << C.What;
    Encrypt();
    EXPECT_EQ(Text(), Encrypted(C.Expected, "k1", "k2")) << C.What;
  }
}

// Each command's result is one step that Ctrl+Z takes back, also when a
// wrong key gave characters that cannot be shown.
TEST_F(OstrelWindowTest, CtrlZUndoesACommand) {
  OpenWithKeys("one", "two");
  auto* Q = static_cast<QPlainTextEdit*>(Form->Memo1->Handle());
  const std::string Plain = "a secret sentence";
  SetText(Plain);
  Encrypt();
  const std::string Coded = Text();
  Keys.GeneralKey1 = "not one";
  Decrypt();
  ASSERT_NE(Text(), Plain);
  Press(Q, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), Coded);
  Press(Q, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), Plain);
  Keys.GeneralKey1 = "one";
  Encrypt();
  TestHook::UserClick(*Form->Button2);
  Press(Q, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), Coded);
}

// Words typed at the start of a decrypted long line are one step: one Ctrl+Z
// gives the decrypted line back, and redone they are encrypted as typed.
TEST_F(OstrelWindowTest, TypingIntoADecryptedLongLineIsOneStep) {
  OpenWithKeys("k1", "k2");
  auto* Q = static_cast<QPlainTextEdit*>(Form->Memo1->Handle());
  std::string Line;
  for (int I = 0; Line.size() < 100000; ++I) Line += I % 7 == 6 ? ' ' : char('a' + I % 26);
  SetText(Line);
  Encrypt();
  Decrypt();
  ASSERT_EQ(Text(), Line);
  Press(Q, Qt::Key_Home, Qt::ControlModifier);
  for (const char C : std::string("Dear Bob "))
    Press(Q, Qt::Key(QChar(C).toUpper().unicode()), Qt::NoModifier, QString(QChar(C)));
  Press(Q, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(Text() == Line);
  Press(Q, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Text() == "Dear Bob " + Line);
  Encrypt();
  EXPECT_EQ(Text(), Encrypted("Dear Bob " + Line, "k1", "k2"));
}
