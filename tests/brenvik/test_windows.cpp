// Brenvik's main window driven through its controls and menus.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <map>
#include <set>

#include "fileapp/PathNames.h"
#include "tests/support/Bytes.h"
#include "fileapp/Stages.h"
#include "tests/support/RealDialogs.h"
#include "tests/brenvik/WindowFixture.h"

using namespace Brenvik;
using namespace BrenvikTest;
using namespace TestSupport;
using TestHook::TKind;
using TestHook::TScript;
using TestSupport::InNextModal;

namespace {

const std::string KeyWarning =
    "Entering incorrect decryption keys \r\nwill render a file completely useless.\r\n\r\nMake sure your keys are "
    "correct.";

TEST(Duration, ShownAsHoursMinutesSecondsWithinOneDay) {
  const struct {
    long long Seconds;
    // clang-format off
    const char* Text;
  } Cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3599, "00:59:59"}, {3600 + 62, "01:01:02"},
               {86399, "23:59:59"}, {86400, "00:00:00"}, {25 * 3600, "01:00:00"}};
  // clang-format on
  for (const auto& C : Cases) EXPECT_EQ(FormatDuration(std::chrono::seconds(C.Seconds)), C.Text) << C.Seconds;
}

TEST_F(WindowTest, FormDataBuildsTheWindowInItsIdleState) {
  TForm1& F = OpenWithKeys();
  EXPECT_EQ(F.Caption(), "Veltrano");
  EXPECT_EQ(F.ClientWidth(), 290);
  EXPECT_EQ(F.ClientHeight(), 133);
  EXPECT_EQ(F.BorderStyle(), TFormBorderStyle::bsSingle);
  EXPECT_EQ(F.BorderIcons(), biSystemMenu | biMinimize);
  EXPECT_EQ(F.Label1->Caption(), "Open File");
  EXPECT_EQ(F.OpenFile->Filter(), "*.*");
  EXPECT_EQ(F.Button1->Caption(), "&Start Encyption");
  EXPECT_EQ(F.LblEncryption->ShownColor(), TColor::clMaroon);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(F.Label2->Caption(), "");
  EXPECT_EQ(Status(0), "Duration");
  EXPECT_EQ(Status(1), "File(s) 0 of 0");
  EXPECT_EQ(F.StatusBar1->Panels(0)->Width(), 125);
  EXPECT_EQ(F.StatusBar1->Panels(1)->Alignment(), TAlignment::taCenter);
  EXPECT_EQ(F.ProgressBar1->Max(), 100);
  EXPECT_TRUE(F.ProgressBar1->ShowHint());

  EXPECT_EQ(F.CipherManager1->CurrentCipherClass(), FindCipherClass("TCipher_Q128"));
  EXPECT_EQ(F.CipherManager2->CurrentCipherClass(), FindCipherClass("TCipher_Blowfish"));
  EXPECT_EQ(F.CipherManager1->Mode(), cmCTS);
  EXPECT_EQ(F.CipherManager2->Mode(), cmCTS);
  {  // runs without the window set their stages up the same way
    TCipherManager First, Second;
    ChooseStageCiphers(First, Second);
    EXPECT_EQ(First.CurrentCipherClass(), F.CipherManager1->CurrentCipherClass());
    EXPECT_EQ(Second.CurrentCipherClass(), F.CipherManager2->CurrentCipherClass());
    EXPECT_EQ(First.Mode(), F.CipherManager1->Mode());
    EXPECT_EQ(Second.Mode(), F.CipherManager2->Mode());
  }
  EXPECT_TRUE(F.CipherManager1->OnProgress && F.CipherManager2->OnProgress);
  EXPECT_EQ(F.IniCtrl->RegPath(), "\\Software\\Tessaro\\Brenvik");
  EXPECT_EQ(F.AboutDlg->Title(), "Veltrano");

  const struct {
    TMenuItem* Item;
    const char* Caption;
    TMenuItem* Parent;
  } Menu[] = {{F.File1, "&File", nullptr},
              {F.SelectFiles1, "Select &Folder", F.File1},
              {F.SelectFile1, "&Decrypt Folder", F.SelectFiles1},
              {F.N3, "-", F.SelectFiles1},
              {F.SelectDirectory1, "&Encrypt Folder", F.SelectFiles1},
              {F.Start1, "&Start Encryption", F.File1},
              {F.N2, "-", F.File1},
              {F.Exit1, "E&xit", F.File1},
              {F.Options1, "&Options", nullptr},
              {F.UseGeneralKeys1, "Use &General Keys", F.Options1},
              {F.UseSpecialKeys1, "Use &Special Keys", F.Options1},
              {F.N1, "-", F.Options1},
              {F.SetGeneralKeys1, "S&et General Keys", F.Options1},
              {F.Help1, "&Help", nullptr},
              {F.About1, "&About", F.Help1}};
  for (const auto& M : Menu) {
    EXPECT_EQ(M.Item->Caption(), M.Caption);
    EXPECT_EQ(static_cast<bool>(M.Item->OnClick), M.Item->Count() == 0 && !M.Item->IsSeparator()) << M.Caption;
    EXPECT_EQ(M.Item->Parent(), M.Parent ? M.Parent : F.MainMenu->Items()) << M.Caption;
  }

  TScript Script;
  TestHook::UserChoose(*F.About1);
  ASSERT_EQ(Script.Shown().size(), 1u);
  EXPECT_EQ(Script.Shown()[0].Kind, TKind::About);
  EXPECT_EQ(Script.Shown()[0].Caption, "Veltrano");
  EXPECT_FALSE(Script.Shown()[0].Text.empty());
}

