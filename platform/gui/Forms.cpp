/*
 * Runs the platform's forms and application on Qt. Every event handler goes through Guarded, which
 * counts nesting, keeps a stack of the forms whose handlers are running and passes anything they
 * raise to Application. Actions queued with WhenIdle run only once that depth is back to zero;
 * these include a non-modal form's close and a caFree delete. Each TForm stands on a TFormWindow
 * that passes its close box and resizes to the form, with an optional menu bar above a client box
 * that lays out the children. ShowModal spins Qt's event loop until ModalResult is set or the
 * window hides, and Application->Run does the same until Terminate.
 */
#include "platform/gui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <climits>

#include "platform/gui/Dialogs.h"
#include "platform/core/FormData.h"
#include "platform/gui/GuiInternal.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestHook.h"

using namespace GuiInternal;

// ---------------------------------------------------------------- guarded handlers

namespace {
// How many Guarded handlers are running, nested ones included; zero means no handler runs and
// queued idle actions may go.
int HandlerDepth = 0;
// The form of each running handler's sender, the innermost last.
std::vector<QPointer<QWidget>> HandlerWindows;
// Actions waiting for HandlerDepth to reach zero, run first in first out.
std::vector<std::function<void()>> IdleActions;
// Set while the queue drains, so an idle action whose own Guarded call ends at depth zero does not
// start a second, nested drain.
bool RunningIdle = false;

void RunIdleActions() {
  if (RunningIdle) return;
  RunningIdle = true;
  while (!IdleActions.empty() && HandlerDepth == 0) {
    // The action is moved out and erased before it runs, so one it queues with WhenIdle lands
    // behind it and this loop runs it too.
    std::function<void()> A = std::move(IdleActions.front());
    IdleActions.erase(IdleActions.begin());
    Guarded(nullptr, A);
  }
  RunningIdle = false;
}

// The program's icon: a small padlock, drawn so no image file is needed.
QIcon ProgramIcon() {
  // A transparent 32 by 32 pixmap, so only the drawn shapes show.
  QPixmap P(32, 32);
  P.fill(Qt::transparent);
  QPainter G(&P);
  G.setRenderHint(QPainter::Antialiasing);
  G.setPen(QPen(QColor(0x40, 0x40, 0x40), 3));
  G.drawArc(9, 3, 14, 16, 0, 180 * 16);
  G.drawLine(9, 11, 9, 15);
  G.drawLine(23, 11, 23, 15);
  G.setPen(Qt::NoPen);
  G.setBrush(QColor(0xC0, 0x90, 0x20));
  G.drawRoundedRect(5, 14, 22, 16, 3, 3);
  G.setBrush(QColor(0x30, 0x30, 0x30));
  G.drawEllipse(14, 19, 4, 4);
  G.drawRect(15, 21, 2, 5);
  return QIcon(P);
}
}  // namespace

namespace GuiInternal {

// The handler replaced by QuietOffscreen, which still gets every other message; null when there
// was none.
QtMessageHandler PreviousMessageHandler = nullptr;

// The offscreen platform (window tests) warns about every window feature it
// lacks; those lines say nothing about the program.
void QuietOffscreen(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Message.startsWith("This plugin does not support")) return;
  if (PreviousMessageHandler) PreviousMessageHandler(Type, Context, Message);
}

void EnsureQt() {
  // Only the first call creates the QApplication; later calls find the instance and go straight to
  // registering the classes.
  if (!QApplication::instance()) {
    // Qt requires argc and argv to stay valid as long as the QApplication lives, hence static
    // storage.
    static int Argc = 1;
    static char Name[] = "tessaro";
    static char* Argv[] = {Name, nullptr};
    new QApplication(Argc, Argv);  // lives as long as the process
    QApplication::setWindowIcon(ProgramIcon());
    // qInstallMessageHandler returns the handler it replaces, kept so that the filter can pass on
    // what it does not drop.
    if (QGuiApplication::platformName() == "offscreen") PreviousMessageHandler = qInstallMessageHandler(QuietOffscreen);
  }
  RegisterGuiClasses();
}

