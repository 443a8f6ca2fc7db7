#include "Memo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "GuiInternal.h"
#include "Menus.h"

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

bool IsLineBreak(QChar C) { return C == u'\n' || C == u'\r' || C == QChar::ParagraphSeparator; }

// Whether the row break before Start cuts a word: the characters on its two
// sides belong to one.
bool CutsWord(const QTextDocument* D, int Start) {
  auto WordChar = [](QChar C) { return C.isLetterOrNumber() || C == u'_'; };
  return Start >= 2 && WordChar(D->characterAt(Start - 2)) && WordChar(D->characterAt(Start));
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
    if (DeleteAcrossRowBreak(E)) return;
    const int Was = textCursor().position();
    QPlainTextEdit::keyPressEvent(E);
    StepOverRowBreak(E, Was);
    Memo->Reflow();
  }

  void inputMethodEvent(QInputMethodEvent* E) override {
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
  // Backspace at the start of a row, or Delete at its end, would remove the
  // break between two rows, which the user does not see: the character on
  // its other side goes instead, as on a line wrapped by the box.
  bool DeleteAcrossRowBreak(QKeyEvent* E) {
    if (E->modifiers() != Qt::NoModifier) return false;
    QTextCursor C = textCursor();
    if (C.hasSelection()) return false;
    const int At = C.position();
    if (E->key() == Qt::Key_Backspace && AtRowStart(At)) {
      C.setPosition(At - 1);
      C.deletePreviousChar();
    } else if (E->key() == Qt::Key_Delete && AtRowStart(At + 1)) {
      C.setPosition(At + 1);
      C.deleteChar();
    } else {
      return false;
    }
    setTextCursor(C);
    Memo->Reflow();
    return true;
  }

  // The end of a row and the start of the next are one place in the line: a
  // move that crossed only a row break goes on by a character, and a word
  // jump goes on where a row break cuts a word.
  void StepOverRowBreak(QKeyEvent* E, int Was) {
    const bool Right = E->key() == Qt::Key_Right;
    if (!Right && E->key() != Qt::Key_Left) return;
    const bool Word = E->modifiers() & Qt::ControlModifier;
    const auto Mode = (E->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    const auto Step = Right ? (Word ? QTextCursor::NextWord : QTextCursor::NextCharacter)
                            : (Word ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter);
    QTextCursor C = textCursor();
    const QTextDocument* D = document();
    auto Cut = [&](int Start) { return AtRowStart(Start) && CutsWord(D, Start); };
    for (;;) {
      const int At = C.position();
      const bool OnlyBreak = !Word && std::abs(At - Was) == 1 && AtRowStart(std::max(At, Was));
      if (!OnlyBreak && !(Word && (Cut(At) || Cut(At + 1)))) break;
      if (!C.movePosition(Step, Mode) || !Word) break;
      Was = At;
    }
    setTextCursor(C);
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

// Lines are broken by LF, CR LF, a lone CR or U+2029, as Qt breaks them;
// blocks that Qt makes carry no row state.
void TMemo::InsertText(QTextCursor& C, const QString& Text) {
  C.beginEditBlock();
  C.removeSelectedText();
  const QStringView All(Text);
  auto LineEnd = [&All](qsizetype P) {
    while (P < All.size() && !IsLineBreak(All[P])) ++P;
    return P;
  };
  auto NextLine = [&All](qsizetype Q) {
    return Q + ((All[Q] == u'\r' && Q + 1 < All.size() && All[Q + 1] == u'\n') ? 2 : 1);
  };
  bool AnyLong = false;
  for (qsizetype P = 0; !AnyLong;) {
    const qsizetype Q = LineEnd(P);
    AnyLong = size_t(Q - P) > LongLine;
    if (Q == All.size()) break;
    P = NextLine(Q);
  }
  if (!AnyLong) {
    C.insertText(Text);
  } else {
    // The text goes in at once with a break at each row's end; the blocks
    // those breaks start are then marked as rows.
    const int Start = C.position();
    QString Shown;
    Shown.reserve(Text.size() + Text.size() / qsizetype(DisplayRow) + 1);
    std::vector<int> Rows;
    for (qsizetype P = 0;;) {
      const qsizetype Q = LineEnd(P);
      const QStringView Line = All.mid(P, Q - P);
      if (size_t(Line.size()) > LongLine)
        for (qsizetype R = 0, End; R < Line.size(); R = End) {
          End = RowEnd(Line, R);
          Shown += Line.mid(R, End - R);
          if (End < Line.size()) {
            Shown += u'\n';
            Rows.push_back(Start + int(Shown.size()));
          }
        }
      else
        Shown += Line;
      if (Q == All.size()) break;
      Shown += u'\n';
      P = NextLine(Q);
    }
    C.insertText(Shown);
    QTextDocument* D = C.document();
    QTextBlock B = D->findBlock(Start);
    for (const int Row : Rows) {
      while (B.isValid() && B.position() < Row) B = B.next();
      if (B.position() == Row) B.setUserState(RowBlock);
    }
  }
  // Qt would merge the characters typed next into this step; a step that
  // does not end in an insertion takes nothing more.
  C.setBlockFormat(C.blockFormat());
  C.endEditBlock();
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
  if (New) FRowsAt.erase(FRowsAt.upper_bound(Level), FRowsAt.end());
  if (FRowStarts.empty())
    FRowsAt.erase(Level);
  else
    FRowsAt[Level] = FRowStarts;
  if (!FSetting) {
    FReflowFrom = FReflowFrom < 0 ? Position : std::min(FReflowFrom, Position);
    FReflowTo = std::max(FReflowTo, Position + Added);
    auto* M = static_cast<QPlainTextEdit*>(Handle());
    QTimer::singleShot(0, M, [this] { Reflow(); });
  }
}

// A block of the last edit longer than a row is cut into rows when it is a
// long line or part of one; the cuts join the edit's undo step.
void TMemo::Reflow() {
  if (FReflowFrom < 0) return;
  QTextDocument* D = static_cast<QPlainTextEdit*>(Handle())->document();
  const int From = FReflowFrom;
  int To = std::min(FReflowTo, D->characterCount());
  FReflowFrom = FReflowTo = -1;
  std::vector<std::pair<int, std::vector<int>>> Cuts;  // by block position, the cuts in it
  for (QTextBlock B = D->findBlock(From); B.isValid() && B.position() <= To; B = B.next()) {
    const int Length = B.length() - 1;
    if (size_t(Length) <= DisplayRow) continue;
    const QTextBlock N = B.next();
    const bool InRows = IsRowStart(B.position()) || (N.isValid() && IsRowStart(N.position()));
    if (size_t(Length) <= LongLine && !InRows) continue;
    const QString Line = B.text();
    std::vector<int> In;
    for (qsizetype R = RowEnd(Line, 0); R < Line.size(); R = RowEnd(Line, R)) In.push_back(int(R));
    Cuts.emplace_back(B.position(), std::move(In));
  }
  if (Cuts.empty()) return;
  QTextCursor C(D);
  C.joinPreviousEditBlock();
  // From the end, so that the positions ahead stay as they were.
  for (auto Block = Cuts.rbegin(); Block != Cuts.rend(); ++Block)
    for (auto Cut = Block->second.rbegin(); Cut != Block->second.rend(); ++Cut) {
      C.setPosition(Block->first + *Cut);
      C.insertBlock();
      C.block().setUserState(RowBlock);
    }
  C.endEditBlock();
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