TEST_F(WindowTest, TypingEnablesTheStartControlsExactlyWhileTheTextNamesAFile) {
  const std::string Path = Docs / "notes.txt";
  WriteFile(Path, "x");
  MakeFolder(Docs / "notes.txt.d");
  TForm1& F = OpenWithKeys();
  std::vector<std::pair<std::string, bool>> Seen;
  const TNotifyEvent Handler = F.OpenFile->OnChange;
  F.OpenFile->OnChange.Code = [&](TObject* Sender) {
    Handler(Sender);
    Seen.emplace_back(F.OpenFile->Text(), F.Button1->Enabled());
    EXPECT_EQ(F.Button1->Enabled(), F.Start1->Enabled());
  };
  TestHook::UserType(*F.OpenFile, Path + ".d");
  ASSERT_EQ(Seen.size(), Path.size() + 2);
  for (const auto& [Text, Enabled] : Seen) EXPECT_EQ(Enabled, Text == Path) << Text;
  EXPECT_EQ(FileList, std::vector<std::string>{Path}) << "a failed choice keeps the list";
  EXPECT_EQ(F.Button1->Caption(), "&Encrypt File");
  EXPECT_EQ(F.Label2->Caption(), "Start Encryption");
  EXPECT_EQ(Status(1), "File(s) 0 of 0");

  // A name taken from the browse button's dialog counts as typed.
  Seen.clear();
  TScript Script;
  Script.OpenFile(Path);
  F.OpenFile->Browse();
  ASSERT_FALSE(Seen.empty());
  EXPECT_EQ(Seen.back(), std::make_pair(Path, true));
  EXPECT_EQ(Script.Shown()[0].Text, "*.*");
}

TEST_F(WindowTest, TheLastExtensionDecidesTheDirectionCaseSensitively) {
  MakeFolder(Docs / "a.b");
  const struct {
    std::string Name;
    bool Encrypt;
    std::string Result;
  } Cases[] = {{"report.txt.Encrypted", false, "report.txt"},
               {"report.ENCRYPTED", true, "report.ENCRYPTED.Encrypted"},
               {"a.b/file", true, "a.b/file.Encrypted"},
               {"archive.Encrypted.txt", true, "archive.Encrypted.txt.Encrypted"}};
  TForm1& F = OpenWithKeys();
  ASSERT_TRUE(Keys.UseGeneralKey);
  for (const auto& C : Cases) {
    const std::string Content = PatternText(777, C.Encrypt);
    WriteFile(Docs / C.Name, Content);
    TScript Script;
    Script.Question(false);
    TestHook::UserType(*F.OpenFile, Docs / C.Name);
    EXPECT_EQ(EncryptMode, C.Encrypt ? 1 : 0) << C.Name;
    EXPECT_EQ(F.Button1->Caption(), C.Encrypt ? "&Encrypt File" : "&Decrypt File");
    EXPECT_EQ(F.Label2->Caption(), C.Encrypt ? "Start Encryption" : "Start Decryption");
    EXPECT_EQ(F.Start1->Caption(), C.Encrypt ? "&Start Encryption" : "&Start Decryption");
    TestHook::UserClick(*F.Button1);
    EXPECT_TRUE(FileExists(Docs / C.Result)) << C.Name;
    EXPECT_EQ(FileExists(Docs / C.Name), !C.Encrypt) << C.Name;
    EXPECT_EQ(ReadFile(Docs / C.Result).size(), Content.size());
    EXPECT_EQ(Status(1), C.Encrypt ? "Encrypted 1 of 1 file(s)" : "Decrypted 1 of 1 file(s)");
    EXPECT_TRUE(Script.Problems().empty()) << Script.Problems().front();
  }
}