// The form a sender stands on or belongs to: a control's form, or the form
// that owns a menu item or dialog component.
static TForm* SenderForm(TObject* Sender) {
  // A control answers with the form it stands on; a control on no form, or a menu item or dialog
  // component, falls through to its owner chain, and the first TForm owner wins.
  if (auto* C = dynamic_cast<TControl*>(Sender))
    if (TForm* F = C->ParentForm()) return F;
  for (auto* C = dynamic_cast<TComponent*>(Sender); C; C = C->Owner())
    if (auto* F = dynamic_cast<TForm*>(C)) return F;
  return nullptr;
}

void Guarded(TObject* Sender, const std::function<void()>& Handler) {
  ++HandlerDepth;
  TForm* Form = SenderForm(Sender);
  // QPointer turns null if the window is destroyed while the handler runs, so HandlerWindow never
  // returns a deleted widget.
  HandlerWindows.emplace_back(Form ? Form->Handle() : nullptr);
  try {
    Handler();
  } catch (...) {
    // Reported while the sender's window is still on the stack and the depth still counts it, so
    // the error box opens over that form and idle actions wait until it closes.
    Application->HandleException(Sender);
  }
  HandlerWindows.pop_back();
  --HandlerDepth;
  if (HandlerDepth == 0) RunIdleActions();
}

bool InHandler() { return HandlerDepth > 0; }

// Walks innermost first and takes the first window still visible, skipping hidden, destroyed or
// null entries; with none, the main form if it shows, else null.
QWidget* HandlerWindow() {
  for (auto W = HandlerWindows.rbegin(); W != HandlerWindows.rend(); ++W)
    if (*W && (*W)->isVisible()) return *W;
  TForm* Main = Application->MainForm();
  return Main && Main->Showing() ? Main->Handle() : nullptr;
}

// Outside any handler the action runs before WhenIdle returns; inside one it waits for the
// outermost Guarded to finish.
void WhenIdle(const std::function<void()>& Action) {
  IdleActions.push_back(Action);
  if (HandlerDepth == 0) RunIdleActions();
}

}  // namespace GuiInternal

// ---------------------------------------------------------------- form window

class TFormWindow : public QWidget {
public:
  TFormWindow() : QWidget(nullptr, Qt::Window) {}
  TForm* Form = nullptr;

protected:
  void closeEvent(QCloseEvent* E) override {
    E->ignore();  // the form decides, and hides itself
    // ~TForm clears Form, so a close event after that is ignored and does nothing else.
    if (Form) Form->CloseFromUser();
  }
  void resizeEvent(QResizeEvent* E) override {
    QWidget::resizeEvent(E);
    if (Form) Form->WindowResized();
  }
};

// The font's and constraints' change callbacks capture this, so setting any of their properties,
// from form data too, reapplies the font or the bounds at once.
TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner, NewWidget<TFormWindow>()),
      FFont(std::make_unique<TFont>([this] { ApplyFont(); })),
      FConstraints(std::make_unique<TSizeConstraints>([this] { SetBounds(Left(), Top(), Width(), Height()); })) {
  auto* W = static_cast<TFormWindow*>(Handle());
  W->Form = this;
  // The client box is the window's child below the menu bar and realigns the children whenever it
  // is resized.
  auto* Client = new TBox(W);
  Client->OnResize = [this] { Realign(); };
  FClient = Client;
  SetVisible(false);
  ApplyWindowFlags();
  ApplyFont();
  SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
  // Detaching the menu first drops its callback and free notification, which point at this form;
  // clearing Form stops the window from calling into a destroyed form.
  SetMenu(nullptr);
  static_cast<TFormWindow*>(Handle())->Form = nullptr;
}

QWidget* TForm::ClientWidget() const { return FClient; }

static int MenuHeight(QMenuBar* M) { return M ? M->sizeHint().height() : 0; }

void TForm::PlaceWidget() {
  QWidget* Win = Handle();
  // Fixed border styles pin the window to exactly Width by Height; sizeable ones get the
  // constraint minimums and no maximum. Only poDesigned moves the window here.
  const bool Fixed = FBorderStyle != TFormBorderStyle::bsSizeable && FBorderStyle != TFormBorderStyle::bsSizeToolWin;
  if (Fixed) {
    Win->setFixedSize(Width(), Height());
  } else {
    Win->setMinimumSize(FConstraints->MinWidth(), FConstraints->MinHeight());
    Win->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Win->resize(Width(), Height());
  }
  if (FPosition == TPosition::poDesigned) Win->move(Left(), Top());
  LayoutWindow();
}

