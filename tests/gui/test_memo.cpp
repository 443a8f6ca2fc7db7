#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <memory>

#include "SampleForm.h"

namespace {
struct MemoTest : ::testing::Test {
  std::unique_ptr<TSampleForm> Form = std::make_unique<TSampleForm>(nullptr);
};
}  // namespace

TEST_F(MemoTest, TextRules) {
  using namespace std::string_literals;
  struct Case {
    std::string Set, Read;
  };
  const Case Cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a\rb", "a\r\nb"},
      {"a\nb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},
      {"a\n\rb", "a\r\n\r\nb"},
      {"a\r\r\nb", "a\r\n\r\nb"},
      {"\n", "\r\n"},
      {"end\r\n", "end\r\n"},
      {"cut\0here"s, "cut"},
      {"\0"s, ""},
      {"line\r\0\n"s, "line\r\n"},
      {"\xff\xfe\x80 not UTF-8", "\xff\xfe\x80 not UTF-8"},
      {"caf\xc3\xa9\n\xe2\x82\xac", "caf\xc3\xa9\r\n\xe2\x82\xac"},
  };
  for (const Case& C : Cases) {
    Form->Memo1->SetText(C.Set);
    EXPECT_EQ(Form->Memo1->Text(), C.Read) << "set: " << C.Set;
  }
  Form->Memo1->SetText("one\ntwo\r\n\r\nfour");
  EXPECT_EQ(Form->Memo1->Lines(), (std::vector<std::string>{"one", "two", "", "four"}));
  EXPECT_EQ(static_cast<QPlainTextEdit*>(Form->Memo1->Handle())->document()->blockCount(), 4);
}

TEST_F(MemoTest, ReadsWhatTheUserTyped) {
  TMemo& M = *Form->Memo1;
  M.SetText("first");
  auto* Q = static_cast<QPlainTextEdit*>(M.Handle());
  Q->moveCursor(QTextCursor::End);
  Q->insertPlainText("\nsecond\xc2\xa0line");  // a no-break space stays one
  EXPECT_EQ(M.Text(), "first\r\nsecond\xc2\xa0line");
}

