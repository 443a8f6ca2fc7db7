#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

#include "tests/support/RealDialogs.h"
#include "tests/gui/SampleWindow.h"
#include "platform/gui/TestHook.h"

using TestSupport::InNextModal;
using TestSupport::MouseClick;
using TestSupport::PressInNextModal;
using TestSupport::WaitFor;

namespace {
struct ControlTest : ::testing::Test {
  std::unique_ptr<TSampleForm> Form = std::make_unique<TSampleForm>(nullptr);
};
}  // namespace

TEST_F(ControlTest, EditBoxChangeEventsAndBytes) {
  TEdit& E = *Form->Edit1;
  std::vector<std::string> Seen;
  E.OnChange.Code = [&](TObject*) { Seen.push_back(E.Text()); };
  E.SetText("\xe9t\xe9");  // Latin-1 bytes come back as they went in
  EXPECT_EQ(E.Text(), "\xe9t\xe9");
  TestHook::UserType(E, "k\xc3\xa9y");
  EXPECT_EQ(E.Text(), "k\xc3\xa9y");
  ASSERT_FALSE(Seen.empty());
  EXPECT_EQ(Seen.front(), "\xe9t\xe9");
  EXPECT_EQ(Seen.back(), "k\xc3\xa9y");
}

TEST_F(ControlTest, FileNameBoxTakesTheChosenName) {
  TLMDFileOpenEdit& Box = *Form->OpenFile;
  TestHook::TScript Script;
  Script.OpenFile("/tmp/docs/report.txt").OpenFile("");
  Box.Browse();
  EXPECT_EQ(Box.Text(), "/tmp/docs/report.txt");
  Box.Browse();  // cancelled: nothing changes, no change event
  EXPECT_EQ(Box.Text(), "/tmp/docs/report.txt");
  EXPECT_EQ(Form->Calls, (std::vector<std::string>{"FormCreate:SampleForm", "OpenFileChange:/tmp/docs/report.txt"}));
  ASSERT_EQ(Script.Shown().size(), 2u);
  EXPECT_EQ(Script.Shown()[0].Kind, TestHook::TKind::OpenFile);
  EXPECT_EQ(Script.Shown()[0].Text, "*.*");
  EXPECT_EQ(Script.Shown()[0].Caption, "");
  TestHook::UserType(Box, "/tm");
  EXPECT_EQ(Form->Calls.back(), "OpenFileChange:/tm");
  EXPECT_TRUE(Script.Problems().empty());
}

TEST_F(ControlTest, FolderChooserAboutBoxAndQuestion) {
  TestHook::TScript Script;
  Script.Folder("/home/user/docs").Folder("").Question(true).Question(false);
  TLMDBrowseDlg& Dlg = *Form->BrowseDlg;
  Dlg.SetTitle("Decrypt Folder");
  Dlg.SetInstruction("Only files that are encrypted will be included in selection.");
  ASSERT_TRUE(Dlg.Execute());
  EXPECT_EQ(Dlg.SelectedFolder(), "/home/user/docs");
  EXPECT_FALSE(Dlg.Execute());
  EXPECT_TRUE(AskYesNo("Delete the encrypted files?"));
  EXPECT_FALSE(AskYesNo("Delete the encrypted files?"));
  Form->AboutDlg->Execute();
  ShowMessageBox("Entering incorrect decryption keys \r\nwill render a file completely useless.", TMsgIcon::Warning);

  const auto& S = Script.Shown();
  ASSERT_EQ(S.size(), 6u);
  EXPECT_EQ(S[0].Caption, "Decrypt Folder");
  EXPECT_EQ(S[0].Text, "Only files that are encrypted will be included in selection.");
  EXPECT_EQ(S[4].Kind, TestHook::TKind::About);
  EXPECT_EQ(S[4].Caption, "Veltrano");
  EXPECT_EQ(S[4].Text, "Encrypts files in two stages.");
  EXPECT_EQ(S[5].Icon, TMsgIcon::Warning);
  EXPECT_TRUE(Script.Problems().empty());
  // An unanswered question is No.
  EXPECT_FALSE(AskYesNo("again?"));
  EXPECT_EQ(Script.Problems().size(), 1u);
}

