// The two-stage file run on disk: results, replacement of existing files,
// what is left after a failure at each step, and the run against a folder
// that others can change under it.
#include <gtest/gtest.h>
#include <acl/libacl.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "fileapp/Access.h"
#include "fileapp/PathNames.h"
#include "fileapp/FileRun.h"
#include "cipherlib/HCMngr.h"
#include "platform/core/Object.h"
#include "tests/brenvik/RunSeams.h"
#include "tests/brenvik/TestStages.h"
#include "tests/support/Bytes.h"
#include "tests/support/TempFolder.h"
#include "fileapp/findfile.h"

using namespace Brenvik;
using namespace BrenvikTest;
using namespace TestSupport;

namespace {

// Stand-in stages that differ in order, so a swapped or skipped stage shows.
std::string Transform(std::string S, int Kind) {
  for (char& C : S) {
    const auto B = static_cast<unsigned char>(C);
    switch (Kind) {
      case 0: C = static_cast<char>(B + 1); break;     // first stage
      case 1: C = static_cast<char>(B ^ 0xA5); break;  // second stage and its inverse
      case 2: C = static_cast<char>(B - 1); break;     // inverse of the first
    }
  }
  return S;
}

std::string ReadAll(TFileStream& S) {
  std::string Data(static_cast<size_t>(S.Size()), 0);
  S.SetPosition(0);
  if (!Data.empty()) S.ReadBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  return Data;
}

// Writes the transformed source; with FailAfter, only that many bytes and
// then fails as a full disk would.
TFileStage Stage(int Kind, size_t FailAfter = std::string::npos) {
  return [=](TFileStream& Source, TFileStream& Dest) {
    const std::string Out = Transform(ReadAll(Source), Kind);
    Dest.SetPosition(0);
    Dest.SetSize(0);
    const size_t N = std::min(Out.size(), FailAfter);
    if (N) Dest.WriteBuffer(Out.data(), static_cast<int64_t>(N));
    if (N < Out.size()) throw EWriteError("Cannot write file " + Dest.FileName() + ": No space left on device");
  };
}

const TFileStage First = Stage(0), Second = Stage(1);
const TFileStage UndoSecond = Stage(1), UndoFirst = Stage(2);

// The regular files in the folder that a run created for itself (another
// user's link under such a name is not the run's).
std::vector<std::string> Leftovers(const std::string& Folder) {
  std::vector<std::string> L;
  for (const auto& N : FolderNames(Folder)) {
    struct stat St;
    if (IsTempFileName(N) && lstat((Folder + N).c_str(), &St) == 0 && S_ISREG(St.st_mode)) L.push_back(N);
  }
  return L;
}

TFileRef Ref(const std::string& Path) { return ResolveTypedFile(Path); }

void Encrypt(const std::string& P) { EncryptFileSafely(Ref(P), First, Second); }
// Decrypts P; with Replace, over the plain file there is now, as a user who
// agreed to replace it.
bool Decrypt(const std::string& P, bool Replace = true) {
  const std::optional<TFileState> Plain = PlainFileOf(Ref(P));
  return DecryptFileSafely(Ref(P), UndoSecond, UndoFirst, Replace && Plain ? &*Plain : nullptr);
}

// Runs Fn and answers the message of the exception it raised.
template <class Fn>
std::string FailureOf(Fn F) {
  try {
    F();
  } catch (const std::exception& E) {
    return E.what();
  }
  return "(no failure)";
}

TEST(FileRun, EncryptReplacesThePlainFileAndDecryptKeepsTheEncryptedOne) {
  for (size_t Size : {0, 1, 4096, 10007}) {
    TTempFolder T;
    const std::string P = T / "report.txt", E = T / "report.txt.Encrypted";
    const std::string Plain = PatternText(Size);
    WriteFile(P, Plain);
    ASSERT_EQ(chmod(P.c_str(), 0640), 0);

    Encrypt(P);
    EXPECT_FALSE(FileExists(P));
    EXPECT_EQ(ReadFile(E), Transform(Transform(Plain, 0), 1)) << Size;
    EXPECT_EQ(FolderNames(T.Path()), std::vector<std::string>{"report.txt.Encrypted"});

    TFileId Id;
    EXPECT_TRUE(DecryptFileSafely(Ref(E), UndoSecond, UndoFirst, nullptr, &Id));
    EXPECT_EQ(ReadFile(P), Plain) << Size;
    EXPECT_TRUE(FileExists(E));
    EXPECT_EQ(FolderNames(T.Path()), (std::vector<std::string>{"report.txt", "report.txt.Encrypted"}));
    EXPECT_EQ(FileMode(P), 0640u) << "the mode survives the round trip";
    struct stat St;
    ASSERT_EQ(stat(E.c_str(), &St), 0);
    EXPECT_TRUE(Id == (TFileId{St.st_dev, St.st_ino}));
  }
}

// The program's two stages keyed as EncryptStages keys them, through the
// library's file routine alone: From is coded into To by way of Mid.
void EncryptByLibrary(const std::string& From, const std::string& Mid, const std::string& To) {
  TCipherManager Q128, Blowfish;
  Q128.SetAlgorithm("TCipher_Q128");
  Blowfish.SetAlgorithm("TCipher_Blowfish");
  Q128.PrepareKey("first test key");
  Blowfish.PrepareKey("second test key");
  Q128.EncipherFile(From, Mid);
  Blowfish.EncipherFile(Mid, To);
}

// Files of earlier versions must still decrypt: the first key's Q128 stage
// comes first and the second key's Blowfish stage second, both in CTS.
TEST(FileRun, TheProgramsStagesAreQ128ThenBlowfishAndBack) {
  TTempFolder T;
  const std::string P = T / "plain.txt", Expected = T / "expected";
  const std::string Plain = PatternText(10007);
  WriteFile(P, Plain);
  EncryptByLibrary(P, T / "mid", Expected);

  const TStagePair Enc = EncryptStages(), Dec = DecryptStages();
  EncryptFileSafely(Ref(P), Enc.First, Enc.Second);
  EXPECT_EQ(ReadFile(P + ".Encrypted"), ReadFile(Expected));
  EXPECT_TRUE(DecryptFileSafely(Ref(P + ".Encrypted"), Dec.First, Dec.Second, nullptr));
  EXPECT_EQ(ReadFile(P), Plain);
}

TEST(FileRun, ExistingOutputsAreReplacedWholeOrKept) {
  TTempFolder T;
  const std::string P = T / "x", E = T / "x.Encrypted";
  WriteFile(P, "new plain text");
  WriteFile(E, "an older and much longer encrypted file");
  Encrypt(P);
  EXPECT_EQ(ReadFile(E), Transform(Transform("new plain text", 0), 1));

  // A plain file edited since it was encrypted is kept unless the user lets
  // it be replaced.
  const std::string Edited = "a plain file edited meanwhile, longer than the encrypted one";
  WriteFile(P, Edited);
  EXPECT_TRUE(PlainFileOf(Ref(E)));
  EXPECT_FALSE(Decrypt(E, false));
  EXPECT_EQ(ReadFile(P), Edited);
  EXPECT_TRUE(Leftovers(T.Path()).empty());
  EXPECT_TRUE(Decrypt(E, true));
  EXPECT_EQ(ReadFile(P), "new plain text");

  // A plain file that appears while the file is decrypted is kept as well.
  unlink(P.c_str());
  THook Hook([&](TRunStep S, const TFolder&, const std::string&) {
    if (S == TRunStep::Commit) WriteFile(P, Edited);
  });
  EXPECT_FALSE(Decrypt(E, false));
  EXPECT_EQ(ReadFile(P), Edited);
  EXPECT_TRUE(Leftovers(T.Path()).empty());
}

TEST(FileRun, AFailedStageLeavesEveryExistingFileAsItWasAndNoTemporaryFile) {
  const std::string Plain = PatternText(20000), OldEncrypted = "old encrypted", OldPlain = "old plain";
  struct {
    const char* What;
    TFileStage A, B;
  } EncryptCases[] = {
      {"first stage fails at once", Stage(0, 0), Second},
      {"first stage fails part-way", Stage(0, 8192), Second},
      {"second stage fails part-way", First, Stage(1, 12288)},
      {"second stage fails at its last chunk", First, Stage(1, 19999)},
  };
  for (const auto& C : EncryptCases) {
    TTempFolder T;
    const std::string P = T / "x", E = T / "x.Encrypted";
    WriteFile(P, Plain);
    WriteFile(E, OldEncrypted);
    EXPECT_THROW(EncryptFileSafely(Ref(P), C.A, C.B), EWriteError) << C.What;
    EXPECT_EQ(ReadFile(P), Plain) << C.What;
    EXPECT_EQ(ReadFile(E), OldEncrypted) << C.What;
    EXPECT_TRUE(Leftovers(T.Path()).empty()) << C.What;
  }

  TTempFolder T;
  const std::string P = T / "x", E = T / "x.Encrypted";
  WriteFile(P, OldPlain);
  WriteFile(E, Transform(Transform(Plain, 0), 1));
  const std::optional<TFileState> Old = PlainFileOf(Ref(E));
  ASSERT_TRUE(Old);
  EXPECT_THROW(DecryptFileSafely(Ref(E), UndoSecond, Stage(2, 4096), &*Old), EWriteError);
  EXPECT_EQ(ReadFile(P), OldPlain);
  EXPECT_EQ(ReadFile(E), Transform(Transform(Plain, 0), 1));
  EXPECT_TRUE(Leftovers(T.Path()).empty()) << "a failed decryption leaves no plain text behind";
  EXPECT_THROW(Decrypt(T / "missing.Encrypted"), EFOpenError);
  EXPECT_FALSE(FileExists(T / "missing"));
}

TEST(FileRun, TemporaryFilesAreNewHiddenPrivateAndLocked) {
  TTempFolder T;
  MakeFolder(T / "sub");
  const std::string P = T / "sub/file";
  WriteFile(P, PatternText(100));
  std::vector<std::string> Seen;
  THook Hook([&](TRunStep S, const TFolder& F, const std::string& Name) {
    if (S == TRunStep::Commit) {
      EXPECT_EQ(FileMode(F.Path() + Name), 0600u) << "killed now, the run leaves a leftover that a later run sweeps";
    }
    if (S != TRunStep::TempCreated) return;
    Seen.push_back(Name);
    EXPECT_EQ(F.Path(), T / "sub/");
    EXPECT_TRUE(IsTempFileName(Name)) << Name;
    EXPECT_EQ(FileMode(F.Path() + Name), 0600u);
    const int Fd = open((F.Path() + Name).c_str(), O_RDONLY);
    ASSERT_GE(Fd, 0);
    EXPECT_NE(flock(Fd, LOCK_EX | LOCK_NB), 0) << "held while in use";
    close(Fd);
    EXPECT_FALSE(RemoveLeftover(F, Name)) << "a file in use is no leftover";
  });
  Encrypt(P);
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_NE(Seen[0], Seen[1]);
  EXPECT_TRUE(Leftovers(T / "sub/").empty());
  EXPECT_THROW(Encrypt(T / "missing/file"), EFOpenError);
}

TEST(FileRun, LeftoversOfAKilledRunAreRemovedWhenNoRunHoldsThem) {
  TTempFolder T;
  MakeFolder(T / "sub");
  // The program's own form: the prefix and 12 letters or digits, mode 0600.
  const std::string Stale1 = ".~TempFile-Stale0000001", Stale2 = ".~TempFile-Stale0000002",
                    Busy = ".~TempFile-Busy0Abc9xyz", Open = ".~TempFile-Open0Abc9xyz";
  for (const std::string& N : {Stale1, "sub/" + Stale2, Busy, Open}) {
    WriteFile(T / N, "decrypted data left by a killed run");
    ASSERT_EQ(chmod((T / N).c_str(), 0600), 0);
  }
  ASSERT_EQ(chmod((T / Open).c_str(), 0644), 0);  // not as a run makes it
  ASSERT_EQ(mkfifo((T / ".~TempFile-Fifo00000000").c_str(), 0600), 0);
  // The user's own files in names like ours.
  const TStringVector UserNames = {"user.txt",
                                   ".~TempFile-notes.txt",
                                   ".~TempFile-Stale000000",
                                   ".~TempFile-Stale00000001",
                                   ".~TempFile-Stale00000-1",
                                   ".~TempFile-"};
  for (const auto& N : UserNames) {
    WriteFile(T / N, "u");
    ASSERT_EQ(chmod((T / N).c_str(), 0600), 0);
  }
  const int Held = open((T / Busy).c_str(), O_RDONLY);
  ASSERT_EQ(flock(Held, LOCK_EX), 0);

  TFindFile F;
  F.FindFiles(T.Path(), "*.*");
  TStringVector Found = F.FoundList(), Expected;
  for (const auto& N : UserNames) Expected.push_back(T / N);
  std::sort(Found.begin(), Found.end());
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(Found, Expected) << "the program's temporary files are never taken for user files, and only they";
  TStringVector L = F.Leftovers();
  std::sort(L.begin(), L.end());
  EXPECT_EQ(L, (TStringVector{T / Busy, T / Open, T / Stale1, T / ("sub/" + Stale2)}));

  TFolderTree Tree(OpenFolder(T.Path()));
  std::vector<bool> Removed;
  for (const auto& P : L) {
    const TFileRef R = Tree.Resolve(P);
    Removed.push_back(RemoveLeftover(*R.Folder, R.Name));
  }
  EXPECT_EQ(Removed, (std::vector<bool>{false, false, true, true}));
  EXPECT_TRUE(FileExists(T / Busy));
  EXPECT_TRUE(FileExists(T / Open));
  EXPECT_FALSE(FileExists(T / Stale1));
  EXPECT_FALSE(FileExists(T / ("sub/" + Stale2)));
  for (const auto& N : UserNames) {
    EXPECT_FALSE(RemoveLeftover(*Tree.Root(), N)) << "only the program's own names: " << N;
    EXPECT_TRUE(FileExists(T / N)) << N;
  }
  close(Held);

  // One that another user owns is not this run's to remove.
  if (geteuid() == 0) {
    WriteFile(T / Stale1, "another user's");
    ASSERT_EQ(chmod((T / Stale1).c_str(), 0600), 0);
    ASSERT_EQ(chown((T / Stale1).c_str(), 65534, 65534), 0);
    EXPECT_FALSE(RemoveLeftover(*Tree.Root(), Stale1));
    EXPECT_TRUE(FileExists(T / Stale1));
  }

  // A leftover is emptied as it goes: another link to it keeps none of the
  // decrypted data.
  const std::string Linked = ".~TempFile-Linked000001";
  WriteFile(T / Linked, "decrypted data left by a killed run");
  ASSERT_EQ(chmod((T / Linked).c_str(), 0600), 0);
  ASSERT_EQ(link((T / Linked).c_str(), (T / "sub/kept link").c_str()), 0);
  EXPECT_TRUE(RemoveLeftover(*Tree.Root(), Linked));
  EXPECT_EQ(ReadFile(T / "sub/kept link"), "");

  // The names the program makes are of that form.
  std::vector<std::string> Made;
  THook Hook([&](TRunStep S, const TFolder&, const std::string& Name) {
    if (S == TRunStep::TempCreated) Made.push_back(Name);
  });
  Encrypt(T / "user.txt");
  ASSERT_EQ(Made.size(), 2u);
  for (const auto& N : Made) {
    EXPECT_EQ(N.size(), std::string(".~TempFile-").size() + 12) << N;
    EXPECT_TRUE(IsTempFileName(N)) << N;
  }
}

// Runs Body in a child process as "nobody" (root hands files to it first,
// since root passes every permission check), with the supplementary groups
// Groups; answers Body's text ("error: " and the message when it raised),
// or nothing when the user cannot be changed here.
std::optional<std::string> AsNobody(const std::vector<gid_t>& Groups, const std::function<std::string()>& Body) {
  if (geteuid() != 0) return std::nullopt;
  return InChild([&] { return setgroups(Groups.size(), Groups.data()) == 0 && setgid(65534) == 0 && setuid(65534) == 0; },
                 Body);
}

// Owner, group and permission bits of a file, as "uid:gid:mode".
std::string Owners(const std::string& P) {
  struct stat St;
  if (lstat(P.c_str(), &St) != 0) return "missing";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%u:%u:%04o", unsigned(St.st_uid), unsigned(St.st_gid),
                unsigned(St.st_mode & 07777));
  return Text;
}