TEST_F(WindowTest, FilesRoundTripWithGeneralKeysAndTheEncryptedFileGoesOnlyWhenTheUserSaysSo) {
  TForm1& F = OpenWithKeys();
  for (size_t Size : {size_t(0), size_t(1), size_t(5000), size_t(70001)}) {
    const std::string P = Docs / "report.txt", E = P + ".Encrypted";
    const std::string Plain = PatternText(Size, 3);
    WriteFile(P, Plain);
    {
      TScript Script;
      RunOn(P);
      EXPECT_TRUE(Script.Shown().empty());
    }
    EXPECT_FALSE(FileExists(P));
    EXPECT_EQ(ReadFile(E).size(), Size);
    if (Size > 16) {
      EXPECT_NE(ReadFile(E), Plain);
    }
    EXPECT_TRUE(Idle());
    EXPECT_EQ(F.OpenFile->Text(), "");
    EXPECT_EQ(F.Button1->Caption(), "&Start Encryption");
    EXPECT_EQ(F.Label2->Caption(), "Encryption Completed...");
    EXPECT_EQ(F.ProgressBar1->Hint(), "report.txt");
    EXPECT_EQ(F.ProgressBar1->Max(), 0);
    EXPECT_EQ(Status(0).rfind("Duration : ", 0), 0u) << Status(0);

    for (bool Delete : {false, true}) {
      TScript Script;
      Script.Question(Delete);
      RunOn(E);
      EXPECT_EQ(ReadFile(P), Plain) << Size;
      EXPECT_EQ(FileExists(E), !Delete);
      EXPECT_EQ(F.Label2->Caption(), "Decryption Completed...");
      EXPECT_EQ(Status(1), "Decrypted 1 of 1 file(s)");
      EXPECT_EQ(Script.Pending(), 0u) << "the question was asked";
      EXPECT_TRUE(Script.Messages().empty()) << "no warning with general keys";
      if (!Delete) unlink(P.c_str());
    }
    unlink(P.c_str());
  }
}

TEST_F(WindowTest, AFolderOf300FilesIsEncryptedWholeAndDecryptedBack) {
  const std::string D = Docs / "many";
  MakeFolder(D + "/sub");
  std::map<std::string, std::string> Files;
  for (int I = 0; I < 300; ++I) {
    const std::string Name = (I % 4 ? "" : "sub/") + std::string("f") + std::to_string(I) + (I % 3 ? ".txt" : "");
    Files[D + "/" + Name] = PatternText(I * 13, I);
  }
  for (const auto& [P, Data] : Files) WriteFile(P, Data);
  TForm1& F = OpenWithKeys();
  std::set<std::string> Counts;
  F.CipherManager1->OnProgress.Code = [&](TObject* S, int64_t C, int64_t M) {
    Counts.insert(Status(1));
    F.CipherManager1Progress(S, C, M);
  };

  TScript Script;
  ChooseFolder(Script, *F.SelectDirectory1, D);
  ASSERT_EQ(Script.Shown().back().Caption, "Encrypt Folder");
  EXPECT_EQ(Script.Shown().back().Text, "Any file that is not encrypted will be included in selection.");
  EXPECT_EQ(FileList.size(), 300u);
  EXPECT_EQ(Status(1), "File(s) 0 of 300");
  EXPECT_EQ(F.OpenFile->Text(), D);
  EXPECT_EQ(F.Button1->Caption(), "&Encrypt Folder");
  TestHook::UserClick(*F.Button1);
  EXPECT_EQ(Status(1), "Encrypted 300 of 300 file(s)");
  for (const char* Seen :
       {"Encrypting file(s) 1 of 300", "Encrypting file(s) 150 of 300", "Encrypting file(s) 300 of 300"})
    EXPECT_TRUE(Counts.count(Seen)) << Seen;
  for (const auto& [P, Data] : Files) {
    EXPECT_FALSE(FileExists(P)) << P;
    EXPECT_EQ(ReadFile(P + ".Encrypted").size(), Data.size()) << P;
  }

  ChooseFolder(Script, *F.SelectFile1, D);
  EXPECT_EQ(Script.Shown().back().Caption, "Decrypt Folder");
  EXPECT_EQ(Script.Shown().back().Text, "Only files that are encrypted will be included in selection.");
  EXPECT_EQ(Status(1), "File(s) 0 of 300");
  EXPECT_EQ(F.Button1->Caption(), "&Decrypt Folder");
  Script.Question(true);
  TestHook::UserChoose(*F.Start1);
  EXPECT_EQ(Status(1), "Decrypted 300 of 300 file(s)");
  for (const auto& [P, Data] : Files) {
    EXPECT_EQ(ReadFile(P), Data) << P;
    EXPECT_FALSE(FileExists(P + ".Encrypted")) << P;
  }
  EXPECT_TRUE(Script.Problems().empty());
}

