// The two-stage file run on disk: results, replacement of existing files,
// and what is left after a failure at each step.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "Common.h"
#include "FileRun.h"
#include "Object.h"
#include "TempFolder.h"

using namespace Brenvik;
using namespace BrenvikTest;

namespace {

// Stand-in stages that differ in order, written with plain POSIX calls so a
// full disk surfaces as an exception.
std::string Transform(std::string S, int Kind) {
  for (char& C : S) {
    const auto B = static_cast<unsigned char>(C);
    switch (Kind) {
      case 0: C = static_cast<char>(B + 1); break;   // first stage
      case 1: C = static_cast<char>(B ^ 0xA5); break;  // second stage and its inverse
      case 2: C = static_cast<char>(B - 1); break;   // inverse of the first
    }
  }
  return S;
}

void WriteAll(const std::string& Name, const std::string& Data, size_t FailAfter = std::string::npos) {
  const int Fd = open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (Fd < 0) throw std::runtime_error("cannot create " + Name);
  const size_t End = std::min(Data.size(), FailAfter);
  size_t Done = 0;
  while (Done < End) {
    const ssize_t N = write(Fd, Data.data() + Done, std::min<size_t>(4096, End - Done));
    if (N <= 0) break;
    Done += static_cast<size_t>(N);
  }
  if (close(Fd) != 0 || Done < Data.size()) throw std::runtime_error("write failed");
}

TFileStage Stage(int Kind, size_t FailAfter = std::string::npos) {
  return [=](const std::string& Source, const std::string& Dest) {
    WriteAll(Dest, Transform(ReadFile(Source), Kind), FailAfter);
  };
}

const TFileStage First = Stage(0), Second = Stage(1);
const TFileStage UndoSecond = Stage(1), UndoFirst = Stage(2);

std::string Sample(size_t N) {
  std::string S(N, 0);
  for (size_t I = 0; I < N; ++I) S[I] = static_cast<char>(I * 7 + I / 251);
  return S;
}

// Names in the folder that the run created for itself.
std::vector<std::string> Leftovers(const std::string& Folder) {
  std::vector<std::string> L;
  for (const auto& N : FolderNames(Folder))
    if (N.rfind(".~TempFile-", 0) == 0) L.push_back(N);
  return L;
}

TEST(FileRun, EncryptReplacesThePlainFileAndDecryptKeepsTheEncryptedOne) {
  for (size_t Size : {0, 1, 4096, 10007}) {
    TTempFolder T;
    const std::string P = T / "report.txt", E = T / "report.txt.Encrypted";
    const std::string Plain = Sample(Size);
    WriteFile(P, Plain);
    ASSERT_EQ(chmod(P.c_str(), 0640), 0);

    EncryptFileSafely(P, First, Second);
    EXPECT_FALSE(FileExists(P));
    EXPECT_EQ(ReadFile(E), Transform(Transform(Plain, 0), 1)) << Size;
    EXPECT_EQ(FolderNames(T.Path()), std::vector<std::string>{"report.txt.Encrypted"});

    DecryptFileSafely(E, UndoSecond, UndoFirst);
    EXPECT_EQ(ReadFile(P), Plain) << Size;
    EXPECT_TRUE(FileExists(E));
    EXPECT_EQ(FolderNames(T.Path()), (std::vector<std::string>{"report.txt", "report.txt.Encrypted"}));
    struct stat St;
    ASSERT_EQ(stat(P.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0640u) << "the mode survives the round trip";
  }
}

TEST(FileRun, ExistingOutputsAreReplacedWhole) {
  TTempFolder T;
  const std::string P = T / "x", E = T / "x.Encrypted";
  WriteFile(P, "new plain text");
  WriteFile(E, "an older and much longer encrypted file");
  EncryptFileSafely(P, First, Second);
  EXPECT_EQ(ReadFile(E), Transform(Transform("new plain text", 0), 1));

  WriteFile(P, "a plain file edited meanwhile, longer than the encrypted one");
  DecryptFileSafely(E, UndoSecond, UndoFirst);
  EXPECT_EQ(ReadFile(P), "new plain text");
}

TEST(FileRun, AFailedStageLeavesEveryExistingFileAsItWas) {
  const std::string Plain = Sample(20000), OldEncrypted = "old encrypted", OldPlain = "old plain";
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
    EXPECT_THROW(EncryptFileSafely(P, C.A, C.B), std::runtime_error) << C.What;
    EXPECT_EQ(ReadFile(P), Plain) << C.What;
    EXPECT_EQ(ReadFile(E), OldEncrypted) << C.What;
    // Only the intermediate file may stay; a partial output never does.
    EXPECT_EQ(Leftovers(T.Path()).size(), 1u) << C.What;
  }

  TTempFolder T;
  const std::string P = T / "x", E = T / "x.Encrypted";
  WriteFile(P, OldPlain);
  WriteFile(E, Transform(Transform(Plain, 0), 1));
  EXPECT_THROW(DecryptFileSafely(E, UndoSecond, Stage(2, 4096)), std::runtime_error);
  EXPECT_EQ(ReadFile(P), OldPlain);
  EXPECT_EQ(ReadFile(E), Transform(Transform(Plain, 0), 1));
  EXPECT_THROW(DecryptFileSafely(T / "missing.Encrypted", UndoSecond, UndoFirst), std::runtime_error);
  EXPECT_FALSE(FileExists(T / "missing"));
}

TEST(FileRun, TemporaryFilesAreNewHiddenAndPrivate) {
  TTempFolder T;
  MakeFolder(T / "sub");
  const std::string A = CreateTempFileBeside(T / "sub/file"), B = CreateTempFileBeside(T / "sub/file");
  EXPECT_NE(A, B);
  for (const auto& N : {A, B}) {
    EXPECT_EQ(N.rfind(T / "sub/.", 0), 0u) << N;
    struct stat St;
    ASSERT_EQ(lstat(N.c_str(), &St), 0);
    EXPECT_TRUE(S_ISREG(St.st_mode));
    EXPECT_EQ(St.st_mode & 0777, 0600u);
    EXPECT_EQ(St.st_size, 0);
  }
  EXPECT_THROW(CreateTempFileBeside(T / "missing/file"), Exception);
}

// A small tmpfs of its own, when the machine lets the test mount one.
class TSmallDisk {
public:
  explicit TSmallDisk(const std::string& Size) {
    MakeFolder(Folder.Path() + "disk");
    Mounted = mount("tmpfs", (Folder / "disk").c_str(), "tmpfs", 0, ("size=" + Size).c_str()) == 0;
  }
  ~TSmallDisk() {
    if (Mounted) umount2((Folder / "disk").c_str(), MNT_DETACH);
  }
  bool Mounted = false;
  std::string Path() const { return Folder / "disk/"; }

private:
  TTempFolder Folder;
};

TEST(FileRun, AFullDiskKeepsThePlainFile) {
  // 64 KiB of room: a 40 KiB file has no room for its intermediate file, a
  // 24 KiB one none for its output.
  for (size_t Size : {40u * 1024, 24u * 1024}) {
    TSmallDisk Disk("64k");
    if (!Disk.Mounted) GTEST_SKIP() << "cannot mount a tmpfs here; the failing stages above cover the code path";
    const std::string P = Disk.Path() + "x", Plain = Sample(Size);
    WriteFile(P, Plain);
    EXPECT_THROW(EncryptFileSafely(P, First, Second), std::runtime_error) << Size;
    EXPECT_EQ(ReadFile(P), Plain);
    EXPECT_FALSE(FileExists(Disk.Path() + "x.Encrypted"));
  }
}

}  // namespace