TEST_F(ControlTest, ProgressBarTakesLargeCountsAndAnEmptyRange) {
  TProgressBar& Bar = *Form->ProgressBar1;
  auto* Q = static_cast<QProgressBar*>(Bar.Handle());
  Bar.SetMax(5000);
  Bar.SetPosition(4096);
  EXPECT_EQ(Q->maximum(), 5000);
  EXPECT_EQ(Q->value(), 4096);
  const int64_t Big = int64_t(6) << 30;  // 6 GiB
  Bar.SetMax(Big);
  Bar.SetPosition(Big / 2);
  EXPECT_EQ(Bar.Position(), Big / 2);
  EXPECT_NEAR(double(Q->value()) / Q->maximum(), 0.5, 1e-6);
  // The (0, 0) report at a stage's end: empty, not Qt's busy bar.
  Bar.SetMax(0);
  Bar.SetPosition(0);
  EXPECT_EQ(Bar.Position(), 0);
  EXPECT_GT(Q->maximum(), 0);
  EXPECT_EQ(Q->value(), 0);
  Bar.SetPosition(-5);
  EXPECT_EQ(Bar.Position(), 0);
}

TEST_F(ControlTest, LabelGrowsWithItsCaption) {
  TLabel& L = *Form->Label2;
  L.SetCaption("Starting Encryption...");
  const int Long = L.Width();
  EXPECT_GE(Long, QFontMetrics(L.Handle()->font()).horizontalAdvance("Starting Encryption..."));
  L.SetCaption("Done");
  EXPECT_LT(L.Width(), Long);
  L.SetAutoSize(false);
  L.SetWidth(200);
  L.SetCaption("Starting Encryption...");
  EXPECT_EQ(L.Width(), 200);
}

TEST_F(ControlTest, LampColours) {
  TAbLED& L = *Form->LblEncryption;
  EXPECT_EQ(L.ShownColor(), TColor::clMaroon);
  L.SetChecked(true);
  EXPECT_EQ(L.ShownColor(), TColor::clRed);
  EXPECT_EQ(ColorToRgb(L.ShownColor()), 0xFF0000u);
  EXPECT_EQ(ColorToRgb(TColor::clMaroon), 0x800000u);
}

TEST_F(ControlTest, FreeingComponentsInAnyOrderIsSafe) {
  // A parent freed before its children, a menu before its items, a popup
  // menu before the memo that uses it.
  delete Form->Panel1;
  EXPECT_EQ(Form->Button1->Parent(), nullptr);
  delete Form->MainMenu;
  EXPECT_EQ(Form->Menu(), nullptr);
  EXPECT_EQ(Form->MenuBar(), nullptr);
  EXPECT_EQ(Form->ClientHeight(), 233);
  delete Form->PopupMenu1;
  EXPECT_EQ(Form->Memo1->PopupMenu(), nullptr);
  delete Form->File1;
  delete Form->StatusBar1;
  Form->Exit1->SetCaption("still alive");
  Form.reset();
}

// The chooser starts where the user chose last since the program started,
// also when the test hook answered it; at the home folder when that folder
// is gone.
TEST_F(ControlTest, FolderChooserStartsAtTheLastChoiceElseAtHome) {
  QTemporaryDir A, B;
  const std::string PathA = A.path().toStdString();
  TLMDBrowseDlg& Dlg = *Form->BrowseDlg;
  TestHook::TScript Script;
  Script.Folder(PathA).Folder("").Folder(B.path().toStdString()).Folder("");
  for (int I = 0; I < 3; ++I) Dlg.Execute();
  B.remove();
  Dlg.Execute();
  const auto& S = Script.Shown();
  ASSERT_EQ(S.size(), 4u);
  EXPECT_EQ(S[1].Folder, PathA);
  EXPECT_EQ(S[2].Folder, PathA) << "a cancelled choice changes nothing";
  EXPECT_EQ(S[3].Folder, QDir::homePath().toStdString()) << "the last folder is gone";
  EXPECT_TRUE(Script.Problems().empty());
}

