/*
 * Tests for the form layer: windows built from form data text, written back to text, driven by
 * simulated user input, and run under the application loop. The FormTest fixture gives each test a
 * fresh TSampleForm. TestHook presses buttons, chooses menu items and closes windows as a user
 * would. A TestHook::TScript made before the actions collects the message boxes shown and answers
 * modal dialogs in order. TFailingForm and TPlainForm are small forms loaded from inline form
 * data; their class info links to TForm's and can carry a table that maps handler names in the
 * data to member functions.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <memory>

#include "platform/core/FormData.h"
#include "tests/support/RealDialogs.h"
#include "tests/gui/SampleWindow.h"
#include "platform/gui/TestHook.h"

namespace {

// Each test gets its own ownerless form, destroyed by the unique_ptr when the test ends.
struct FormTest : ::testing::Test {
  std::unique_ptr<TSampleForm> Form = std::make_unique<TSampleForm>(nullptr);
};

// Turns a menu's actions into a plain list, with each separator as "-", so a whole menu compares
// at once: a File menu with a separator after its first item gives {"&Start Encryption", "-",
// "&Break", "E&xit"}.
std::vector<std::string> ActionTexts(const QList<QAction*>& Actions) {
  std::vector<std::string> Out;
  for (QAction* A : Actions) Out.push_back(A->isSeparator() ? "-" : A->text().toStdString());
  return Out;
}

}  // namespace

TEST_F(FormTest, FormDataBuildsTheWindow) {
  TSampleForm& F = *Form;
  EXPECT_EQ(F.Caption(), "Veltrano");
  EXPECT_EQ(F.Window()->windowTitle().toStdString(), "Veltrano");
  EXPECT_EQ(F.ClientWidth(), 290);
  EXPECT_EQ(F.ClientHeight(), 233);
  // A single border: the user cannot resize it; the menu bar sits above the client area.
  EXPECT_EQ(F.Window()->minimumSize(), F.Window()->maximumSize());
  // The outer height is the client height plus the menu bar's hint, so 233 plus the bar's height.
  EXPECT_EQ(F.Height(), 233 + F.MenuBar()->sizeHint().height());
  EXPECT_TRUE(F.Window()->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(F.Window()->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(F.Font()->Name(), "MS Sans Serif");
  // Texts set by the form data run no change handler (the form is not complete yet).
  EXPECT_EQ(F.Calls, std::vector<std::string>{"FormCreate:SampleForm"});
  EXPECT_EQ(F.OpenFile->Text(), "/start");

  // Nesting in the form data is the parent chain.
  EXPECT_EQ(F.Label1->Parent(), F.Panel2);
  EXPECT_EQ(F.Button1->Parent(), F.Panel1);
  EXPECT_EQ(F.Edit1->Parent(), &F);
  // The parent chain is mirrored in the Qt widget tree, while Owner stays the form for a control
  // nested two panels deep.
  EXPECT_EQ(F.Button1->Handle()->parentWidget(), F.Panel1->Handle());
  EXPECT_EQ(F.Button1->Owner(), &F);
  // Aligned panels fill the width in order from the top.
  EXPECT_EQ(F.Panel2->Top(), 0);
  // Panel2 is at 0 and Panel1 at 50, so Panel2 is 50 high and the top-aligned panels stack in
  // order.
  EXPECT_EQ(F.Panel1->Top(), 50);
  EXPECT_EQ(F.Panel1->Width(), 290);
  // The bottom-aligned status bar is 19 high: 233 - 19 = 214.
  EXPECT_EQ(F.StatusBar1->Top(), 233 - 19);

  EXPECT_EQ(static_cast<QPushButton*>(F.Button1->Handle())->text().toStdString(), "&Start Encyption");
  EXPECT_EQ(F.Label1->Caption(), "Open File");
  EXPECT_EQ(F.OpenFile->Filter(), "*.*");
  EXPECT_EQ(static_cast<QLineEdit*>(F.Edit1->Handle())->echoMode(), QLineEdit::Password);
  EXPECT_EQ(F.Memo1->Text(), "Memo1");
  EXPECT_EQ(F.Memo1->PopupMenu(), F.PopupMenu1);
  EXPECT_EQ(F.ProgressBar1->Position(), 40);
  EXPECT_EQ(F.ProgressBar1->Handle()->toolTip().toStdString(), "report.txt");
  ASSERT_EQ(F.StatusBar1->PanelCount(), 2);
  EXPECT_EQ(F.StatusBar1->ShownText(0), "Duration");
  EXPECT_EQ(F.StatusBar1->ShownText(1), "File(s) 0 of 0");
  EXPECT_EQ(F.StatusBar1->Panels(1)->Alignment(), TAlignment::taCenter);
  EXPECT_EQ(F.LblEncryption->Caption(), "Not Working");
  EXPECT_EQ(F.LblEncryption->ShownColor(), TColor::clMaroon);
  EXPECT_EQ(F.AboutDlg->Title(), "Veltrano");
  EXPECT_EQ(F.IniCtrl->RegPath(), "\\Software\\Tessaro\\Brenvik");

  // The menu bar and its drop-downs, with access keys, separators and states.
  EXPECT_EQ(ActionTexts(F.MenuBar()->actions()), (std::vector<std::string>{"&File", "&Options"}));
  QMenu* FileMenu = F.File1->Action()->menu();
  ASSERT_NE(FileMenu, nullptr);
  EXPECT_EQ(ActionTexts(FileMenu->actions()), (std::vector<std::string>{"&Start Encryption", "-", "&Break", "E&xit"}));
  EXPECT_FALSE(F.Start1->Action()->isEnabled());
  EXPECT_TRUE(F.UseGeneralKeys1->Action()->isChecked());
  // The name is looked up in lower case and still finds Exit1.
  EXPECT_EQ(F.MainMenu->FindItem("exit1"), F.Exit1);
  EXPECT_EQ(ActionTexts(F.PopupMenu1->Handle()->actions()), std::vector<std::string>{"&Clear Text"});
}

TEST_F(FormTest, WrittenFormDataReadsBackToTheSameWindow) {
  // Round trip: the copy is built from the written text and must write the same text again. The
  // click at the end shows that its handlers were bound by name.
  const std::string Text = WriteFormData(*Form);
  TSampleForm Copy(nullptr, Text);
  EXPECT_EQ(WriteFormData(Copy), Text);
  EXPECT_EQ(Copy.ClientWidth(), 290);
  EXPECT_EQ(Copy.ClientHeight(), 233);
  EXPECT_EQ(Copy.Button1->Parent(), Copy.Panel1);
  EXPECT_EQ(Copy.StatusBar1->ShownText(1), "File(s) 0 of 0");
  EXPECT_EQ(ActionTexts(Copy.File1->Action()->menu()->actions()),
            (std::vector<std::string>{"&Start Encryption", "-", "&Break", "E&xit"}));
  TestHook::UserClick(*Copy.Button1);
  EXPECT_EQ(Copy.Calls.back(), "Button1Click:Button1");
}

TEST_F(FormTest, ClicksAndMenuChoicesRunTheirHandlers) {
  TSampleForm& F = *Form;
  F.Show();
  TestHook::UserClick(*F.Button1);
  // This menu item shares Button1Click; each entry in Calls is handler name, a colon, then the
  // sender's name.
  TestHook::UserChoose(*F.UseGeneralKeys1);
  // Disabled controls do nothing.
  TestHook::UserChoose(*F.Start1);
  F.Button1->SetEnabled(false);
  TestHook::UserClick(*F.Button1);
  F.Start1->SetEnabled(true);
  TestHook::UserChoose(*F.Start1);
  EXPECT_EQ(F.Calls, (std::vector<std::string>{"FormCreate:SampleForm", "Button1Click:Button1",
                                               "Button1Click:UseGeneralKeys1", "Button1Click:Start1"}));
  // Choosing a checked item leaves its mark to the handler.
  EXPECT_TRUE(F.UseGeneralKeys1->Checked());
  EXPECT_TRUE(F.UseGeneralKeys1->Action()->isChecked());
}

TEST_F(FormTest, ExceptionInAHandlerReachesTheErrorBoxAndTheProgramGoesOn) {
  TSampleForm& F = *Form;
  F.Show();
  // Made before the clicks, so the error boxes they raise are collected here rather than shown.
  TestHook::TScript Script;
  // Button2's and Broken1's handlers throw. Each throw becomes one error box, and the Button1
  // click after them still runs.
  TestHook::UserClick(*F.Button2);
  TestHook::UserChoose(*F.Broken1);
  TestHook::UserClick(*F.Button1);
  ASSERT_EQ(Script.Messages().size(), 2u);
  for (const TestHook::TShown& M : Script.Messages()) {
    EXPECT_EQ(M.Text, "Input is not an valid MIME Base 64 Format.");
    EXPECT_EQ(M.Icon, TMsgIcon::Error);
    EXPECT_EQ(M.Caption, "Sample");
  }
  EXPECT_EQ(F.Calls.back(), "Button1Click:Button1");
  EXPECT_TRUE(F.Showing());
  // A direct call lets the exception through to its caller.
  EXPECT_THROW(F.Button2->Click(), Exception);
  // Neither the error boxes nor the direct throw left anything unexpected in the script.
  EXPECT_TRUE(Script.Problems().empty());
}

namespace {
// A window whose creation handler fails halfway.
class TFailingForm : public TForm {
public:
  // The class info chains to TForm's and points at FailingMethods, which is how "OnCreate =
  // FormCreate" in the form data finds the member function.
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TFailingForm(TComponent* AOwner) : TForm(AOwner) {
    // The test shows that FormCreate has already run by the time the constructor returns.
    LoadForm("object FailingForm: TFailingForm\n  Caption = 'Mirendo'\n  OnCreate = FormCreate\nend\n");
  }
  int Reached = 0;
  void FormCreate(TObject*) {
    Reached = 1;
    // Reached is set before the throw, so the test can tell that the handler ran up to this point.
    throw Exception("Invalid data type for 'General Key 1'");
  }
};
// Built on the first call and kept for the rest of the program.
const TMethodList& FailingMethods() {
  static const TMethodList M = {MethodEntry<TNotifyEvent>("FormCreate", &TFailingForm::FormCreate)};
  return M;
}
const TComponentClassInfo TFailingForm::ClassInfo{
    {{"TFailingForm", &TForm::ClassInfo}, nullptr}, nullptr, &FailingMethods};
}  // namespace

namespace {
class TPlainForm : public TForm {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  // The form data is taken as an argument so each test can give either the outer size or the
  // client size.
  TPlainForm(TComponent* AOwner, std::string_view Data) : TForm(AOwner) { LoadForm(Data); }
};
// There is no method table, and the form data used with this class names no handlers.
const TComponentClassInfo TPlainForm::ClassInfo{{{"TPlainForm", &TForm::ClassInfo}, nullptr}, nullptr, nullptr};
}  // namespace

TEST(FormSizeTest, OuterOrClientSizeFromFormDataSurvivesTheMenuBar) {
  // The fragment ends with the form object's closing "end", so it has to be appended last.
  const char* Menu =
      "  Menu = M\n  object M: TMainMenu\n    object F1: TMenuItem\n      Caption = '&File'\n    end\n  end\nend\n";
  // The outer size is given: Height stays 480, and the client area loses the menu bar's height.
  TPlainForm Outer(nullptr, std::string("object PlainForm: TPlainForm\n  Width = 696\n  Height = 480\n") + Menu);
  EXPECT_EQ(Outer.Height(), 480);
  EXPECT_EQ(Outer.ClientHeight(), 480 - Outer.MenuBar()->sizeHint().height());
  // The client size is given instead: 133 is kept, and the outer height grows by the bar.
  TPlainForm Client(nullptr,
                    std::string("object PlainForm: TPlainForm\n  ClientWidth = 290\n  ClientHeight = 133\n") + Menu);
  EXPECT_EQ(Client.ClientHeight(), 133);
  EXPECT_EQ(Client.Height(), 133 + Client.MenuBar()->sizeHint().height());
}

TEST(FormCreateTest, AFailingCreateHandlerIsShownAndTheWindowStillOpens) {
  // The script exists before construction so the error raised during loading lands in it.
  TestHook::TScript Script;
  TFailingForm F(nullptr);
  EXPECT_EQ(F.Reached, 1);
  ASSERT_EQ(Script.Messages().size(), 1u);
  EXPECT_EQ(Script.Messages()[0].Text, "Invalid data type for 'General Key 1'");
  F.Show();
  EXPECT_TRUE(F.Showing());
  EXPECT_EQ(F.Caption(), "Mirendo");
}

TEST_F(FormTest, CentredAndStoredPositions) {
  Form->Show();
  Application->ProcessMessages();
  // This is the screen area without the system's reserved edges, which is what the centring is
  // measured against.
  QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
  QPoint Centre = Form->Window()->frameGeometry().center();
  // Within the few pixels of a frame that is known only once shown.
  EXPECT_LE(std::abs(Centre.x() - Screen.center().x()), 4);
  EXPECT_LE(std::abs(Centre.y() - Screen.center().y()), 4);

  TKeyDialog Dlg(nullptr);
  // poDesigned keeps the bounds set below instead of placing the dialog anywhere else.
  Dlg.SetPosition(TPosition::poDesigned);
  Dlg.SetBounds(40, 30, Dlg.Width(), Dlg.Height());
  Dlg.Show();
  Application->ProcessMessages();
  EXPECT_EQ(Dlg.Window()->pos(), QPoint(40, 30));
}

TEST(ModalTest, DialogAnsweredThroughTheHook) {
  TKeyDialog Dlg(nullptr);
  TestHook::TScript Script;
  // Each Modal entry answers one ShowModal call in order. The first types the key and returns
  // mrOk. The next two return mrNone, so the clicked button decides the result: Button1 gives mrOk
  // and Button2 gives mrCancel. The last returns mrCancel directly.
  Script.Modal(mrOk, [](TForm& F) { static_cast<TKeyDialog&>(F).Edit1->SetText("secret key"); })
      .Modal(mrNone, [](TForm& F) { TestHook::UserClick(*static_cast<TKeyDialog&>(F).Button1); })
      .Modal(mrNone, [](TForm& F) { TestHook::UserClick(*static_cast<TKeyDialog&>(F).Button2); })
      .Modal(mrCancel);
  EXPECT_EQ(Dlg.ShowModal(), mrOk);
  EXPECT_EQ(Dlg.Edit1->Text(), "secret key");
  EXPECT_EQ(Dlg.ShowModal(), mrOk);
  EXPECT_EQ(Dlg.ShowModal(), mrCancel);
  // Set before the fourth call so the script's record of that call shows the new caption.
  Dlg.SetCaption("Enctyption Key: 2");
  EXPECT_EQ(Dlg.ShowModal(), mrCancel);
  EXPECT_EQ(Script.Shown().back().Caption, "Enctyption Key: 2");
  EXPECT_EQ(Script.Pending(), 0u);
  EXPECT_TRUE(Script.Problems().empty());
  // Nothing left in the script: answered as a closed window, and noted.
  EXPECT_EQ(Dlg.ShowModal(), mrCancel);
  EXPECT_EQ(Script.Problems().size(), 1u);
}

TEST(ModalTest, RealModalLoopEndsByButtonOrCloseBox) {
  TKeyDialog Dlg(nullptr);
  // The lambda runs inside the real modal loop of the next ShowModal, and it is the only thing
  // that can end that loop.
  TestSupport::InNextModal([&](QWidget&) { TestHook::UserClick(*Dlg.Button1); });
  EXPECT_EQ(Dlg.ShowModal(), mrOk);
  EXPECT_FALSE(Dlg.Showing());
  TestSupport::InNextModal([&](QWidget&) { TestHook::UserClose(Dlg); });
  EXPECT_EQ(Dlg.ShowModal(), mrCancel);
  // Enter and Escape are bound to no button.
  EXPECT_FALSE(static_cast<QPushButton*>(Dlg.Button1->Handle())->isDefault());
  EXPECT_FALSE(static_cast<QPushButton*>(Dlg.Button1->Handle())->autoDefault());
}

TEST(ApplicationTest, ClosingTheMainFormEndsTheLoopOnceTheHandlerHasReturned) {
  TSampleForm* Main = nullptr;
  Application->CreateForm(Main);
  ASSERT_EQ(Application->MainForm(), Main);
  // The reference stays usable after the form is freed, so liveness can still be checked
  // afterwards.
  TObjRef<TSampleForm> Ref(Main);
  bool ShowingAfterClose = false;
  // The close box pressed while a handler is still running.
  Main->Button1->OnClick.Code = [&](TObject*) {
    TestHook::UserClose(*Main);
    Application->ProcessMessages();
    ShowingAfterClose = Main->Showing();
    Main->Calls.push_back("handler done");
  };
  // Queued with a zero delay so the click runs inside Run's loop; without the queue, Run would
  // start with nothing to end it.
  QTimer::singleShot(0, [&] { TestHook::UserClick(*Main->Button1); });
  Application->Run();
  EXPECT_TRUE(ShowingAfterClose);
  // Run frees the forms when the loop has ended.
  EXPECT_FALSE(IsLiveObject(Ref, &TSampleForm::ClassInfo));
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(ApplicationTest, ExitItemClosesTheMainFormThroughItsCloseHandler) {
  TSampleForm* Main = nullptr;
  Application->CreateForm(Main);
  std::vector<std::string> Seen;
  Main->OnClose.Code = [&](TObject*, TCloseAction&) { Seen.push_back("closed"); };
  // Choosing Exit closes the main form; Seen holds exactly one entry, so OnClose ran once.
  QTimer::singleShot(0, [&] { TestHook::UserChoose(*Main->Exit1); });
  Application->Run();
  EXPECT_EQ(Seen, std::vector<std::string>{"closed"});
}

TEST_F(FormTest, AnchorsAndAlignmentFollowAResize) {
  TSampleForm& F = *Form;
  // The default single border fixes the minimum and maximum size, so the form must be sizeable for
  // the client width to change.
  F.SetBorderStyle(TFormBorderStyle::bsSizeable);
  // Button1 keeps its distance from the panel's right edge: the gap measured here must survive the
  // widening to 500.
  const int RightGap = F.Panel1->Width() - F.Button1->Left();
  F.SetClientWidth(500);
  EXPECT_EQ(F.Panel1->Width(), 500);
  EXPECT_EQ(F.Panel1->Width() - F.Button1->Left(), RightGap);
  // Label2 stays 8 from the left, so it does not follow the right edge.
  EXPECT_EQ(F.Label2->Left(), 8);
  F.SetClientHeight(400);
  EXPECT_EQ(F.StatusBar1->Top(), 400 - 19);
  EXPECT_EQ(F.StatusBar1->Width(), 500);
}

TEST_F(FormTest, ScreenshotOfTheSampleForm) {
  TSampleForm& F = *Form;
  // Checking the label lights its lamp, which the pixel test below reads.
  F.LblEncryption->SetChecked(true);
  F.LblEncryption->SetCaption("Working...");
  F.Label2->SetCaption("Start Encryption");
  F.Show();
  Application->ProcessMessages();
  QImage Shot = F.Window()->grab().toImage();
  ASSERT_FALSE(Shot.isNull());
  EXPECT_EQ(Shot.width(), F.Width());
  // VX_SHOT_DIR is a macro set outside this file, naming where the picture is saved.
  const std::string Path = std::string(VX_SHOT_DIR) + "/sample_form.png";
  ASSERT_TRUE(Shot.save(QString::fromStdString(Path)));
  // The lit lamp is drawn in red.
  QPoint Lamp = F.LblEncryption->Handle()->mapTo(F.Window(), QPoint(7, F.LblEncryption->Height() / 2));
  QColor C = Shot.pixelColor(Lamp);
  EXPECT_GT(C.red(), 200);
  EXPECT_LT(C.green(), 60);
}