void TForm::WindowResized() {
  QWidget* Win = Handle();
  // A resize that PlaceWidget made already matches the bounds and returns here, so the form's own
  // resizes do not loop back into UpdateBounds.
  if (Win->width() == Width() && Win->height() == Height()) return;
  UpdateBounds(Left(), Top(), Win->width(), Win->height());
  LayoutWindow();
}

void TForm::SetBounds(int L, int T, int W, int H) {
  // With MinWidth 200, SetBounds(0, 0, 150, 100) gives a width of 200.
  TWinControl::SetBounds(L, T, std::max(W, FConstraints->MinWidth()), std::max(H, FConstraints->MinHeight()));
}

// The client area spans the whole width, so ClientWidth sets Width directly; only the height loses
// the menu bar.
void TForm::SetClientWidth(int V) { SetBounds(Left(), Top(), V, Height()); }
void TForm::SetClientHeight(int V) {
  // Tells RebuildMenuBar during loading that form data gave the client height: ClientHeight 200
  // with no bar gives Height 200, and a 20-pixel bar added later makes it 220.
  FClientHeightSet = true;
  SetBounds(Left(), Top(), Width(), V + MenuHeight(FMenuBar));
}

// The menu bar takes its height from the window; the client area the rest.
void TForm::LayoutWindow() {
  const int MH = MenuHeight(FMenuBar);
  if (FMenuBar) FMenuBar->setGeometry(0, 0, Width(), MH);
  // The client height never goes below zero, so a window shorter than its bar gets an empty client
  // area.
  FClient->setGeometry(0, MH, Width(), std::max(Height() - MH, 0));
  Realign();
}

void TForm::SetBorderStyle(TFormBorderStyle V) {
  FBorderStyle = V;
  ApplyWindowFlags();
  PlaceWidget();
}

void TForm::SetBorderIcons(TBorderIcons V) {
  FBorderIcons = V;
  ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
  Qt::WindowFlags F;
  // Flags are rebuilt from scratch each time. Minimize and maximize buttons apply only to bsSingle
  // and bsSizeable, while the system menu and close button go with every style but bsNone.
  switch (FBorderStyle) {
    case TFormBorderStyle::bsNone: F = Qt::Window | Qt::FramelessWindowHint; break;
    case TFormBorderStyle::bsDialog: F = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin: F = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    default:
      F = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      if (FBorderIcons & biMinimize) F |= Qt::WindowMinimizeButtonHint;
      if (FBorderIcons & biMaximize) F |= Qt::WindowMaximizeButtonHint;
  }
  if (FBorderStyle != TFormBorderStyle::bsNone && (FBorderIcons & biSystemMenu))
    F |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  QWidget* Win = Handle();
  // setWindowFlags hides a visible widget, so a form that was shown is shown again.
  const bool WasShown = Win->isVisible();
  Win->setWindowFlags(F);
  if (WasShown) Win->show();
}

void TForm::ApplyFont() { Handle()->setFont(FFont->ToQFont()); }

// Only recorded; it takes effect through PlaceOnScreen on a showing after a hide, and for
// poDesigned also in PlaceWidget.
void TForm::SetPosition(TPosition V) { FPosition = V; }

void TForm::PlaceOnScreen() {
  QWidget* Win = Handle();
  const TForm* Over = nullptr;
  // poOwnerFormCenter takes the owner form if it is one, else the main form, and poMainFormCenter
  // always takes the main form. A form centred over itself or over a hidden form falls back to the
  // primary screen's available area.
  if (FPosition == TPosition::poMainFormCenter || FPosition == TPosition::poOwnerFormCenter) {
    Over = dynamic_cast<const TForm*>(Owner());
    if (!Over || FPosition == TPosition::poMainFormCenter) Over = Application->MainForm();
    if (Over == this || (Over && !Over->Showing())) Over = nullptr;
  }
  QRect Area;
  if (Over)
    Area = Over->Handle()->frameGeometry();
  else if (FPosition == TPosition::poScreenCenter || FPosition == TPosition::poDesktopCenter ||
           FPosition == TPosition::poMainFormCenter || FPosition == TPosition::poOwnerFormCenter)
    if (QScreen* S = QGuiApplication::primaryScreen()) Area = S->availableGeometry();
  if (Area.isValid()) {
    // frameGeometry includes the frame, so the whole window is centred. A 400-wide frame over an
    // area centred at x 960 gets its left edge near 760.
    QRect R = Win->frameGeometry();
    R.moveCenter(Area.center());
    Win->move(R.topLeft());
  }
}

