// Brenvik's runs as a user meets them when the folder is not what it seems:
// links, leftovers of a killed run, plain files that exist already, a file
// that would decrypt onto itself, and a close asked for during a run.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <map>
#include <set>

#include "fileapp/PathNames.h"
#include "cipherlib/HCMngr.h"
#include "tests/brenvik/RunSeams.h"
#include "fileapp/Stages.h"
#include "tests/brenvik/WindowFixture.h"

using namespace Brenvik;
using namespace BrenvikTest;
using namespace TestSupport;
using TestHook::TScript;

namespace {

// Runs Fn once, at the first progress report of the run.
void AtFirstProgress(TForm1& F, std::function<void()> Fn) {
  auto Once = std::make_shared<std::function<void()>>(std::move(Fn));
  F.CipherManager1->OnProgress.Code = [&F, Once](TObject* S, int64_t C, int64_t M) {
    if (*Once) {
      auto Run = std::move(*Once);
      *Once = nullptr;
      Run();
    }
    F.CipherManager1Progress(S, C, M);
  };
}

// Out of the box the general keys are empty: an encryption with them would
// protect nothing, so it does not start. The general-keys dialog opens, with
// the lamp dark and the file kept; once keys are saved the run goes on.
TEST_F(WindowTest, AnEncryptionWithAnEmptyKeyWaitsForTheKeysAndKeepsTheChoice) {
  const std::string P = Docs / "plain.txt";
  WriteFile(P, "plain");
  TForm1& F = Open();
  ASSERT_TRUE(Keys.GeneralKey1.empty() && Keys.GeneralKey2.empty());
  TScript Script;
  const auto WhileTheDialogIsOpen = [&](TForm& D) {
    EXPECT_FALSE(F.LblEncryption->Checked());
    EXPECT_EQ(F.LblEncryption->Caption(), "Not Working");
    EXPECT_EQ(F.OpenFile->Text(), P);
    EXPECT_EQ(D.Caption(), "VEQ : Options");
  };
  Script.Modal(mrCancel, WhileTheDialogIsOpen);
  TestHook::UserType(*F.OpenFile, P);
  TestHook::UserClick(*F.Button1);
  ASSERT_EQ(Script.Shown().size(), 2u);
  EXPECT_EQ(Script.Shown()[0].Text.rfind("Both general keys are empty.", 0), 0u) << Script.Shown()[0].Text;
  EXPECT_EQ(ReadFile(P), "plain");
  EXPECT_FALSE(FileExists(P + ".Encrypted"));
  // Nothing ran: the choice stands, ready to start.
  EXPECT_EQ(F.OpenFile->Text(), P);
  EXPECT_TRUE(F.Button1->Enabled() && F.Start1->Enabled());
  EXPECT_TRUE(F.OpenFile->Enabled() && F.SelectDirectory1->Enabled());
  EXPECT_EQ(F.Button1->Caption(), "&Encrypt File");

  // A save that leaves a key empty is refused again; the next save starts the run.
  Script.Modal(mrOk, [&](TForm& D) {
    WhileTheDialogIsOpen(D);
    static_cast<TForm3&>(D).EdtKey1->SetText("only one");
  });
  Script.Modal(mrOk, [&](TForm& D) {
    WhileTheDialogIsOpen(D);
    static_cast<TForm3&>(D).EdtKey2->SetText("and two");
  });
  bool LitWhileCoding = false;
  F.CipherManager1->OnProgress.Code = [&](TObject* S, int64_t C, int64_t M) {
    LitWhileCoding = F.LblEncryption->Checked() && F.LblEncryption->Caption() == "Working...";
    F.CipherManager1Progress(S, C, M);
  };
  TestHook::UserChoose(*F.Start1);
  ASSERT_EQ(Script.Shown().size(), 6u);
  EXPECT_EQ(Script.Shown()[4].Text.rfind("General Key 2 is empty.", 0), 0u) << Script.Shown()[4].Text;
  EXPECT_EQ(Keys.GeneralKey1, "only one");
  EXPECT_EQ(Keys.GeneralKey2, "and two");
  EXPECT_TRUE(LitWhileCoding);
  EXPECT_FALSE(FileExists(P));
  ASSERT_TRUE(FileExists(P + ".Encrypted"));
  EXPECT_EQ(Status(1), "Encrypted 1 of 1 file(s)");
  EXPECT_TRUE(Idle());

  // Special keys: a key left empty at a prompt is refused after both, and
  // the choice stays for the next try.
  UseSpecialKeys();
  const std::string Q = Docs / "other.txt";
  WriteFile(Q, "other");
  AnswerKeys(Script, "a key", "");
  TestHook::UserType(*F.OpenFile, Q);
  TestHook::UserClick(*F.Button1);
  EXPECT_EQ(Script.Shown().back().Text.rfind("The second key is empty.", 0), 0u) << Script.Shown().back().Text;
  EXPECT_EQ(ReadFile(Q), "other");
  EXPECT_FALSE(FileExists(Q + ".Encrypted"));
  EXPECT_EQ(F.OpenFile->Text(), Q);
  EXPECT_TRUE(F.Button1->Enabled());
  EXPECT_TRUE(Script.Problems().empty());
}

TEST_F(WindowTest, ALinkInTheFileBoxCannotBeStarted) {
  const std::string Target = Docs / "target.txt", Link = Docs / "link.txt";
  WriteFile(Target, "the target");
  ASSERT_EQ(symlink(Target.c_str(), Link.c_str()), 0);
  ASSERT_EQ(mkfifo((Docs / "pipe").c_str(), 0600), 0);
  TForm1& F = OpenWithKeys();
  for (const std::string& P : {Link, Docs / "pipe", Docs.Path()}) {
    TestHook::UserType(*F.OpenFile, P);
    EXPECT_FALSE(F.Button1->Enabled()) << P;
    EXPECT_FALSE(F.Start1->Enabled()) << P;
  }
  TestHook::UserType(*F.OpenFile, Target);
  EXPECT_TRUE(F.Button1->Enabled());
}

TEST_F(WindowTest, ASubFolderSwappedForALinkAfterTheChoiceIsNotFollowed) {
  TTempFolder Outside;
  WriteFile(Outside / "secret.txt", "outside the chosen folder");
  const std::string D = Docs / "box";
  MakeFolder(D + "/sub");
  WriteFile(D + "/sub/secret.txt", "inside");
  TForm1& F = OpenWithKeys();
  TScript Script;
  ChooseFolder(Script, *F.SelectDirectory1, D);
  ASSERT_EQ(FileList, std::vector<std::string>{D + "/sub/secret.txt"});

  RemoveTree(D + "/sub");
  ASSERT_EQ(symlink(Outside.Path().c_str(), (D + "/sub").c_str()), 0);
  TestHook::UserClick(*F.Button1);
  ASSERT_EQ(Script.Messages().size(), 1u);
  EXPECT_NE(Script.Messages()[0].Text.find(D + "/sub/secret.txt"), std::string::npos) << Script.Messages()[0].Text;
  EXPECT_NE(Script.Messages()[0].Text.find("symbolic link"), std::string::npos) << Script.Messages()[0].Text;
  EXPECT_EQ(ReadFile(Outside / "secret.txt"), "outside the chosen folder");
  EXPECT_EQ(FolderNames(Outside.Path()), std::vector<std::string>{"secret.txt"});
  EXPECT_EQ(Status(1), "Encrypted 0 of 1 file(s)");
  EXPECT_TRUE(Idle());
}

// Sub-folders the user cannot read are left plain; the run says so once,
// and its status does not read as complete.
TEST_F(WindowTest, AFolderRunSaysWhatItCouldNotRead) {
  const std::string D = Docs / "box";
  for (const char* Sub : {"closed", "nolist"}) {
    MakeFolder(D + "/" + Sub);
    WriteFile(D + "/" + Sub + "/inside.txt", "plain");
  }
  WriteFile(D + "/a.txt", "a");
  ASSERT_EQ(chmod(Docs.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((D + "/closed").c_str(), 0000), 0);
  ASSERT_EQ(chmod((D + "/nolist").c_str(), 0311), 0);
  TForm1& F = OpenWithKeys();
  TScript Script;
  {
    TAsNobody Nobody;  // the one who chooses the folder cannot read them
    if (!Nobody.Active()) GTEST_SKIP() << "root cannot act as another user here, and root reads every folder";
    ChooseFolder(Script, *F.SelectDirectory1, D);
  }
  EXPECT_EQ(FileList, std::vector<std::string>{D + "/a.txt"});
  TestHook::UserClick(*F.Button1);
  EXPECT_EQ(Status(1), "Encrypted 1 of 1 file(s); 2 folder(s) left out");
  const auto Messages = Script.Messages();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Icon, TMsgIcon::Warning);
  const std::string& Text = Messages[0].Text;
  EXPECT_EQ(Text.rfind("2 folder(s) could not be read and were left out of the encryption:", 0), 0u) << Text;
  for (const char* Sub : {"/closed/", "/nolist/"})
    EXPECT_NE(Text.find(D + Sub + ": Permission denied"), std::string::npos) << Text;
  EXPECT_TRUE(Idle());
  for (const char* Sub : {"closed", "nolist"}) {
    ASSERT_EQ(chmod((D + "/" + Sub).c_str(), 0755), 0);
    EXPECT_EQ(ReadFile(D + "/" + Sub + "/inside.txt"), "plain");
  }

  // The next run, over one file, has nothing left out to tell.
  WriteFile(D + "/b.txt", "b");
  RunOn(D + "/b.txt");
  EXPECT_EQ(Status(1), "Encrypted 1 of 1 file(s)");
  EXPECT_EQ(Script.Messages().size(), 1u);
  EXPECT_TRUE(Script.Problems().empty());
}

TEST_F(WindowTest, AFolderRunRemovesLeftoversNoRunHoldsAndNeverCodesThem) {
  const std::string D = Docs / "box";
  MakeFolder(D + "/sub");
  WriteFile(D + "/a.txt", "a");
  WriteFile(D + "/.~TempFile-notes.txt", "the user's own file, in a name like ours");
  for (const char* N : {"/.~TempFile-AbC123def456", "/sub/.~TempFile-XyZ789uvw012", "/.~TempFile-InUse0000000"}) {
    WriteFile(D + N, "plain text a run left or is using");
    ASSERT_EQ(chmod((D + N).c_str(), 0600), 0);
  }
  const int Held = open((D + "/.~TempFile-InUse0000000").c_str(), O_RDONLY);
  ASSERT_EQ(flock(Held, LOCK_EX), 0);
  TForm1& F = OpenWithKeys();
  TScript Script;
  ChooseFolder(Script, *F.SelectDirectory1, D);
  std::sort(FileList.begin(), FileList.end());
  EXPECT_EQ(FileList, (std::vector<std::string>{D + "/.~TempFile-notes.txt", D + "/a.txt"}));
  TestHook::UserClick(*F.Button1);
  EXPECT_EQ(Status(1), "Encrypted 2 of 2 file(s)");
  EXPECT_EQ(FolderNames(D), (std::vector<std::string>{".~TempFile-InUse0000000", ".~TempFile-notes.txt.Encrypted",
                                                      "a.txt.Encrypted", "sub"}));
  EXPECT_TRUE(FolderNames(D + "/sub").empty());
  close(Held);
}

TEST_F(WindowTest, ExistingPlainFilesAreReplacedOnlyWhenTheUserSaysSo) {
  const std::string D = Docs / "box";
  TForm1& F = OpenWithKeys();
  TScript Script;
  ASSERT_NO_FATAL_FAILURE(EncryptThreeFiles(Script, D, 500));

  // Two plain files were made again meanwhile (edited copies, say).
  WriteFile(D + "/a", "edited a");
  WriteFile(D + "/c", "edited c");
  ChooseFolder(Script, *F.SelectFile1, D);
  Script.Question(false).Question(false);  // keep the plain files; keep the encrypted ones
  TestHook::UserClick(*F.Button1);
  const auto& Shown = Script.Shown();
  ASSERT_GE(Shown.size(), 2u);
  EXPECT_NE(Shown[Shown.size() - 2].Text.find("2 decrypted file(s) already exist"), std::string::npos)
      << Shown[Shown.size() - 2].Text;
  EXPECT_NE(Shown.back().Text.find("1 file(s) were decrypted"), std::string::npos) << Shown.back().Text;
  EXPECT_EQ(Status(1), "Decrypted 1 of 3 file(s)") << "the files kept are not counted";
  EXPECT_EQ(ReadFile(D + "/a"), "edited a");
  EXPECT_EQ(ReadFile(D + "/b"), std::string(500, 'b'));
  EXPECT_EQ(ReadFile(D + "/c"), "edited c");
  EXPECT_TRUE(Script.Problems().empty());

  // Yes replaces them.
  ChooseFolder(Script, *F.SelectFile1, D);
  Script.Question(true).Question(false);
  TestHook::UserClick(*F.Button1);
  EXPECT_EQ(Status(1), "Decrypted 3 of 3 file(s)");
  for (const char* N : {"a", "b", "c"}) EXPECT_EQ(ReadFile(D + "/" + N), std::string(500, *N));
}

// Another program saves plain files while a decryption run goes on: after
// the question, in place or by putting a new file under the name, and where
// no plain file was there to ask about. Each save is kept, its encrypted
// file is not decrypted, and the run says so.
TEST_F(WindowTest, APlainFileSavedDuringADecryptionIsKept) {
  const std::string D = Docs / "box";
  TForm1& F = OpenWithKeys();
  TScript Script;
  ASSERT_NO_FATAL_FAILURE(EncryptThreeFiles(Script, D, 500));
  WriteFile(D + "/a", "edited a");
  WriteFile(D + "/b", "edited b");
  const std::map<std::string, std::function<void()>> Saves = {
      {"a.Encrypted", [&] { WriteFile(D + "/a", "saved again in place"); }},
      {"b.Encrypted",
       [&] {
         WriteFile(D + "/b.new", "saved as a new file");
         ASSERT_EQ(rename((D + "/b.new").c_str(), (D + "/b").c_str()), 0);
       }},
      {"c.Encrypted", [&] { WriteFile(D + "/c", "made during the run"); }},
  };
  THook Hook([&](TRunStep S, const TFolder&, const std::string& Name) {
    if (S == TRunStep::OpenSource && Saves.count(Name)) Saves.at(Name)();
  });
  ChooseFolder(Script, *F.SelectFile1, D);
  Script.Question(true);  // replace the two plain files there are
  TestHook::UserClick(*F.Button1);
  std::set<std::string> Told;
  for (const auto& M : Script.Messages()) Told.insert(M.Text);
  const auto Changed = [&](const char* N) {
    return "File " + D + "/" + N + " changed after the run asked whether to replace it; it is kept as it is, and " + D +
           "/" + N + ".Encrypted was not decrypted.";
  };
  EXPECT_EQ(Told, (std::set<std::string>{Changed("a"), Changed("b"),
                                         "File " + D + "/c appeared during the run; it is kept as it is, and " + D +
                                             "/c.Encrypted was not decrypted."}));
  EXPECT_EQ(Status(1), "Decrypted 0 of 3 file(s)");
  EXPECT_EQ(F.Label2->Caption(), "3 file(s) not decrypted");
  EXPECT_EQ(ReadFile(D + "/a"), "saved again in place");
  EXPECT_EQ(ReadFile(D + "/b"), "saved as a new file");
  EXPECT_EQ(ReadFile(D + "/c"), "made during the run");
  for (const char* N : {"a", "b", "c"}) EXPECT_TRUE(FileExists(D + "/" + N + ".Encrypted")) << N;

  // One file, no plain file and so no question: a save is kept as well.
  ASSERT_EQ(unlink((D + "/c").c_str()), 0);
  const size_t Before = Script.Shown().size();
  RunOn(D + "/c.Encrypted");
  ASSERT_EQ(Script.Shown().size(), Before + 1) << "one message and no question";
  EXPECT_EQ(Script.Shown().back().Text, "File " + D + "/c appeared during the run; it is kept as it is, and " + D +
                                            "/c.Encrypted was not decrypted.");
  EXPECT_EQ(ReadFile(D + "/c"), "made during the run");
  EXPECT_EQ(Status(1), "Decrypted 0 of 1 file(s)");
  EXPECT_TRUE(Script.Problems().empty());
}

// A file that is itself in the work list is no plain file to replace: not
// counted in the question, and never overwritten by the file that would
// decrypt onto it, whichever comes first.
TEST_F(WindowTest, AFileOfTheRunIsNeverReplacedByAnotherOfIt) {
  const std::string D = Docs / "chain";
  TForm1& F = OpenWithKeys();
  TScript Script;
  ASSERT_NO_FATAL_FAILURE(EncryptFolder(Script, D, {{"a", "the plain a"}, {"b", "the plain b"}}));
  const std::string EncryptedA = ReadFile(D + "/a.Encrypted");
  WriteFile(D + "/a.Encrypted.Encrypted", "a file encrypted twice");
  WriteFile(D + "/b", "edited b");

  ChooseFolder(Script, *F.SelectFile1, D);
  ASSERT_EQ(FileList.size(), 3u);
  Script.Question(true).Question(false);  // replace b; keep the encrypted files
  TestHook::UserClick(*F.Button1);
  const auto Asked = std::find_if(Script.Shown().begin(), Script.Shown().end(),
                                  [](const auto& B) { return B.Text.find("already exist") != std::string::npos; });
  ASSERT_NE(Asked, Script.Shown().end());
  EXPECT_EQ(Asked->Text.rfind("1 decrypted file(s) already exist", 0), 0u) << Asked->Text;
  EXPECT_TRUE(OneMessage(Script, "Cannot decrypt " + D + "/a.Encrypted.Encrypted: its decrypted file would replace " +
                                     D + "/a.Encrypted, which is itself to be decrypted in this run."));
  EXPECT_EQ(ReadFile(D + "/a.Encrypted"), EncryptedA);
  EXPECT_EQ(ReadFile(D + "/a"), "the plain a");
  EXPECT_EQ(ReadFile(D + "/b"), "the plain b");
  EXPECT_EQ(ReadFile(D + "/a.Encrypted.Encrypted"), "a file encrypted twice");
  EXPECT_EQ(Status(1), "Decrypted 2 of 3 file(s)");
  EXPECT_TRUE(Script.Problems().empty());
}

// Two windows over one folder: while this one codes a file, the other
// encrypts it and removes it. This window says what became of the file, not
// that it changed, and its run stops there.
TEST_F(WindowTest, AFileTheOtherWindowEncryptedMeanwhileIsReportedAsGone) {
  const std::string D = Docs / "shared";
  MakeFolder(D);
  WriteFile(D + "/a", std::string(20000, 'a'));
  WriteFile(D + "/b", std::string(20000, 'b'));
  TForm1& F = OpenWithKeys();
  TScript Script;
  ChooseFolder(Script, *F.SelectDirectory1, D);
  // The other window's run, with keys of its own.
  std::unique_ptr<TCipherManager> Other1(new TCipherManager(nullptr)), Other2(new TCipherManager(nullptr));
  ChooseStageCiphers(*Other1, *Other2);
  Other1->PrepareKey("the other window's first key");
  Other2->PrepareKey("the other window's second key");
  const TStagePair Other = EncryptionStages(*Other1, *Other2);
  bool Coding = false, Struck = false;
  THook Hook([&](TRunStep S, const TFolder&, const std::string& Name) {
    if (Struck) return;
    if (S == TRunStep::OpenSource) Coding = Name == "a";
    if (S != TRunStep::TempCreated || !Coding) return;
    Struck = true;
    EncryptFileSafely(ResolveTypedFile(D + "/a"), Other.First, Other.Second);
  });
  TestHook::UserClick(*F.Button1);
  ASSERT_TRUE(Struck);
  EXPECT_TRUE(OneMessage(Script, "File " + D + "/a was removed or renamed by someone else while it was being coded."));
  EXPECT_FALSE(FileExists(D + "/a"));
  // The run stops at the failure: a file after it stays as it was.
  const bool BFirst = FileList.front() == D + "/b";
  EXPECT_EQ(FileExists(D + "/b"), !BFirst);
  EXPECT_EQ(Status(1), std::string("Encrypted ") + (BFirst ? "1" : "0") + " of 2 file(s)");
  EXPECT_EQ(F.Label2->Caption(), "Encryption stopped");
  // What the other window wrote is its encryption of a.
  Other1->PrepareKey("the other window's first key");
  Other2->PrepareKey("the other window's second key");
  const TStagePair Undo = DecryptionStages(*Other1, *Other2);
  ASSERT_TRUE(DecryptFileSafely(ResolveTypedFile(D + "/a.Encrypted"), Undo.First, Undo.Second, nullptr));
  EXPECT_EQ(ReadFile(D + "/a"), std::string(20000, 'a'));
}

// However many folders a decryption passes, the run holds a bounded number
// of descriptors: 1,500 folders decrypt whole under the usual limit of 1,024
// open files, and every encrypted file can be deleted at the end.
TEST_F(WindowTest, ADecryptionOverMoreFoldersThanOpenFilesDecryptsThemAll) {
  constexpr size_t Folders = 1500;
  const std::string D = Docs / "tree";
  const auto Sub = [&](size_t I) { return D + "/" + std::to_string(I / 100) + "/" + std::to_string(I) + "/"; };
  for (size_t I = 0; I < Folders; ++I) {
    MakeFolder(Sub(I));
    WriteFile(Sub(I) + "x.Encrypted", "encrypted " + std::to_string(I));
  }
  TForm1& F = OpenWithKeys();
  TScript Script;
  ChooseFolder(Script, *F.SelectFile1, D);
  ASSERT_EQ(FileList.size(), Folders);
  Script.Question(true);  // delete the encrypted files
  const std::string Out = WithOpenFileLimit(1024, [&] {
    TestHook::UserClick(*F.Button1);
    std::string Told = Status(1);
    for (const auto& M : Script.Messages()) Told += "\n" + M.Text;
    return Told;
  });
  EXPECT_EQ(Out.substr(0, 200), "Decrypted 1500 of 1500 file(s)");
  size_t Done = 0;
  for (size_t I = 0; I < Folders; ++I)
    Done += FileExists(Sub(I) + "x") && ReadFile(Sub(I) + "x").size() == ("encrypted " + std::to_string(I)).size() &&
            !FileExists(Sub(I) + "x.Encrypted");
  EXPECT_EQ(Done, Folders);
}

TEST_F(WindowTest, AFileThatWouldDecryptOntoItselfIsRefusedAndKept) {
  // A bare name "Encrypted" counts as encrypted and would decrypt onto
  // itself; the end-of-run question must not offer to delete it.
  WriteFile(Docs / "Encrypted", "the only copy");
  ASSERT_EQ(chdir(Docs.Path().c_str()), 0);
  TForm1& F = OpenWithKeys();
  TScript Script;
  TestHook::UserType(*F.OpenFile, "Encrypted");
  ASSERT_EQ(F.Button1->Caption(), "&Decrypt File");
  TestHook::UserClick(*F.Button1);
  EXPECT_TRUE(OneMessage(Script, "Cannot decrypt Encrypted: its decrypted name would be the encrypted file itself."));
  EXPECT_EQ(Status(1), "Decrypted 0 of 1 file(s)");
  EXPECT_EQ(ReadFile(Docs / "Encrypted"), "the only copy");
  EXPECT_EQ(Script.Shown().size(), 1u) << "no question to delete it";
  EXPECT_EQ(chdir("/"), 0);
}

TEST_F(WindowTest, ADecryptionThatFailsForAReasonOtherThanTheKeysSaysWhy) {
  const std::string D = Docs / "box";
  TForm1& F = OpenWithKeys();
  TScript Script;
  ASSERT_NO_FATAL_FAILURE(EncryptFolder(Script, D, {{"y", "why"}}));

  // Names that decrypt onto a folder, a folder in the way of a plain file,
  // and one plain file that exists again.
  for (const char* N : {"/..Encrypted", "/...Encrypted", "/x.Encrypted"}) WriteFile(D + N, "encrypted");
  MakeFolder(D + "/x/inside");
  WriteFile(D + "/y", "edited");
  ChooseFolder(Script, *F.SelectFile1, D);
  ASSERT_EQ(FileList.size(), 4u);
  Script.Question(true).Question(false);  // replace; keep the encrypted files
  TestHook::UserClick(*F.Button1);
  const auto Asked = std::find_if(Script.Shown().begin(), Script.Shown().end(),
                                  [](const auto& B) { return B.Text.find("already exist") != std::string::npos; });
  ASSERT_NE(Asked, Script.Shown().end());
  EXPECT_EQ(Asked->Text.rfind("1 decrypted file(s) already exist", 0), 0u) << "only the plain file counts";
  std::set<std::string> Failures;
  for (const auto& M : Script.Messages()) Failures.insert(M.Text);
  EXPECT_EQ(Failures, (std::set<std::string>{
                          "Cannot decrypt " + D + "/..Encrypted: its decrypted name would be the folder it is in.",
                          "Cannot decrypt " + D + "/...Encrypted: its decrypted name would be the folder above it.",
                          "Cannot create file " + D + "/x: a folder of that name is in the way",
                      }));
  EXPECT_EQ(Status(1), "Decrypted 1 of 4 file(s)");
  EXPECT_EQ(ReadFile(D + "/y"), "why");
  EXPECT_EQ(FolderNames(D + "/x"), std::vector<std::string>{"inside"});
  EXPECT_TRUE(Script.Problems().empty());

  // A failure in the coding itself, which the keys may have caused, keeps
  // that heading and names the file.
  ChooseFolder(Script, *F.SelectFile1, D);
  std::erase_if(FileList, [](const std::string& P) { return StripPath(P) != "y.Encrypted"; });
  AtFirstProgress(F, [] { throw std::runtime_error("the stage failed"); });
  Script.Question(true);
  TestHook::UserClick(*F.Button1);
  EXPECT_EQ(Script.Messages().back().Text,
            "Incorrect encryption key entered!\r\n\r\n" + D + "/y.Encrypted: the stage failed");
  EXPECT_EQ(ReadFile(D + "/y"), "why");
}

TEST_F(WindowTest, AFileCodedButNotFullyCommittedIsReportedForWhatHappened) {
  const std::string P = Docs / "notes.txt";
  WriteFile(P, "my notes");
  OpenWithKeys();
  TScript Script;

  // The folder is not forced to the disk after a decryption replaced a
  // file: the file counts, and its encrypted file is not offered for
  // deletion.
  RunOn(P);
  ASSERT_EQ(Status(1), "Encrypted 1 of 1 file(s)");
  RunCalls.SyncFolder = [](int) { return errno = EIO, -1; };
  RunOn(P + ".Encrypted");
  RunCalls = TRunCalls{};
  ASSERT_EQ(Script.Messages().size(), 1u);
  EXPECT_EQ(Script.Messages()[0].Text.rfind("File " + P + ".Encrypted was decrypted into " + P +
                                                ", but the folder could not be forced to the disk: Input/output error.",
                                            0),
            0u)
      << Script.Messages()[0].Text;
  EXPECT_EQ(Script.Shown().size(), 1u) << "no question to delete the encrypted file";
  EXPECT_EQ(Status(1), "Decrypted 1 of 1 file(s)");
  EXPECT_EQ(ReadFile(P), "my notes");

  // A plain file that cannot be removed (here a mount point): its encrypted
  // file is complete, so it counts, and the message says what happened.
  unlink((P + ".Encrypted").c_str());
  if (mount(P.c_str(), P.c_str(), nullptr, MS_BIND, nullptr) != 0) GTEST_SKIP() << "cannot bind-mount here";
  RunOn(P);
  umount2(P.c_str(), MNT_DETACH);
  ASSERT_EQ(Script.Messages().size(), 2u);
  EXPECT_EQ(Script.Messages()[1].Text,
            "File " + P + " was encrypted into " + P +
                ".Encrypted, but the plain file could not be removed: Device or resource busy");
  EXPECT_EQ(Status(1), "Encrypted 1 of 1 file(s)");
  EXPECT_EQ(ReadFile(P), "my notes");
  EXPECT_TRUE(FileExists(P + ".Encrypted"));
  EXPECT_TRUE(Idle());
}

TEST_F(WindowTest, ExitDuringARunClosesOnceTheRunHasReturned) {
  const std::string D = Docs / "box";
  MakeFolder(D);
  for (int I = 0; I < 5; ++I) WriteFile(D + "/f" + std::to_string(I), std::string(20000, char('a' + I)));
  TForm1& F = OpenWithKeys();
  F.Show();
  TScript Script;
  ChooseFolder(Script, *F.SelectDirectory1, D);
  int Closes = 0;
  const auto Close = F.OnClose.Code;
  F.OnClose.Code = [&](TObject* Sender, TCloseAction& Action) {
    ++Closes;
    Close(Sender, Action);
  };
  bool ShownAfterExit = false;
  AtFirstProgress(F, [&] {
    TestHook::UserChoose(*F.Exit1);
    TestHook::UserChoose(*F.Exit1);  // asked for twice, impatiently
    ShownAfterExit = F.Showing();
  });
  TestHook::UserClick(*F.Button1);
  EXPECT_TRUE(ShownAfterExit) << "the window stays while the run goes on";
  EXPECT_EQ(Status(1), "Encrypted 5 of 5 file(s)");
  EXPECT_FALSE(F.Showing()) << "and closes once it has returned";
  EXPECT_EQ(Closes, 1) << "its close handler, which writes the settings, runs once";
}

// A close asked for during a run, from the menu or the close box, waits for
// the run; until then the lamp says so.
TEST_F(WindowTest, AWindowClosingAfterTheRunSaysSo) {
  for (const bool CloseBox : {false, true}) {
    const std::string D = Docs / (CloseBox ? "by close box" : "by menu");
    MakeFolder(D);
    for (int I = 0; I < 3; ++I) WriteFile(D + "/f" + std::to_string(I), std::string(20000, 'c'));
    TForm1& F = OpenWithKeys();
    F.Show();
    TScript Script;
    ChooseFolder(Script, *F.SelectDirectory1, D);
    bool Asked = false, LitAtTheEnd = false;
    std::string AtTheEnd;
    F.CipherManager1->OnProgress.Code = [&](TObject* S, int64_t C, int64_t M) {
      if (!Asked) {
        Asked = true;
        CloseBox ? TestHook::UserClose(F) : TestHook::UserChoose(*F.Exit1);
      }
      F.CipherManager1Progress(S, C, M);
      AtTheEnd = F.LblEncryption->Caption();
      LitAtTheEnd = F.LblEncryption->Checked();
    };
    TestHook::UserClick(*F.Button1);
    EXPECT_EQ(AtTheEnd, "Closing when this run is over") << CloseBox;
    EXPECT_TRUE(LitAtTheEnd) << "still coding" << CloseBox;
    EXPECT_EQ(Status(1), "Encrypted 3 of 3 file(s)") << CloseBox;
    EXPECT_FALSE(F.Showing()) << CloseBox;
  }
}

// A run whose files were all left undone says so instead of "Starting
// Decryption...", and the next run's questions stand beside no summary of
// the last one.
TEST_F(WindowTest, TheStatusShowsEachRunAsItIs) {
  const std::string D = Docs / "three";
  TForm1& F = OpenWithKeys();
  TScript Script;
  ASSERT_NO_FATAL_FAILURE(EncryptThreeFiles(Script, D, 1));
  EXPECT_EQ(F.Label2->Caption(), "Encryption Completed...");

  for (const char* N : {"a", "b", "c"}) WriteFile(D + "/" + N, "edited since");
  ChooseFolder(Script, *F.SelectFile1, D);
  Script.Question(false);  // keep the plain files: every file is skipped
  TestHook::UserClick(*F.Button1);
  EXPECT_EQ(Status(1), "Decrypted 0 of 3 file(s)");
  EXPECT_EQ(F.Label2->Caption(), "3 file(s) not decrypted");
  EXPECT_TRUE(Idle());

  UseSpecialKeys();
  std::string StatusThen, DurationThen;
  Script.Modal(mrCancel, [&](TForm&) {
    StatusThen = Status(1);
    DurationThen = Status(0);
  });
  RunOn(D + "/a.Encrypted");
  EXPECT_EQ(StatusThen, "File(s) 0 of 1");
  EXPECT_EQ(DurationThen, "Duration");
  EXPECT_EQ(ReadFile(D + "/a"), "edited since");
  EXPECT_TRUE(Script.Problems().empty());
}

TEST_F(WindowTest, TheWindowShowsTheNameOfTheFileItCodes) {
  const std::string P = Docs / "report.txt";
  WriteFile(P, std::string(10000, 'r'));
  TForm1& F = OpenWithKeys();
  std::set<std::string> Shown;
  F.CipherManager1->OnProgress.Code = [&](TObject* S, int64_t C, int64_t M) {
    Shown.insert(F.ProgressBar1->Text());
    F.CipherManager1Progress(S, C, M);
  };
  TScript Script;
  TestHook::UserType(*F.OpenFile, P);
  TestHook::UserClick(*F.Button1);
  EXPECT_EQ(Shown, std::set<std::string>{"report.txt"});
  EXPECT_EQ(F.ProgressBar1->Hint(), "report.txt");
  EXPECT_EQ(F.ProgressBar1->Text(), "") << "nothing is coded after the run";
}

// The handler hears every chunk; the window still processes its messages
// during the run, and every stage leaves the bar empty.
TEST_F(WindowTest, TheWindowKeepsRespondingDuringARun) {
  const std::string P = Docs / "big.bin";
  WriteFile(P, std::string(4 << 20, 'b'));
  TForm1& F = OpenWithKeys();
  int64_t Reports = 0;
  bool EventSeen = false, SeenDuringRun = false;
  F.CipherManager1->OnProgress.Code = [&](TObject* S, int64_t C, int64_t M) {
    if (Reports++ == 0) QTimer::singleShot(0, [&] { EventSeen = true; });
    if (M == 0 && EventSeen) SeenDuringRun = true;
    F.CipherManager1Progress(S, C, M);
    if (M == 0) {
      EXPECT_EQ(F.ProgressBar1->Max(), 0);
      EXPECT_EQ(F.ProgressBar1->Position(), 0);
    }
  };
  TScript Script;
  TestHook::UserType(*F.OpenFile, P);
  TestHook::UserClick(*F.Button1);
  EXPECT_EQ(Reports, 2 + (4 << 20) / 4096) << "the stage reports every chunk";
  EXPECT_TRUE(SeenDuringRun) << "a message posted during the run was processed before it ended";
  EXPECT_EQ(Status(0).rfind("Duration : ", 0), 0u);
}

}  // namespace
