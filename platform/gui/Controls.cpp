/*
 * Maps form-level controls (labels, buttons, edit boxes, panels, bevels, progress bars and status
 * bars) onto Qt widgets, along with the colour table and font conversion they use. Each TControl
 * owns one widget and keeps its own bounds, which it pushes to the widget with PlaceWidget. A
 * TWinControl also keeps a list of child controls and lays them out in Realign, by alignment first
 * and then by anchors. Anchors are measured from the base bounds and parent size that were
 * recorded when SetBounds or SetAnchors last ran. Each class registers a property list in its
 * ClassInfo for form data, and every setter passes its value to the widget at once.
 */
#include "platform/gui/Controls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <climits>

#include "platform/gui/Forms.h"
#include "platform/gui/GuiInternal.h"
#include "platform/gui/Menus.h"

using namespace GuiInternal;

// ---------------------------------------------------------------- colours

const std::vector<std::string>& ColorNames() {
  // Sixteen names, one for each entry of the table in ColorToRgb, in the same order.
  static const std::vector<std::string> N = {"clBlack", "clMaroon",  "clGreen",  "clOlive", "clNavy", "clPurple",
                                             "clTeal",  "clGray",    "clSilver", "clRed",   "clLime", "clYellow",
                                             "clBlue",  "clFuchsia", "clAqua",   "clWhite"};
  return N;
}

