#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

#include "SampleForm.h"
#include "TestHook.h"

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

namespace {
// Presses a key in the next modal window that opens, as a user would.
void PressInNextModal(int Key) {
  auto* Timer = new QTimer;
  Timer->setInterval(10);
  QObject::connect(Timer, &QTimer::timeout, [Timer, Key] {
    QWidget* W = QApplication::activeModalWidget();
    if (!W) return;
    QWidget* Target = W->focusWidget() ? W->focusWidget() : W;
    QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
    QApplication::sendEvent(Target, &Press);
    Timer->stop();
    Timer->deleteLater();
  });
  Timer->start();
}
}  // namespace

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

namespace {
// Runs Look on the next modal window that opens, as soon as it is there.
void InNextModal(std::function<void(QWidget&)> Look) {
  auto* Timer = new QTimer;
  Timer->setInterval(10);
  QObject::connect(Timer, &QTimer::timeout, [Timer, Look] {
    QWidget* W = QApplication::activeModalWidget();
    if (!W) return;
    Timer->stop();
    Timer->deleteLater();
    Look(*W);
  });
  Timer->start();
}
}  // namespace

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
      auto* Field = Chooser->findChild<QLineEdit*>("fileNameEdit");
      if (!Field) return void(W.close());
      Field->setFocus();
      Field->setText(Pick->path());
      QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(Field, &Enter);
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