// Shown again, a modal form starts at its first box, whichever control had
// the focus when it closed (here the button clicked), with the box's text
// selected so that typing replaces it.
TEST(RealDialogTest, AModalFormOpensAtItsFirstBoxEachTime) {
  TKeyDialog Dlg(nullptr);
  Dlg.Edit1->SetText("old key");
  for (int Showing = 1; Showing <= 2; ++Showing) {
    QWidget* Focused = nullptr;
    QString Selected;
    InNextModal([&](QWidget& W) {
      Focused = W.focusWidget();
      Selected = static_cast<QLineEdit*>(Dlg.Edit1->Handle())->selectedText();
      MouseClick(*Dlg.Button1->Handle());
    });
    EXPECT_EQ(Dlg.ShowModal(), mrOk) << Showing;
    EXPECT_EQ(Focused, Dlg.Edit1->Handle()) << Showing;
    EXPECT_EQ(Selected, "old key") << Showing;
    EXPECT_EQ(Dlg.Handle()->focusWidget(), Dlg.Button1->Handle()) << "the click took the focus";
  }
}

// An edit box that gets the focus from Tab, from the program or, when it
// is masked, from a first click selects its whole text; a click into a box
// that shows its text, and the window coming back, leave the cursor be.
TEST(RealDialogTest, AnEditBoxSelectsItsTextWhenItGetsTheFocus) {
  TKeyDialog Dlg(nullptr);
  Dlg.Show();
  QApplication::processEvents();
  if (!Dlg.Handle()->isActiveWindow()) QApplication::setActiveWindow(Dlg.Handle());
  auto* Box = static_cast<QLineEdit*>(Dlg.Edit1->Handle());
  const struct {
    const char* Way;
    bool Masked;
    std::function<void()> Focus;
    bool Selects;
  } Cases[] = {
      {"Backtab", true, [&] { TestHook::UserKeys(Dlg, "\t"); }, true},
      {"program", true, [&] { Dlg.Edit1->SetFocus(); }, true},
      {"click", true, [&] { MouseClick(*Box); }, true},
      {"click", false, [&] { MouseClick(*Box); }, false},
      {"window back", true,
       [&] {
         QFocusEvent In(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
         QApplication::sendEvent(Box, &In);
       },
       false},
  };
  for (const auto& C : Cases) {
    Dlg.Edit1->SetPasswordChar(C.Masked ? "*" : "");
    Dlg.Edit1->SetText("old key");
    Box->deselect();
    Dlg.Button2->SetFocus();  // the last in tab order: Tab goes on to the box
    ASSERT_TRUE(Dlg.Button2->Focused()) << C.Way;
    C.Focus();
    EXPECT_EQ(Box->selectedText(), C.Selects ? "old key" : "") << C.Way << (C.Masked ? " masked" : " shown");
  }
  Dlg.Hide();
}

// Hidden files are listed, since folder runs code them too.
TEST(RealDialogTest, TheOpenFileDialogListsHiddenFiles) {
  QTemporaryDir Folder;
  for (const char* Name : {"plain.txt", ".hidden.txt"}) {
    QFile F(Folder.path() + "/" + Name);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  }
  QStringList Listed;
  InNextModal([&](QWidget& W) {
    auto* Model = W.findChild<QFileSystemModel*>();
    if (!Model) return void(W.close());
    const QModelIndex Dir = Model->index(Folder.path());
    WaitFor([&] { return Model->rowCount(Dir) >= 2; });  // the list fills in the background
    for (int R = 0; R < Model->rowCount(Dir); ++R) Listed << Model->index(R, 0, Dir).data().toString();
    W.close();
  });
  EXPECT_FALSE(PromptForFileName("", "*.*", Folder.path().toStdString()));
  Listed.sort();
  EXPECT_EQ(Listed, (QStringList{".hidden.txt", "plain.txt"}));
}

// Qt's own directory dialog: a path field to type into, places, the title
// and instruction, and the start at the last folder chosen.
TEST(RealDialogTest, FolderChooserIsQtsDirectoryDialog) {
  QTemporaryDir First, Second;
  for (const QTemporaryDir* Pick : {&First, &Second}) {
    const std::string Before = Pick == &Second ? First.path().toStdString() : std::string();
    std::string Started, Instruction;
    bool Directories = false, Places = false;
    InNextModal([&](QWidget& W) {
      auto* Chooser = W.findChild<QFileDialog*>();
      if (!Chooser) return void(W.close());
      Started = Chooser->directory().absolutePath().toStdString();
      Directories = Chooser->fileMode() == QFileDialog::Directory && Chooser->testOption(QFileDialog::ShowDirsOnly);
      Places = Chooser->findChild<QWidget*>("sidebar") != nullptr;
      for (QLabel* L : W.findChildren<QLabel*>())
        if (L->text().startsWith("Any file")) Instruction = L->text().toStdString();
      // Typed into the path field and taken with Enter, as a user does.
      const TestSupport::TChooser Parts = TestSupport::FindChooser(W);
      if (!Parts) return void(W.close());
      TestSupport::TypePath(Parts, Pick->path());
      TestSupport::PressKey(Qt::Key_Return);
    });
    const auto Chosen =
        BrowseForFolder("Encrypt Folder", "Any file that is not encrypted will be included in selection.");
    ASSERT_TRUE(Chosen);
    EXPECT_EQ(*Chosen, Pick->path().toStdString());
    EXPECT_TRUE(Directories);
    EXPECT_TRUE(Places);
    EXPECT_EQ(Instruction, "Any file that is not encrypted will be included in selection.");
    if (!Before.empty()) {
      EXPECT_EQ(Started, Before);
    }
  }
}

// The folder taken is the one that the path field names when Enter or
// Choose is pressed: a sibling typed after the folder chosen before while
// the completion list offers both (P2 after P), a name relative to the
// folder shown, a folder clicked in the list, and with nothing typed the
// folder shown.
TEST(RealDialogTest, TheChooserTakesTheFolderItsPathFieldNames) {
  QTemporaryDir Top;
  const QString P = Top.path() + "/P", P2 = Top.path() + "/P2";
  ASSERT_TRUE(QDir().mkpath(P + "/inner") && QDir().mkpath(P2));
  auto ClickInList = [](const TestSupport::TChooser& C, const QString& Folder) {
    QAbstractItemView* List = nullptr;  // the list or the detail view, whichever shows
    for (const char* View : {"listView", "treeView"})
      if (auto* V = C.Dialog->findChild<QAbstractItemView*>(View); V && V->isVisible()) List = V;
    auto* Model = C.Dialog->findChild<QFileSystemModel*>();
    if (!List || !Model) {
      ADD_FAILURE() << "the chooser shows no folder list";
      return;
    }
    // The list fills and sorts itself in the background: click once the
    // entry stands where it is drawn.
    const QModelIndex Entry = Model->index(Folder);
    auto Spot = [&] { return List->visualRect(Entry).center(); };
    WaitFor([&] { return List->visualRect(Entry).isValid() && List->indexAt(Spot()) == Entry; });
    MouseClick(*List->viewport(), Spot());
  };
  const struct {
    const char* Way;
    QString Start;  // chosen before: the chooser opens there
    std::function<void(const TestSupport::TChooser&)> Act;
    QString Taken;
  } Cases[] = {
      {"a sibling typed, then Enter", P,
       [&](const TestSupport::TChooser& C) {
         EXPECT_TRUE(TestSupport::TypePath(C, P2)) << "the completion list opened";
         TestSupport::PressKey(Qt::Key_Return);
       },
       P2},
      {"a relative name typed, then Choose", Top.path(),
       [&](const TestSupport::TChooser& C) {
         TestSupport::TypePath(C, "P2");
         MouseClick(*C.Choose);
       },
       P2},
      {"a folder clicked in the list, then Choose", Top.path(),
       [&](const TestSupport::TChooser& C) {
         ClickInList(C, P);
         MouseClick(*C.Choose);
       },
       P},
      {"nothing typed, then Choose", P, [&](const TestSupport::TChooser& C) { MouseClick(*C.Choose); }, P},
  };
  for (const auto& C : Cases) {
    {
      TestHook::TScript Script;
      Script.Folder(C.Start.toStdString());
      ASSERT_TRUE(BrowseForFolder("Encrypt Folder", ""));
    }
    InNextModal([&](QWidget& W) {
      if (const TestSupport::TChooser Chooser = TestSupport::FindChooser(W)) C.Act(Chooser);
      if (QApplication::activeModalWidget() != &W) return;
      ADD_FAILURE() << C.Way << ": the chooser stayed open";
      W.close();
    });
    const auto Chosen =
        BrowseForFolder("Encrypt Folder", "Any file that is not encrypted will be included in selection.");
    EXPECT_EQ(Chosen.value_or("(none)"), C.Taken.toStdString()) << C.Way;
  }
}

// The picture in docs/: the chooser over a folder with a few sub-folders.
TEST(RealDialogTest, ScreenshotOfTheFolderChooser) {
  QTemporaryDir Home;
  const QString Documents = Home.path() + "/Documents";
  for (const char* Sub : {"", "/Letters", "/Photos", "/Tax returns"}) ASSERT_TRUE(QDir().mkdir(Documents + Sub));
  // Chosen once through the hook, so the chooser opens there.
  {
    TestHook::TScript Script;
    Script.Folder(Documents.toStdString());
    ASSERT_TRUE(BrowseForFolder("Encrypt Folder", ""));
  }
  bool Saved = false;
  InNextModal([&](QWidget& W) {
    W.resize(620, 420);
    // The folder list fills in the background; give it a moment.
    for (int I = 0; I < 50; ++I) {
      QApplication::processEvents();
      QThread::msleep(10);
    }
    Saved = W.grab().save(QString(VX_SHOT_DIR) + "/folder_chooser.png");
    W.close();
  });
  BrowseForFolder("Encrypt Folder", "Any file that is not encrypted will be included in selection.");
  EXPECT_TRUE(Saved);
}

// The notice stands on one line, and the box is wide enough for it.
TEST(RealDialogTest, AboutBoxIsSizedToItsNotice) {
  for (const std::string Notice : {"Ostrel encrypts and decrypts the text of its window in two cipher stages.",
                                   "Brenvik encrypts and decrypts files and folders in two cipher stages, "
                                   "one file or a whole folder at a time."}) {
    int Width = 0, Needed = -1, Height = 0, Line = 0;
    bool Inside = false;
    InNextModal([&](QWidget& W) {
      for (QLabel* L : W.findChildren<QLabel*>()) {
        if (L->text().toStdString() != Notice) continue;
        Width = L->width();
        Height = L->height();
        Needed = L->fontMetrics().horizontalAdvance(L->text());
        Line = L->fontMetrics().lineSpacing();
        Inside = W.rect().contains(L->mapTo(&W, L->rect().bottomRight()));
      }
      W.close();
    });
    ShowAboutBox("Veltrano", Notice);
    EXPECT_GE(Width, Needed) << Notice;
    EXPECT_LT(Height, 2 * Line) << Notice;
    EXPECT_TRUE(Inside) << Notice;
  }
}

TEST(RealDialogTest, DialogsOpenAndTakeTheUsersKeys) {
  PressInNextModal(Qt::Key_Return);
  ShowMessageBox("Incorrect encryption key entered!", TMsgIcon::Error);
  PressInNextModal(Qt::Key_Return);
  EXPECT_FALSE(AskYesNo("Delete?"));  // Enter takes the default, No
  PressInNextModal(Qt::Key_Return);
  EXPECT_TRUE(AskYesNo("Delete?", "", true));
  PressInNextModal(Qt::Key_Escape);
  EXPECT_FALSE(AskYesNo("Delete?", "", true));
  PressInNextModal(Qt::Key_Escape);
  EXPECT_FALSE(BrowseForFolder("Encrypt Folder", "Any file that is not encrypted will be included in selection."));
  PressInNextModal(Qt::Key_Escape);
  EXPECT_FALSE(PromptForFileName("", "*.*", ""));
  PressInNextModal(Qt::Key_Return);
  ShowAboutBox("Veltrano", "Encrypts files in two stages.");
}

namespace {
// What a box shows of its message: whether a part of it shows Text, what a
// user copies from that part, whether all of the text is inside it or it
// scrolls, and its height.
struct TShownMessage {
  bool Found = false;
  QString Copied;
  bool Whole = false, Scrolls = false;
  int Height = 0;
};

TShownMessage ShownMessage(QWidget& Box, const QString& Text) {
  TShownMessage S;
  const QString Lines = QString(Text).replace("\r\n", "\n");
  for (QTextEdit* View : Box.findChildren<QTextEdit*>()) {
    if (View->toPlainText() != Lines) continue;
    S.Found = true;
    S.Height = View->height();
    View->selectAll();
    View->copy();
    S.Copied = QGuiApplication::clipboard()->text();
    const QSizeF Needed = View->document()->size();
    S.Whole = Needed.width() <= View->viewport()->width() && Needed.height() <= View->viewport()->height();
    S.Scrolls = View->verticalScrollBar()->isVisible();
  }
  for (QLabel* Label : Box.findChildren<QLabel*>()) {
    if (Label->text() != Text) continue;
    S.Found = true;
    S.Height = Label->height();
    S.Copied = QString(Label->text()).replace("\r\n", "\n");
    const QRect Room = Label->contentsRect();
    const QRect Needed = Label->fontMetrics().boundingRect(Room, Qt::TextWordWrap, Text);
    S.Whole = Needed.width() <= Room.width() && Needed.height() <= Room.height();
  }
  return S;
}
}  // namespace

// A message shows whole in a box that fits on the screen: a long file name,
// whose end tells it from its neighbours, a deep path, lines of their own,
// in message and question boxes alike; a short message stays on one line,
// and one taller than the screen scrolls. The text stays the message: what
// the user copies is what was said.
TEST(RealDialogTest, ABoxShowsItsWholeTextWithinTheScreen) {
  const std::string Name = std::string(240, 'n') + "-last.txt";  // 249 characters
  std::string Deep = "/home/u", Tall = "Left out:";
  for (int I = 0; I < 30; ++I) Deep += "/folder" + std::to_string(I);
  for (int I = 0; I < 40; ++I) Tall += "\r\n" + Deep;
  const struct {
    std::string Text;
    bool Question, Scrolls;
  } Cases[] = {
      {"Cannot decrypt /home/u/docs/" + Name + ".Encrypted: Permission denied.", false, false},
      {"Replace /home/u/docs/" + Name + "?", true, false},
      {"The folder " + Deep + " could not be listed: Permission denied.", false, false},
      {"Entering incorrect decryption keys \r\nwill render a file completely useless.\r\n\r\nMake sure your keys are "
       "correct.",
       false, false},
      {"Incorrect encryption key entered!", false, false},
      {Tall, false, true},
  };
  const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const auto& C : Cases) {
    const QString Text = QString::fromStdString(C.Text);
    TShownMessage Shown;
    QRect Box;
    int Line = 0;
    InNextModal([&](QWidget& W) {
      Shown = ShownMessage(W, Text);
      Box = W.frameGeometry();
      Line = W.fontMetrics().lineSpacing();
      W.close();
    });
    if (C.Question)
      AskYesNo(C.Text);
    else
      ShowMessageBox(C.Text, TMsgIcon::Error);
    ASSERT_TRUE(Shown.Found) << "no part of the box shows " << C.Text;
    EXPECT_TRUE(C.Scrolls ? Shown.Scrolls : Shown.Whole) << C.Text;
    EXPECT_EQ(Shown.Copied.toStdString(), QString(Text).replace("\r\n", "\n").toStdString());
    EXPECT_TRUE(Screen.contains(Box)) << C.Text;
    if (C.Text.size() < 40) {
      EXPECT_LT(Shown.Height, 2 * Line) << C.Text;
    }
  }
}

