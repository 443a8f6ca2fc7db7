// Fault injection: a folder encryption run is killed at many moments; after
// each kill every original file is still there unchanged, or its encrypted
// file decrypts to it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "fileapp/FileRun.h"
#include "tests/brenvik/TestStages.h"
#include "tests/support/TempFolder.h"

using namespace Brenvik;
using namespace BrenvikTest;
using namespace TestSupport;

namespace {

using TFileSet = std::map<std::string, std::string>;  // relative name -> content

TFileSet Originals() {
  TFileSet Files;
  uint32_t Seed = 12345;
  auto Next = [&Seed] { return Seed = Seed * 1103515245u + 12345u; };
  for (int I = 0; I < 48; ++I) {
    const std::string Folder = I % 3 == 0 ? "" : I % 3 == 1 ? "sub/" : "sub/deeper/";
    std::string Data(Next() % 40000, 0);
    for (char& C : Data) C = static_cast<char>(Next() >> 24);
    Files[Folder + "file" + std::to_string(I) + ".dat"] = Data;
  }
  Files["empty"] = "";
  return Files;
}

void Lay(const std::string& Root, const TFileSet& Files) {
  MakeFolder(Root + "sub/deeper");
  for (const auto& [Name, Data] : Files) WriteFile(Root + Name, Data);
  WriteFile(Root + "file0.dat.Encrypted", "left by an earlier run");
}

pid_t StartHelper(const std::string& Folder) {
  const std::string Helper = VX_KILLRUN_HELPER;
  char* Argv[] = {const_cast<char*>(Helper.c_str()), const_cast<char*>(Folder.c_str()), nullptr};
  pid_t Pid = 0;
  if (posix_spawn(&Pid, Helper.c_str(), nullptr, nullptr, Argv, environ) != 0) return -1;
  return Pid;
}

std::string Decrypted(const std::string& Encrypted) {
  TTempFolder T;
  const std::string Copy = T / "copy.Encrypted";
  WriteFile(Copy, ReadFile(Encrypted));
  const TStagePair S = DecryptStages();
  DecryptFileSafely(ResolveTypedFile(Copy), S.First, S.Second, nullptr);
  return ReadFile(T / "copy");
}

// Checks every original; answers how many are in encrypted form only.
size_t ExpectNothingLost(const std::string& Root, const TFileSet& Files, const std::string& When) {
  size_t EncryptedOnly = 0;
  for (const auto& [Name, Data] : Files) {
    const std::string P = Root + Name, E = EncryptedName(P);
    const bool Plain = FileExists(P), Encrypted = FileExists(E);
    if (Plain) {
      EXPECT_EQ(ReadFile(P), Data) << Name << " changed, " << When;
    }
    if (Encrypted && !(Name == "file0.dat" && ReadFile(E) == "left by an earlier run")) {
      EXPECT_EQ(Decrypted(E), Data) << Name << ".Encrypted is wrong, " << When;
    }
    EXPECT_TRUE(Plain || Encrypted) << Name << " lost, " << When;
    EncryptedOnly += !Plain && Encrypted;
  }
  return EncryptedOnly;
}

TEST(KillRun, NoFileIsLostWhereverTheRunIsKilled) {
  const TFileSet Files = Originals();

  // A whole run first, to know how long one takes.
  TTempFolder Whole;
  Lay(Whole.Path(), Files);
  const auto Start = std::chrono::steady_clock::now();
  const pid_t Pid = StartHelper(Whole.Path());
  ASSERT_GT(Pid, 0);
  int Status = 0;
  ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
  const auto Duration = std::chrono::steady_clock::now() - Start;
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  ASSERT_EQ(ExpectNothingLost(Whole.Path(), Files, "after a whole run"), Files.size());

  const int Kills = 30;
  int Partial = 0;
  for (int K = 0; K < Kills; ++K) {
    TTempFolder T;
    Lay(T.Path(), Files);
    const pid_t Victim = StartHelper(T.Path());
    ASSERT_GT(Victim, 0);
    std::this_thread::sleep_for(Duration * (K + 0.5) / Kills);
    kill(Victim, SIGKILL);
    ASSERT_EQ(waitpid(Victim, &Status, 0), Victim);
    const size_t Done = ExpectNothingLost(T.Path(), Files, "killed at step " + std::to_string(K));
    Partial += Done > 0 && Done < Files.size();

    // A later run finishes the work and clears what the killed one left:
    // no temporary file stays, and none is taken for a user's file.
    const pid_t Later = StartHelper(T.Path());
    ASSERT_GT(Later, 0);
    ASSERT_EQ(waitpid(Later, &Status, 0), Later);
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    EXPECT_EQ(ExpectNothingLost(T.Path(), Files, "after a later run"), Files.size());
    for (const std::string& Folder : {T.Path(), T / "sub/", T / "sub/deeper/"})
      for (const std::string& Name : FolderNames(Folder))
        EXPECT_EQ(Name.find(".~TempFile-"), std::string::npos) << Folder << Name << ", kill " << K;
  }
  // The kills must have met runs in the middle, or the test proved nothing.
  EXPECT_GT(Partial, 0);
  std::printf("%d of %d kills met a run in the middle\n", Partial, Kills);
}

}  // namespace
