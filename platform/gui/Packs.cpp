/*
 * Implements four form components: a lamp with a caption, a file-name edit with a browse button,
 * and two thin wrappers that run the folder chooser and the about box. The lamp and the file box
 * each own a TBox as their handle. They build their child widgets and timer inside that box and
 * later find them again through findChild, so each child type must stay unique in its box. Setters
 * store the field and repaint. Each class publishes its properties and a factory through a
 * ClassInfo record.
 */
#include "platform/gui/Packs.h"

#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include "platform/gui/Dialogs.h"
#include "platform/gui/GuiInternal.h"

using namespace GuiInternal;

// ---------------------------------------------------------------- lamp

namespace {
// The blink phase flips every 500 ms, so one full on-off cycle takes a second.
constexpr int BlinkMs = 500;
QColor ToQColor(TColor C) { return QColor::fromRgb(ColorToRgb(C)); }
}  // namespace

TAbLED::TAbLED(TComponent* AOwner) : TControl(AOwner, NewWidget<TBox>()) {
  auto* B = static_cast<TBox*>(Handle());
  B->OnPaint = [this, B](QPainter& P) {
    P.setRenderHint(QPainter::Antialiasing);
    // The diameter is the box height less a pixel on each side, capped at 13. With the default
    // height of 17, D = 13 and Y = 2, and the caption starts at x = 19.
    const int D = std::min(B->height() - 2, 13);
    const int Y = (B->height() - D) / 2;
    P.setPen(QColor(0x40, 0x40, 0x40));
    P.setBrush(ToQColor(ShownColor()));
    P.drawEllipse(1, Y, D, D);
    P.setPen(B->palette().color(QPalette::WindowText));
    P.drawText(QRect(D + 6, 0, B->width() - D - 6, B->height()), Qt::AlignLeft | Qt::AlignVCenter, ToQ(Caption()));
  };
  // The timer is parented to the box so Qt deletes it with the widget; SetFlashing finds it again
  // by type.
  auto* Timer = new QTimer(B);
  Timer->setInterval(BlinkMs);
  QObject::connect(Timer, &QTimer::timeout, [this, B] {
    FBlinkDark = !FBlinkDark;
    B->update();
  });
  SetBounds(0, 0, 100, 17);
}

// The lamp is dark only in the off phase of a flashing, checked lamp; an unchecked lamp shows
// ColorOff whatever the blink state.
TColor TAbLED::ShownColor() const { return FChecked && !(FFlashing && FBlinkDark) ? FColorOn : FColorOff; }

void TAbLED::SetChecked(bool V) {
  FChecked = V;
  // Restarts the blink in its bright phase, so a lamp that was just switched on is seen lit at
  // once.
  FBlinkDark = false;
  Handle()->update();
}
void TAbLED::SetColorOn(TColor C) {
  FColorOn = C;
  Handle()->update();
}
void TAbLED::SetColorOff(TColor C) {
  FColorOff = C;
  Handle()->update();
}
void TAbLED::SetFlashing(bool V) {
  FFlashing = V;
  FBlinkDark = false;
  auto* Timer = Handle()->findChild<QTimer*>();
  // FBlinkDark was reset above, so a lamp that stops flashing stays steadily lit instead of
  // freezing dark.
  V ? Timer->start() : Timer->stop();
  Handle()->update();
}
void TAbLED::CaptionChanged() { Handle()->update(); }

static const TPropList& LedProps() {
  // The list is built on the first call only; its defaults match the field initializers in the
  // header.
  static const TPropList P = {
      BooleanProperty<TAbLED>("Checked", &TAbLED::Checked, &TAbLED::SetChecked, false),
      EnumProperty<TAbLED>("ColorOn", ColorNames(), &TAbLED::ColorOn, &TAbLED::SetColorOn, int(TColor::clRed)),
      EnumProperty<TAbLED>("ColorOff", ColorNames(), &TAbLED::ColorOff, &TAbLED::SetColorOff, int(TColor::clMaroon)),
      BooleanProperty<TAbLED>("Flashing", &TAbLED::Flashing, &TAbLED::SetFlashing, false),
  };
  return P;
}
const TComponentClassInfo TAbLED::ClassInfo{{{"TAbLED", &TControl::ClassInfo}, &LedProps}, &CreateComponent<TAbLED>};

// ---------------------------------------------------------------- file-name box

