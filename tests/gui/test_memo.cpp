#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <memory>

#include "tests/gui/SampleWindow.h"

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

// The lengths of the blocks that show each line of the memo's text.
std::vector<std::vector<int>> RowsOfLines(TMemo& M) {
  const QTextDocument* D = static_cast<QPlainTextEdit*>(M.Handle())->document();
  std::vector<std::vector<int>> Rows;
  QTextBlock B = D->begin();
  for (const std::string& Line : M.Text().empty() ? std::vector<std::string>{""} : M.Lines()) {
    const qsizetype Size = QString::fromStdString(Line).size();
    Rows.emplace_back();
    qsizetype Shown = 0;
    do {
      Rows.back().push_back(B.length() - 1);
      Shown += B.length() - 1;
      B = B.next();
    } while (Shown < Size && B.isValid());
  }
  return Rows;
}

// Whether every line is shown in blocks of at most LongLine characters, and
// a row that its line goes on after holds at least three quarters of a
// DisplayRow: no row ends where it need not.
bool ShownInRows(TMemo& M) {
  for (const std::vector<int>& Line : RowsOfLines(M))
    for (size_t R = 0; R < Line.size(); ++R)
      if (size_t(Line[R]) > TMemo::LongLine || (R + 1 < Line.size() && size_t(Line[R]) < TMemo::DisplayRow * 3 / 4))
        return false;
  return true;
}

// Words of the spelling alphabet with commas and full stops between some.
std::string Words(size_t Size) {
  static const char* const W[] = {"alpha",  "bravo",   "charlie", "delta",  "echo",   "foxtrot", "golf",
                                  "hotel",  "india",   "juliet",  "kilo",   "lima",   "mike",    "november",
                                  "oscar",  "papa",    "quebec",  "romeo",  "sierra", "tango",   "uniform",
                                  "victor", "whiskey", "x-ray",   "yankee", "zulu"};
  std::string S;
  for (size_t I = 0; S.size() < Size; ++I) S += W[I % 26] + std::string(I % 7 == 6 ? ", " : I % 11 == 10 ? ". " : " ");
  return S.substr(0, Size);
}

// Base-64 characters, with the "+" and "/" that stop a word move.
std::string Base64Like(size_t Size) {
  static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string S(Size, 'A');
  for (size_t I = 0; I < Size; ++I) S[I] = Alphabet[(I * 7919 + I / 13) % 64];
  return S;
}

void Paste(QPlainTextEdit* Q, const std::string& Text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(Text));
  Press(Q, Qt::Key_V, Qt::ControlModifier);
}