// A line too long to lay out in one piece is shown in rows, one block each,
// and still reads back as one line, also after edits in and across rows.
TEST_F(MemoTest, ShowsLongLinesInRowsAndReadsThemWhole) {
  TMemo& M = *Form->Memo1;
  auto* Q = static_cast<QPlainTextEdit*>(M.Handle());
  const size_t Row = TMemo::DisplayRow;
  std::string Line(5 * Row, ' ');
  for (size_t I = 0; I < Line.size(); ++I) Line[I] = static_cast<char>('A' + I % 26);
  const std::string Head = "head\r\n", Tail = "\r\ntail";

  // Characters of two and four bytes across the places where rows are cut.
  std::string Wide;
  while (Wide.size() < 5 * Row) Wide += "\xc3\xa9x\xf0\x9f\x94\x91";
  for (const std::string& L : {Line, Wide}) {
    M.SetText(Head + L + Tail);
    EXPECT_EQ(M.Text(), Head + L + Tail);
    EXPECT_GT(Q->document()->blockCount(), 4);
  }

  // Edits at the start of the second row of Line, which the document holds
  // at Start; the line's bytes and the document's characters agree there.
  const int Start = static_cast<int>(4 + 1 + Row + 1);
  struct Case {
    const char* What;
    std::function<void(QTextCursor&)> Edit;
    std::string Line;
  };
  const Case Cases[] = {
      {"typed at a row's start",
       [&](QTextCursor& C) {
         C.setPosition(Start);
         C.insertText("#");
       },
       Line.substr(0, Row) + "#" + Line.substr(Row)},
      {"typed at a row's end",
       [&](QTextCursor& C) {
         C.setPosition(Start - 1);
         C.insertText("#");
       },
       Line.substr(0, Row) + "#" + Line.substr(Row)},
      {"a break typed in a row",
       [&](QTextCursor& C) {
         C.setPosition(Start + 3);
         C.insertBlock();
       },
       Line.substr(0, Row + 3) + "\r\n" + Line.substr(Row + 3)},
      {"a selection across a row break removed",
       [&](QTextCursor& C) {
         C.setPosition(Start - 3);
         C.setPosition(Start + 2, QTextCursor::KeepAnchor);
         C.removeSelectedText();
       },
       Line.substr(0, Row - 2) + Line.substr(Row + 2)},
      {"the row break replaced by a typed break",
       [&](QTextCursor& C) {
         C.setPosition(Start - 1);
         C.setPosition(Start, QTextCursor::KeepAnchor);
         C.insertBlock();
       },
       Line.substr(0, Row) + "\r\n" + Line.substr(Row)},
      {"the row break itself removed",
       [&](QTextCursor& C) {
         C.setPosition(Start);
         C.deletePreviousChar();
       },
       Line},
      {"a format set across a row break",
       [&](QTextCursor& C) {
         C.setPosition(Start - 3);
         C.setPosition(Start + 3, QTextCursor::KeepAnchor);
         QTextCharFormat Bold;
         Bold.setFontWeight(QFont::Bold);
         C.mergeCharFormat(Bold);
       },
       Line},
      {"typed before the line",
       [&](QTextCursor& C) {
         C.setPosition(1);
         C.insertText("##");
       },
       Line},
      {"two row breaks removed, then typed over and beside",
       [&](QTextCursor& C) {
         C.setPosition(Start - 3);
         C.setPosition(Start + static_cast<int>(Row) + 4, QTextCursor::KeepAnchor);
         C.removeSelectedText();
         C.insertText("#");
         C.setPosition(Start + 5);
         C.setPosition(Start + 7, QTextCursor::KeepAnchor);
         C.insertText("%");
       },
       Line.substr(0, Row - 2) + "#" + Line.substr(2 * Row + 3, 7) + "%" + Line.substr(2 * Row + 12)},
  };
  // Each edit is undone and redone whole: a row break taken away by an
  // edit comes back as a row break, not as a break in the line.
  QTextDocument* D = Q->document();
  for (const Case& K : Cases) {
    const std::string Shown = Head + Line + Tail;
    M.SetText(Shown);
    const int Base = D->availableUndoSteps();
    QTextCursor C(D);
    K.Edit(C);
    const std::string Before = std::string(K.What) == "typed before the line" ? "h##ead\r\n" : Head;
    const std::string Edited = Before + K.Line + Tail;
    EXPECT_EQ(M.Text(), Edited) << K.What;
    for (int Round = 0; Round < 2; ++Round) {
      while (D->availableUndoSteps() > Base) D->undo();
      EXPECT_EQ(M.Text(), Shown) << "undone, " << K.What;
      while (D->isRedoAvailable()) D->redo();
      EXPECT_EQ(M.Text(), Edited) << "redone, " << K.What;
    }
  }

  // Backspace at a row's start and Delete at a row's end remove the
  // character beyond the break the user does not see.
  const struct {
    Qt::Key Key;
    int At;
    std::string Line;
  } Keys[] = {{Qt::Key_Backspace, Start, Line.substr(0, Row - 1) + Line.substr(Row)},
              {Qt::Key_Delete, Start - 1, Line.substr(0, Row) + Line.substr(Row + 1)}};
  for (const auto& K : Keys) {
    M.SetText(Head + Line + Tail);
    QTextCursor C(Q->document());
    C.setPosition(K.At);
    Q->setTextCursor(C);
    QKeyEvent Press(QEvent::KeyPress, K.Key, Qt::NoModifier);
    QApplication::sendEvent(Q, &Press);
    EXPECT_EQ(M.Text(), Head + K.Line + Tail) << K.Key;
    Q->undo();
    EXPECT_EQ(M.Text(), Head + Line + Tail) << "undone, " << K.Key;
  }

  // Copied, the rows are one line again; a real break stays one.
  M.SetText(Head + Line + Tail);
  QTextCursor Part(Q->document());
  Part.setPosition(2);
  Part.setPosition(Start + 5, QTextCursor::KeepAnchor);
  Q->setTextCursor(Part);
  Q->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "ad\n" + Line.substr(0, Row + 5));
}