TEST_F(WindowTest, AnEmptyFolderChoiceRunsOverNothing) {
  TForm1& F = OpenWithKeys();
  UseSpecialKeys();
  TScript Script;
  ChooseFolder(Script, *F.SelectFile1, Docs.Path());
  EXPECT_TRUE(F.Button1->Enabled());
  EXPECT_EQ(Status(1), "File(s) 0 of 0");
  AnswerKeys(Script, "a", "b");
  TestHook::UserChoose(*F.Start1);
  EXPECT_TRUE(OneMessage(Script, KeyWarning));
  EXPECT_EQ(Status(1), "Decrypted 0 of 0 file(s)");
  EXPECT_TRUE(Idle());

  // A cancelled chooser changes nothing.
  ChooseFolder(Script, *F.SelectDirectory1, "");
  EXPECT_FALSE(F.Button1->Enabled());
  EXPECT_EQ(EncryptMode, 0);
}

TEST_F(WindowTest, CancelInTheSecondKeyPromptTouchesNothing) {
  const std::string P = Docs / "keep.txt";
  WriteFile(P, "untouched");
  TForm1& F = OpenWithKeys();
  UseSpecialKeys();
  TScript Script;
  Script.Modal(mrOk, [&](TForm& D) {
    auto& K = static_cast<TForm2&>(D);
    EXPECT_EQ(K.Edit1->Text(), "");
    EXPECT_FALSE(K.Edit1->PasswordChar().empty());
    EXPECT_EQ(K.Label1->Caption(), "Encryption Key");
    ExpectButton(*K.Button1, "C&ontinue", mrOk);
    ExpectButton(*K.Button2, "&Cancel", mrCancel);
    K.Edit1->SetText("first");
    // While a run goes on, nothing may change the work list.
    EXPECT_FALSE(F.OpenFile->Enabled());
    EXPECT_FALSE(F.SelectFile1->Enabled());
    EXPECT_FALSE(F.SelectDirectory1->Enabled());
    // The lamp is lit only once the run codes.
    EXPECT_EQ(F.LblEncryption->Caption(), "Not Working");
    EXPECT_FALSE(F.LblEncryption->Checked());
  });
  Script.Modal(mrCancel);
  RunOn(P);
  ASSERT_EQ(Script.Shown().size(), 2u);
  EXPECT_EQ(Script.Shown()[0].Caption, "Enctyption Key: 1");
  EXPECT_EQ(Script.Shown()[1].Caption, "Enctyption Key: 2");
  EXPECT_EQ(ReadFile(P), "untouched");
  EXPECT_EQ(FolderNames(Docs.Path()), std::vector<std::string>{"keep.txt"});
  EXPECT_TRUE(Idle());
  EXPECT_EQ(F.OpenFile->Text(), "");
  EXPECT_TRUE(F.OpenFile->Enabled());
  EXPECT_TRUE(F.SelectDirectory1->Enabled());
  EXPECT_EQ(Status(1), "File(s) 0 of 1") << "no summary";

  // Choosing the same file again makes the start controls usable again.
  TestHook::UserType(*F.OpenFile, P);
  EXPECT_TRUE(F.Button1->Enabled());
  EXPECT_TRUE(F.Start1->Enabled());
}