TEST(FileRun, AnOutputIsReadableByWhoeverCouldReadItsSource) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other users and groups needs root";
  constexpr gid_t Payroll = 4711, Other = 4712;
  TTempFolder T;
  ASSERT_EQ(chmod(T.Path().c_str(), 0755), 0);

  // Root codes a file for its owner: owner, group and mode stay.
  const std::string P = T / "salaries.txt";
  WriteFile(P, "confidential");
  ASSERT_EQ(chown(P.c_str(), 1234, Payroll), 0);
  ASSERT_EQ(chmod(P.c_str(), 0640), 0);
  Encrypt(P);
  EXPECT_EQ(Owners(P + ".Encrypted"), "1234:4711:0640");
  ASSERT_TRUE(Decrypt(P + ".Encrypted"));
  EXPECT_EQ(Owners(P), "1234:4711:0640");
  EXPECT_EQ(ReadFile(P), "confidential");

  // A user gives the output the source's group when a member of it; else
  // the group loses its access instead of the user's own group gaining it.
  MakeFolder(T / "box");
  ASSERT_EQ(chown((T / "box").c_str(), 65534, 65534), 0);
  const struct {
    const char* Name;
    gid_t Group;
  } Cases[] = {
      {"member", Payroll},
      {"stranger", Other},
  };
  for (const auto& C : Cases) {
    WriteFile(T / "box/" + C.Name, "data");
    ASSERT_EQ(chown((T / "box/" + C.Name).c_str(), 65534, C.Group), 0);
    ASSERT_EQ(chmod((T / "box/" + C.Name).c_str(), 0640), 0);
  }
  const auto Out = AsNobody({Payroll}, [&] {
    std::string Seen;
    for (const auto& C : Cases) {
      const std::string Q = T / "box/" + C.Name;
      Encrypt(Q);
      Seen += Owners(Q + ".Encrypted") + " ";
      Decrypt(Q + ".Encrypted");
      Seen += Owners(Q) + " ";
    }
    return Seen;
  });
  if (!Out) GTEST_SKIP() << "cannot become another user here";
  EXPECT_EQ(*Out, "65534:4711:0640 65534:4711:0640 65534:65534:0600 65534:65534:0600 ");
  EXPECT_EQ(ReadFile(T / "box/member"), "data");
}

// Injected failures of the run's system calls, reset when the object goes.
int InjectedErrno = 0;
int FailingCall(int, int) { return errno = InjectedErrno, -1; }
int FailingSync(int) { return errno = InjectedErrno, -1; }
int FailingTimes(int, const timespec*) { return errno = InjectedErrno, -1; }
struct TInjected {
  TInjected() = default;
  ~TInjected() { RunCalls = TRunCalls{}; }
};

// Runs Body in a child process that may write no file beyond Limit bytes,
// started as the programs start, which ignore the signal of such a write.
std::string WithFileSizeLimit(rlim_t Limit, const std::function<std::string()>& Body) {
  const rlimit L{Limit, Limit};
  return InChild([&] { return IgnoreFileSizeSignal(), setrlimit(RLIMIT_FSIZE, &L) == 0; }, Body)
      .value_or("error: the child could not lower its file size limit");
}

// A small ext2 file system of its own, mounted from an image file, when the
// machine lets the test mount one. Its 128-byte inodes keep timestamps in
// whole seconds: the coarsest clock a run meets. Commands, when given, are
// debugfs commands run on the image before it is mounted, to give a file
// times that no system call can give.
class TCoarseClockDisk : public TTestDisk {
public:
  explicit TCoarseClockDisk(const std::string& Commands = "") {
    const std::string Image = Folder / "disk.img", Mount = Folder / "disk", Script = Folder / "debugfs.txt";
    const std::string Make = "truncate -s 4M " + Image + " && mkfs.ext2 -q -F -I 128 " + Image + " >/dev/null 2>&1";
    if (!Commands.empty()) WriteFile(Script, Commands);
    const std::string Edit = "debugfs -w -f " + Script + " " + Image + " >/dev/null 2>&1";
    Mounted = geteuid() == 0 && std::system(Make.c_str()) == 0 &&
              (Commands.empty() || std::system(Edit.c_str()) == 0) &&
              std::system(("mount -o loop " + Image + " " + Mount + " >/dev/null 2>&1").c_str()) == 0;
  }
};

