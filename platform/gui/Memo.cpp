#include "Memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstring>

#include "GuiInternal.h"
#include "Menus.h"

using namespace GuiInternal;

// ---------------------------------------------------------------- memo

namespace {
class TQtMemo : public QPlainTextEdit {
public:
  bool WantReturns = true;
  const std::vector<int>* RowStarts = nullptr;  // the memo's

protected:
  // What is copied or dragged: the breaks between the rows of a long line
  // are the box's own, so the selection goes out without them.
  QMimeData* createMimeDataFromSelection() const override {
    const QTextCursor C = textCursor();
    if (!RowStarts || RowStarts->empty() || !C.hasSelection()) return QPlainTextEdit::createMimeDataFromSelection();
    const QString Selected = C.selectedText();  // a block separator comes as U+2029
    const int From = C.selectionStart(), To = C.selectionEnd();
    QString Text;
    Text.reserve(Selected.size());
    qsizetype Taken = 0;
    for (auto It = std::upper_bound(RowStarts->begin(), RowStarts->end(), From); It != RowStarts->end() && *It <= To;
         ++It) {
      const qsizetype Break = *It - 1 - From;
      Text += QStringView(Selected).mid(Taken, Break - Taken);
      Taken = Break + 1;
    }
    Text += QStringView(Selected).mid(Taken);
    Text.replace(QChar::ParagraphSeparator, u'\n');
    Text.replace(QChar::LineSeparator, u'\n');
    Text.replace(QChar::Nbsp, u' ');
    auto* Data = new QMimeData;
    Data->setText(Text);
    return Data;
  }

  void keyPressEvent(QKeyEvent* E) override {
    if (!WantReturns && (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter)) {
      E->ignore();
      return;
    }
    if (DeleteAcrossRowBreak(E)) return;
    QPlainTextEdit::keyPressEvent(E);
  }

private:
  bool AtRowStart(int Position) const {
    return RowStarts && std::binary_search(RowStarts->begin(), RowStarts->end(), Position);
  }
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
    return true;
  }
};
}  // namespace

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner, NewWidget<TQtMemo>()) {
  auto* M = static_cast<TQtMemo*>(Handle());
  M->RowStarts = &FRowStarts;
  M->setTabChangesFocus(true);
  M->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  M->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QObject::connect(M, &QPlainTextEdit::textChanged, [this] {
    if (FSetting) return;
    FEdited = true;
    Guarded(this, [this] { OnChange(this); });
  });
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

void TMemo::TrackEdit(int Position, int Removed, int Added) {
  if (FSetting) return;
  const QTextDocument* D = static_cast<QPlainTextEdit*>(Handle())->document();
  const int Was = FUndoLevel, Level = D->availableUndoSteps();
  FUndoLevel = Level;
  if (FRowStarts.empty() && FRowsBefore.empty()) return;
  // A row whose break (the separator just before its start) was removed is
  // gone; the starts behind the change move with it. A change that keeps
  // the length may only have set formats: a start in it that still starts
  // its own row block stays. A break the user typed in place of the row's
  // starts a new block, which carries no mark.
  const auto First = std::upper_bound(FRowStarts.begin(), FRowStarts.end(), Position);
  const auto Last = std::upper_bound(First, FRowStarts.end(), Position + Removed);
  auto Gone = [&](int Start) {
    const QTextBlock B = D->findBlock(Start);
    return Removed != Added || B.position() != Start || B.userState() != RowBlock;
  };
  if (Level > Was) {
    // A new step drops what was kept for the steps it replaces; a redone
    // step keeps what the steps still to redo need.
    if (D->availableRedoSteps() == 0) FRowsBefore.erase(FRowsBefore.upper_bound(Level), FRowsBefore.end());
    FRowsBefore.erase(Level);
    if (std::any_of(First, Last, Gone)) FRowsBefore.emplace(Level, FRowStarts);
  }
  const auto Kept = std::remove_if(First, Last, Gone);
  for (auto It = FRowStarts.erase(Kept, Last); It != FRowStarts.end(); ++It) *It += Added - Removed;
  // Undoing a step that took row breaks away puts them back as separators:
  // they are row breaks again, not breaks in the line.
  if (Level < Was)
    if (const auto It = FRowsBefore.find(Was); It != FRowsBefore.end()) {
      FRowStarts = It->second;
      MarkRows();
    }
}

// Undo and redo make blocks anew without their marks: the rows are marked
// again whenever their starts are set.
void TMemo::MarkRows() {
  QTextDocument* D = static_cast<QPlainTextEdit*>(Handle())->document();
  for (int Start : FRowStarts) D->findBlock(Start).setUserState(RowBlock);
}

// Text's lines (held with CR LF) go to the box with LF. A line longer than
// LongLine wraps anywhere: it is mostly encrypted text, one long word, and
// Qt's search for word boundaries takes quadratic time on it. Such a line
// is also shown in rows of DisplayRow characters, each a block of its own.
// The text goes over piece by piece, without a whole copy in between.
void TMemo::ShowText(const std::string& Text) {
  auto* M = static_cast<QPlainTextEdit*>(Handle());
  FRowStarts.clear();
  QString Shown;
  Shown.reserve(static_cast<qsizetype>(Text.size() + Text.size() / DisplayRow + 1));
  auto Append = [&Shown, &Text](size_t From, size_t To) {
    Shown += QString::fromUtf8(Text.data() + From, static_cast<qsizetype>(To - From));
  };
  size_t Longest = 0;
  for (size_t P = 0;;) {
    const size_t Q = std::min(Text.find('\r', P), Text.size());  // a CR only comes before an LF
    Longest = std::max(Longest, Q - P);
    if (Q - P > LongLine)
      while (Q - P > DisplayRow) {
        size_t Cut = P + DisplayRow;
        while (Cut > P + 1 && (static_cast<uint8_t>(Text[Cut]) & 0xC0) == 0x80) --Cut;  // not within a character
        Append(P, Cut);
        Shown += u'\n';
        // Positions in the document are those in the text shown.
        FRowStarts.push_back(static_cast<int>(Shown.size()));
        P = Cut;
      }
    Append(P, Q);
    if (Q == Text.size()) break;
    Shown += u'\n';
    P = Q + 2;
  }
  M->setWordWrapMode(Longest > LongLine ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
  M->setPlainText(Shown);
  MarkRows();
  FRowsBefore.clear();
  FUndoLevel = M->document()->availableUndoSteps();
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

void TMemo::SetText(std::string V) {
  // A large text is taken over as it is when it needs no change.
  std::string N;
  if (HeldAsIs(V) && V.size() <= MemoCapacity)
    N = std::move(V);
  else
    N = NormalizeText(V);
  FSetting = true;
  ShowText(N);
  FSetting = false;
  FRawText = std::move(N);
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