TLMDFileOpenEdit::TLMDFileOpenEdit(TComponent* AOwner) : TWinControl(AOwner, NewWidget<TBox>()) {
  auto* B = static_cast<TBox*>(Handle());
  auto* E = new QLineEdit(B);
  auto* Button = new QToolButton(B);
  Button->setText("...");
  // Tab goes from the text to the button (Space presses it), then on; the
  // box's own place in the tab order is its text's.
  Button->setFocusPolicy(Qt::TabFocus);
  B->setFocusProxy(E);
  B->OnResize = [this] { LayOut(); };
  // Qt emits textEdited only for user edits, not for setText, so SetText must call Change itself.
  QObject::connect(E, &QLineEdit::textEdited, [this] { Guarded(this, [this] { Change(); }); });
  QObject::connect(Button, &QToolButton::clicked, [this] { Guarded(this, [this] { Browse(); }); });
  SetBounds(0, 0, 121, 21);
}

void TLMDFileOpenEdit::LayOut() {
  QWidget* B = Handle();
  // The button is square at the box height unless the box is narrower. At the default 121 x 21,
  // the edit covers x 0 to 99 and the button is 21 pixels wide from x 100.
  const int H = B->height(), ButtonW = std::min(H, B->width());
  B->findChild<QLineEdit*>()->setGeometry(0, 0, B->width() - ButtonW, H);
  B->findChild<QToolButton*>()->setGeometry(B->width() - ButtonW, 0, ButtonW, H);
}

std::string TLMDFileOpenEdit::Text() const {
  std::string Shown = FromQ(Handle()->findChild<QLineEdit*>()->text());
  // FShownText is what the edit showed right after SetText. While the edit still shows that, the
  // exact string given to SetText is answered. Once the user has changed it, the edit's own text
  // is answered.
  return Shown == FShownText ? FRawText : Shown;
}

void TLMDFileOpenEdit::SetText(const std::string& V) {
  auto* E = Handle()->findChild<QLineEdit*>();
  E->setText(ToQ(V));
  FRawText = V;
  FShownText = FromQ(E->text());
  Change();
}

void TLMDFileOpenEdit::Browse() {
  // A cancelled dialog gives no name and leaves the text alone. A chosen name goes through SetText
  // and so raises OnChange.
  if (std::optional<std::string> Name = PromptForFileName(std::string(), FFilter, std::string())) SetText(*Name);
}

void TLMDFileOpenEdit::Change() {
  // No event fires while Loading() holds, so restoring Text from stored properties does not look
  // like a user change.
  if (!Loading()) OnChange(this);
}

static const TPropList& FileOpenEditProps() {
  static const TPropList P = {
      TextProperty<TLMDFileOpenEdit>("Text", &TLMDFileOpenEdit::Text, &TLMDFileOpenEdit::SetText),
      TextProperty<TLMDFileOpenEdit>("Filter", &TLMDFileOpenEdit::Filter, &TLMDFileOpenEdit::SetFilter),
      EventProperty<TLMDFileOpenEdit>("OnChange", &TLMDFileOpenEdit::OnChange),
  };
  return P;
}
const TComponentClassInfo TLMDFileOpenEdit::ClassInfo{
    {{"TLMDFileOpenEdit", &TWinControl::ClassInfo}, &FileOpenEditProps}, &CreateComponent<TLMDFileOpenEdit>};

// ---------------------------------------------------------------- folder chooser and about box

bool TLMDBrowseDlg::Execute() {
  std::optional<std::string> Folder = BrowseForFolder(FTitle, FInstruction);
  // On cancel, SelectedFolder keeps whatever an earlier Execute chose.
  if (!Folder) return false;
  FSelected = *Folder;
  return true;
}

static const TPropList& BrowseProps() {
  static const TPropList P = {
      TextProperty<TLMDBrowseDlg>("Title", &TLMDBrowseDlg::Title, &TLMDBrowseDlg::SetTitle),
      TextProperty<TLMDBrowseDlg>("Instruction", &TLMDBrowseDlg::Instruction, &TLMDBrowseDlg::SetInstruction),
  };
  return P;
}
const TComponentClassInfo TLMDBrowseDlg::ClassInfo{{{"TLMDBrowseDlg", &TComponent::ClassInfo}, &BrowseProps},
                                                   &CreateComponent<TLMDBrowseDlg>};

void TLMDAboutDlg::Execute() { ShowAboutBox(FTitle, FNotice); }

static const TPropList& AboutProps() {
  static const TPropList P = {
      TextProperty<TLMDAboutDlg>("Title", &TLMDAboutDlg::Title, &TLMDAboutDlg::SetTitle),
      TextProperty<TLMDAboutDlg>("Notice", &TLMDAboutDlg::Notice, &TLMDAboutDlg::SetNotice),
  };
  return P;
}
const TComponentClassInfo TLMDAboutDlg::ClassInfo{{{"TLMDAboutDlg", &TComponent::ClassInfo}, &AboutProps},
                                                  &CreateComponent<TLMDAboutDlg>};