// The user saves again, as many bytes, once the first stage has read the
// file: a save that only its change time can show.
TFileStage FirstThenSave(const std::string& P, const std::string& Newer) {
  return [=](TFileStream& S, TFileStream& D) {
    First(S, D);
    const int Fd = open(P.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(Fd, Newer.data(), Newer.size(), 0), static_cast<ssize_t>(Newer.size()));
    close(Fd);
  };
}

// The newer save is in the plain file, whose run failed, or in the
// encrypted one.
void ExpectSaveKept(const std::string& P, const std::string& Newer, const std::string& Message) {
  if (FileExists(P)) {
    EXPECT_EQ(ReadFile(P), Newer);
    EXPECT_EQ(Message, "File " + P + " changed while it was being coded; it is kept as it is.");
  } else {
    EXPECT_EQ(ReadFile(P + ".Encrypted"), Transform(Transform(Newer, 0), 1)) << "the newer save was lost";
  }
}

TEST(FileRun, ASaveMadeJustAfterTheRunStartedIsNeverLostOnACoarseClock) {
  TCoarseClockDisk Disk;
  if (!Disk.Mounted) GTEST_SKIP() << "cannot mount a loop-device ext2 image here";
  const std::string P = Disk.Path() + "notes.txt";
  const std::string Saved = PatternText(20000, 1), Newer = PatternText(20000, 2);
  // The clock is read from a file's times; where they cannot be set, the
  // run reads it another way.
  const struct {
    const char* Probe;
    int (*SetTimes)(int, const timespec*);
  } Probes[] = {{"times set", ::futimens}, {"times refused", FailingTimes}};
  for (const auto& C : Probes) {
    TInjected Reset;
    RunCalls.SetTimes = C.SetTimes;
    InjectedErrno = EPERM;
    for (int Trial = 0; Trial < 3; ++Trial) {
      SCOPED_TRACE(std::string(C.Probe) + ", trial " + std::to_string(Trial));
      unlink((P + ".Encrypted").c_str());
      WriteFile(P, Saved);  // written just before the run
      const std::string Message = FailureOf([&] { EncryptFileSafely(Ref(P), FirstThenSave(P, Newer), Second); });
      ExpectSaveKept(P, Newer, Message);
      EXPECT_TRUE(Leftovers(Disk.Path()).empty());
    }
  }
}