// A click on Continue takes the focus; the next prompt must still take what
// the user types, or its key would be empty (and Space would press Continue).
TEST_F(WindowTest, EachKeyPromptTakesTheKeyTypedIntoIt) {
  const std::string P = Docs / "note.txt", Plain = "keyed at the prompts";
  WriteFile(P, Plain);
  TForm1& F = OpenWithKeys("typed one", "typed two");
  UseSpecialKeys();
  TScript Script;
  TypeKeys(Script, "typed one", "typed two");
  RunOn(P);
  ASSERT_TRUE(FileExists(P + ".Encrypted"));
  EXPECT_TRUE(Script.Messages().empty()) << Script.Messages().front().Text;

  TypeKeys(Script, "typed one", "typed two");
  Script.Question(false);
  RunOn(P + ".Encrypted");
  EXPECT_EQ(ReadFile(P), Plain);

  // The same keys as general keys decrypt it too: the prompts keyed the
  // stages with what was typed, in order.
  unlink(P.c_str());
  TestHook::UserChoose(*F.UseGeneralKeys1);
  Script.Question(false);
  RunOn(P + ".Encrypted");
  EXPECT_EQ(ReadFile(P), Plain);
  EXPECT_TRUE(Script.Problems().empty()) << Script.Problems().front();
}

TEST_F(WindowTest, WrongSpecialKeysDecryptWithoutAnyErrorIntoOtherBytes) {
  const std::string P = Docs / "letter.txt", Plain = PatternText(3000, 9);
  WriteFile(P, Plain);
  OpenWithKeys();
  UseSpecialKeys();
  TScript Script;
  AnswerKeys(Script, "right one", "right two");
  RunOn(P);
  ASSERT_TRUE(FileExists(P + ".Encrypted"));

  AnswerKeys(Script, "right one", "wrong two");
  Script.Question(false);
  RunOn(P + ".Encrypted");
  ASSERT_EQ(Script.Messages().size(), 1u);
  EXPECT_EQ(Script.Messages()[0].Text, KeyWarning);
  EXPECT_EQ(Script.Messages()[0].Icon, TMsgIcon::Warning);
  EXPECT_EQ(Status(1), "Decrypted 1 of 1 file(s)");
  const std::string Got = ReadFile(P);
  EXPECT_EQ(Got.size(), Plain.size());
  EXPECT_NE(Got, Plain);
  EXPECT_TRUE(FileExists(P + ".Encrypted")) << "kept, so the right keys can still be tried";

  // The plain file of the wrong keys is there now: it is replaced only when
  // the user says so.
  AnswerKeys(Script, "right one", "right two");
  Script.Question(true).Question(false);
  RunOn(P + ".Encrypted");
  EXPECT_EQ(ReadFile(P), Plain);
  EXPECT_NE(Script.Shown()[Script.Shown().size() - 2].Text.find("1 decrypted file(s) already exist"),
            std::string::npos);
  EXPECT_TRUE(Script.Problems().empty());
}