TEST_F(MemoTest, Capacity) {
  const size_t Cap = TMemo::MemoCapacity;
  EXPECT_EQ(Cap, size_t(64) << 20);
  EXPECT_EQ(TMemo::NormalizeText(std::string(Cap, 'x')).size(), Cap);
  EXPECT_THROW(TMemo::NormalizeText(std::string(Cap + 1, 'x')), Exception);
  // Line breaks that grow into CR LF count as they are held.
  EXPECT_THROW(TMemo::NormalizeText(std::string(Cap / 2 + 1, '\n')), Exception);
  // Beyond the first zero byte nothing counts.
  std::string Long = "short" + std::string(1, '\0') + std::string(Cap, 'y');
  EXPECT_EQ(TMemo::NormalizeText(Long), "short");

  Form->Memo1->SetText("kept");
  try {
    Form->Memo1->SetText(std::string(Cap + 1, 'z'));
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Text exceeds memo capacity");
  }
  EXPECT_EQ(Form->Memo1->Text(), "kept");
}

namespace {
void Press(QWidget* W, Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = QString()) {
  QKeyEvent Down(QEvent::KeyPress, Key, Mods, Text);
  QApplication::sendEvent(W, &Down);
  QKeyEvent Up(QEvent::KeyRelease, Key, Mods, Text);
  QApplication::sendEvent(W, &Up);
}

void Select(QPlainTextEdit* Q, int From, int To) {
  QTextCursor C(Q->document());
  C.setPosition(From);
  C.setPosition(To, QTextCursor::KeepAnchor);
  Q->setTextCursor(C);
}

// Whether every line longer than LongLine is shown in rows no longer than
// DisplayRow, and every other line in one block.
bool ShownInRows(QPlainTextEdit* Q) {
  for (QTextBlock B = Q->document()->begin(); B.isValid(); B = B.next())
    if (size_t(B.length() - 1) > TMemo::DisplayRow) return false;
  return true;
}

std::string Words(size_t Size) {
  static const char* const W[] = {"Dear", "Bob", "the", "meeting", "moved", "to", "Thursday", "at", "noon"};
  std::string S;
  for (size_t I = 0; S.size() < Size; ++I) S += std::string(I ? " " : "") + W[I % 9];
  return S.substr(0, Size);
}
}  // namespace