// Another program with the file Path mapped shared, in a child process: its
// first write makes the pages dirty before the run; Write() writes again
// into the same pages and waits until it has.
class TMapWriter {
public:
  TMapWriter(const std::string& Path, const std::string& Before, const std::string& Then) {
    if (pipe(Go) != 0 || pipe(Done) != 0) return;
    Child = fork();
    if (Child == 0) {
      const int Fd = open(Path.c_str(), O_RDWR);
      void* Map = Fd < 0 ? MAP_FAILED : mmap(nullptr, Before.size(), PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
      if (Map == MAP_FAILED) _exit(1);
      std::memcpy(Map, Before.data(), Before.size());
      char C;
      if (write(Done[1], "r", 1) != 1 || read(Go[0], &C, 1) != 1) _exit(1);
      std::memcpy(Map, Then.data(), Then.size());
      _exit(write(Done[1], "w", 1) == 1 ? 0 : 1);
    }
    Ready = Child > 0 && Answered();
  }
  ~TMapWriter() {
    for (int Fd : {Go[0], Go[1], Done[0], Done[1]})
      if (Fd >= 0) close(Fd);
    if (Child > 0) waitpid(Child, nullptr, 0);
  }
  TMapWriter(const TMapWriter&) = delete;
  TMapWriter& operator=(const TMapWriter&) = delete;

  bool Write() { return write(Go[1], "g", 1) == 1 && Answered(); }

  bool Ready = false;

private:
  bool Answered() {
    char C;
    return read(Done[0], &C, 1) == 1;
  }
  int Go[2] = {-1, -1}, Done[2] = {-1, -1};
  pid_t Child = -1;
};

// A write through a shared map into a page that is dirty already moves no
// timestamp by itself. The run makes such a save show: the file is kept.
TEST(FileRun, ASaveThroughASharedMapDuringTheRunIsNeverLost) {
  TTempFolder T(TTempFolder::OnDisk);
  struct statfs Fs;
  if (statfs(T.Path().c_str(), &Fs) != 0 || Fs.f_type == TMPFS_MAGIC)
    GTEST_SKIP() << "no disk-backed temporary folder: a memory file system writes no pages out, so there such a "
                    "save cannot show";
  const std::string P = T / "mapped.txt", Saved = PatternText(20000, 1), Newer = PatternText(20000, 2);
  WriteFile(P, PatternText(20000, 3));
  TMapWriter Writer(P, Saved, Newer);
  ASSERT_TRUE(Writer.Ready);
  int Created = 0;
  THook Hook([&](TRunStep S, const TFolder&, const std::string&) {
    if (S == TRunStep::TempCreated && Created++ == 1) {
      EXPECT_TRUE(Writer.Write());  // the source has been read
    }
  });
  EXPECT_EQ(FailureOf([&] { Encrypt(P); }), "File " + P + " changed while it was being coded; it is kept as it is.");
  EXPECT_EQ(ReadFile(P), Newer);
  EXPECT_FALSE(FileExists(P + ".Encrypted"));
  EXPECT_TRUE(Leftovers(T.Path()).empty());
}

// Another run over the folder, or anyone else, removes, renames, replaces
// or changes a file while it is encrypted: the message says which, and
// whether its encrypted file was written (the file then counts as
// encrypted).
TEST(FileRun, AFileTakenAwayDuringItsRunIsReportedAsItWas) {
  const auto AnotherRun = [](const std::string& P) { Encrypt(P); };
  const auto Renamed = [](const std::string& P) { ASSERT_EQ(rename(P.c_str(), (P + ".moved").c_str()), 0); };
  const auto Replaced = [&](const std::string& P) {
    Renamed(P);
    WriteFile(P, "another file");
  };
  const auto Changed = [](const std::string& P) { std::ofstream(P, std::ios::app) << "appended"; };
  const std::string Gone = "was removed or renamed by someone else while it was being coded.",
                    Other =
                        "was replaced by someone else while it was being coded; the file now under its name is "
                        "kept as it is.",
                    Edited = "changed while it was being coded; it is kept as it is.";
  const struct {
    const char* What;
    TRunStep When;
    int Occurrence;
    std::function<void(const std::string&)> Change;
    std::string Told;  // after "File <P> "; "<E>" stands for the encrypted file
    bool Counted;      // its encrypted file stands for it: the file counts as encrypted
  } Cases[] = {
      {"another run encrypts it while it is coded", TRunStep::TempCreated, 1, AnotherRun, Gone, false},
      {"renamed while it is coded", TRunStep::TempCreated, 1, Renamed, Gone, false},
      {"replaced while it is coded", TRunStep::TempCreated, 1, Replaced, Other, false},
      {"changed while it is coded", TRunStep::TempCreated, 1, Changed, Edited, false},
      {"another run encrypts it before its removal", TRunStep::RemoveSource, 0, AnotherRun,
       "was encrypted into <E>, but someone else removed or renamed the plain file meanwhile.", true},
      {"renamed before its removal", TRunStep::RemoveSource, 0, Renamed,
       "was encrypted into <E>, but someone else removed or renamed the plain file meanwhile.", true},
      {"replaced before its removal", TRunStep::RemoveSource, 0, Replaced,
       "was encrypted into <E>, but someone else put another file under its name meanwhile; that file is kept as "
       "it is.",
       true},
      {"changed before its removal", TRunStep::RemoveSource, 0, Changed, Edited, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempFolder T;
    const std::string P = T / "x", E = P + ".Encrypted", Plain = PatternText(30000);
    WriteFile(P, Plain);
    int Met = 0;
    THook Hook([&](TRunStep S, const TFolder&, const std::string&) {
      if (S == C.When && Met++ == C.Occurrence) {
        C.Change(P);
      }
    });
    std::string Told = C.Told;
    if (const size_t At = Told.find("<E>"); At != std::string::npos) Told.replace(At, 3, E);
    bool Counted = false;
    const std::string Message = FailureOf([&] {
      try {
        Encrypt(P);
      } catch (const EPlainFileKept&) {
        Counted = true;
        throw;
      }
    });
    EXPECT_EQ(Message, "File " + P + " " + Told);
    EXPECT_EQ(Counted, C.Counted);
    // Nothing is lost: the plain bytes are still under a name, or encrypted.
    bool Kept = FileExists(P + ".moved") && ReadFile(P + ".moved") == Plain;
    Kept |= FileExists(P) && ReadFile(P).rfind(Plain, 0) == 0;
    if (FileExists(E)) {
      RunStepHook = {};
      const std::string Copy = T / "copy.Encrypted";
      WriteFile(Copy, ReadFile(E));
      ASSERT_TRUE(Decrypt(Copy));
      EXPECT_EQ(ReadFile(T / "copy"), Plain);
      Kept = true;
    }
    EXPECT_TRUE(Kept);
    EXPECT_TRUE(Leftovers(T.Path()).empty());
  }
}

// An exFAT or a FAT image, mounted through its FUSE driver (the kernel may
// have no module for either) so that root and, in a child, "nobody" can use
// it, when the machine lets the test mount one. exFAT's driver takes only a
// block device: its image goes on a loop device of its own, freed again.
enum class TFatKind { Exfat, Fat };
class TFatDisk : public TTestDisk {
public:
  explicit TFatDisk(TFatKind Kind) {
    const std::string Image = Folder / "disk.img", Mount = Folder / "disk";
    const bool Exfat = Kind == TFatKind::Exfat;
    const std::string Make = "truncate -s 16M " + Image + " && " + (Exfat ? "mkfs.exfat " : "mkfs.fat ") + Image;
    if (geteuid() != 0 || chmod(Folder.Path().c_str(), 0755) != 0 || !Run(Make)) return;
    if (!Exfat) {
      Mounted = Run("fusefat -o rw+,allow_other " + Image + " " + Mount);
      return;
    }
    if (FILE* P = popen(("losetup -f --show " + Image + " 2>/dev/null").c_str(), "r")) {
      char Line[256] = "";
      if (fgets(Line, sizeof Line, P)) Loop = std::string(Line, strcspn(Line, "\n"));
      pclose(P);
    }
    Mounted = !Loop.empty() && Run("mount.exfat-fuse " + Loop + " " + Mount);
  }
  ~TFatDisk() {
    if (Mounted && umount((Folder / "disk").c_str()) == 0) Mounted = false;
    if (!Loop.empty()) Run("losetup -d " + Loop);
  }

private:
  static bool Run(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()) == 0; }
  std::string Loop;
};

std::string Joined(const TStringVector& Names) {
  std::string Text;
  for (const auto& N : Names) Text += (Text.empty() ? "" : " ") + N;
  return Text;
}

// What runs do in the folder D of a disk without Unix modes, owners, links
// or letter case: the faults seen, one line each; "" when there are none.
// Long is a name of 200 characters that the disk takes, or "".
std::string FaultsOnFatDisk(const std::string& D, const std::string& Long) {
  std::string Faults;
  const auto Expect = [&](bool Ok, const std::string& What) {
    if (!Ok) Faults += What + "\n";
  };
  // The program's own stages: what they read back must be what they wrote.
  const TStagePair Enc = EncryptStages(), Dec = DecryptStages();
  const auto Encrypt = [&](const std::string& P) { EncryptFileSafely(Ref(P), Enc.First, Enc.Second); };
  // Replace agrees to replace the plain file as it is now.
  const auto Decrypt = [&](const std::string& E, bool Replace) {
    const std::optional<TFileState> Plain = PlainFileOf(Ref(E));
    return DecryptFileSafely(Ref(E), Dec.First, Dec.Second, Replace && Plain ? &*Plain : nullptr);
  };
  const std::string Box = D + "box/", Big = PatternText(300000);
  MakeFolder(Box + "sub");
  WriteFile(Box + "a", PatternText(9000));
  WriteFile(Box + "big", Big);
  WriteFile(Box + "empty", "");
  WriteFile(Box + "sub/b", "b");
  WriteFile(D + "report", "the report");
  WriteFile(D + "report.ENCRYPTED", "another document");
  if (!Long.empty()) WriteFile(D + Long, "a long name");

  // A folder encrypts whole, and a name differing only in case is another
  // file, never replaced.
  Expect(FailureOf([&] { EncryptFolder(Box, Enc.First, Enc.Second); }) == "(no failure)", "the folder run failed");
  Expect(Joined(FolderNames(Box)) == "a.Encrypted big.Encrypted empty.Encrypted sub",
         "box holds " + Joined(FolderNames(Box)));
  Expect(Joined(FolderNames(Box + "sub/")) == "b.Encrypted", "box/sub holds " + Joined(FolderNames(Box + "sub/")));
  const std::string Refused = FailureOf([&] { Encrypt(D + "report"); });
  Expect(Refused == "Cannot create file " + D +
                        "report.Encrypted: this file system takes it for the existing report.ENCRYPTED, which is kept",
         "encrypting report: " + Refused);
  Expect(ReadFile(D + "report.ENCRYPTED") == "another document", "report.ENCRYPTED was replaced");
  Encrypt(D + "report.ENCRYPTED");
  Encrypt(D + "report");
  if (!Long.empty()) Encrypt(D + Long);
  WriteFile(Box + "a", "edited meanwhile");

  // No keeps the existing files, and the rest decrypt.
  const auto Decrypts = [&](const std::string& E, bool Replace) {
    const std::string Failure = FailureOf([&] {
      if (!Decrypt(E, Replace)) throw std::runtime_error("kept");
    });
    return Failure == "(no failure)" ? "decrypted" : Failure;
  };
  const auto ExpectDecrypts = [&](const std::string& E, const std::string& Plain) {
    const std::string Done = Decrypts(E, false);
    Expect(Done == "decrypted" && ReadFile(DecryptedName(E)) == Plain, E + ": " + Done);
  };
  Expect(Decrypts(Box + "a.Encrypted", false) == "kept" && ReadFile(Box + "a") == "edited meanwhile",
         "No did not keep a");
  ExpectDecrypts(Box + "big.Encrypted", Big);
  ExpectDecrypts(Box + "empty.Encrypted", "");
  ExpectDecrypts(Box + "sub/b.Encrypted", "b");
  Expect(Decrypts(D + "report.ENCRYPTED.Encrypted", false) == "kept", "No replaced report.Encrypted");
  const std::string Kept = Decrypts(D + "report.ENCRYPTED.Encrypted", true);
  Expect(Kept == "Cannot create file " + D +
                     "report.ENCRYPTED: this file system takes it for the existing report.Encrypted, which is kept",
         "decrypting report.ENCRYPTED: " + Kept);
  ExpectDecrypts(D + "report.Encrypted", "the report");
  // Renamed by the user, the other one decrypts too.
  rename((D + "report.ENCRYPTED.Encrypted").c_str(), (D + "memo.Encrypted").c_str());
  ExpectDecrypts(D + "memo.Encrypted", "another document");
  if (!Long.empty()) ExpectDecrypts(D + Long + ".Encrypted", "a long name");
  for (const std::string& F : {D, Box, Box + "sub/"}) Expect(Leftovers(F).empty(), F + " holds temporary files");

  // A decryption killed as it commits leaves the plain text behind; the
  // next run over the folder removes it.
  unlink((Box + "sub/b").c_str());
  InChild(
      [] {
        RunStepHook = [](TRunStep S, const TFolder&, const std::string&) {
          if (S == TRunStep::Commit) _exit(9);
        };
        return true;
      },
      [&] { return std::to_string(Decrypt(Box + "sub/b.Encrypted", true)); });
  Expect(Leftovers(Box + "sub/").size() == 2, "the killed run left " + Joined(Leftovers(Box + "sub/")));
  TFolderTree Tree(OpenFolder(Box));
  TFindFile F;
  F.FindFiles(Tree.Root(), "*.*");
  RemoveLeftovers(Tree, F.Leftovers());
  Expect(Leftovers(Box + "sub/").empty(), "the next run left " + Joined(Leftovers(Box + "sub/")));
  return Faults;
}

// Mounts a disk of that kind and checks what runs do on it, as root and as
// "nobody", who uses root's disk as an ordinary user would.
void ExpectNoFaultsOnFatDisk(TFatKind Kind, const std::string& Long) {
  TFatDisk Disk(Kind);
  if (!Disk.Mounted) GTEST_SKIP() << "cannot mount the image through its FUSE driver here (needs root and /dev/fuse)";
  MakeFolder(Disk.Path() + "root");
  MakeFolder(Disk.Path() + "nobody");
  EXPECT_EQ(FaultsOnFatDisk(Disk.Path() + "root/", Long), "") << "as root";
  const auto AsUser = AsNobody({}, [&] { return FaultsOnFatDisk(Disk.Path() + "nobody/", Long); });
  ASSERT_TRUE(AsUser) << "the child as nobody did not finish";
  EXPECT_EQ(*AsUser, "") << "as nobody";
}

TEST(FileRun, AnExfatDiskCodesWholeFoldersAndKeepsNamesInOtherCase) {
  std::string Long;
  for (int I = 0; I < 200; ++I) Long += "\xC3\xA9";  // "é": 400 bytes, 200 characters
  ExpectNoFaultsOnFatDisk(TFatKind::Exfat, Long);
}

TEST(FileRun, AFatDiskCodesWholeFoldersAndKeepsNamesInOtherCase) {
  ExpectNoFaultsOnFatDisk(TFatKind::Fat, "");  // its driver takes no name beyond ASCII
}

// The ACL of a file as text with numeric ids ("user::rw-,group::r--,..."),
// or the reason it cannot be read.
std::string AclOf(const std::string& P) {
  const acl_t Acl = acl_get_file(P.c_str(), ACL_TYPE_ACCESS);
  if (!Acl) return std::strerror(errno);
  char* Text = acl_to_any_text(Acl, nullptr, ',', TEXT_NUMERIC_IDS);
  const std::string Result = Text ? Text : "unprintable";
  acl_free(Text);
  acl_free(Acl);
  return Result;
}

bool SetAcl(const std::string& P, acl_type_t Type, const std::string& Text) {
  const acl_t Acl = acl_from_text(Text.c_str());
  const bool Set = Acl && acl_set_file(P.c_str(), Type, Acl) == 0;
  if (Acl) acl_free(Acl);
  return Set;
}

// Whether the user Id (in the group of the same number only) can read P.
bool ReadableBy(uid_t Id, const std::string& P) {
  const auto Out = InChild([&] { return setgroups(0, nullptr) == 0 && setgid(Id) == 0 && setuid(Id) == 0; },
                           [&] { return std::string(access(P.c_str(), R_OK) == 0 ? "yes" : "no"); });
  return Out && *Out == "yes";
}

TEST(FileRun, AnOutputHasItsSourcesAclAndNothingOfItsFolders) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t Reader = 4002, Named = 4003;
  TTempFolder T;
  ASSERT_EQ(chmod(T.Path().c_str(), 0755), 0);
  const std::string Box = T / "box/";
  MakeFolder(Box);
  ASSERT_EQ(chmod(Box.c_str(), 0777), 0);
  // Every new file in the folder would let Reader read it.
  if (!SetAcl(Box, ACL_TYPE_DEFAULT, "u::rwx,g::r-x,o::---,u:4002:r--,m::r-x"))
    GTEST_SKIP() << "no ACLs on this file system: " << std::strerror(errno);
  const struct {
    const char* Name;
    const char* Acl;
    bool ByNobody;  // who cannot give the file its group
    const char* Expected;
  } Cases[] = {
      {"plain", "u::rw-,g::r--,o::---", false, "user::rw-,group::r--,other::---"},
      {"shared", "u::rw-,g::r--,o::---,u:4003:r--,m::r--", false,
       "user::rw-,user:4003:r--,group::r--,mask::r--,other::---"},
      {"stranger", "u::rw-,g::r--,o::---,u:4003:r--,m::r--", true,
       "user::rw-,user:4003:r--,group::---,mask::r--,other::---"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string P = Box + C.Name, E = P + ".Encrypted";
    WriteFile(P, "only for the named");
    ASSERT_EQ(chown(P.c_str(), C.ByNobody ? 65534 : 1234, 4711), 0);
    ASSERT_TRUE(SetAcl(P, ACL_TYPE_ACCESS, C.Acl));
    const auto Round = [&] {
      Encrypt(P);
      std::string Seen = AclOf(E) + " " + std::to_string(ReadableBy(Reader, E));
      Decrypt(E);
      return Seen + " " + AclOf(P) + " " + std::to_string(ReadableBy(Reader, P));
    };
    const std::optional<std::string> Seen = C.ByNobody ? AsNobody({}, Round) : Round();
    ASSERT_TRUE(Seen);
    EXPECT_EQ(*Seen, std::string(C.Expected) + " 0 " + C.Expected + " 0") << "nobody new reads the outputs";
    EXPECT_EQ(ReadableBy(Named, P), std::string(C.Name) != "plain") << "the source's named reader still reads";
  }
}

TEST(FileRun, AnOutputsModeGrantsNobodyMoreThanItsSources) {
  const uid_t Me = geteuid();
  const auto St = [](uid_t Uid, gid_t Gid, mode_t Mode) {
    struct stat S {};
    S.st_uid = Uid, S.st_gid = Gid, S.st_mode = S_IFREG | Mode;
    return S;
  };
  const struct {
    const char* What;
    struct stat Out, Source;
    bool NoMore;
  } Cases[] = {
      {"the same", St(1234, 4711, 0640), St(1234, 4711, 0640), true},
      {"others gain reading", St(1234, 4711, 0644), St(1234, 4711, 0640), false},
      {"another group gains reading", St(1234, 4712, 0640), St(1234, 4711, 0600), false},
      {"the group kept out by its bits reads as others", St(1234, 4712, 0604), St(1234, 4711, 0604), false},
      {"the owner gains running", St(1234, 4711, 0750), St(1234, 4711, 0640), false},
      {"who made it may write it", St(Me, 4712, 0600), St(1234, 4711, 0400), true},
      {"a disk that shows every file alike", St(0, 0, 0777), St(0, 0, 0777), true},
  };
  for (const auto& C : Cases) EXPECT_EQ(GrantsNoMoreThan(C.Out, C.Source), C.NoMore) << C.What;
}


// Hard links of one file: the run's removal of each link moves the file's
// change time, which is no save to wait for; a save made just after it
// still shows.
int TimeProbes = 0;
int CountingTimes(int Fd, const timespec* Times) { return ++TimeProbes, ::futimens(Fd, Times); }

TEST(FileRun, LinksOfOneFileDoNotWaitForTheRunsOwnRemovalsAndLoseNoSave) {
  TCoarseClockDisk Disk;
  if (!Disk.Mounted) GTEST_SKIP() << "cannot mount a loop-device ext2 image here";
  const std::string D = Disk.Path(), Plain = PatternText(5000, 1), Newer = PatternText(5000, 2);
  const auto Link = [&](int I) { return D + "link" + std::to_string(I); };
  WriteFile(Link(0), Plain);
  for (int I = 1; I <= 4; ++I) ASSERT_EQ(link(Link(0).c_str(), Link(I).c_str()), 0);
  // Saved long ago: only the run's own changes are recent.
  const timespec Old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Link(0).c_str(), Old, 0), 0);
  Encrypt(Link(0));

  TInjected Reset;
  RunCalls.SetTimes = CountingTimes;
  TimeProbes = 0;
  for (int I = 1; I <= 3; ++I) Encrypt(Link(I));
  EXPECT_EQ(TimeProbes, 0) << "a link waited for the run's removal of another";
  for (int I = 0; I <= 3; ++I) EXPECT_EQ(ReadFile(Link(I) + ".Encrypted"), Transform(Transform(Plain, 0), 1)) << I;
  const std::string Message =
      FailureOf([&] { EncryptFileSafely(Ref(Link(4)), FirstThenSave(Link(4), Newer), Second); });
  ExpectSaveKept(Link(4), Newer, Message);
  EXPECT_TRUE(Leftovers(D).empty());
}