// A box opens over the window that asks, also when another program has the
// focus and right after a dialog of that window has closed.
TEST(RealDialogTest, MessageAndQuestionBoxesOpenOverTheWindowThatAsks) {
  TSampleForm Form(nullptr);
  Form.Show();
  Form.Window()->move(400, 250);  // away from the middle of the screen
  QApplication::processEvents();
  const struct {
    const char* Way;
    std::function<void()> Before;
  } Cases[] = {
      {"another program has the focus", [] { QApplication::setActiveWindow(nullptr); }},
      {"a dialog has just closed",
       [] {
         TKeyDialog Dlg(nullptr);
         InNextModal([&](QWidget&) { MouseClick(*Dlg.Button1->Handle()); });
         Dlg.ShowModal();
       }},
  };
  for (const auto& C : Cases) {
    std::vector<std::pair<QWidget*, QPoint>> Opened;  // each box's parent window and middle
    auto Look = [&](QWidget& W) {
      Opened.emplace_back(W.parentWidget() ? W.parentWidget()->window() : nullptr, W.frameGeometry().center());
      W.close();
    };
    Form.Button1->OnClick.Code = [&](TObject*) {
      C.Before();
      InNextModal(Look);
      ShowMessageBox("Cannot decrypt report.txt.Encrypted.", TMsgIcon::Error);
      InNextModal(Look);
      AskYesNo("Delete the encrypted files?");
    };
    QApplication::setActiveWindow(Form.Window());
    TestHook::UserClick(*Form.Button1);
    ASSERT_EQ(Opened.size(), 2u) << C.Way;
    for (const auto& [Parent, Middle] : Opened) {
      EXPECT_EQ(Parent, Form.Window()) << C.Way;
      EXPECT_LE((Middle - Form.Window()->frameGeometry().center()).manhattanLength(), 4) << C.Way;
    }
  }
  Form.Hide();
}
