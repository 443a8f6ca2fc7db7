// Forms and the application object.
//
// Declaring a form class (one per window; its layout lives in form data):
//
//   class TForm2 : public TForm {
//   public:
//     static const TComponentClassInfo ClassInfo;
//     TClass ClassType() const override { return &ClassInfo; }
//     explicit TForm2(TComponent* AOwner) : TForm(AOwner) { LoadForm(Form2Data); }
//
//     TEdit* Edit1 = nullptr;                     // components of the form data
//     void Button1Click(TObject* Sender);         // published handlers
//
//   protected:
//     void BindComponents() override { Edit1 = Field<TEdit>("Edit1"); }
//   };
//
//   static const TMethodList& Form2Methods() {
//     static const TMethodList M = {
//         MethodEntry<TNotifyEvent>("Button1Click", &TForm2::Button1Click),
//     };
//     return M;
//   }
//   const TComponentClassInfo TForm2::ClassInfo{
//       {{"TForm2", &TForm::ClassInfo}, nullptr}, nullptr, &Form2Methods};
//
// The form data's top block is "object Form2: TForm2". LoadForm reads it
// (creating the components, setting their properties, binding events to the
// published handlers by name), then calls BindComponents, then places the
// window and runs OnCreate. OnCreate's exceptions go to the application's
// exception handling and the form still opens. Handlers whose type is not
// TNotifyEvent use their event type: MethodEntry<TCloseEvent>("FormClose",
// &TForm1::FormClose).
//
// Handlers started by the user (a click, a menu choice, typing) run guarded:
// an exception they raise is shown in an error box and the program goes on.
// A direct call such as Button1->Click() lets the exception through.
//
// Closing: Close() (or the close box) runs OnClose with caHide; caNone keeps
// the window open. Closing the main form ends Application->Run once the
// running handler has returned. An exception from OnClose stops the close,
// so a close handler that must not keep the window open catches its own.
//
// Message boxes take the application's title as their caption.
//
// A test answers ShowModal, message boxes and choosers through TestHook.h.
#pragma once

#include <functional>
#include <string>

#include "platform/gui/Controls.h"
#include "platform/gui/Menus.h"

class QMenuBar;

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = TEvent<TObject*, TCloseAction&>;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderIcons = uint8_t;
constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8;
enum class TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};

// The smallest size a form can be given, by the user or by its bounds
// (form data: Constraints.MinWidth, Constraints.MinHeight); 0 sets no limit.
class TSizeConstraints : public TPersistent {
public:
  static const TPersistentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TSizeConstraints(std::function<void()> OnChange) : Changed(std::move(OnChange)) {}

  int MinWidth() const { return FMinWidth; }
  void SetMinWidth(int V);
  int MinHeight() const { return FMinHeight; }
  void SetMinHeight(int V);

private:
  std::function<void()> Changed;
  int FMinWidth = 0, FMinHeight = 0;
};

class TForm : public TWinControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  QWidget* ClientWidget() const override;
  void SetClientWidth(int V);
  void SetClientHeight(int V);

  TFont* Font() const { return FFont.get(); }
  TSizeConstraints* Constraints() const { return FConstraints.get(); }
  // Held to the constraints.
  void SetBounds(int L, int T, int W, int H) override;
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle V);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons V);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition V);
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* M);
  // Sizes the window to its contents; the client size stays as it is set.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V) { FAutoSize = V; }

  void Show();
  void Hide();
  // Asks the form to close: runs OnClose; a modal form ends with mrCancel,
  // the main form ends the application. Asked for inside a handler, the
  // close takes effect once every running handler has returned.
  void Close();
  // Shows the form modally and answers its modal result (mrCancel for the
  // close box). A button with a ModalResult, or SetModalResult, ends it.
  // The focus starts at the first control in tab order, an edit box's text
  // selected.
  int ShowModal();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int V) { FModalResult = V; }
  bool Showing() const;
  // A close asked for while a handler runs, waiting for it to return.
  bool CloseQueued() const { return FCloseQueued; }

  TNotifyEvent OnCreate;
  TCloseEvent OnClose;

  void Notification(TComponent* C, TOperation Operation) override;
  // The client area, menu bar included, as the user sees it now.
  QWidget* Window() const { return Handle(); }
  QMenuBar* MenuBar() const { return FMenuBar; }

protected:
  // Reads the form data, binds the components, places the window, runs OnCreate.
  void LoadForm(std::string_view FormData);
  // Looks the form's components up after the form data is read.
  virtual void BindComponents() {}
  // A component of the form data, of class T; raises when it is missing.
  template <class T>
  T* Field(std::string_view Name) const {
    TComponent* C = FindComponent(Name);
    auto* Typed = dynamic_cast<T*>(C);
    if (!Typed)
      throw EComponentError(std::string(ClassName()) + " has no component " + std::string(Name) + " of class " +
                            std::string(T::ClassInfo.ClassName));
    return Typed;
  }
  void ApplyVisibility() override;
  void PlaceWidget() override;
  void CaptionChanged() override;

private:
  friend class TFormWindow;
  void CloseFromUser();
  void CloseWhenIdle();
  void CloseNow();
  void WindowResized();
  void LayoutWindow();
  void ApplyWindowFlags();
  void ApplyFont();
  void PlaceOnScreen();
  void RebuildMenuBar();
  void DoCreate();
  void FocusFirstControl();

  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TSizeConstraints> FConstraints;
  QWidget* FClient;
  QMenuBar* FMenuBar = nullptr;
  TMainMenu* FMenu = nullptr;
  TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
  TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition FPosition = TPosition::poDesigned;
  bool FAutoSize = false;
  bool FClientHeightSet = false;
  bool FModal = false;
  bool FCloseQueued = false;  // one close waits for the running handlers
  bool FShown = false;
  int FModalResult = mrNone;
};

using TExceptionEvent = TEvent<TObject*, const std::exception&>;

class TApplication : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  TApplication();
  ~TApplication() override;

  void Initialize();
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& V);

  // Makes a form owned by the application; the first one is the main form.
  // Ref is set once the constructor (and so OnCreate) has finished.
  template <class T>
  void CreateForm(T*& Ref) {
    Ref = new T(this);
    if (!FMainForm) FMainForm = Ref;
  }
  TForm* MainForm() const { return FMainForm; }
  // Shows the main form and runs the message loop until it has closed; then
  // frees the forms.
  void Run();
  // Ends the message loop once the running handlers have returned.
  void Terminate();
  // Lets the window system deliver what is pending (painting, input).
  void ProcessMessages();

  // Called inside a catch block: hands the exception to OnException, or
  // shows its message in an error box. The program goes on.
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& E);
  TExceptionEvent OnException;

  void Notification(TComponent* C, TOperation Operation) override;

private:
  std::string FTitle;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
};

// The program's one application object.
extern TApplication* const Application;