// A change time ahead of the file system's clock, as a clock set back
// leaves: a save made once the clock reaches that time would keep it, and
// the run cannot tell when that will be.
TEST(FileRun, AFileChangedAheadOfTheClockIsKeptWithTheReason) {
  TTempFolder Source;
  const std::string Saved = PatternText(20000);
  WriteFile(Source / "notes.txt", Saved);
  const std::string Ahead = std::to_string(time(nullptr) + 60);
  TCoarseClockDisk Disk("write " + Source / "notes.txt" + " notes.txt\nsif notes.txt ctime @" + Ahead + "\n");
  if (!Disk.Mounted) GTEST_SKIP() << "cannot mount a loop-device ext2 image here";
  const std::string P = Disk.Path() + "notes.txt";
  struct stat St;
  ASSERT_EQ(stat(P.c_str(), &St), 0);
  ASSERT_EQ(std::to_string(St.st_ctim.tv_sec), Ahead);

  const std::string Unsure = "File " + P + " cannot be coded now: ";
  const std::string Kept = ", so a later save might not show; it is kept as it is.";
  EXPECT_EQ(FailureOf([&] { Encrypt(P); }), Unsure + "its change time lies ahead of the file system's clock" + Kept);
  // Where the clock cannot be read at all, neither from the times of a file
  // nor from a write, the file fails at once.
  EXPECT_EQ(WithFileSizeLimit(0,
                              [&] {
                                RunCalls.SetTimes = FailingTimes;
                                InjectedErrno = EPERM;
                                return FailureOf([&] { Encrypt(P); });
                              }),
            Unsure + "the file system's clock could not be read (File too large)" + Kept);
  EXPECT_EQ(ReadFile(P), Saved);
  EXPECT_FALSE(FileExists(P + ".Encrypted"));
  EXPECT_TRUE(Leftovers(Disk.Path()).empty());
}

TEST(FileRun, WhereLocksFailARunLeavesNoFilesAndSaysWhy) {
  TInjected Reset;
  RunCalls.Lock = FailingCall;

  // No lock service: the run codes without locks, and no sweep removes a
  // file it cannot lock.
  TTempFolder T;
  const std::string P = T / "x", Stale = T / ".~TempFile-Stale0000001";
  WriteFile(P, "plain");
  WriteFile(Stale, "left by a killed run");
  ASSERT_EQ(chmod(Stale.c_str(), 0600), 0);
  InjectedErrno = ENOLCK;
  Encrypt(P);
  EXPECT_EQ(ReadFile(P + ".Encrypted"), Transform(Transform("plain", 0), 1));
  EXPECT_FALSE(RemoveLeftover(*OpenFolder(T.Path()), ".~TempFile-Stale0000001"));
  EXPECT_EQ(FolderNames(T.Path()), (TStringVector{".~TempFile-Stale0000001", "x.Encrypted"}));

  // Any other failure: the file just made goes, and the reason is told.
  InjectedErrno = EIO;
  WriteFile(P, "plain");
  EXPECT_EQ(FailureOf([&] { Encrypt(P); }), "Cannot create file " + P + ".Encrypted: Input/output error");
  EXPECT_EQ(ReadFile(P), "plain");
  EXPECT_EQ(FolderNames(T.Path()), (TStringVector{".~TempFile-Stale0000001", "x", "x.Encrypted"}));
}

TEST(FileRun, FailuresNameTheFileAndTheirRealCause) {
  // The source shrinks while the first stage reads it.
  {
    TTempFolder T;
    const std::string P = T / "x";
    WriteFile(P, PatternText(10000));
    const TFileStage Shrinking = [&](TFileStream& S, TFileStream&) {
      const int64_t Size = S.Size();
      ASSERT_EQ(truncate(P.c_str(), 100), 0);
      std::string Data(static_cast<size_t>(Size), 0);
      S.SetPosition(0);
      S.ReadBuffer(Data.data(), Size);
    };
    EXPECT_EQ(FailureOf([&] { EncryptFileSafely(Ref(P), Shrinking, Second); }),
              "File " + P + " changed while it was being coded; it is kept as it is.");
    EXPECT_EQ(FolderNames(T.Path()), TStringVector{"x"});
  }
  // The folder cannot be forced to the disk after the output took its name.
  {
    TInjected Reset;
    RunCalls.SyncFolder = FailingSync;
    InjectedErrno = EIO;
    TTempFolder T;
    const std::string P = T / "x", E = T / "x.Encrypted";
    WriteFile(P, "plain");
    try {
      Encrypt(P);
      ADD_FAILURE() << "no failure";
    } catch (const EFileNotDurable& X) {
      EXPECT_EQ(std::string(X.what()), "File " + P + " was encrypted into " + E +
                                           ", but the folder could not be forced to the disk: Input/output error. " +
                                           P + " is kept.");
    }
    EXPECT_EQ(ReadFile(P), "plain") << "kept while its encrypted file may not survive a crash";
    RunCalls = TRunCalls{};
    Encrypt(P);
    WriteFile(P, "older plain");
    RunCalls.SyncFolder = FailingSync;
    try {
      Decrypt(E);
      ADD_FAILURE() << "no failure";
    } catch (const EFileNotDurable& X) {
      EXPECT_EQ(std::string(X.what()), "File " + E + " was decrypted into " + P +
                                           ", but the folder could not be forced to the disk: Input/output error. "
                                           "After a system crash the decrypted file may be missing: keep " +
                                           E + ".");
    }
    EXPECT_EQ(ReadFile(P), "plain") << "the plain file was replaced";
    EXPECT_TRUE(Leftovers(T.Path()).empty());
  }
  // A plain file that cannot be removed (a sticky folder of another user).
  TTempFolder T;
  ASSERT_EQ(chmod(T.Path().c_str(), 01777), 0);
  const std::string P = T / "shared.txt";
  WriteFile(P, "root's file, readable by all");
  ASSERT_EQ(chmod(P.c_str(), 0644), 0);
  const auto Out = AsNobody({}, [&] { return FailureOf([&] { Encrypt(P); }); });
  if (!Out) GTEST_SKIP() << "cannot become another user here";
  EXPECT_EQ(*Out, "File " + P + " was encrypted into " + P +
                      ".Encrypted, but the plain file could not be removed: Operation not permitted");
  EXPECT_EQ(ReadFile(P), "root's file, readable by all");
  EXPECT_EQ(ReadFile(P + ".Encrypted"), Transform(Transform("root's file, readable by all", 0), 1));
  EXPECT_EQ(Owners(P + ".Encrypted"), "65534:65534:0604") << "root's group could not be given";
  EXPECT_TRUE(Leftovers(T.Path()).empty());
}