TEST_F(WindowTest, ADecryptionFailureIsShownAndTheRunGoesOnAndCountsIt) {
  const std::string D = Docs / "box";
  TForm1& F = OpenWithKeys();
  TScript Script;
  ASSERT_NO_FATAL_FAILURE(EncryptThreeFiles(Script, D, 100));

  ChooseFolder(Script, *F.SelectFile1, D);
  ASSERT_EQ(FileList.size(), 3u);
  const std::string Gone = FileList[1];
  unlink(Gone.c_str());  // vanishes between the choice and the run
  Script.Question(true);
  TestHook::UserClick(*F.Button1);
  const auto Boxes = Script.Messages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Cannot open file " + Gone + ": No such file or directory") << "no key is to blame";
  EXPECT_EQ(Boxes[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(Status(1), "Decrypted 2 of 3 file(s)") << "only the files decrypted count";
  for (const char* N : {"a", "b", "c"}) {
    const std::string P = D + "/" + N;
    if (P + ".Encrypted" == Gone)
      EXPECT_FALSE(FileExists(P));
    else
      EXPECT_EQ(ReadFile(P), std::string(100, *N));
  }
  EXPECT_NE(Script.Shown().back().Text.find("2 file(s) were decrypted"), std::string::npos);
  EXPECT_TRUE(Idle());
}

TEST_F(WindowTest, AnEncryptionFailureEndsTheRunShowsTheErrorAndKeepsThePlainFiles) {
  TForm1& F = OpenWithKeys();
  // A file that vanishes before the run cannot be opened.
  {
    const std::string D = Docs / "gone";
    MakeFolder(D);
    for (const char* N : {"1", "2", "3"}) WriteFile(D + "/" + N, N);
    TScript Script;
    ChooseFolder(Script, *F.SelectDirectory1, D);
    const std::vector<std::string> List = FileList;
    unlink(List[1].c_str());
    TestHook::UserClick(*F.Button1);
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Script.Messages()[0].Icon, TMsgIcon::Error);
    EXPECT_NE(Script.Messages()[0].Text.find(List[1]), std::string::npos) << Script.Messages()[0].Text;
    EXPECT_EQ(Status(1), "Encrypted 1 of 3 file(s)") << "the run stopped after one file";
    EXPECT_TRUE(FileExists(List[0] + ".Encrypted"));
    EXPECT_EQ(ReadFile(List[2]), StripPath(List[2])) << "the rest is not coded";
    EXPECT_FALSE(FileExists(List[2] + ".Encrypted"));
    EXPECT_TRUE(Idle()) << "nothing runs any more, and the window says so";
    EXPECT_TRUE(F.OpenFile->Enabled()) << "a new choice can be made";
  }
  // A folder run on a disk that runs full: the files coded before the
  // failure are encrypted, the one that did not fit stays whole.
  TSmallDisk Disk("96k");
  if (!Disk.Mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::map<std::string, std::string> Files = {{Disk.Path() + "small1", PatternText(10000, 1)},
                                                    {Disk.Path() + "small2", PatternText(10000, 2)},
                                                    {Disk.Path() + "big", PatternText(40000, 3)}};
  for (const auto& [P, Data] : Files) WriteFile(P, Data);
  TScript Script;
  ChooseFolder(Script, *F.SelectDirectory1, Disk.Path().substr(0, Disk.Path().size() - 1));
  TestHook::UserClick(*F.Button1);
  ASSERT_EQ(Script.Messages().size(), 1u);
  EXPECT_EQ(Script.Messages()[0].Icon, TMsgIcon::Error);
  EXPECT_NE(Script.Messages()[0].Text.find(Disk.Path()), std::string::npos) << Script.Messages()[0].Text;
  EXPECT_TRUE(Idle());
  EXPECT_EQ(ReadFile(Disk.Path() + "big"), Files.at(Disk.Path() + "big"));
  EXPECT_FALSE(FileExists(Disk.Path() + "big.Encrypted"));
  size_t Encrypted = 0;
  for (const auto& [P, Data] : Files) {
    EXPECT_TRUE(FileExists(P) != FileExists(P + ".Encrypted")) << P;
    Encrypted += FileExists(P + ".Encrypted");
  }
  EXPECT_EQ(Status(1), "Encrypted " + std::to_string(Encrypted) + " of 3 file(s)");

  // With room again, everything decrypts back.
  unlink((Disk.Path() + "big").c_str());
  ChooseFolder(Script, *F.SelectFile1, Disk.Path().substr(0, Disk.Path().size() - 1));
  Script.Question(true);
  TestHook::UserClick(*F.Button1);
  EXPECT_TRUE(Idle());
  for (const auto& [P, Data] : Files) {
    if (StripPath(P) != "big") {
      EXPECT_EQ(ReadFile(P), Data) << P;
    }
  }
}

TEST_F(WindowTest, ScreenshotOfTheMainWindow) {
  OpenWithKeys();
  const QImage Shot = Grab();
  EXPECT_GE(Shot.width(), 290);
  EXPECT_GE(Shot.height(), 133);
  EXPECT_TRUE(Shot.save(QString::fromStdString(ShotPath("brenvik_main.png"))));
}

TEST_F(WindowTest, MenuSeparatorsCarryNoText) {
  TForm1& F = OpenWithKeys();
  ExpectBareSeparators({F.N1, F.N2, F.N3});
}

// Tab reaches the browse button after the file box; Space presses it.
TEST_F(WindowTest, TabReachesTheBrowseButtonOfTheFileBox) {
  TForm1& F = OpenWithKeys();
  F.Show();
  F.Window()->activateWindow();
  QApplication::setActiveWindow(F.Window());
  auto* Text = F.OpenFile->Handle()->findChild<QLineEdit*>();
  auto* Browse = F.OpenFile->Handle()->findChild<QToolButton*>();
  ASSERT_TRUE(Text && Browse);
  Text->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), Text);
  QKeyEvent Tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(Text, &Tab);
  EXPECT_EQ(QApplication::focusWidget(), Browse);

  const std::string P = Docs / "chosen.txt";
  WriteFile(P, "x");
  TScript Script;
  Script.OpenFile(P);
  for (QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent Space(Type, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(Browse, &Space);
  }
  EXPECT_EQ(F.OpenFile->Text(), P);
  EXPECT_TRUE(F.Button1->Enabled());
}

// The chooser opens where the last folder was chosen.
TEST_F(WindowTest, TheFolderChooserStartsAtTheFolderChosenLast) {
  TForm1& F = OpenWithKeys();
  const std::string Folder = Docs.Path().substr(0, Docs.Path().size() - 1);
  TScript Script;
  ChooseFolder(Script, *F.SelectDirectory1, Folder);
  ChooseFolder(Script, *F.SelectFile1, "");
  ASSERT_EQ(Script.Shown().size(), 2u);
  EXPECT_EQ(Script.Shown()[1].Kind, TKind::Folder);
  EXPECT_EQ(Script.Shown()[1].Caption, "Decrypt Folder");
  EXPECT_EQ(Script.Shown()[1].Folder, Folder);
}

// The folder typed into the chooser is the folder taken, also a sibling
// whose name starts with that of the folder chosen before, typed while the
// completion list offers both: the file box, the count and the work list
// are the typed folder's, at every try.
TEST_F(WindowTest, TheFolderTypedIntoTheChooserIsTheFolderTaken) {
  TForm1& F = OpenWithKeys();
  const std::string P = Docs / "P", P2 = Docs / "P2";
  MakeFolder(P);
  MakeFolder(P2);
  for (const char* N : {"one", "two", "one.Encrypted"}) WriteFile(P + "/" + N, N);
  for (const char* N : {"a", "b.Encrypted", "c.Encrypted"}) WriteFile(P2 + "/" + N, N);
  const struct {
    TMenuItem* Item;
    std::vector<std::string> Taken;
  } Choices[] = {{F.SelectDirectory1, {P2 + "/a"}}, {F.SelectFile1, {P2 + "/b.Encrypted", P2 + "/c.Encrypted"}}};
  for (int Try = 1; Try <= 3; ++Try)
    for (const auto& C : Choices) {
      {
        TScript Script;
        ChooseFolder(Script, *C.Item, P);  // the chooser opens at P from now on
      }
      ASSERT_EQ(F.OpenFile->Text(), P);
      InNextModal([&](QWidget& W) {
        if (const TestSupport::TChooser Chooser = TestSupport::FindChooser(W)) {
          EXPECT_TRUE(TestSupport::TypePath(Chooser, QString::fromStdString(P2))) << "the completion list opened";
          TestSupport::PressKey(Qt::Key_Return);
        }
        if (QApplication::activeModalWidget() == &W) W.close();
      });
      TestHook::UserChoose(*C.Item);
      EXPECT_EQ(F.OpenFile->Text(), P2) << C.Item->Caption() << ", try " << Try;
      EXPECT_EQ(Status(1), "File(s) 0 of " + std::to_string(C.Taken.size())) << C.Item->Caption() << ", try " << Try;
      std::vector<std::string> Listed = FileList;
      std::sort(Listed.begin(), Listed.end());
      EXPECT_EQ(Listed, C.Taken) << C.Item->Caption() << ", try " << Try;
    }
}

// However small the user drags the window, every control keeps its room.
TEST_F(WindowTest, TheWindowCannotBeShrunkPastItsControls) {
  OpenWithKeys();
  EXPECT_TRUE(HoldsItsControlsWhenShrunk());
}

// The pictures in docs/: each menu dropped down, the folder menu opened.
TEST_F(WindowTest, ScreenshotsOfTheMenus) {
  TForm1& F = OpenWithKeys();
  const std::pair<std::vector<TMenuItem*>, const char*> Shots[] = {
      {{F.File1, F.SelectFiles1}, "file"}, {{F.Options1}, "options"}, {{F.Help1}, "help"}};
  for (const auto& [Path, Name] : Shots)
    EXPECT_TRUE(TestHook::SaveScreenshot(F, ShotPath(std::string("brenvik_menu_") + Name + ".png"), Path)) << Name;
}

}  // namespace
