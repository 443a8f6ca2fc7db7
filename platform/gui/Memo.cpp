#include "platform/gui/Memo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "platform/gui/GuiInternal.h"
#include "platform/gui/Menus.h"

using namespace GuiInternal;

namespace {
// Where the row that starts at From of Line ends: after a space in the last
// quarter of a full row where there is one, else after DisplayRow
// characters, never within a surrogate pair.
qsizetype RowEnd(QStringView Line, qsizetype From) {
  const qsizetype Row = TMemo::DisplayRow;
  if (Line.size() - From <= Row) return Line.size();
  for (qsizetype Cut = From + Row; Cut > From + Row * 3 / 4; --Cut)
    if (Line[Cut - 1] == u' ') return Cut;
  qsizetype Cut = From + Row;
  if (Line[Cut - 1].isHighSurrogate()) --Cut;
  return Cut;
}

// Where Line is cut into rows. A last row shorter than MinRow goes on the
// one before it, which then holds less than LongLine characters still.
std::vector<int> RowCuts(QStringView Line) {
  std::vector<int> Cuts;
  for (qsizetype R = RowEnd(Line, 0); R < Line.size(); R = RowEnd(Line, R)) Cuts.push_back(int(R));
  if (!Cuts.empty() && size_t(Line.size() - Cuts.back()) < TMemo::MinRow) Cuts.pop_back();
  return Cuts;
}

bool IsLineBreak(QChar C) { return C == u'\n' || C == u'\r' || C == QChar::ParagraphSeparator; }

// Whether the row break before Start cuts a word: the characters on its two
// sides belong to one.
bool CutsWord(const QTextDocument* D, int Start) {
  auto WordChar = [](QChar C) { return C.isLetterOrNumber() || C == u'_'; };
  return Start >= 2 && WordChar(D->characterAt(Start - 2)) && WordChar(D->characterAt(Start));
}

// The keys whose edits Qt merges into one undo step while each goes on where
// the last one ended: typed characters (a line separator among them) and
// deletions of one character; a selection deleted is a step of its own.
enum TRunKind { rkNone, rkTyping, rkDeleting };
TRunKind RunOf(const QKeyEvent* E, bool Selected) {
  if (E->matches(QKeySequence::InsertLineSeparator)) return rkTyping;
  const QString T = E->text();
  if (!T.isEmpty() && T[0].isPrint() && !(E->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
    return rkTyping;
  const bool Shifted = !(E->modifiers() & ~Qt::ShiftModifier);
  if (!Selected && ((E->key() == Qt::Key_Backspace && Shifted) || E->matches(QKeySequence::Delete))) return rkDeleting;
  return rkNone;
}

bool IsWordMove(const QKeyEvent* E) {
  return E->matches(QKeySequence::MoveToNextWord) || E->matches(QKeySequence::MoveToPreviousWord) ||
         E->matches(QKeySequence::SelectNextWord) || E->matches(QKeySequence::SelectPreviousWord);
}
}  // namespace

class TQtMemo : public QPlainTextEdit {
public:
  bool WantReturns = true;
  TMemo* Memo = nullptr;  // set at once by the memo that makes the box

protected:
  // What is copied or dragged: the characters the text holds, without the
  // breaks between the rows of a long line, which are the box's own.
  QMimeData* createMimeDataFromSelection() const override {
    const QTextCursor C = textCursor();
    if (!C.hasSelection()) return QPlainTextEdit::createMimeDataFromSelection();
    const QTextDocument* D = document();
    const int From = C.selectionStart(), To = C.selectionEnd();
    QString Text;
    Text.reserve(To - From);
    for (QTextBlock B = D->findBlock(From); B.isValid() && B.position() <= To; B = B.next()) {
      const int At = B.position();
      if (At > From && !AtRowStart(At)) Text += u'\n';
      const int Start = std::max(From, At) - At, End = std::min(To - At, B.length() - 1);
      if (End > Start) Text += QStringView(B.text()).mid(Start, End - Start);
    }
    Text.replace(QChar::LineSeparator, u'\n');
    auto* Data = new QMimeData;
    Data->setText(Text);
    return Data;
  }

  // Pasted and dropped text goes in with its long lines in rows at once:
  // laid out whole first, one such line would take seconds and GiB.
  void insertFromMimeData(const QMimeData* Source) override {
    if (!Source->hasText()) return QPlainTextEdit::insertFromMimeData(Source);
    QTextCursor C = textCursor();
    Memo->InsertText(C, Source->text());
    setTextCursor(C);
    ensureCursorVisible();
  }

  void keyPressEvent(QKeyEvent* E) override {
    if (!WantReturns && (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter)) {
      E->ignore();
      return;
    }
    if (const TRunKind Kind = RunOf(E, textCursor().hasSelection()))
      return InRun(Kind, [&] {
        if (Kind == rkTyping || !DeleteAcrossRowBreak(E)) QPlainTextEdit::keyPressEvent(E);
      });
    const int Was = textCursor().position();
    QPlainTextEdit::keyPressEvent(E);
    if (IsWordMove(E))
      WordAcrossRows(Was, E->matches(QKeySequence::SelectNextWord) || E->matches(QKeySequence::SelectPreviousWord));
    else
      StepOverRowBreak(E, Was);
    Memo->Reflow();
  }

  void inputMethodEvent(QInputMethodEvent* E) override {
    if (!E->commitString().isEmpty()) return InRun(rkTyping, [&] { QPlainTextEdit::inputMethodEvent(E); });
    QPlainTextEdit::inputMethodEvent(E);
    Memo->Reflow();
  }

  // A word chosen by a double click goes on across row breaks.
  void mouseDoubleClickEvent(QMouseEvent* E) override {
    QPlainTextEdit::mouseDoubleClickEvent(E);
    QTextCursor C = textCursor();
    if (!C.hasSelection()) return;
    const QTextDocument* D = document();
    int From = C.selectionStart(), To = C.selectionEnd();
    while (AtRowStart(From) && CutsWord(D, From)) {
      QTextCursor W(document());
      W.setPosition(From - 1);
      W.movePosition(QTextCursor::StartOfWord);
      From = W.position();
    }
    while (AtRowStart(To + 1) && CutsWord(D, To + 1)) {
      QTextCursor W(document());
      W.setPosition(To + 1);
      W.movePosition(QTextCursor::EndOfWord);
      To = W.position();
    }
    C.setPosition(From);
    C.setPosition(To, QTextCursor::KeepAnchor);
    setTextCursor(C);
  }

private:
  bool AtRowStart(int Position) const { return Memo->IsRowStart(Position); }
  bool IsRow(const QTextBlock& B) const { return B.isValid() && AtRowStart(B.position()); }

  // Typed characters are one undo step while each goes in where the last
  // one ended, and so are deletions of one character, as Qt merges them on a
  // plain line; the rows such an edit mends, and a character it deletes
  // beyond a row break, belong to that step. Qt cannot add to a step of one
  // edit, so every run is an edit block from its start.
  template <class TEdit>
  void InRun(TRunKind Kind, TEdit&& Edit) {
    QTextDocument* D = document();
    QTextCursor C = textCursor();
    TMemo::TRun& Run = Memo->FRun;
    const bool GoesOn =
        Run.Kind == Kind && Run.Level == D->availableUndoSteps() && Run.End == C.position() && !C.hasSelection();
    const int From = C.selectionStart(), Revision = D->revision();
    GoesOn ? C.joinPreviousEditBlock() : C.beginEditBlock();
    Memo->FMending = true;
    Edit();
    const int At = textCursor().position();
    Memo->KeepRowState(std::min(From, At));
    Memo->Mend(std::min(From, At), At);
    C.endEditBlock();
    Memo->FMending = false;
    Memo->FNewStep = false;  // set by a block that took in nothing
    if (D->revision() != Revision) Run = {Kind, D->availableUndoSteps(), textCursor().position()};
    ensureCursorVisible();
  }

  // Backspace at the start of a row, or Delete at its end, would remove the
  // break between two rows, which the user does not see: the character on
  // its other side goes instead, as on a line wrapped by the box.
  bool DeleteAcrossRowBreak(QKeyEvent* E) {
    QTextCursor C = textCursor();
    if (C.hasSelection()) return false;
    const int At = C.position();
    if (E->key() == Qt::Key_Backspace && AtRowStart(At)) {
      C.setPosition(At - 1);
      C.deletePreviousChar();
    } else if (E->key() != Qt::Key_Backspace && AtRowStart(At + 1)) {
      C.setPosition(At + 1);
      C.deleteChar();
    } else {
      return false;
    }
    setTextCursor(C);
    return true;
  }

  // The end of a row and the start of the next are one place in the line: a
  // move that crossed only a row break goes on by a character.
  void StepOverRowBreak(QKeyEvent* E, int Was) {
    const bool Right = E->key() == Qt::Key_Right;
    if (!Right && E->key() != Qt::Key_Left) return;
    QTextCursor C = textCursor();
    const int At = C.position();
    if (std::abs(At - Was) != 1 || !AtRowStart(std::max(At, Was))) return;
    const auto Mode = (E->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    C.movePosition(Right ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter, Mode);
    setTextCursor(C);
  }

  // A word move ends where it ends on the line without its row breaks; Qt's
  // own move from Was tells which way it goes.
  void WordAcrossRows(int Was, bool Select) {
    QTextCursor C = textCursor();
    if (C.position() == Was) return;
    const int To = WordMove(Was, C.position() > Was);
    if (To < 0) return;
    C.setPosition(To, Select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(C);
  }

  // Where a word move from At ends by Qt's word rules on the line without
  // its row breaks, or -1 where it leaves the line (Qt's move then holds).
  // The rows the move may cross are laid end to end, twice as many each time
  // the move reaches the end of those it has.
  int WordMove(int At, bool Forward) const {
    QTextBlock First = document()->findBlock(At), Last = First;
    int Before = 0;  // the characters of the rows before At's row
    for (int More = 1;; More *= 2) {
      QString Line;
      for (QTextBlock B = First;; B = B.next()) {
        Line += B.text();
        if (B == Last) break;
      }
      const int From = Before + At - (Forward ? First : Last).position();
      QTextLayout Layout(Line);
      const int To = Forward ? Layout.nextCursorPosition(From, QTextLayout::SkipWords)
                             : Layout.previousCursorPosition(From, QTextLayout::SkipWords);
      const bool AtEdge = Forward ? To == Line.size() && IsRow(Last.next()) : To == 0 && IsRow(First);
      if (!AtEdge) return To == From ? -1 : PlaceOf(First, Last, To);
      for (int Row = 0; Row < More && (Forward ? IsRow(Last.next()) : IsRow(First)); ++Row)
        if (Forward) {
          Last = Last.next();
        } else {
          First = First.previous();
          Before += First.length() - 1;
        }
    }
  }

  // The place in the document of the place Offset in the rows from B to
  // Last; where two rows meet, the start of the second.
  static int PlaceOf(QTextBlock B, const QTextBlock& Last, int Offset) {
    while (B != Last && Offset >= B.length() - 1) {
      Offset -= B.length() - 1;
      B = B.next();
    }
    return B.position() + Offset;
  }
};

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner, NewWidget<TQtMemo>()) {
  auto* M = static_cast<TQtMemo*>(Handle());
  M->Memo = this;
  M->setTabChangesFocus(true);
  M->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  M->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  M->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QObject::connect(M, &QPlainTextEdit::textChanged, [this] {
    if (FSetting) return;
    Guarded(this, [this] { OnChange(this); });
  });
  QObject::connect(M->document(), &QTextDocument::undoCommandAdded, [this] { FNewStep = true; });
  QObject::connect(M->document(), &QTextDocument::contentsChange,
                   [this](int Position, int Removed, int Added) { TrackEdit(Position, Removed, Added); });
  QObject::connect(M, &QWidget::customContextMenuRequested, [this, M](const QPoint& At) {
    if (FPopupMenu) {
      QPoint G = M->mapToGlobal(At);
      FPopupMenu->Popup(G.x(), G.y());
    }
  });
  SetBounds(0, 0, 185, 89);
}

std::string TMemo::NormalizeText(const std::string& Text) {
  const std::string_view In(Text.data(), std::min(Text.find('\0'), Text.size()));
  // Each break (CR LF, lone CR, lone LF) is held as CR LF.
  auto ForEachPiece = [&In](auto&& Piece) {
    for (size_t P = 0; P < In.size();) {
      size_t Q = P;
      while (Q < In.size() && In[Q] != '\r' && In[Q] != '\n') ++Q;
      Piece(In.substr(P, Q - P), Q < In.size());
      if (Q == In.size()) break;
      P = Q + ((In[Q] == '\r' && Q + 1 < In.size() && In[Q + 1] == '\n') ? 2 : 1);
    }
  };
  size_t Size = 0;
  ForEachPiece([&Size](std::string_view Part, bool Break) { Size += Part.size() + (Break ? 2 : 0); });
  if (Size > MemoCapacity) throw Exception("Text exceeds memo capacity");
  std::string Out;
  Out.reserve(Size);
  ForEachPiece([&Out](std::string_view Part, bool Break) {
    Out.append(Part);
    if (Break) Out.append("\r\n");
  });
  return Out;
}

std::string TMemo::Text() const { return FEdited ? ReadDocument() : FRawText; }

bool TMemo::IsRowStart(int Position) const {
  return std::binary_search(FRowStarts.begin(), FRowStarts.end(), Position);
}

std::string TMemo::ReadDocument() const {
  const QTextDocument* D = static_cast<QPlainTextEdit*>(Handle())->document();
  QString Q;
  if (FRowStarts.empty()) {
    Q = D->toRawText();
    Q.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  } else {
    // A block that starts a row goes on the line before it.
    Q.reserve(D->characterCount());
    auto Row = FRowStarts.begin();
    for (QTextBlock B = D->begin(); B.isValid(); B = B.next()) {
      const int At = B.position();
      while (Row != FRowStarts.end() && *Row < At) ++Row;
      if (At > 0 && (Row == FRowStarts.end() || *Row != At)) Q += QStringLiteral("\r\n");
      Q += B.text();
    }
  }
  Q.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return FromQ(Q);
}

namespace {
// Where the line of Text that starts at P ends, and where the next one
// starts after the break at Q. Lines are broken by LF, CR LF, a lone CR or
// U+2029, as Qt breaks them.
qsizetype LineEnd(QStringView Text, qsizetype P) {
  while (P < Text.size() && !IsLineBreak(Text[P])) ++P;
  return P;
}
qsizetype NextLine(QStringView Text, qsizetype Q) {
  return Q + ((Text[Q] == u'\r' && Q + 1 < Text.size() && Text[Q + 1] == u'\n') ? 2 : 1);
}

// Text with a break at the end of each row of its lines longer than
// LongLine, and in Rows where the rows after those breaks start; nothing
// when no line is so long.
QString WithRowBreaks(QStringView Text, std::vector<int>& Rows) {
  bool AnyLong = false;
  for (qsizetype P = 0; !AnyLong;) {
    const qsizetype Q = LineEnd(Text, P);
    AnyLong = size_t(Q - P) > TMemo::LongLine;
    if (Q == Text.size()) break;
    P = NextLine(Text, Q);
  }
  if (!AnyLong) return QString();
  QString Shown;
  Shown.reserve(Text.size() + Text.size() / qsizetype(TMemo::DisplayRow) + 1);
  for (qsizetype P = 0;;) {
    const qsizetype Q = LineEnd(Text, P);
    const QStringView Line = Text.mid(P, Q - P);
    qsizetype Done = 0;
    for (const int Cut : size_t(Line.size()) > TMemo::LongLine ? RowCuts(Line) : std::vector<int>()) {
      Shown += Line.mid(Done, Cut - Done);
      Shown += u'\n';
      Rows.push_back(int(Shown.size()));
      Done = Cut;
    }
    Shown += Line.mid(Done);
    if (Q == Text.size()) break;
    Shown += u'\n';
    P = NextLine(Text, Q);
  }
  return Shown;
}
}  // namespace

// Blocks that Qt makes carry no row state; those that start rows are marked.
void TMemo::InsertText(QTextCursor& C, const QString& Text) {
  FRun = {};
  FMending = true;
  C.beginEditBlock();
  QTextDocument* D = C.document();
  const bool Joins = C.hasSelection() && D->findBlock(C.selectionStart()) != D->findBlock(C.selectionEnd());
  C.removeSelectedText();
  const int Start = C.position();
  if (Joins) KeepRowState(Start);
  // The text goes in at once, with its long lines in rows.
  std::vector<int> Rows;
  const QString Shown = WithRowBreaks(Text, Rows);
  C.insertText(Rows.empty() ? Text : Shown);
  QTextBlock B = D->findBlock(Start);
  for (const int Row : Rows) {
    while (B.isValid() && B.position() < Start + Row) B = B.next();
    if (B.position() == Start + Row) B.setUserState(RowBlock);
  }
  // Where the text meets what was there, the rows may need mending.
  Mend(C.position(), C.position());
  Mend(Start, Start);
  // Qt would merge the characters typed next into this step; a step that
  // does not end in an insertion takes nothing more.
  C.setBlockFormat(C.blockFormat());
  C.endEditBlock();
  FMending = false;
}

// An edit changed the document from Position on, Removed characters for
// Added ones (Qt may report more than it changed, when formats moved too).
// The row starts before the change stay, those behind it move with it, and
// within it the blocks that carry the row state are rows. Undo and redo
// return to the row starts of their level.
void TMemo::TrackEdit(int Position, int Removed, int Added) {
  const QTextDocument* D = static_cast<QPlainTextEdit*>(Handle())->document();
  const int Was = FUndoLevel, Level = D->availableUndoSteps();
  const bool New = FNewStep;
  FNewStep = false;
  FUndoLevel = Level;
  if (!FSetting) FEdited = true;
  if (!New && Level != Was) {
    FReflowFrom = FReflowTo = -1;  // the edit to reflow is undone or redone whole
    FRun = {};
    const auto It = FRowsAt.find(Level);
    FRowStarts = It == FRowsAt.end() ? std::vector<int>() : It->second;
    MarkRows();
    if (Level == FRawLevel) FEdited = false;
    return;
  }
  if (Level <= FRawLevel) FRawLevel = -1;
  const auto First = std::upper_bound(FRowStarts.begin(), FRowStarts.end(), Position);
  const auto Last = std::upper_bound(First, FRowStarts.end(), Position + Removed);
  std::vector<int> Within;
  for (QTextBlock B = D->findBlock(Position).next(); B.isValid() && B.position() <= Position + Added; B = B.next())
    if (B.userState() == RowBlock) Within.push_back(B.position());
  for (auto It = Last; It != FRowStarts.end(); ++It) *It += Added - Removed;
  const auto At = FRowStarts.erase(First, Last);
  FRowStarts.insert(At, Within.begin(), Within.end());
  KeepRowState(Position);
  if (New) FRowsAt.erase(FRowsAt.upper_bound(Level), FRowsAt.end());
  if (FRowStarts.empty())
    FRowsAt.erase(Level);
  else
    FRowsAt[Level] = FRowStarts;
  if (!FSetting && !FMending) {
    // An edit of Qt's own, or of code that goes past the box: its rows are
    // mended after it, in its undo step.
    FRun = {};
    FReflowFrom = FReflowFrom < 0 ? Position : std::min(FReflowFrom, Position);
    FReflowTo = std::max(FReflowTo, Position + Added);
    auto* M = static_cast<QPlainTextEdit*>(Handle());
    QTimer::singleShot(0, M, [this] { Reflow(); });
  }
}

void TMemo::Reflow() {
  if (FReflowFrom < 0) return;
  const int From = FReflowFrom;
  const int To = std::min(FReflowTo, static_cast<QPlainTextEdit*>(Handle())->document()->characterCount());
  FReflowFrom = FReflowTo = -1;
  Mend(From, To);
}

// The blocks from From's to To's that break the rules for rows are mended
// in the undo step going on: one longer than LongLine is cut into rows, and
// a row shorter than MinRow that its line goes on after takes in the next
// row (and is cut again if that makes it too long).
void TMemo::Mend(int From, int To) {
  QTextDocument* D = static_cast<QPlainTextEdit*>(Handle())->document();
  struct TMend {
    int At;      // where the block starts
    int Joined;  // its length when the next row is taken in, else -1
    std::vector<int> Cuts;
  };
  std::vector<TMend> Mends;
  for (QTextBlock B = D->findBlock(From); B.isValid() && B.position() <= To; B = B.next()) {
    const QTextBlock N = B.next();
    const int Length = B.length() - 1;
    const bool Join = size_t(Length) < MinRow && N.isValid() && N.userState() == RowBlock;
    const QString Line = Join ? B.text() + N.text() : B.text();
    std::vector<int> Cuts = size_t(Line.size()) > LongLine ? RowCuts(Line) : std::vector<int>();
    if (Join || !Cuts.empty()) Mends.push_back({B.position(), Join ? Length : -1, std::move(Cuts)});
    if (Join) B = N;
  }
  if (Mends.empty()) return;
  const bool Mending = FMending;
  FMending = true;
  QTextCursor C(D);
  C.joinPreviousEditBlock();
  // From the end, so that the positions ahead stay as they were.
  for (auto M = Mends.rbegin(); M != Mends.rend(); ++M) {
    if (M->Joined >= 0) {
      // The joined block would take the state of the row taken in.
      const int State = D->findBlock(M->At).userState();
      C.setPosition(M->At + M->Joined);
      C.deleteChar();
      D->findBlock(M->At).setUserState(State);
    }
    for (auto Cut = M->Cuts.rbegin(); Cut != M->Cuts.rend(); ++Cut) {
      C.setPosition(M->At + *Cut);
      C.insertBlock();
      C.block().setUserState(RowBlock);
    }
  }
  C.endEditBlock();
  FMending = Mending;
}

// The block at Position is a row as it was before an edit from Position on:
// one that joined it with the block after gave it that block's state.
void TMemo::KeepRowState(int Position) {
  QTextBlock B = static_cast<QPlainTextEdit*>(Handle())->document()->findBlock(Position);
  const int State = IsRowStart(B.position()) ? RowBlock : -1;
  if (B.userState() != State) B.setUserState(State);
}

// Undo and redo make blocks anew without their state: it is set again
// whenever the row starts are.
void TMemo::MarkRows() {
  QTextDocument* D = static_cast<QPlainTextEdit*>(Handle())->document();
  for (QTextBlock B = D->begin(); B.isValid(); B = B.next())
    if (B.userState() != -1) B.setUserState(-1);
  for (int Start : FRowStarts) D->findBlock(Start).setUserState(RowBlock);
}

namespace {
// Whether T is already as the box holds text: no zero byte, and every break
// a CR LF. Whole passes that the library runs fast, as a large text mostly is.
bool HeldAsIs(const std::string& T) {
  if (std::memchr(T.data(), 0, T.size())) return false;
  const auto CRs = std::count(T.begin(), T.end(), '\r');
  if (CRs != std::count(T.begin(), T.end(), '\n')) return false;
  for (size_t P = T.find('\r'); P != std::string::npos; P = T.find('\r', P + 2))
    if (P + 1 == T.size() || T[P + 1] != '\n') return false;
  return true;
}
}  // namespace

// The text replaces the whole document as one undo step; form data's text
// is no step, there is nothing before it.
void TMemo::SetText(std::string V) {
  // A large text is taken over as it is when it needs no change.
  std::string N;
  if (HeldAsIs(V) && V.size() <= MemoCapacity)
    N = std::move(V);
  else
    N = NormalizeText(V);
  auto* M = static_cast<QPlainTextEdit*>(Handle());
  QTextDocument* D = M->document();
  FSetting = true;
  {
    QTextCursor C(D);
    C.select(QTextCursor::Document);
    InsertText(C, QString::fromUtf8(N.data(), qsizetype(N.size())));
  }
  if (Loading()) {
    D->clearUndoRedoStacks();
    FUndoLevel = 0;
    FRowsAt.clear();
    if (!FRowStarts.empty()) FRowsAt[0] = FRowStarts;
  }
  M->moveCursor(QTextCursor::Start);
  FSetting = false;
  FReflowFrom = FReflowTo = -1;
  FRawText = std::move(N);
  FRawLevel = FUndoLevel;
  FEdited = false;
  if (!Loading()) OnChange(this);
}

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> Out;
  std::string T = Text();
  if (T.empty()) return Out;
  for (size_t P = 0;;) {
    size_t Q = T.find("\r\n", P);
    Out.push_back(T.substr(P, Q - P));
    if (Q == std::string::npos) break;
    P = Q + 2;
  }
  return Out;
}

void TMemo::SetLines(const std::vector<std::string>& V) {
  std::string T;
  for (size_t I = 0; I < V.size(); ++I) T += (I ? "\r\n" : "") + V[I];
  SetText(std::move(T));
}

void TMemo::SetScrollBars(TScrollStyle S) {
  FScrollBars = S;
  auto* M = static_cast<QPlainTextEdit*>(Handle());
  bool H = S == TScrollStyle::ssHorizontal || S == TScrollStyle::ssBoth;
  bool Vt = S == TScrollStyle::ssVertical || S == TScrollStyle::ssBoth;
  M->setHorizontalScrollBarPolicy(H ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  M->setVerticalScrollBarPolicy(Vt ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWordWrap(bool V) {
  FWordWrap = V;
  auto* M = static_cast<QPlainTextEdit*>(Handle());
  M->setLineWrapMode(V ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetWantReturns(bool V) {
  FWantReturns = V;
  static_cast<TQtMemo*>(Handle())->WantReturns = V;
}

void TMemo::SetPopupMenu(TPopupMenu* M) {
  if (FPopupMenu == M) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = M;
  if (M) M->FreeNotification(this);
  Handle()->setContextMenuPolicy(M ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

void TMemo::Notification(TComponent* C, TOperation Operation) {
  TWinControl::Notification(C, Operation);
  if (Operation == opRemove && C == FPopupMenu) {
    FPopupMenu = nullptr;
    Handle()->setContextMenuPolicy(Qt::DefaultContextMenu);
  }
}

static const TPropList& MemoProps() {
  static const TPropList P = {
      StringsProperty<TMemo>("Lines", &TMemo::Lines, &TMemo::SetLines),
      EnumProperty<TMemo>("ScrollBars", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}, &TMemo::ScrollBars,
                          &TMemo::SetScrollBars, 0),
      BooleanProperty<TMemo>("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap, true),
      BooleanProperty<TMemo>("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns, true),
      ComponentProperty<TMemo, TPopupMenu>("PopupMenu", &TMemo::PopupMenu, &TMemo::SetPopupMenu),
      EventProperty<TMemo>("OnChange", &TMemo::OnChange),
  };
  return P;
}
const TComponentClassInfo TMemo::ClassInfo{{{"TMemo", &TWinControl::ClassInfo}, &MemoProps}, &CreateComponent<TMemo>};