void Type(QPlainTextEdit* Q, const std::string& Text) {
  for (char C : Text) Press(Q, Qt::Key(QChar(C).toUpper().unicode()), Qt::NoModifier, QString(QChar(C)));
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
    EXPECT_TRUE(ShownInRows(M)) << K.What;
    for (int Round = 0; Round < 2; ++Round) {
      while (D->availableUndoSteps() > Level) Press(Q, Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(M.Text(), K.Start) << "undone, " << K.What;
      while (D->isRedoAvailable()) Press(Q, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      EXPECT_EQ(M.Text(), Edited) << "redone, " << K.What;
      EXPECT_TRUE(ShownInRows(M)) << "redone, " << K.What;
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

// A word move on a line shown in rows ends where it ends on the same line
// without row breaks (Qt's own moves on a document of the line alone), from
// every place around the first row ends, with and without Shift.
TEST_F(MemoTest, WordMovesGoAsOnTheLineWithoutRows) {
  TMemo& M = *Form->Memo1;
  auto* Q = static_cast<QPlainTextEdit*>(M.Handle());
  const QTextDocument* D = Q->document();
  // On a text of one line, the place in the line of a place in the document.
  auto InLine = [D](int At) { return At - D->findBlock(At).blockNumber(); };
  struct Move {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    QTextCursor::MoveOperation Op;
    int Presses;
  };
  const Move Moves[] = {
      {Qt::Key_Right, Qt::ControlModifier, QTextCursor::NextWord, 1},
      {Qt::Key_Right, Qt::ControlModifier, QTextCursor::NextWord, 2},
      {Qt::Key_Left, Qt::ControlModifier, QTextCursor::PreviousWord, 1},
      {Qt::Key_Left, Qt::ControlModifier, QTextCursor::PreviousWord, 2},
      {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, QTextCursor::NextWord, 2},
      {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, QTextCursor::PreviousWord, 2},
  };
  for (const std::string& Line : {Words(100000), Base64Like(20000)}) {
    M.SetText(Line);
    QTextDocument Plain(QString::fromStdString(Line));
    ASSERT_GT(D->blockCount(), 4);
    for (QTextBlock Row = D->begin().next(); Row.blockNumber() <= 3; Row = Row.next())
      for (int At = Row.position() - 14; At < Row.position() + 12; ++At)
        for (const Move& V : Moves) {
          Select(Q, At, At);
          for (int I = 0; I < V.Presses; ++I) Press(Q, V.Key, V.Mods);
          QTextCursor Model(&Plain);
          Model.setPosition(InLine(At));
          for (int I = 0; I < V.Presses; ++I) Model.movePosition(V.Op);
          const QTextCursor C = Q->textCursor();
          EXPECT_EQ(InLine(C.position()), Model.position())
              << V.Key << " x" << V.Presses << " from " << InLine(At) << " in line of " << Line.substr(0, 12);
          EXPECT_EQ(InLine(C.anchor()), V.Mods & Qt::ShiftModifier ? InLine(At) : Model.position());
        }
  }
}

// Each Ctrl+Z takes back a step the user made, and a typing run is one step
// however long the line and wherever its rows end.
TEST_F(MemoTest, TypingRunsAreOneUndoStep) {
  TMemo& M = *Form->Memo1;
  auto* Q = static_cast<QPlainTextEdit*>(M.Handle());
  const struct {
    const char* What;
    std::string Line;
    Qt::Key Place;  // with Ctrl: where the typing goes
    std::string Typed;
  } Cases[] = {
      {"abc at the start of 300 kB", Words(300000), Qt::Key_Home, "abc"},
      {"ten characters at the start of 300 kB", Words(300000), Qt::Key_Home, "ten chars!"},
      {"one character at the start of 5 MB", Base64Like(5000000), Qt::Key_Home, "x"},
      {"a run that outgrows its row", Words(100000), Qt::Key_Home, Words(1500)},
  };
  for (const auto& K : Cases) {
    M.Clear();
    Paste(Q, K.Line);
    Press(Q, K.Place, Qt::ControlModifier);
    Type(Q, K.Typed);
    QApplication::processEvents();
    ASSERT_TRUE(M.Text() == (K.Place == Qt::Key_Home ? K.Typed + K.Line : K.Line + K.Typed)) << K.What;
    Press(Q, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(M.Text() == K.Line) << K.What;
    Press(Q, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(M.Text(), "") << "the paste, " << K.What;
  }
}

// The undo steps of an edit on a line in rows are those Qt makes of the same
// keys on the line without rows: typed characters merge while they go on
// where the last ones ended, Backspaces likewise, and anything else starts a
// step. Each step taken back gives the model's text of that step.
TEST_F(MemoTest, UndoStepsAreQtsOnTheLineWithoutRows) {
  TMemo& M = *Form->Memo1;
  auto* Q = static_cast<QPlainTextEdit*>(M.Handle());
  QPlainTextEdit Model;
  const std::string Line = Words(6000);
  M.SetText(Line);
  Model.setPlainText(QString::fromStdString(Line));
  const QTextDocument* D = Q->document();
  // Puts both cursors at a place in the line.
  auto Place = [&](int InLine) {
    QTextBlock B = D->begin();  // a block starts in the line at B.position() - B.blockNumber()
    while (B.next().isValid() && InLine - (B.position() - B.blockNumber()) >= B.length() - 1) B = B.next();
    Select(Q, InLine + B.blockNumber(), InLine + B.blockNumber());
    Select(&Model, InLine, InLine);
  };
  // Where a row starts in the line.
  auto RowStart = [D](int Row) { return D->findBlockByNumber(Row).position() - Row; };
  auto Keys = [&](const std::function<void(QPlainTextEdit*)>& Do) {
    Do(Q);
    Do(&Model);
  };
  Place(RowStart(1) - 3);
  Keys([](QPlainTextEdit* E) { Type(E, "xy"); });
  Keys([](QPlainTextEdit* E) {
    Press(E, Qt::Key_Left);
    Press(E, Qt::Key_Right);
    Type(E, "z  more");  // goes on: Qt merges by place, not by move
  });
  Place(RowStart(2) + 4);
  Keys([](QPlainTextEdit* E) {
    for (int I = 0; I < 9; ++I) Press(E, Qt::Key_Backspace);  // across the row break
    Type(E, "w");
  });
  Place(RowStart(3) - 2);
  Keys([](QPlainTextEdit* E) {
    for (int I = 0; I < 4; ++I) Press(E, Qt::Key_Right, Qt::ShiftModifier);
    Press(E, Qt::Key_Backspace);  // a selection across the row break: a step of its own
    Press(E, Qt::Key_Backspace);
  });
  Place(100);
  Keys([](QPlainTextEdit* E) {
    Type(E, "q");
    Press(E, Qt::Key_Return, Qt::NoModifier, "\r");
    Type(E, "r");
  });
  auto Read = [](QPlainTextEdit* E) { return E->toPlainText().replace(u'\n', QStringLiteral("\r\n")).toStdString(); };
  ASSERT_TRUE(M.Text() == Read(&Model));
  ASSERT_NE(M.Text(), Line);
  int Steps = 0;
  while (Model.document()->isUndoAvailable()) {
    Press(&Model, Qt::Key_Z, Qt::ControlModifier);
    Press(Q, Qt::Key_Z, Qt::ControlModifier);
    ++Steps;
    EXPECT_TRUE(M.Text() == Read(&Model)) << "after " << Steps << " undo steps";
  }
  EXPECT_TRUE(M.Text() == Line);
  EXPECT_EQ(Steps, 8);
}

// A row ends only where it must: typing at the start of a line in rows or
// dropping a long line after a short text leaves no short rows behind.
TEST_F(MemoTest, RowsStayRowsWhateverGoesIn) {
  TMemo& M = *Form->Memo1;
  auto* Q = static_cast<QPlainTextEdit*>(M.Handle());
  for (size_t Typed : {20, 150}) {
    const std::string Line = Words(100000);
    M.SetText(Line);
    Press(Q, Qt::Key_Home, Qt::ControlModifier);
    Type(Q, Words(Typed));
    QApplication::processEvents();
    EXPECT_TRUE(M.Text() == Words(Typed) + Line) << Typed << " typed";
    EXPECT_TRUE(ShownInRows(M)) << Typed << " typed";
  }
  // A break typed just before a row's end starts a line whose first row
  // takes in the next; the break is one step.
  const std::string Line = Words(100000);
  M.SetText(Line);
  const int End = Q->document()->begin().length() - 1;
  Select(Q, End - 5, End - 5);
  Press(Q, Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_TRUE(M.Text() == Line.substr(0, End - 5) + "\r\n" + Line.substr(End - 5));
  EXPECT_TRUE(ShownInRows(M)) << "a break typed";
  Press(Q, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(M.Text() == Line);
  // Dropped onto the end of "Notes: ", as a drag from another program.
  const std::string Dropped = Words(5000000);
  M.SetText("Notes: ");
  QMimeData Data;
  Data.setText(QString::fromStdString(Dropped));
  const QPoint At = Q->cursorRect([&] {
                       QTextCursor C(Q->document());
                       C.movePosition(QTextCursor::End);
                       return C;
                     }())
                        .center();
  QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Q->viewport(), &Enter);
  QDropEvent Drop(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Q->viewport(), &Drop);
  QApplication::processEvents();
  EXPECT_TRUE(M.Text() == "Notes: " + Dropped);
  EXPECT_TRUE(ShownInRows(M)) << "dropped";
}
