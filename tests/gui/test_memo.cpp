#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCharFormat>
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
  while (Wide.size() < 3 * Row) Wide += "\xc3\xa9x\xf0\x9f\x94\x91";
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
    QTextCursor C(D);
    K.Edit(C);
    const std::string Before = std::string(K.What) == "typed before the line" ? "h##ead\r\n" : Head;
    const std::string Edited = Before + K.Line + Tail;
    EXPECT_EQ(M.Text(), Edited) << K.What;
    for (int Round = 0; Round < 2; ++Round) {
      while (D->isUndoAvailable()) D->undo();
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