uint32_t ColorToRgb(TColor C) {
  static const uint32_t Rgb[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  // The colour's ordinal picks one of the sixteen entries of the table.
  return Rgb[static_cast<int>(C)];
}

// ---------------------------------------------------------------- font

void TFont::SetName(const std::string& V) {
  FName = V;
  if (Changed) Changed();
}
// As with the other setters, Changed lets the font's user re-apply it after each change.
void TFont::SetSize(int V) {
  FSize = V;
  if (Changed) Changed();
}
// Pixels at 96 dots per inch, the resolution form data is laid out for.
int TFont::Height() const { return -(FSize * 96 + 36) / 72; }
// The sign is ignored and the result is rounded to the nearest point, so Height -11 gives
// (11*72+48)/96 = 840/96 = 8, and Size 8 in turn gives Height -(768+36)/72 = -11: the two
// round-trip.
void TFont::SetHeight(int V) { SetSize(((V < 0 ? -V : V) * 72 + 48) / 96); }
void TFont::SetStyle(TFontStyles V) {
  FStyle = V;
  if (Changed) Changed();
}

QFont TFont::ToQFont() const {
  QFont F(ToQ(FName));
  // Names of another platform's fonts fall back to the ordinary sans font.
  F.setStyleHint(QFont::SansSerif);
  // Height is negative in form-data terms, so it is negated here: Size 8 becomes a pixel size of
  // 11.
  F.setPixelSize(-Height());
  F.setBold(FStyle & fsBold);
  F.setItalic(FStyle & fsItalic);
  F.setUnderline(FStyle & fsUnderline);
  F.setStrikeOut(FStyle & fsStrikeOut);
  return F;
}

static const TPropList& FontProps() {
  // Height is read and set through Size, so only Size is written to form data and the value is not
  // stored twice.
  static const TPropList P = {
      TextProperty<TFont>("Name", &TFont::Name, &TFont::SetName),
      IntegerProperty<TFont>("Size", &TFont::Size, &TFont::SetSize),
      NotStored(IntegerProperty<TFont>("Height", &TFont::Height, &TFont::SetHeight)),
      SetProperty<TFont>("Style", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &TFont::Style,
                         &TFont::SetStyle),
  };
  return P;
}
const TPersistentClassInfo TFont::ClassInfo{{"TFont", &TPersistent::ClassInfo}, &FontProps};

// ---------------------------------------------------------------- shared Qt pieces

namespace GuiInternal {

// The frame handles the resize first, so OnResize sees the new size.
void TBox::resizeEvent(QResizeEvent* E) {
  QFrame::resizeEvent(E);
  if (OnResize) OnResize();
}

// The painter is made after the frame has been drawn, so OnPaint draws on top of it, and it is
// made only when there is a handler.
void TBox::paintEvent(QPaintEvent* E) {
  QFrame::paintEvent(E);
  if (OnPaint) {
    QPainter P(this);
    OnPaint(P);
  }
}

}  // namespace GuiInternal

// ---------------------------------------------------------------- control base

TControl::TControl(TComponent* AOwner, QWidget* Widget) : TComponent(AOwner), FWidget(Widget) {
  // The widget stays hidden until a parent is set (see ApplyVisibility), and its default size
  // becomes the control's size until SetBounds runs.
  FWidget->hide();
  FWidth = FWidget->width();
  FHeight = FWidget->height();
}

// The control leaves its parent's list so that Realign never reaches a freed control. Deleting the
// widget would also delete any child widgets that are still attached, which is why ~TWinControl
// unparents its children first.
TControl::~TControl() {
  if (FParent) {
    auto& L = FParent->FControls;
    std::erase(L, this);
  }
  delete FWidget;
}

void TControl::SetParent(TWinControl* P) {
  if (P == FParent) return;
  // Only a direct self-parent is refused here.
  if (P == this) throw EComponentError("A control cannot be its own parent");
  if (FParent) std::erase(FParent->FControls, this);
  FParent = P;
  if (P) {
    P->FControls.push_back(this);
    FWidget->setParent(P->ClientWidget());
    // The parent's client size at this moment becomes the reference that anchored moves and
    // stretches are measured from in Realign.
    FBaseParentW = P->ClientWidth();
    FBaseParentH = P->ClientHeight();
  } else {
    FWidget->setParent(nullptr);
  }
  PlaceWidget();
  ApplyVisibility();
  if (P && FAlign != TAlign::alNone) P->Realign();
}

void TControl::SetParentComponent(TComponent* P) {
  if (auto* W = dynamic_cast<TWinControl*>(P)) SetParent(W);
}

// Controls placed straight on a form report no parent component, so they are written at the form's
// top level.
TComponent* TControl::GetParentComponent() const {
  // A form's own controls are written at its top level.
  return dynamic_cast<TForm*>(FParent) ? nullptr : FParent;
}

// Walks up to the topmost parent; the result is null when that root is not a form.
TForm* TControl::ParentForm() const {
  const TControl* C = this;
  while (C->FParent) C = C->FParent;
  return dynamic_cast<TForm*>(const_cast<TControl*>(C));
}

// Sets both the current and the base bounds. The base bounds, together with the parent size
// recorded here, are where anchoring starts from.
void TControl::SetBounds(int L, int T, int W, int H) {
  FLeft = FBaseLeft = L;
  FTop = FBaseTop = T;
  // Negative sizes are clamped to 0.
  FWidth = FBaseWidth = std::max(W, 0);
  FHeight = FBaseHeight = std::max(H, 0);
  if (FParent) {
    FBaseParentW = FParent->ClientWidth();
    FBaseParentH = FParent->ClientHeight();
  }
  PlaceWidget();
  if (FParent && FAlign != TAlign::alNone) FParent->Realign();
}

void TControl::PlaceWidget() { FWidget->setGeometry(FLeft, FTop, FWidth, FHeight); }

// Changes only the current bounds. It does not move the widget, and it leaves the base bounds and
// anchoring as they were.
void TControl::UpdateBounds(int L, int T, int W, int H) {
  FLeft = L;
  FTop = T;
  FWidth = W;
  FHeight = H;
}

void TControl::SetAlign(TAlign A) {
  FAlign = A;
  if (FParent) FParent->Realign();
}

// The parent size is re-recorded so that growth that happened under the old anchors is not applied
// again under the new ones.
void TControl::SetAnchors(TAnchors A) {
  FAnchors = A;
  if (FParent) {
    FBaseParentW = FParent->ClientWidth();
    FBaseParentH = FParent->ClientHeight();
  }
}

void TControl::SetCaption(const std::string& V) {
  FCaption = V;
  CaptionChanged();
}

void TControl::SetEnabled(bool V) {
  FEnabled = V;
  FWidget->setEnabled(V);
}

void TControl::SetVisible(bool V) {
  FVisible = V;
  ApplyVisibility();
  // Realign skips hidden aligned controls, so showing or hiding one changes the space left for the
  // others.
  if (FParent && FAlign != TAlign::alNone) FParent->Realign();
}

// An unparented widget would be a window of its own: it stays hidden.
void TControl::ApplyVisibility() { FWidget->setVisible(FVisible && FParent); }

void TControl::SetHint(const std::string& V) {
  FHint = V;
  ApplyHint();
}
void TControl::SetShowHint(bool V) {
  FShowHint = V;
  ApplyHint();
}
// With ShowHint off, the tooltip is cleared but FHint is kept.
void TControl::ApplyHint() { FWidget->setToolTip(FShowHint ? ToQ(FHint) : QString()); }

void TControl::Click() { OnClick(this); }

static const std::vector<std::string> AlignNames = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
static const std::vector<std::string> AlignmentNames = {"taLeftJustify", "taRightJustify", "taCenter"};

// A form keeps its client size instead: its outer size depends on the menu
// bar, which is attached only at the end of reading.
static TPropInfo OuterSize(TPropInfo P) {
  // Stored is false only for forms; every other control writes its Width and Height.
  P.Stored = [](TPersistent& O) { return !dynamic_cast<TForm*>(&O); };
  return P;
}

static const TPropList& ControlProps() {
  // The trailing arguments are defaults: a new control is anchored left and top, enabled and
  // visible.
  static const TPropList P = {
      IntegerProperty<TControl>("Left", &TControl::Left, &TControl::SetLeft),
      IntegerProperty<TControl>("Top", &TControl::Top, &TControl::SetTop),
      OuterSize(IntegerProperty<TControl>("Width", &TControl::Width, &TControl::SetWidth)),
      OuterSize(IntegerProperty<TControl>("Height", &TControl::Height, &TControl::SetHeight)),
      EnumProperty<TControl>("Align", AlignNames, &TControl::Align, &TControl::SetAlign, 0),
      SetProperty<TControl>("Anchors", {"akLeft", "akTop", "akRight", "akBottom"}, &TControl::Anchors,
                            &TControl::SetAnchors, akLeft | akTop),
      TextProperty<TControl>("Caption", &TControl::Caption, &TControl::SetCaption),
      BooleanProperty<TControl>("Enabled", &TControl::Enabled, &TControl::SetEnabled, true),
      BooleanProperty<TControl>("Visible", &TControl::Visible, &TControl::SetVisible, true),
      TextProperty<TControl>("Hint", &TControl::Hint, &TControl::SetHint),
      BooleanProperty<TControl>("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, false),
      EventProperty<TControl>("OnClick", &TControl::OnClick),
  };
  return P;
}
const TComponentClassInfo TControl::ClassInfo{{{"TControl", &TComponent::ClassInfo}, &ControlProps}, nullptr};

// ---------------------------------------------------------------- windowed control

TWinControl::~TWinControl() {
  // Children outlive their parent as unparented components of their owner.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
}

// Hidden widgets hear of their new size only when shown; the children are
// laid out at once instead.
void TWinControl::PlaceWidget() {
  // Children are placed again even though this widget may be hidden.
  TControl::PlaceWidget();
  Realign();
}

int TWinControl::ClientWidth() const { return ClientWidget()->width(); }
int TWinControl::ClientHeight() const { return ClientWidget()->height(); }

void TWinControl::SetTabOrder(int V) {
  FTabOrder = V;
  if (TForm* F = ParentForm()) F->ApplyTabOrder();
}

// Aligned children take strips from the client area inside the border inset, then anchored
// children are moved relative to their base bounds. Example: client 200x100 with inset 1 starts at
// L=1, T=1, R=199, B=99. An alTop child of height 20 is placed at (1,1,198,20) and T becomes 21.
// An alBottom child of height 19 goes to (1,80,198,19) and B becomes 80. An alClient child then
// gets (1,21,198,59).
void TWinControl::Realign() {
  const int Inset = BorderInset();
  const int CW = ClientWidth(), CH = ClientHeight();
  int L = Inset, T = Inset, R = CW - Inset, B = CH - Inset;
  auto Place = [](TControl* C, int X, int Y, int W, int H) {
    C->FLeft = X;
    C->FTop = Y;
    C->FWidth = std::max(W, 0);
    C->FHeight = std::max(H, 0);
    C->PlaceWidget();
  };
  // Every top strip is taken before any bottom, left, right or client one; within each pass,
  // children go in list order. Each alClient child gets the same remaining rectangle, because that
  // case does not shrink it.
  for (TAlign A : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    for (TControl* C : FControls) {
      if (C->FAlign != A || !C->FVisible) continue;
      switch (A) {
        // clang-format off
        case TAlign::alTop: Place(C, L, T, R - L, C->FHeight); T += C->FHeight; break;
        case TAlign::alBottom: Place(C, L, B - C->FHeight, R - L, C->FHeight); B -= C->FHeight; break;
        case TAlign::alLeft: Place(C, L, T, C->FWidth, B - T); L += C->FWidth; break;
        case TAlign::alRight: Place(C, R - C->FWidth, T, C->FWidth, B - T); R -= C->FWidth; break;
        // clang-format on
        default: Place(C, L, T, R - L, B - T); break;
      }
    }
  }
  // Unaligned children are placed whether visible or not.
  for (TControl* C : FControls) {
    if (C->FAlign != TAlign::alNone) continue;
    // DX and DY are how far the client area has grown since the child's base bounds were recorded.
    const int DX = CW - C->FBaseParentW, DY = CH - C->FBaseParentH;
    int X = C->FBaseLeft, Y = C->FBaseTop, W = C->FBaseWidth, H = C->FBaseHeight;
    // Anchored right only, the child moves; anchored left and right, it stretches. Example: base
    // parent width 200, child left 150 width 40, parent now 260, so DX is 60. Anchored right
    // alone, the child moves to X 210; anchored on both sides, it widens to 100.
    if (C->FAnchors & akRight) (C->FAnchors & akLeft) ? void(W += DX) : void(X += DX);
    if (C->FAnchors & akBottom) (C->FAnchors & akTop) ? void(H += DY) : void(Y += DY);
    // The widget is placed only when something changed. This keeps a nested windowed child from
    // realigning again for nothing.
    if (X != C->FLeft || Y != C->FTop || W != C->FWidth || H != C->FHeight) Place(C, X, Y, W, H);
  }
}

// Chains the focus order of the windowed children at this level, then does the same inside each of
// them.
void TWinControl::ApplyTabOrder() {
  std::vector<TWinControl*> Order;
  for (TControl* C : FControls)
    if (auto* W = dynamic_cast<TWinControl*>(C)) Order.push_back(W);
  std::stable_sort(Order.begin(), Order.end(), [](TWinControl* A, TWinControl* B) {
    // A negative TabOrder counts as the largest, so unnumbered controls go last. The stable sort
    // keeps list order among equal keys: orders 2, -1, 0 give 0, 2, -1.
    auto Key = [](TWinControl* W) { return W->FTabOrder < 0 ? INT_MAX : W->FTabOrder; };
    return Key(A) < Key(B);
  });
  // Each Qt setTabOrder call links one pair, so the chain is built from neighbouring pairs.
  for (size_t I = 1; I < Order.size(); ++I) QWidget::setTabOrder(Order[I - 1]->Handle(), Order[I]->Handle());
  for (TWinControl* W : Order) W->ApplyTabOrder();
}

void TWinControl::SetFocus() { Handle()->setFocus(Qt::OtherFocusReason); }
bool TWinControl::Focused() const { return Handle()->hasFocus(); }

static const TPropList& WinControlProps() {
  static const TPropList P = {
      IntegerProperty<TWinControl>("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, -1),
  };
  return P;
}
const TComponentClassInfo TWinControl::ClassInfo{{{"TWinControl", &TControl::ClassInfo}, &WinControlProps}, nullptr};

// ---------------------------------------------------------------- label

class TQtLabel : public QLabel {
public:
  TLabel* Owner = nullptr;

protected:
  // A font change alters the text's size hint, so an auto-sized label is fitted again.
  void changeEvent(QEvent* E) override {
    QLabel::changeEvent(E);
    if (E->type() == QEvent::FontChange && Owner) Owner->AdjustSize();
  }
};

// The widget is made before this constructor body runs, so Owner is set here. Until then, a font
// change cannot reach AdjustSize.
TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, NewWidget<TQtLabel>()) {
  auto* L = static_cast<TQtLabel*>(Handle());
  L->Owner = this;
  // Captions are shown as they are written; markup in them is not rendered.
  L->setTextFormat(Qt::PlainText);
  // Clicks pass through the label to whatever lies beneath it.
  L->setAttribute(Qt::WA_TransparentForMouseEvents);
  SetBounds(0, 0, 65, 13);
}

void TLabel::CaptionChanged() {
  static_cast<QLabel*>(Handle())->setText(ToQ(Caption()));
  AdjustSize();
}

void TLabel::SetAutoSize(bool V) {
  FAutoSize = V;
  AdjustSize();
}

// AutoSize defaults to true in form data, but AdjustSize does nothing until FAutoSize is set.
void TLabel::AdjustSize() {
  if (!FAutoSize) return;
  QSize S = static_cast<QLabel*>(Handle())->sizeHint();
  // SetBounds runs only when the hinted size differs, which avoids a needless realign of the
  // parent.
  if (S.width() != Width() || S.height() != Height()) SetBounds(Left(), Top(), S.width(), S.height());
}

void TLabel::SetAlignment(TAlignment A) {
  FAlignment = A;
  // Indexed by TAlignment in the order of AlignmentNames: left, right, centre. AlignTop keeps the
  // text at the top of a label taller than it.
  static const Qt::Alignment Q[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
  static_cast<QLabel*>(Handle())->setAlignment(Q[static_cast<int>(A)] | Qt::AlignTop);
}

static const TPropList& LabelProps() {
  static const TPropList P = {
      EnumProperty<TLabel>("Alignment", AlignmentNames, &TLabel::Alignment, &TLabel::SetAlignment, 0),
      BooleanProperty<TLabel>("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize, true),
  };
  return P;
}
const TComponentClassInfo TLabel::ClassInfo{{{"TLabel", &TControl::ClassInfo}, &LabelProps}, &CreateComponent<TLabel>};

// ---------------------------------------------------------------- button

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QPushButton>()) {
  auto* B = static_cast<QPushButton*>(Handle());
  // With auto-default and default off, pressing Enter in the form does not click this button.
  B->setAutoDefault(false);
  B->setDefault(false);
  // Qt's clicked signal leads to Click, so a ModalResult is applied on a user click as well.
  QObject::connect(B, &QPushButton::clicked, [this] { Guarded(this, [this] { Click(); }); });
  SetBounds(0, 0, 75, 25);
}

void TButton::CaptionChanged() { static_cast<QPushButton*>(Handle())->setText(ToQ(Caption())); }

// The form's modal result is set before the OnClick handler runs, so the handler can see it or
// change it.
void TButton::Click() {
  if (FModalResult != 0)
    if (TForm* F = ParentForm()) F->SetModalResult(FModalResult);
  TControl::Click();
}

static const TPropList& ButtonProps() {
  static const TPropList P = {
      IntegerProperty<TButton>("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, 0),
  };
  return P;
}
const TComponentClassInfo TButton::ClassInfo{{{"TButton", &TWinControl::ClassInfo}, &ButtonProps},
                                             &CreateComponent<TButton>};

// ---------------------------------------------------------------- edit box

// Typing into a box that has just got the focus replaces what it holds: the
// user cannot see where a cursor stands in a masked key, and would otherwise
// append to the old key. Only the window coming back to the front, or a menu
// closing, leave the cursor where the user left it.
class TQtEdit : public QLineEdit {
protected:
  // Qt updates focus state first; the selection is adjusted afterwards so it is not overwritten.
  void focusInEvent(QFocusEvent* E) override {
    QLineEdit::focusInEvent(E);
    switch (E->reason()) {
      // The mouse press places a cursor, so the selection waits for the release, and only in a
      // masked box.
      case Qt::MouseFocusReason: SelectOnRelease = echoMode() != QLineEdit::Normal; break;
      case Qt::ActiveWindowFocusReason:
      case Qt::PopupFocusReason: break;
      default: selectAll();
    }
  }
  // A click places the cursor on press; in a masked box, which shows no
  // place worth keeping, the first click selects everything instead.
  void mouseReleaseEvent(QMouseEvent* E) override {
    QLineEdit::mouseReleaseEvent(E);
    if (SelectOnRelease) selectAll();
    SelectOnRelease = false;
  }

private:
  bool SelectOnRelease = false;
};

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, NewWidget<TQtEdit>()) {
  auto* E = static_cast<QLineEdit*>(Handle());
  // textEdited fires only on the user's own edits; SetText calls Change itself.
  QObject::connect(E, &QLineEdit::textEdited, [this] { Guarded(this, [this] { Change(); }); });
  SetBounds(0, 0, 121, 21);
}

// The line edit can show a value other than the one given to SetText. While the shown text is what
// SetText left, the exact raw value is returned; after the user edits it, the shown text is
// returned.
std::string TEdit::Text() const {
  std::string Shown = FromQ(static_cast<QLineEdit*>(Handle())->text());
  return Shown == FShownText ? FRawText : Shown;
}

void TEdit::SetText(const std::string& V) {
  auto* E = static_cast<QLineEdit*>(Handle());
  E->setText(ToQ(V));
  FRawText = V;
  FShownText = FromQ(E->text());
  // Setting the text from code also raises OnChange, except while loading.
  Change();
}

void TEdit::SelectAll() { static_cast<QLineEdit*>(Handle())->selectAll(); }

void TEdit::SetPasswordChar(const std::string& V) {
  FPasswordChar = V;
  // An empty value or "#0" shows the text. Any other value masks it with Qt's own mask character,
  // not the one given.
  static_cast<QLineEdit*>(Handle())->setEchoMode(V.empty() || V == "#0" ? QLineEdit::Normal : QLineEdit::Password);
}

// Form data sets texts before the form is complete; no handler runs then.
void TEdit::Change() {
  if (!Loading()) OnChange(this);
}

static const TPropList& EditProps() {
  static const TPropList P = {
      TextProperty<TEdit>("Text", &TEdit::Text, &TEdit::SetText),
      TextProperty<TEdit>("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar),
      EventProperty<TEdit>("OnChange", &TEdit::OnChange),
  };
  return P;
}
const TComponentClassInfo TEdit::ClassInfo{{{"TEdit", &TWinControl::ClassInfo}, &EditProps}, &CreateComponent<TEdit>};

// ---------------------------------------------------------------- panel

static const std::vector<std::string> PanelBevelNames = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, NewWidget<TBox>()) {
  auto* B = static_cast<TBox*>(Handle());
  // A resize lays the children out again inside the new client area.
  B->OnResize = [this] { Realign(); };
  // The caption is drawn centred over the whole widget, with an ampersand marking a mnemonic.
  B->OnPaint = [this](QPainter& P) {
    if (!Caption().empty()) P.drawText(Handle()->rect(), Qt::AlignCenter | Qt::TextShowMnemonic, ToQ(Caption()));
  };
  ApplyFrame();
  SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TPanelBevel B) {
  FBevelOuter = B;
  ApplyFrame();
}
void TPanel::SetBevelInner(TPanelBevel B) {
  FBevelInner = B;
  ApplyFrame();
}

// Qt's frame draws a single bevel, so one of the two is shown: the outer one unless it is bvNone.
// Example: outer raised and inner lowered show one raised panel edge.
void TPanel::ApplyFrame() {
  auto* B = static_cast<TBox*>(Handle());
  TPanelBevel Shown = FBevelOuter != TPanelBevel::bvNone ? FBevelOuter : FBevelInner;
  int Shadow = Shown == TPanelBevel::bvLowered ? QFrame::Sunken : QFrame::Raised;
  // A bvSpace bevel draws no frame but still counts towards BorderInset.
  B->setFrameStyle(Shown == TPanelBevel::bvNone || Shown == TPanelBevel::bvSpace ? QFrame::NoFrame
                                                                                 : QFrame::Panel | Shadow);
  B->setLineWidth(1);
  // The inset may have changed, so the children are placed again.
  Realign();
}

// Each bevel that is not bvNone reserves one pixel: a raised outer with a lowered inner gives an
// inset of 2.
int TPanel::BorderInset() const { return (FBevelOuter != TPanelBevel::bvNone) + (FBevelInner != TPanelBevel::bvNone); }

void TPanel::CaptionChanged() { Handle()->update(); }

static const TPropList& PanelProps() {
  static const TPropList P = {
      EnumProperty<TPanel>("BevelOuter", PanelBevelNames, &TPanel::BevelOuter, &TPanel::SetBevelOuter,
                           int(TPanelBevel::bvRaised)),
      EnumProperty<TPanel>("BevelInner", PanelBevelNames, &TPanel::BevelInner, &TPanel::SetBevelInner, 0),
  };
  return P;
}
const TComponentClassInfo TPanel::ClassInfo{{{"TPanel", &TWinControl::ClassInfo}, &PanelProps},
                                            &CreateComponent<TPanel>};

// ---------------------------------------------------------------- bevel

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner, NewWidget<TBox>()) {
  auto* B = static_cast<TBox*>(Handle());
  B->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Each line is a dark stroke with a light stroke one pixel beside it; bsRaised swaps the two
  // colours.
  B->OnPaint = [this, B](QPainter& P) {
    const QPalette& Pal = B->palette();
    QColor Dark = Pal.color(QPalette::Dark), Light = Pal.color(QPalette::Light);
    if (FStyle == TBevelStyle::bsRaised) std::swap(Dark, Light);
    const int W = B->width() - 1, H = B->height() - 1;
    auto Line = [&](int X1, int Y1, int X2, int Y2, int DX, int DY) {
      P.setPen(Dark);
      P.drawLine(X1, Y1, X2, Y2);
      P.setPen(Light);
      P.drawLine(X1 + DX, Y1 + DY, X2 + DX, Y2 + DY);
    };
    switch (FShape) {
      case TBevelShape::bsTopLine: Line(0, 0, W, 0, 0, 1); break;
      case TBevelShape::bsBottomLine: Line(0, H - 1, W, H - 1, 0, 1); break;
      case TBevelShape::bsLeftLine: Line(0, 0, 0, H, 1, 0); break;
      case TBevelShape::bsRightLine: Line(W - 1, 0, W - 1, H, 1, 0); break;
      // Box and frame are drawn the same way: a dark rectangle with a light one offset by one
      // pixel.
      case TBevelShape::bsBox:
      case TBevelShape::bsFrame:
        P.setPen(Dark);
        P.drawRect(0, 0, W - 1, H - 1);
        P.setPen(Light);
        P.drawRect(1, 1, W - 1, H - 1);
        break;
      case TBevelShape::bsSpacer: break;
    }
  };
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape S) {
  FShape = S;
  Handle()->update();
}
void TBevel::SetStyle(TBevelStyle S) {
  FStyle = S;
  Handle()->update();
}

static const TPropList& BevelProps() {
  static const TPropList P = {
      EnumProperty<TBevel>("Shape",
                           {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"},
                           &TBevel::Shape, &TBevel::SetShape, 0),
      EnumProperty<TBevel>("Style", {"bsLowered", "bsRaised"}, &TBevel::Style, &TBevel::SetStyle, 0),
  };
  return P;
}
const TComponentClassInfo TBevel::ClassInfo{{{"TBevel", &TControl::ClassInfo}, &BevelProps}, &CreateComponent<TBevel>};

// ---------------------------------------------------------------- progress bar

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QProgressBar>()) {
  // The percentage text stays off until SetText gives a non-empty text.
  static_cast<QProgressBar*>(Handle())->setTextVisible(false);
  SetBounds(0, 0, 150, 16);
  // Show keeps Qt away from its busy display and from int overflow.
  Show();
}

void TProgressBar::SetMin(int64_t V) {
  FMin = V;
  SetPosition(FPosition);
}
void TProgressBar::SetMax(int64_t V) {
  FMax = V;
  SetPosition(FPosition);
}
void TProgressBar::SetPosition(int64_t V) {
  // The position is clamped into [FMin, FMax]. SetMin and SetMax call this again, so the position
  // follows a narrowed range; if Max is below Min, the position becomes FMin.
  FPosition = std::max(FMin, std::min(V, FMax));
  Show();
}

void TProgressBar::SetText(const std::string& V) {
  FText = V;
  auto* B = static_cast<QProgressBar*>(Handle());
  // Qt would read "%" in the text as the start of a placeholder.
  B->setFormat(ToQ(V).replace('%', QStringLiteral("%%")));
  B->setTextVisible(!V.empty());
}

// Qt's bar counts in int and shows a busy bar for an empty range; both are
// kept away from it.
void TProgressBar::Show() {
  // An empty or inverted range is shown as an empty bar rather than a busy one.
  auto* B = static_cast<QProgressBar*>(Handle());
  if (FMax <= FMin) {
    B->setRange(0, 1);
    B->setValue(0);
    return;
  }
  // The subtraction is done unsigned so that a span wider than int64 still comes out right once
  // FMax is above FMin.
  const uint64_t Span = uint64_t(FMax) - uint64_t(FMin);
  // Scale is the smallest divisor that brings the span within int. Example: Min 0, Max
  // 5,000,000,000 gives 5e9/2147483647 = 2, so Scale is 3, the range is 0 to 1,666,666,666, and
  // position 3e9 shows as 1,000,000,000.
  const uint64_t Scale = Span / INT_MAX + 1;
  B->setRange(0, int(Span / Scale));
  B->setValue(int((uint64_t(FPosition) - uint64_t(FMin)) / Scale));
}

static const TPropList& ProgressProps() {
  static const TPropList P = {
      IntegerProperty<TProgressBar>("Min", &TProgressBar::Min, &TProgressBar::SetMin, 0),
      IntegerProperty<TProgressBar>("Max", &TProgressBar::Max, &TProgressBar::SetMax, 100),
      IntegerProperty<TProgressBar>("Position", &TProgressBar::Position, &TProgressBar::SetPosition, 0),
  };
  return P;
}
const TComponentClassInfo TProgressBar::ClassInfo{{{"TProgressBar", &TWinControl::ClassInfo}, &ProgressProps},
                                                  &CreateComponent<TProgressBar>};

// ---------------------------------------------------------------- status bar

TStatusPanel::~TStatusPanel() {
  // The panel leaves its bar, which rebuilds without it.
  if (FBar) FBar->Detach(this);
}

void TStatusPanel::SetText(const std::string& V) {
  FText = V;
  Changed();
}
void TStatusPanel::SetWidth(int V) {
  FWidth = V;
  Changed();
}
void TStatusPanel::SetAlignment(TAlignment A) {
  FAlignment = A;
  Changed();
}
void TStatusPanel::Changed() {
  if (FBar) FBar->Rebuild();
}

void TStatusPanel::SetParentComponent(TComponent* P) {
  // The panel leaves any bar it was in; if P is not a status bar, the panel ends up in no bar.
  if (FBar) FBar->Detach(this);
  if (auto* B = dynamic_cast<TStatusBar*>(P)) B->Attach(this);
}
TComponent* TStatusPanel::GetParentComponent() const { return FBar; }

static const TPropList& StatusPanelProps() {
  static const TPropList P = {
      TextProperty<TStatusPanel>("Text", &TStatusPanel::Text, &TStatusPanel::SetText),
      IntegerProperty<TStatusPanel>("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth, 50),
      EnumProperty<TStatusPanel>("Alignment", AlignmentNames, &TStatusPanel::Alignment, &TStatusPanel::SetAlignment, 0),
  };
  return P;
}
const TComponentClassInfo TStatusPanel::ClassInfo{{{"TStatusPanel", &TComponent::ClassInfo}, &StatusPanelProps},
                                                  &CreateComponent<TStatusPanel>};

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner, NewWidget<TBox>()) {
  // The last panel runs to the right edge, so a resize lays the labels out again.
  static_cast<TBox*>(Handle())->OnResize = [this] { Rebuild(); };
  SetBounds(0, 0, 200, 19);
  // A new status bar docks to the bottom of its parent.
  SetAlign(TAlign::alBottom);
}

TStatusBar::~TStatusBar() {
  // The back-pointers are cleared so that panels outliving the bar do not call Detach or Rebuild
  // on it.
  for (TStatusPanel* P : FPanels) P->FBar = nullptr;
}

TStatusPanel* TStatusBar::AddPanel() {
  // The panel is owned by the bar's owner, not by the bar, so it can outlive the bar.
  auto* P = new TStatusPanel(Owner());
  Attach(P);
  return P;
}

void TStatusBar::Attach(TStatusPanel* P) {
  P->FBar = this;
  FPanels.push_back(P);
  Rebuild();
}

void TStatusBar::Detach(TStatusPanel* P) {
  std::erase(FPanels, P);
  P->FBar = nullptr;
  Rebuild();
}

// One sunken label per panel; the last one runs to the bar's right edge.
void TStatusBar::Rebuild() {
  QWidget* Bar = Handle();
  // Labels already under the bar are reused; surplus ones are deleted from the end and missing
  // ones are created, so the bar holds exactly one label per panel.
  QList<QLabel*> Labels = Bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  while (Labels.size() > qsizetype(FPanels.size())) delete Labels.takeLast();
  while (Labels.size() < qsizetype(FPanels.size())) {
    auto* L = new QLabel(Bar);
    L->setTextFormat(Qt::PlainText);
    L->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    L->setContentsMargins(2, 0, 2, 0);
    L->show();
    Labels.push_back(L);
  }
  static const Qt::Alignment Q[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
  int X = 0;
  for (size_t I = 0; I < FPanels.size(); ++I) {
    const TStatusPanel* P = FPanels[I];
    // Each panel takes its own Width except the last, which takes what remains. Example: bar width
    // 200 with panels 50, 50, x gives labels at 0, 50 and 100, the last 100 wide.
    int W = I + 1 == FPanels.size() ? std::max(Bar->width() - X, 0) : P->Width();
    // The label is one pixel narrower and shorter than its slot and starts one pixel down, which
    // leaves a gap between neighbours.
    Labels[qsizetype(I)]->setGeometry(X, 1, W - 1, Bar->height() - 1);
    Labels[qsizetype(I)]->setAlignment(Q[int(P->Alignment())] | Qt::AlignVCenter);
    Labels[qsizetype(I)]->setText(ToQ(P->Text()));
    X += W;
  }
}

std::string TStatusBar::ShownText(int I) const {
  QList<QLabel*> Labels = Handle()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  return FromQ(Labels.at(I)->text());
}

const TComponentClassInfo TStatusBar::ClassInfo{{{"TStatusBar", &TWinControl::ClassInfo}, nullptr},
                                                &CreateComponent<TStatusBar>};