// The durability calls of one file run, in order: "sync <inode>", "rename
// <name>", "folder".
std::vector<std::string> Calls;
int RecordSync(int Fd) {
  Calls.push_back("sync " + std::to_string(IdOf(Fd).Ino));
  return ::fsync(Fd);
}
int RecordRename(int FromDir, const char* From, int ToDir, const char* To, unsigned Flags) {
  Calls.push_back(std::string("rename ") + To);
  return ::renameat2(FromDir, From, ToDir, To, Flags);
}
int RecordFolderSync(int Fd) {
  Calls.push_back("folder");
  return ::fsync(Fd);
}

TEST(FileRun, AnOutputIsOnDiskBeforeItsRenameAndItsFolderAfterIt) {
  TInjected Reset;
  RunCalls.SyncFile = RecordSync;
  RunCalls.Rename = RecordRename;
  RunCalls.SyncFolder = RecordFolderSync;
  TTempFolder T;
  const std::string P = T / "x";
  WriteFile(P, PatternText(5000));
  const auto Order = [](const std::string& Output, const std::string& Name) {
    struct stat St;
    EXPECT_EQ(stat(Output.c_str(), &St), 0);
    const auto At = [](const std::string& Entry) {
      return std::find(Calls.begin(), Calls.end(), Entry) - Calls.begin();
    };
    const auto Synced = At("sync " + std::to_string(St.st_ino)), Renamed = At("rename " + Name);
    EXPECT_LT(Renamed, static_cast<ptrdiff_t>(Calls.size())) << "renamed";
    EXPECT_LT(Synced, Renamed) << "the output is forced before its rename";
    EXPECT_NE(std::find(Calls.begin() + std::min<ptrdiff_t>(Renamed, Calls.size()), Calls.end(), "folder"), Calls.end())
        << "and its folder after it";
  };
  Calls.clear();
  Encrypt(P);
  Order(P + ".Encrypted", "x.Encrypted");
  Calls.clear();
  ASSERT_TRUE(Decrypt(P + ".Encrypted"));
  Order(P, "x");
}

// An encryption never replaces a file of its own work list, such as one
// that a second name leads to (letter case on a case-folding folder, or
// here a hard link): that fails the file before it is coded.
TEST(FileRun, AnEncryptionNeverReplacesAFileOfItsOwnWorkList) {
  TTempFolder T;
  const std::string A = T / "a", B = T / "b";
  WriteFile(A, "plain a");
  WriteFile(A + ".Encrypted", "plain b, under a second name");
  ASSERT_EQ(link((A + ".Encrypted").c_str(), B.c_str()), 0);
  const TRunFiles RunFiles = RunFilesOf({A, B}, Ref);
  int Created = 0;
  THook Hook([&](TRunStep S, const TFolder&, const std::string&) { Created += S == TRunStep::TempCreated; });
  EXPECT_EQ(FailureOf([&] { EncryptFileSafely(Ref(A), First, Second, &RunFiles); }),
            "Cannot create file " + A + ".Encrypted: it is itself to be encrypted in this run");
  EXPECT_EQ(Created, 0);
  EXPECT_EQ(ReadFile(A), "plain a");
  EXPECT_EQ(ReadFile(B), "plain b, under a second name");
}

// Renames whose target name held no file at the call, and a rename that
// fails as a failing disk would.
int MissingAtRename = 0;
int CheckedRename(int FromDir, const char* From, int ToDir, const char* To, unsigned Flags) {
  struct stat St;
  MissingAtRename += fstatat(ToDir, To, &St, AT_SYMLINK_NOFOLLOW) != 0;
  return ::renameat2(FromDir, From, ToDir, To, Flags);
}
int FailingRename(int, const char*, int, const char*, unsigned) { return errno = EIO, -1; }

// A decryption that replaces a plain file never leaves the name without a
// file: should the rename fail (or the run be killed), the old plain file
// is there.
TEST(FileRun, ReplacingAPlainFileNeverLeavesItsNameEmpty) {
  TInjected Reset;
  TTempFolder T;
  const std::string P = T / "x", E = T / "x.Encrypted";
  WriteFile(P, "plain");
  Encrypt(P);
  WriteFile(P, "older plain");
  RunCalls.Rename = FailingRename;
  EXPECT_EQ(FailureOf([&] { Decrypt(E); }), "Cannot create file " + P + ": Input/output error");
  EXPECT_EQ(ReadFile(P), "older plain");
  EXPECT_EQ(FolderNames(T.Path()), (TStringVector{"x", "x.Encrypted"}));

  RunCalls.Rename = CheckedRename;
  MissingAtRename = 0;
  EXPECT_TRUE(Decrypt(E));
  EXPECT_EQ(ReadFile(P), "plain");
  EXPECT_EQ(MissingAtRename, 0);
  EXPECT_EQ(FolderNames(T.Path()), (TStringVector{"x", "x.Encrypted"}));
}

// The save of another program just before the run trades names, and a file
// system that cannot trade them.
std::function<void()> SaveBeforeTrade;
int SavingRename(int FromDir, const char* From, int ToDir, const char* To, unsigned Flags) {
  if ((Flags & RENAME_EXCHANGE) && SaveBeforeTrade) std::exchange(SaveBeforeTrade, nullptr)();
  return CheckedRename(FromDir, From, ToDir, To, Flags);
}
int NoTradeRename(int FromDir, const char* From, int ToDir, const char* To, unsigned Flags) {
  if (Flags & RENAME_EXCHANGE) return errno = EINVAL, -1;
  return CheckedRename(FromDir, From, ToDir, To, Flags);
}