void TForm::SetMenu(TMainMenu* M) {
  if (M == FMenu) return;
  // The old menu's callback and free notification are undone before the new menu's are set, so the
  // old one no longer rebuilds this bar.
  if (FMenu) {
    FMenu->OnTopLevelChange = nullptr;
    FMenu->RemoveFreeNotification(this);
  }
  FMenu = M;
  if (M) {
    M->FreeNotification(this);
    M->OnTopLevelChange = [this] { RebuildMenuBar(); };
  }
  RebuildMenuBar();
}

void TForm::RebuildMenuBar() {
  // Read with the old bar's height, before the bar appears or goes, so the client area's height is
  // known.
  const int ClientH = Height() - MenuHeight(FMenuBar);
  if (!FMenu) {
    delete FMenuBar;
    FMenuBar = nullptr;
  } else {
    if (!FMenuBar) {
      FMenuBar = new QMenuBar(Handle());
      // Kept inside the window, where LayoutWindow places the bar and counts its height.
      FMenuBar->setNativeMenuBar(false);
      FMenuBar->show();
    }
    // Each rebuild clears the bar and adds the action of every top-level item anew.
    FMenuBar->clear();
    TMenuItem* Root = FMenu->Items();
    for (int I = 0; I < Root->Count(); ++I) FMenuBar->addAction(Root->Items(I)->Action());
  }
  // Form data that gave the outer height keeps it; otherwise the client area
  // keeps its size and the window grows or shrinks by the bar.
  if (Loading() && !FClientHeightSet)
    PlaceWidget();
  else
    SetBounds(Left(), Top(), Width(), ClientH + MenuHeight(FMenuBar));
}

void TForm::Notification(TComponent* C, TOperation Operation) {
  TWinControl::Notification(C, Operation);
  // A menu freed elsewhere is dropped and the bar rebuilt without it; outside loading the window
  // shrinks by the bar's height.
  if (Operation == opRemove && C == FMenu) {
    FMenu = nullptr;
    RebuildMenuBar();
  }
}

void TForm::ApplyVisibility() {
  if (!Visible()) {
    Handle()->hide();
    FShown = false;
    return;
  }
  // Placement runs only on a showing after a hide, which FShown marks; showing an already visible
  // form keeps its place.
  if (!FShown) PlaceOnScreen();
  FShown = true;
  Handle()->show();
}

void TForm::Show() { SetVisible(true); }

void TForm::CaptionChanged() { Handle()->setWindowTitle(ToQ(Caption())); }

void TForm::Hide() { SetVisible(false); }

bool TForm::Showing() const { return Handle()->isVisible(); }

void TForm::Close() {
  // Asked for by a handler, also one that runs while a longer one lets the
  // window process its messages (E&xit during a run): a form that is not
  // modal closes once every running handler has returned, so a run is never
  // cut off halfway.
  if (!FModal && InHandler())
    CloseWhenIdle();
  else
    CloseNow();
}

void TForm::CloseWhenIdle() {
  // Asked for again meanwhile, the form still closes once.
  if (FCloseQueued) return;
  FCloseQueued = true;
  // The form may be freed before the action runs; the live check guards that. FCloseQueued is
  // cleared before CloseNow, so an OnClose that asks to close again is queued anew.
  TObjRef<TForm> Self(this);
  WhenIdle([Self] {
    if (!IsLiveObject(Self, &TForm::ClassInfo)) return;
    Self.Raw()->FCloseQueued = false;
    Self.Raw()->CloseNow();
  });
}

void TForm::CloseNow() {
  if (FModal) {
    // A modal form only sets the result; the ShowModal loop sees it, asks OnClose and hides the
    // form.
    FModalResult = mrCancel;
    return;
  }
  TCloseAction Action = TCloseAction::caHide;
  // OnClose may change Action: caNone keeps the form, caHide hides it, and caFree also deletes it
  // once idle. The main form ends Application::Run instead and is not deleted here.
  OnClose(this, Action);
  if (Action == TCloseAction::caNone) return;
  Hide();
  if (Application->MainForm() == this) {
    Application->Terminate();
  } else if (Action == TCloseAction::caFree) {
    TObjRef<TForm> Self(this);
    WhenIdle([Self] {
      if (IsLiveObject(Self, &TForm::ClassInfo)) delete Self.Raw();
    });
  }
}