// Edits as the user makes them, through the keyboard and the clipboard, on a
// long line shown in rows: the text reads back as the same edits give on a
// plain string, the long lines stay in rows, and undo and redo return the
// texts before and after.
TEST_F(MemoTest, EditsOfLongLinesReadBackAsMade) {
  TMemo& M = *Form->Memo1;
  auto* Q = static_cast<QPlainTextEdit*>(M.Handle());
  QClipboard* Clip = QGuiApplication::clipboard();
  const std::string Base64Line(100000, 'Q'), Prose = Words(100000);
  const QString Pasted5k = QString::fromStdString(Words(5000));
  struct Case {
    const char* What;
    std::string Start;
    std::function<void()> Edit;
    std::function<std::string(std::string)> Model;
  };
  auto Paste = [&](const QString& T) {
    Clip->setText(T);
    Press(Q, Qt::Key_V, Qt::ControlModifier);
  };
  const Case Cases[] = {
      {"a paste at the very start", Base64Line,
       [&] {
         Press(Q, Qt::Key_Home, Qt::ControlModifier);
         Paste("Dear Bob, ");
       },
       [](std::string S) { return "Dear Bob, " + S; }},
      {"a paste at the start of prose", Prose,
       [&] {
         Press(Q, Qt::Key_Home, Qt::ControlModifier);
         Paste("Dear Bob, ");
       },
       [](std::string S) { return "Dear Bob, " + S; }},
      {"a paste over a selection from the start across rows", Base64Line,
       [&] {
         Select(Q, 0, 1500);
         Paste("one\ntwo");
       },
       [](std::string S) { return "one\r\ntwo" + S.substr(1499); }},
      {"a paste over a selection from the start within a row", Prose,
       [&] {
         Select(Q, 0, 10);
         Paste("Hi");
       },
       [](std::string S) { return "Hi" + S.substr(10); }},
      {"a long line pasted in the middle", Base64Line,
       [&] {
         Select(Q, 3000, 3000);
         Paste(Pasted5k);
       },
       [&](std::string S) { return S.substr(0, 2998) + Pasted5k.toStdString() + S.substr(2998); }},
      {"characters typed at the start", Base64Line,
       [&] {
         Press(Q, Qt::Key_Home, Qt::ControlModifier);
         Press(Q, Qt::Key_A, Qt::NoModifier, "a");
         Press(Q, Qt::Key_B, Qt::NoModifier, "b");
       },
       [](std::string S) { return "ab" + S; }},
      {"a break typed at the start", Base64Line,
       [&] {
         Press(Q, Qt::Key_Home, Qt::ControlModifier);
         Press(Q, Qt::Key_Return, Qt::NoModifier, "\r");
       },
       [](std::string S) { return "\r\n" + S; }},
      {"a line of some thousand characters typed into a short one", "short",
       [&] {
         Press(Q, Qt::Key_End, Qt::ControlModifier);
         for (int I = 0; I < 2100; ++I) Press(Q, Qt::Key_X, Qt::NoModifier, "x");
       },
       [](std::string S) { return S + std::string(2100, 'x'); }},
      {"everything selected and pasted over", Prose,
       [&] {
         Press(Q, Qt::Key_A, Qt::ControlModifier);
         Paste(QString::fromStdString(Base64Line));
       },
       [&](std::string) { return Base64Line; }},
  };
  QTextDocument* D = Q->document();
  for (const Case& K : Cases) {
    M.SetText(K.Start);
    const int Level = D->availableUndoSteps();
    K.Edit();
    QApplication::processEvents();
    const std::string Edited = K.Model(K.Start);
    EXPECT_EQ(M.Text(), Edited) << K.What;
    EXPECT_TRUE(ShownInRows(Q)) << K.What;
    for (int Round = 0; Round < 2; ++Round) {
      while (D->availableUndoSteps() > Level) Press(Q, Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(M.Text(), K.Start) << "undone, " << K.What;
      while (D->isRedoAvailable()) Press(Q, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      EXPECT_EQ(M.Text(), Edited) << "redone, " << K.What;
      EXPECT_TRUE(ShownInRows(Q)) << "redone, " << K.What;
    }
  }
}

// Setting the text is a step of its own: undo brings back what was there.
TEST_F(MemoTest, SettingTheTextCanBeUndone) {
  TMemo& M = *Form->Memo1;
  auto* Q = static_cast<QPlainTextEdit*>(M.Handle());
  const std::string Long(5000, 'Z');
  M.SetText("before");
  M.SetText(Long);
  M.SetText("\xef\xbf\xbd after");
  Press(Q, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(M.Text(), Long);
  Press(Q, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(M.Text(), "before");
  Press(Q, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(M.Text(), Long);
  // What is typed just after is a step of its own, not part of the setting.
  M.SetText("set");
  Press(Q, Qt::Key_End, Qt::ControlModifier);
  Press(Q, Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(M.Text(), "setx");
  Press(Q, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(M.Text(), "set");
}

// What is copied holds the characters of the text, no-break spaces and all,
// and a line shown in rows goes out as one line.
TEST_F(MemoTest, CopiesTheCharactersItHolds) {
  TMemo& M = *Form->Memo1;
  auto* Q = static_cast<QPlainTextEdit*>(M.Handle());
  const std::string Text =
      "a\xc2\xa0"
      "b\r\n" +
      std::string(3000, 'c') +
      "\xc2\xa0"
      "d";
  for (const std::string& T : {std::string("no\xc2\xa0"
                                           "break"),
                               Text}) {
    M.SetText(T);
    Press(Q, Qt::Key_A, Qt::ControlModifier);
    Press(Q, Qt::Key_C, Qt::ControlModifier);
    QString Expected = QString::fromStdString(T);
    Expected.replace("\r\n", "\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Expected);
  }
  // And a paste of it gives the same text again.
  Press(Q, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(M.Text(), Text);
}

// Rows end after a space near their end where there is one; a cursor key
// crosses a row break in one press, and word moves and a double click's word
// do not stop at one.
TEST_F(MemoTest, RowsBreakAtSpacesAndMovesPassThem) {
  TMemo& M = *Form->Memo1;
  auto* Q = static_cast<QPlainTextEdit*>(M.Handle());
  QTextDocument* D = Q->document();
  M.SetText(Words(10000));
  for (QTextBlock B = D->begin(); B.next().isValid(); B = B.next()) {
    EXPECT_TRUE(B.text().endsWith(' ')) << B.blockNumber();
    EXPECT_GT(size_t(B.length()), TMemo::DisplayRow * 3 / 4);
  }

  const std::string Line(3000, 'w');
  M.SetText(Line + " end");
  const int Start = D->begin().next().position();  // of the second row
  ASSERT_EQ(Start, int(TMemo::DisplayRow) + 1);
  struct Move {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    int From, To;
  };
  const Move Moves[] = {
      {Qt::Key_Right, Qt::NoModifier, Start - 1, Start + 1},
      {Qt::Key_Right, Qt::NoModifier, Start - 2, Start - 1},
      {Qt::Key_Left, Qt::NoModifier, Start, Start - 2},
      {Qt::Key_Left, Qt::NoModifier, Start + 1, Start},
      {Qt::Key_Right, Qt::ControlModifier, 5, int(Line.size()) + 2 + 1},  // to " end", past two row breaks
      {Qt::Key_Left, Qt::ControlModifier, int(Line.size()) + 2, 0},
  };
  for (const Move& V : Moves) {
    Select(Q, V.From, V.From);
    Press(Q, V.Key, V.Mods);
    EXPECT_EQ(Q->textCursor().position(), V.To) << V.Key << " from " << V.From;
  }
  // A double click in the word takes the whole word, over both row breaks.
  const QRect At = Q->cursorRect([&] {
    QTextCursor C(D);
    C.setPosition(Start + 3);
    return C;
  }());
  QMouseEvent Click(QEvent::MouseButtonDblClick, At.center(), Q->viewport()->mapToGlobal(At.center()), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Q->viewport(), &Click);
  EXPECT_EQ(Q->textCursor().selectedText().size(), qsizetype(Line.size()) + 2);
}

// What does not come back as it was: every kind of line break in a paste
// becomes the text's CR LF and goes out again as LF; U+2028 and U+2029 in a
// text that was set do so once the text is edited.
TEST_F(MemoTest, PastedBreaksBecomeTheTextsBreaks) {
  TMemo& M = *Form->Memo1;
  auto* Q = static_cast<QPlainTextEdit*>(M.Handle());
  const struct {
    QString Pasted;
    std::string Read;
  } Cases[] = {
      {"a\r\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"},
      {"a\nb", "a\r\nb"},
      {QString("a") + QChar::LineSeparator + "b", "a\r\nb"},
      {QString("a") + QChar::ParagraphSeparator + "b", "a\r\nb"},
      {QString("a") + QChar::Nbsp + QChar(0x200B) + "b",
       "a\xc2\xa0\xe2\x80\x8b"
       "b"},
  };
  for (const auto& C : Cases) {
    M.Clear();
    QGuiApplication::clipboard()->setText(C.Pasted);
    Press(Q, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(M.Text(), C.Read) << C.Pasted.toStdString();
    Press(Q, Qt::Key_A, Qt::ControlModifier);
    Press(Q, Qt::Key_C, Qt::ControlModifier);
    QString Out = QString::fromStdString(C.Read);
    Out.replace("\r\n", "\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Out) << C.Pasted.toStdString();
  }
  // A text that is set keeps them until it is edited.
  const std::string Separators =
      "a\xe2\x80\xa8"
      "b\xe2\x80\xa9"
      "c";
  M.SetText(Separators);
  EXPECT_EQ(M.Text(), Separators);
  Press(Q, Qt::Key_End, Qt::ControlModifier);
  Press(Q, Qt::Key_D, Qt::NoModifier, "d");
  EXPECT_EQ(M.Text(), "a\r\nb\r\ncd");
}