// The plain file the user agreed to replace is replaced only as it was then:
// one saved since is kept, also a save just before the names are traded, and
// where the file system cannot trade them; one removed since is written anew.
TEST(FileRun, APlainFileIsReplacedOnlyAsItWasWhenTheUserAgreed) {
  const auto InPlace = [](const std::string& P) { std::ofstream(P, std::ios::app) << " and saved again"; };
  const auto AsNewFile = [](const std::string& P) {
    WriteFile(P + ".new", "saved as a new file");
    ASSERT_EQ(rename((P + ".new").c_str(), P.c_str()), 0);
  };
  const auto Removed = [](const std::string& P) { ASSERT_EQ(unlink(P.c_str()), 0); };
  const struct {
    const char* What;
    decltype(TRunCalls::Rename) Rename;
    std::function<void(const std::string&)> AtCommit, AtTrade;
    bool Replaced;
    int Missing = 0;  // renames onto a name that held no file
  } Cases[] = {
      {"unchanged", SavingRename, {}, {}, true},
      {"saved in place before the commit", SavingRename, InPlace, {}, false},
      {"saved in place as the names are traded", SavingRename, {}, InPlace, false},
      {"saved as a new file as the names are traded", SavingRename, {}, AsNewFile, false},
      {"removed before the commit", SavingRename, Removed, {}, true, 1},
      {"unchanged, on a file system that cannot trade names", NoTradeRename, {}, {}, true},
      {"saved before the commit, on a file system that cannot trade names", NoTradeRename, AsNewFile, {}, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TInjected Reset;
    TTempFolder T;
    const std::string P = T / "x", E = T / "x.Encrypted";
    WriteFile(P, "plain");
    Encrypt(P);
    WriteFile(P, "edited");
    const std::optional<TFileState> Agreed = PlainFileOf(Ref(E));
    ASSERT_TRUE(Agreed);
    THook Hook([&](TRunStep S, const TFolder&, const std::string&) {
      if (S == TRunStep::Commit && C.AtCommit) C.AtCommit(P);
    });
    if (C.AtTrade) SaveBeforeTrade = [&] { C.AtTrade(P); };
    RunCalls.Rename = C.Rename;
    MissingAtRename = 0;
    const std::string Message = FailureOf([&] { DecryptFileSafely(Ref(E), UndoSecond, UndoFirst, &*Agreed); });
    SaveBeforeTrade = nullptr;
    if (C.Replaced) {
      EXPECT_EQ(Message, "(no failure)");
      EXPECT_EQ(ReadFile(P), "plain");
    } else {
      EXPECT_EQ(Message, "File " + P + " changed after the run asked whether to replace it; it is kept as it is, and " +
                             E + " was not decrypted.");
      EXPECT_NE(ReadFile(P), "plain");
      EXPECT_NE(ReadFile(P), "edited");
    }
    EXPECT_EQ(MissingAtRename, C.Missing) << "the plain name held a file at every rename";
    EXPECT_EQ(FolderNames(T.Path()), (TStringVector{"x", "x.Encrypted"}));
  }
}

// Creates Depth nested folders of Width-character names below Root, one
// folder at a time (the path grows past what the system takes whole), and
// writes Name with Data into the deepest; answers the file's full path.
std::string DeepFile(const std::string& Root, size_t Depth, size_t Width, const std::string& Name,
                     const std::string& Data) {
  int Dir = open(Root.c_str(), O_RDONLY | O_DIRECTORY);
  std::string Path = Root;
  for (size_t I = 0; I < Depth; ++I) {
    const std::string Part = std::string(Width - 1, 'd') + char('a' + I % 26);
    EXPECT_EQ(mkdirat(Dir, Part.c_str(), 0700), 0);
    const int Next = openat(Dir, Part.c_str(), O_RDONLY | O_DIRECTORY);
    close(Dir);
    Dir = Next;
    Path += Part + "/";
  }
  const int Fd = openat(Dir, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  EXPECT_EQ(write(Fd, Data.data(), Data.size()), static_cast<ssize_t>(Data.size()));
  close(Fd);
  close(Dir);
  return Path + Name;
}

std::string ReadAt(const TFileRef& R) {
  const int Fd = openat(R.Folder->Fd(), R.Name.c_str(), O_RDONLY);
  if (Fd < 0) throw std::runtime_error("cannot open " + R.Name);
  TFileStream S(Fd, R.Name);
  return ReadAll(S);
}

TEST(FileRun, PathsLongerThanTheSystemTakesWholeAreCoded) {
  TTempFolder T;
  const std::string Plain = PatternText(5000);
  const std::string P = DeepFile(T.Path(), 24, 200, "deep.txt", Plain);
  ASSERT_GT(P.size(), 4096u);

  TFindFile F;
  TFolderTree Tree(OpenFolder(T.Path()));
  F.FindFiles(Tree.Root(), "*.*");
  ASSERT_EQ(F.FoundList(), TStringVector{P});
  const TStagePair Enc = EncryptStages(), Dec = DecryptStages();
  EncryptFileSafely(Tree.Resolve(P), Enc.First, Enc.Second);
  F.FindFiles(Tree.Root(), "*.*");
  ASSERT_EQ(F.FoundList(), TStringVector{P + ".Encrypted"});
  EXPECT_NE(ReadAt(Tree.Resolve(P + ".Encrypted")), Plain);
  EXPECT_TRUE(DecryptFileSafely(Tree.Resolve(P + ".Encrypted"), Dec.First, Dec.Second, nullptr));
  EXPECT_EQ(ReadAt(Tree.Resolve(P)), Plain);
}

// A tree many times deeper than the process may hold descriptors: every
// file at every level is coded, and nothing is reported left out.
TEST(FileRun, AFolderRunCodesADeepTreeWholeUnderALowOpenFileLimit) {
  constexpr size_t Depth = 1000;
  const std::string Name(8, 'n');  // the paths grow past what the system takes whole
  const auto Data = [](size_t Level) { return "file at level " + std::to_string(Level); };
  TTempFolder T;
  MakeNestedFolders(T.Path(), Depth, Name, [&](size_t Level, int Fd) { WriteFileAt(Fd, "f", Data(Level)); });

  const std::string Out = WithOpenFileLimit(64, [&] {
    const TLeftOutList LeftOut = EncryptFolder(T.Path(), First, Second);
    return LeftOut.empty() ? std::string() : LeftOutMessage(LeftOut, true);
  });
  EXPECT_EQ(Out, "");
  size_t Coded = 0;
  EXPECT_TRUE(VisitNestedFolders(T.Path(), Depth, Name, [&](size_t Level, int Fd) {
    const TStringVector Expected =
        Level + 1 < Depth ? TStringVector{"f.Encrypted", Name} : TStringVector{"f.Encrypted"};
    ASSERT_EQ(FolderNamesAt(Fd), Expected) << "level " << Level;
    ASSERT_EQ(ReadFileAt(Fd, "f.Encrypted"), Transform(Transform(Data(Level), 0), 1)) << "level " << Level;
    ++Coded;
  }));
  EXPECT_EQ(Coded, Depth);
}

TEST(FileRun, AFullDiskKeepsThePlainFileAndNamesItWithTheReason) {
  // 64 KiB of room: a 40 KiB file has no room for its intermediate file, a
  // 24 KiB one none for its output.
  for (size_t Size : {40u * 1024, 24u * 1024}) {
    TSmallDisk Disk("64k");
    if (!Disk.Mounted) GTEST_SKIP() << "cannot mount a tmpfs here; the failing stages above cover the code path";
    const std::string P = Disk.Path() + "x", Plain = PatternText(Size);
    WriteFile(P, Plain);
    const TStagePair Enc = EncryptStages();
    const std::string Message = FailureOf([&] { EncryptFileSafely(Ref(P), Enc.First, Enc.Second); });
    EXPECT_NE(Message.find(P + ".Encrypted"), std::string::npos) << Message;
    EXPECT_NE(Message.find("No space left on device"), std::string::npos) << Message;
    EXPECT_EQ(ReadFile(P), Plain);
    EXPECT_FALSE(FileExists(Disk.Path() + "x.Encrypted"));
    EXPECT_TRUE(Leftovers(Disk.Path()).empty()) << "no temporary file fills the disk for the next file";
  }
}

// ---------------------------------------------------------------- system limits

// Runs Body in a child process that cannot start a thread: its user may
// have no more processes than it has. Root is held to no such limit, so a
// child of root becomes "nobody" first. Nothing when that cannot be done.
std::optional<std::string> WithoutThreads(const std::function<std::string()>& Body) {
  const rlimit None{0, 0};
  const auto Prepare = [&] {
    const bool User = geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
    return User && setrlimit(RLIMIT_NPROC, &None) == 0;
  };
  const auto Checked = [&] {
    try {
      std::thread([] {}).join();
      return std::string("skip: a thread still starts under the process limit");
    } catch (const std::system_error&) {
    }
    return Body();
  };
  return InChild(Prepare, Checked, 60);
}

TEST(FileRun, RunsAndTheLibraryRoutineCompleteWhereNoThreadCanStart) {
  TTempFolder T, Reference;
  // Several blocks: reading ahead and writing behind would each take a thread.
  const std::string Plain = PatternText(3 * 256 * 1024 + 1234);
  WriteFile(Reference / "plain", Plain);
  EncryptByLibrary(Reference / "plain", Reference / "mid", Reference / "expected");
  const std::string Expected = ReadFile(Reference / "expected");
  for (const char* N : {"a", "b"}) WriteFile(T / N, Plain);
  if (geteuid() == 0) {
    for (const std::string& P : {T.Path(), T / "a", T / "b"}) ASSERT_EQ(lchown(P.c_str(), 65534, 65534), 0);
  }

  const auto Out = WithoutThreads([&] {
    const TStagePair Enc = EncryptStages(), Dec = DecryptStages();
    EncryptFileSafely(Ref(T / "a"), Enc.First, Enc.Second);
    const bool Decrypted = DecryptFileSafely(Ref(T / "a.Encrypted"), Dec.First, Dec.Second, nullptr);
    EncryptByLibrary(T / "b", T / "b.mid", T / "b.Encrypted");
    return std::string(Decrypted ? "done" : "not decrypted");
  });
  if (!Out) GTEST_SKIP() << "cannot limit a child's processes here";
  if (Out->starts_with("skip: ")) GTEST_SKIP() << Out->substr(6);
  ASSERT_EQ(*Out, "done");
  EXPECT_EQ(ReadFile(T / "a.Encrypted"), Expected);
  EXPECT_EQ(ReadFile(T / "a"), Plain);
  EXPECT_EQ(ReadFile(T / "b.Encrypted"), Expected);
  EXPECT_TRUE(Leftovers(T.Path()).empty());
}

TEST(FileRun, AFileBeyondTheFileSizeLimitFailsWithTheReasonAndLeavesNothing) {
  TTempFolder T;
  // One block, written without a thread, and several, written behind.
  const std::string Small = PatternText(150 * 1024, 1), Large = PatternText(700 * 1024, 2);
  WriteFile(T / "small", Small);
  WriteFile(T / "large", Large);
  const std::string Out = WithFileSizeLimit(100 * 1024, [&] {
    std::string Seen;
    for (const char* N : {"small", "large"}) Seen += FailureOf([&] { Encrypt(T / N); }) + "\n";
    TCipherManager M;
    M.PrepareKey("key");
    return Seen + FailureOf([&] { M.EncipherFile(T / "large", T / "library"); });
  });
  EXPECT_EQ(Out, "Cannot write file " + T / "small.Encrypted" + ": File too large\n" + "Cannot write file " +
                     T / "large.Encrypted" + ": File too large\n" + "Cannot write file " + T / "library" +
                     ": File too large");
  EXPECT_EQ(ReadFile(T / "small"), Small);
  EXPECT_EQ(ReadFile(T / "large"), Large);
  // The library's routine leaves its destination cut where it failed.
  EXPECT_EQ(FolderNames(T.Path()), (TStringVector{"large", "library", "small"}));
}

// Sets or clears a folder's append-only attribute: names may then be added
// to it, but none removed or renamed, by root neither. False where the file
// system or the process cannot.
bool SetAppendOnly(const std::string& Folder, bool On) {
  const int Fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int Flags = 0;
  bool Done = Fd >= 0 && ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0;
  Flags = On ? Flags | FS_APPEND_FL : Flags & ~FS_APPEND_FL;
  Done = Done && ioctl(Fd, FS_IOC_SETFLAGS, &Flags) == 0;
  if (Fd >= 0) close(Fd);
  return Done;
}

TEST(FileRun, AFolderThatRefusesRemovalsKeepsNoPlainTextAndNamesWhatStays) {
  TCoarseClockDisk Disk;
  if (!Disk.Mounted) GTEST_SKIP() << "cannot mount a loop-device ext2 image here";
  const std::string Box = Disk.Path() + "box/", Plain = PatternText(30000);
  MakeFolder(Box);
  WriteFile(Box + "x", Plain);
  Encrypt(Box + "x");
  WriteFile(Box + "y", Plain);
  if (!SetAppendOnly(Box, true)) GTEST_SKIP() << "cannot make a folder append-only here";
  struct TClear {
    std::string Folder;
    ~TClear() { SetAppendOnly(Folder, false); }
  } Clear{Box};

  std::vector<std::string> Made;
  THook Hook([&](TRunStep S, const TFolder&, const std::string& Name) {
    if (S == TRunStep::TempCreated) Made.push_back(Name);
  });
  const struct {
    const char* What;
    std::function<void()> Run;
    std::string Failure;
  } Cases[] = {
      {"decryption", [&] { Decrypt(Box + "x.Encrypted"); }, "Cannot create file " + Box + "x: Operation not permitted"},
      {"encryption", [&] { Encrypt(Box + "y"); }, "Cannot create file " + Box + "y.Encrypted: Operation not permitted"},
  };
  std::vector<std::string> AllMade;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    Made.clear();
    const std::string Message = FailureOf(C.Run);
    ASSERT_EQ(Made.size(), 2u);
    std::string Stays;
    for (const std::string& N : Made) {
      Stays += "; the temporary file " + Box + N + " could not be removed: Operation not permitted";
      EXPECT_EQ(ReadFile(Box + N), "") << "what stays holds nothing";
      AllMade.push_back(N);
    }
    EXPECT_EQ(Message, C.Failure + Stays);
  }
  std::sort(AllMade.begin(), AllMade.end());
  EXPECT_EQ(Leftovers(Box), AllMade);
  EXPECT_FALSE(FileExists(Box + "x"));
  EXPECT_EQ(ReadFile(Box + "y"), Plain);
  EXPECT_FALSE(FileExists(Box + "y.Encrypted"));
}

// ---------------------------------------------------------------- attacks

// Someone who can write to the folder changes it at one step of a run. In
// every case: nothing outside the folder changes, the plain file is kept
// unless its encrypted copy is complete, no temporary file of the run
// stays, and the failure names the user's file and the cause.
TEST(FileRunAttack, AFolderChangedUnderTheRunCostsNothing) {
  struct TCase {
    const char* What;
    TRunStep When;
    int Occurrence;  // the how-manieth time the step is met, from 0
    // Changes the folder; Outside is a file outside it.
    std::function<void(const std::string& Folder, const std::string& Name, const std::string& Outside)> Change;
    const char* Cause;  // part of the message; null: the change does no harm and the run succeeds
  };
  const auto SwapForLink = [](const std::string& Folder, const std::string& Name, const std::string& Outside) {
    ASSERT_EQ(unlink((Folder + Name).c_str()), 0);
    ASSERT_EQ(symlink(Outside.c_str(), (Folder + Name).c_str()), 0);
  };
  const TCase Cases[] = {
      {"the source swapped for a link", TRunStep::OpenSource, 0, SwapForLink, "symbolic link"},
      {"the source swapped for a FIFO", TRunStep::OpenSource, 0,
       [](const std::string& Folder, const std::string& Name, const std::string&) {
         ASSERT_EQ(unlink((Folder + Name).c_str()), 0);
         ASSERT_EQ(mkfifo((Folder + Name).c_str(), 0600), 0);
       },
       "not a regular file"},
      {"the intermediate file swapped for a link", TRunStep::TempCreated, 0, SwapForLink, nullptr},
      {"the output swapped for a link", TRunStep::TempCreated, 1, SwapForLink, "changed during the run"},
      {"the output swapped for a link as it is committed", TRunStep::Commit, 0, SwapForLink, "changed during the run"},
      {"the plain file written to with as many bytes", TRunStep::TempCreated, 0,
       [](const std::string& Folder, const std::string& Name, const std::string&) {
         // Timestamps may be coarse: let the clock move on first.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         const int Fd = open((Folder + "x").c_str(), O_WRONLY);
         ASSERT_EQ(pwrite(Fd, "CHANGED", 7, 100), 7);
         close(Fd);
         (void)Name;
       },
       "changed while it was being coded"},
      {"the plain file replaced before it is deleted", TRunStep::RemoveSource, 0,
       [](const std::string& Folder, const std::string& Name, const std::string&) {
         ASSERT_EQ(rename((Folder + Name).c_str(), (Folder + "moved").c_str()), 0);
         WriteFile(Folder + Name, "someone else's file");
       },
       "someone else put another file under its name"},
  };
  const std::string Plain = PatternText(30000);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempFolder T, Out;
    const std::string P = T / "x", Outside = Out / "victim";
    WriteFile(P, Plain);
    WriteFile(Outside, "outside the folder");
    int Met = 0;
    std::string Changed;
    THook Hook([&](TRunStep S, const TFolder& F, const std::string& Name) {
      if (S == C.When && Met++ == C.Occurrence) {
        C.Change(F.Path(), Name, Outside);
        Changed = Name;
      }
    });
    const TStagePair Enc = EncryptStages();
    const std::string Message = FailureOf([&] { EncryptFileSafely(Ref(P), Enc.First, Enc.Second); });
    EXPECT_FALSE(Changed.empty()) << "the step was not met";
    EXPECT_EQ(ReadFile(Outside), "outside the folder");
    EXPECT_TRUE(Leftovers(T.Path()).empty());
    if (!C.Cause) {
      EXPECT_EQ(Message, "(no failure)");
      EXPECT_FALSE(FileExists(P));
      const TStagePair Dec = DecryptStages();
      RunStepHook = {};
      EXPECT_TRUE(DecryptFileSafely(Ref(P + ".Encrypted"), Dec.First, Dec.Second, nullptr));
      EXPECT_EQ(ReadFile(P), Plain);
      continue;
    }
    EXPECT_NE(Message.find(C.Cause), std::string::npos) << Message;
    EXPECT_NE(Message.find(T.Path()), std::string::npos) << "names the user's file: " << Message;
    // The plain bytes are still there: under their name, or moved aside by
    // the one who changed the folder.
    struct stat St;
    const bool PlainThere = lstat(P.c_str(), &St) == 0 && S_ISREG(St.st_mode);
    if (C.When == TRunStep::RemoveSource) {
      EXPECT_EQ(ReadFile(T / "moved"), Plain);
      EXPECT_EQ(ReadFile(P), "someone else's file") << "a file that was not coded is not deleted";
    } else if (PlainThere) {
      const std::string Now = ReadFile(P);
      EXPECT_TRUE(Now == Plain || Now.find("CHANGED") != std::string::npos);
      // A file encrypted before its change must not stand in for it.
      if (Now != Plain) {
        EXPECT_FALSE(FileExists(T / "x.Encrypted"));
      }
    } else {
      EXPECT_TRUE(C.When == TRunStep::OpenSource) << "the plain file is gone";
    }
  }
}