void TForm::CloseFromUser() {
  // A modal form closes at once; another form waits for the running handler.
  if (FModal)
    Guarded(this, [this] { CloseNow(); });
  else
    CloseWhenIdle();
}

// The control that the focus goes to when a form opens: the first one in tab
// order that takes the focus from the keyboard, looked for inside the
// containers too.
static TWinControl* FirstInTabOrder(const TWinControl& Parent) {
  std::vector<TWinControl*> Order;
  for (int I = 0; I < Parent.ControlCount(); ++I)
    if (auto* W = dynamic_cast<TWinControl*>(Parent.Controls(I)); W && W->Enabled() && W->Visible()) Order.push_back(W);
  std::stable_sort(Order.begin(), Order.end(), [](TWinControl* A, TWinControl* B) {
    // Negative tab orders sort last, and the stable sort keeps child order among ties: tab orders
    // 2, -1, 0 give 0, 2, -1.
    auto Key = [](TWinControl* W) { return W->TabOrder() < 0 ? INT_MAX : W->TabOrder(); };
    return Key(A) < Key(B);
  });
  for (TWinControl* W : Order) {
    if (W->Handle()->focusPolicy() & Qt::TabFocus) return W;
    // A control that takes no Tab focus is searched inside, depth first.
    if (TWinControl* Inner = FirstInTabOrder(*W)) return Inner;
  }
  return nullptr;
}

// Every showing starts at the first control, whatever had the focus when the
// form last closed (the button that closed it, as a rule), with an edit box's
// text selected.
void TForm::FocusFirstControl() {
  TWinControl* First = FirstInTabOrder(*this);
  if (!First) return;
  First->SetFocus();
  if (auto* Edit = dynamic_cast<TEdit*>(First)) Edit->SelectAll();
}

int TForm::ShowModal() {
  if (FModal) throw EComponentError("The form " + Name() + " is already shown modally");
  FModal = true;
  FModalResult = mrNone;
  // Resets the modal flag and modality however ShowModal leaves, also when OnClose or the script
  // raises.
  struct TEnd {
    TForm* F;
    ~TEnd() {
      F->FModal = false;
      F->Handle()->setWindowModality(Qt::NonModal);
    }
  } End{this};
  // Each pass is one attempt at closing: when OnClose answers caNone, the form stays up with its
  // result reset and the wait starts again.
  for (;;) {
    FocusFirstControl();
    Handle()->setWindowModality(Qt::ApplicationModal);
    Show();
    if (TestHook::TScript* Script = TestHook::TScript::Current()) {
      // Shown and active as for the user, so that focus and keys behave in
      // the test's answer as they do then.
      Handle()->activateWindow();
      QCoreApplication::processEvents();
      // The offscreen platform does not activate a window shown a second
      // time; a window manager does.
      if (!Handle()->isActiveWindow()) QApplication::setActiveWindow(Handle());
      int R = Script->AnswerModal(*this);
      // A result set meanwhile on the form, by a button or the script's Fill, is kept.
      if (FModalResult == mrNone) FModalResult = R;
    } else {
      // Waits until a result is set or the window is hidden some other way; the latter counts as
      // mrCancel.
      while (FModalResult == mrNone && Showing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
      if (FModalResult == mrNone) FModalResult = mrCancel;
    }
    TCloseAction Action = TCloseAction::caHide;
    OnClose(this, Action);
    if (Action != TCloseAction::caNone) break;
    // A test that has no further answer would otherwise ask for ever.
    if (TestHook::TScript* Script = TestHook::TScript::Current(); Script && !Script->HasModalAnswer()) break;
    FModalResult = mrNone;
  }
  Hide();
  return FModalResult;
}

void TForm::LoadForm(std::string_view FormData) {
  // Tab order is applied only after BindComponents, and OnCreate runs last, once every component
  // and property has been read.
  ReadFormData(*this, FormData);
  BindComponents();
  ApplyTabOrder();
  DoCreate();
}

void TForm::DoCreate() {
  try {
    // An OnCreate that raises does not abort loading; the error goes to Application like a
    // handler's.
    OnCreate(this);
  } catch (...) {
    Application->HandleException(this);
  }
}

static const TPropList& FormProps() {
  // ClientWidth and ClientHeight are read through their setters, so the menu-bar rule of
  // SetClientHeight holds for form data too.
  static const TPropList P = {
      IntegerProperty<TForm>("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth),
      IntegerProperty<TForm>("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight),
      ObjectProperty<TForm>("Font", &TForm::Font),
      ObjectProperty<TForm>("Constraints", &TForm::Constraints),
      EnumProperty<TForm>("BorderStyle",
                          {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"},
                          &TForm::BorderStyle, &TForm::SetBorderStyle, int(TFormBorderStyle::bsSizeable)),
      SetProperty<TForm>("BorderIcons", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}, &TForm::BorderIcons,
                         &TForm::SetBorderIcons, biSystemMenu | biMinimize | biMaximize),
      EnumProperty<TForm>("Position",
                          {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                           "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"},
                          &TForm::Position, &TForm::SetPosition, 0),
      ComponentProperty<TForm, TMainMenu>("Menu", &TForm::Menu, &TForm::SetMenu),
      BooleanProperty<TForm>("AutoSize", &TForm::AutoSize, &TForm::SetAutoSize, false),
      EventProperty<TForm>("OnCreate", &TForm::OnCreate),
      EventProperty<TForm>("OnClose", &TForm::OnClose),
  };
  return P;
}
const TComponentClassInfo TForm::ClassInfo{{{"TForm", &TWinControl::ClassInfo}, &FormProps}, nullptr};

void TSizeConstraints::SetMinWidth(int V) {
  // Negative minimums become zero. Each change reapplies the form's bounds through the form's
  // callback, so a raised minimum grows the form at once.
  FMinWidth = std::max(V, 0);
  Changed();
}
void TSizeConstraints::SetMinHeight(int V) {
  FMinHeight = std::max(V, 0);
  Changed();
}

static const TPropList& ConstraintProps() {
  static const TPropList P = {
      IntegerProperty<TSizeConstraints>("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth, 0),
      IntegerProperty<TSizeConstraints>("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight, 0),
  };
  return P;
}
const TPersistentClassInfo TSizeConstraints::ClassInfo{{"TSizeConstraints", &TPersistent::ClassInfo}, &ConstraintProps};

// ---------------------------------------------------------------- application

TApplication::TApplication() : TComponent(nullptr) {}
TApplication::~TApplication() = default;

// Created during static initialization, before any Qt object exists; its members call EnsureQt
// before they need Qt.
TApplication* const Application = new TApplication;  // lives as long as the process

void TApplication::Initialize() { EnsureQt(); }

void TApplication::SetTitle(const std::string& V) {
  FTitle = V;
  EnsureQt();
  QApplication::setApplicationName(ToQ(V));
}

void TApplication::Run() {
  EnsureQt();
  FTerminated = false;
  // Without a main form, Run returns at once after freeing the components the application owns.
  if (FMainForm) {
    FMainForm->Show();
    while (!FTerminated) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  }
  // Cleared before the owned components are destroyed, so nothing reaches the main form through it
  // meanwhile.
  FMainForm = nullptr;
  DestroyComponents();
}

// Only sets the flag; Run's loop sees it after the event that called it has been handled.
void TApplication::Terminate() { FTerminated = true; }

void TApplication::ProcessMessages() {
  EnsureQt();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleException(TObject* Sender) {
  // Meaningful only inside a catch block; without a current exception it does nothing.
  std::exception_ptr P = std::current_exception();
  if (!P) return;
  try {
    try {
      std::rethrow_exception(P);
    } catch (const std::exception& E) {
      // If OnException itself raises, the outer catch shows that exception instead. An exception
      // not derived from std::exception shows the fixed text.
      if (OnException)
        OnException(Sender, E);
      else
        ShowException(E);
    }
  } catch (const std::exception& E) {
    ShowException(E);
  } catch (...) {
    ShowException(Exception("An unknown error occurred"));
  }
}

void TApplication::ShowException(const std::exception& E) { ShowMessageBox(E.what(), TMsgIcon::Error); }

void TApplication::Notification(TComponent* C, TOperation Operation) {
  TComponent::Notification(C, Operation);
  // A main form freed elsewhere is forgotten, so Run and its callers never reach a freed form.
  if (Operation == opRemove && C == FMainForm) FMainForm = nullptr;
}

static const TPropList& NoProps() {
  static const TPropList P;
  return P;
}
const TComponentClassInfo TApplication::ClassInfo{{{"TApplication", &TComponent::ClassInfo}, &NoProps}, nullptr};