TEST(FileRunAttack, ASubFolderSwappedForALinkAfterCollectionIsRefused) {
  TTempFolder T, Out;
  MakeFolder(T / "sub");
  WriteFile(T / "sub/a.txt", "inside");
  WriteFile(Out / "a.txt", "outside");
  TFindFile F;
  TFolderTree Tree(OpenFolder(T.Path()));
  F.FindFiles(Tree.Root(), "*.*");
  ASSERT_EQ(F.FoundList(), TStringVector{T / "sub/a.txt"});

  RemoveTree(T / "sub");
  ASSERT_EQ(symlink(Out.Path().c_str(), (T / "sub").c_str()), 0);
  const std::string Refused = FailureOf([&] { Tree.Resolve(T / "sub/a.txt"); });
  EXPECT_NE(Refused.find(T / "sub/a.txt"), std::string::npos) << Refused;
  EXPECT_NE(Refused.find("symbolic link"), std::string::npos) << Refused;
  EXPECT_EQ(ReadFile(Out / "a.txt"), "outside");
  EXPECT_EQ(FolderNames(Out.Path()), TStringVector{"a.txt"});
}

TEST(FileRunAttack, SetIdBitsNeverReachAnOutput) {
  TTempFolder T;
  const std::string E = T / "tool.Encrypted";
  WriteFile(T / "tool", PatternText(300));
  Encrypt(T / "tool");
  ASSERT_EQ(chmod(E.c_str(), 06755), 0);
  ASSERT_EQ(FileMode(E), 06755u);
  EXPECT_TRUE(Decrypt(E));
  EXPECT_EQ(FileMode(T / "tool"), 0755u);
  ASSERT_EQ(chmod((T / "tool").c_str(), 07644), 0);
  Encrypt(T / "tool");
  EXPECT_EQ(FileMode(E), 0644u);
}

TEST(FileRunAttack, NamesThatCannotBeWrittenFailBeforeAnyCoding) {
  TTempFolder T;
  // Room for the plain name, none for ".Encrypted" behind it.
  const std::string Long = T / std::string(250, 'L');
  WriteFile(Long, "data");
  int Created = 0;
  THook Hook([&](TRunStep S, const TFolder&, const std::string&) { Created += S == TRunStep::TempCreated; });
  const std::string Message = FailureOf([&] { Encrypt(Long); });
  EXPECT_EQ(Message, "Cannot create file " + Long + ".Encrypted: File name too long");
  EXPECT_EQ(Created, 0);
  EXPECT_EQ(ReadFile(Long), "data");

  // A decryption that would write onto itself, or onto a folder.
  MakeFolder(T / "sub");
  const struct {
    std::string Name;
    const char* Reason;
  } OntoItself[] = {
      {"Encrypted", "its decrypted name would be the encrypted file itself"},
      {".Encrypted", "its decrypted name would be the folder it is in"},
      {"..Encrypted", "its decrypted name would be the folder it is in"},
      {"...Encrypted", "its decrypted name would be the folder above it"},
  };
  for (const auto& C : OntoItself) {
    WriteFile(T / ("sub/" + C.Name), "only copy");
    EXPECT_TRUE(DecryptsOntoItself(T / ("sub/" + C.Name))) << C.Name;
    EXPECT_EQ(DecryptOntoItselfReason(C.Name), C.Reason);
    for (bool Replace : {false, true}) {
      const std::string M = FailureOf([&] { Decrypt(T / ("sub/" + C.Name), Replace); });
      EXPECT_EQ(M, "Cannot create file " + T / ("sub/" + C.Name) + ": " + C.Reason);
    }
    EXPECT_EQ(ReadFile(T / ("sub/" + C.Name)), "only copy");
  }
  EXPECT_FALSE(DecryptsOntoItself(T / "x.Encrypted"));
  EXPECT_FALSE(DecryptsOntoItself(T / ".x.Encrypted"));

  // A folder in the way of the plain file: no file to replace, and a failure
  // that says so.
  WriteFile(T / "x.Encrypted", "data");
  MakeFolder(T / "x/inside");
  EXPECT_FALSE(PlainFileOf(Ref(T / "x.Encrypted")));
  for (bool Replace : {false, true})
    EXPECT_EQ(FailureOf([&] { Decrypt(T / "x.Encrypted", Replace); }),
              "Cannot create file " + T / "x" + ": a folder of that name is in the way");
  // Also when it appears while the file is decrypted.
  RemoveTree(T / "x");
  THook FolderAppears([&](TRunStep S, const TFolder&, const std::string&) {
    if (S == TRunStep::Commit) MakeFolder(T / "x");
  });
  for (bool Replace : {false, true}) {
    RemoveTree(T / "x");
    EXPECT_EQ(FailureOf([&] { Decrypt(T / "x.Encrypted", Replace); }),
              "Cannot create file " + T / "x" + ": a folder of that name is in the way");
  }
  EXPECT_TRUE(Leftovers(T.Path()).empty());
  EXPECT_TRUE(Leftovers(T / "sub/").empty());
}

}  // namespace
