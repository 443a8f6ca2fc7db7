/*
 * Exercises TFileStream, TMemoryStream and the module-unload hook list. File tests run inside a
 * temporary folder, using the fixture's Path, Put and Get to name, fill and read whole files
 * there. They cover reading, writing, seeking and resizing, the messages of failed opens, how two
 * streams' share modes on one file interact, writes to a full device, and positions past 32 bits.
 * The memory-stream tests check that gaps and regrown room read as zeros. The last test checks the
 * order in which registered unload routines are called and how they are removed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Module.h"
#include "tests/support/TempFolder.h"
#include "platform/core/Streams.h"

namespace fs = std::filesystem;

namespace {
using Streams = TestSupport::TempFolderTest;
}  // namespace

TEST_F(Streams, FileReadWriteSeekAndSize) {
  {
    TFileStream F(Path("f"), fmCreate);
    F.WriteBuffer("hello world", 11);
    EXPECT_EQ(F.Size(), 11);
    EXPECT_EQ(F.Position(), 11);
    // Overwrites "world" at offset 6, so the size stays 11.
    F.SetPosition(6);
    F.WriteBuffer("WORLD", 5);
    // Seek answers the new position: 11 - 5 = 6.
    EXPECT_EQ(F.Seek(-5, TSeekOrigin::End), 6);
    char B[8] = {};
    // Only 5 of the 8 bytes asked for remain. B was zero-filled, so the string ends after "WORLD".
    EXPECT_EQ(F.Read(B, 8), 5) << "a read answers what the file still holds";
    EXPECT_EQ(std::string(B), "WORLD");
    // At the end, Read answers 0, while ReadBuffer insists on the full count and throws.
    EXPECT_EQ(F.Read(B, 8), 0);
    EXPECT_THROW(F.ReadBuffer(B, 1), EReadError);
    // Truncates the contents to "hello", which the check after the scope reads back.
    F.SetSize(5);
    F.Flush();
    EXPECT_THROW(F.Seek(-1, TSeekOrigin::Beginning), EStreamError);
  }
  // The stream is closed here, so the file on disk holds exactly what SetSize left.
  EXPECT_EQ(Get("f"), "hello");
  TFileStream R(Path("f"), fmOpenRead | fmShareDenyNone);
  char B[2];
  EXPECT_THROW(R.WriteBuffer("x", 1), EWriteError) << "opened for reading only";
  // B has no terminator, so only its two bytes are compared.
  R.ReadBuffer(B, 2);
  EXPECT_EQ(std::string(B, 2), "he");
}

TEST_F(Streams, CreateEmptiesAnExistingFile) {
  Put("f", "old contents");
  { TFileStream F(Path("f"), fmCreate); }
  // fmCreate truncates the file to zero bytes rather than appending to it.
  EXPECT_EQ(fs::file_size(Path("f")), 0u);
}

// The system's reason follows the file's name.
TEST_F(Streams, OpenAndCreateMessages) {
  // The message is "Cannot open file <path>: <reason>". FAIL marks the case where no exception
  // came.
  try {
    TFileStream F(Path("none"), fmOpenRead);
    FAIL();
  } catch (const EFOpenError& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot open file " + Path("none") + ": No such file or directory");
  }
  try {
    // The folder "none" does not exist, so creating a file inside it fails with the create error,
    // not the open error.
    TFileStream F(Path("none/x"), fmCreate);
    FAIL();
  } catch (const EFCreateError& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot create file " + Path("none/x") + ": No such file or directory");
  }
  Put("f", "data");
  // Holder keeps its exclusive share for the rest of the test, so the second exclusive open is
  // refused.
  TFileStream Holder(Path("f"), fmOpenRead | fmShareExclusive);
  try {
    TFileStream F(Path("f"), fmOpenRead | fmShareExclusive);
    FAIL();
  } catch (const EFOpenError& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot open file " + Path("f") + ": it is in use by another program");
  }
}

// Opening a FIFO that no one writes to returns at once instead of waiting.
TEST_F(Streams, OpeningAFifoDoesNotWait) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  // Opening for reading returns even though no writer holds the pipe. It then holds no data, and
  // Read answers 0.
  TFileStream F(Path("pipe"), fmOpenRead);
  EXPECT_FALSE(F.HoldsData());
  char C;
  EXPECT_EQ(F.Read(&C, 1), 0);
  Put("file", "x");
  EXPECT_TRUE(TFileStream(Path("file"), fmOpenRead).HoldsData());
}

TEST_F(Streams, ShareModes) {
  Put("f", "data");
  // clang-format off
  struct Case { uint16_t First, Second; bool SecondOpens; };
  // clang-format on
  const Case Cases[] = {
      {fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareDenyNone, true},  // advisory: plain openers pass
      {fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareExclusive, false},
      {fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareDenyWrite, false},
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareExclusive, false},
      {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareExclusive, true},
      {fmCreate, fmOpenReadWrite | fmShareExclusive, false},
  };
  for (const Case& C : Cases) {
    // A holds the file with the First mode while B tries the Second. EFOpenError from B counts as
    // refused.
    TFileStream A(Path("f"), C.First);
    bool Opened = true;
    try {
      TFileStream B(Path("f"), C.Second);
    } catch (const EFOpenError&) {
      Opened = false;
    }
    // The mode flags are printed in hex so that a failing case can be identified.
    EXPECT_EQ(Opened, C.SecondOpens) << std::hex << C.First << " then " << C.Second;
  }
  // The lock goes with the stream.
  { TFileStream A(Path("f"), fmOpenReadWrite | fmShareExclusive); }
  // This succeeds only because the exclusive lock was released when the scoped stream above was
  // destroyed.
  TFileStream Again(Path("f"), fmOpenReadWrite | fmShareExclusive);
}

TEST_F(Streams, FullDeviceRefusesWrites) {
  // /dev/full accepts opens but refuses every write, so WriteBuffer must throw.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TFileStream F("/dev/full", fmOpenWrite | fmShareDenyNone);
  EXPECT_THROW(F.WriteBuffer("abc", 3), EWriteError);
}

TEST_F(Streams, FilePositionsBeyond4GiB) {
  // Far = 2^32 + 10 = 4294967306, a position that a 32-bit offset cannot hold.
  const int64_t Far = (int64_t(1) << 32) + 10;
  TFileStream F(Path("sparse"), fmCreate);
  F.SetPosition(Far);
  F.WriteBuffer("xy", 2);
  EXPECT_EQ(F.Size(), Far + 2);
  F.SetPosition(Far - 1);
  char B[3];
  F.ReadBuffer(B, 3);
  // Byte Far-1 lies in the hole before the write and reads as zero, followed by "xy".
  EXPECT_EQ(std::string(B, 3), std::string("\0xy", 3));
}

TEST(MemoryStream, GrowShrinkAndGaps) {
  TMemoryStream M;
  EXPECT_EQ(M.Size(), 0);
  std::string Big(5000, 'q');
  M.WriteBuffer(Big.data(), 5000);  // grows past its first block
  EXPECT_EQ(M.Size(), 5000);
  EXPECT_EQ(0, std::memcmp(M.Memory(), Big.data(), 5000));
  // Shrinking below the position (5000) pulls the position back to the new size, 3.
  M.SetSize(3);
  EXPECT_EQ(M.Position(), 3);
  M.SetSize(6);  // regrown room reads as zeros, not as the old bytes
  EXPECT_EQ(std::string(reinterpret_cast<char*>(M.Memory()), 6), std::string("qqq\0\0\0", 6));
  // The position moves 2 bytes past the end: size 6 gives position 8. Writing "z" there makes the
  // size 9 and leaves byte 7 as a zero gap.
  M.Seek(2, TSeekOrigin::End);
  M.WriteBuffer("z", 1);
  EXPECT_EQ(M.Size(), 9);
  EXPECT_EQ(M.Memory()[7], 0);
  M.SetPosition(0);
  char B[20];
  // Only 9 of the 20 bytes asked for exist.
  EXPECT_EQ(M.Read(B, 20), 9);
  EXPECT_EQ(M.Read(B, 20), 0);
  EXPECT_THROW(M.Seek(-1, TSeekOrigin::Beginning), EStreamError);
  M.Clear();
  EXPECT_EQ(M.Size(), 0);
  EXPECT_EQ(M.Position(), 0);
}

// Fresh room is not zero-filled when it is allocated: a gap that a write
// skips, and room that SetSize adds, must still read as zeros.
TEST(MemoryStream, GapsInFreshRoomReadAsZeros) {
  // Two rounds. Each frees a 70000-byte block filled with 'x' first, so the allocator may hand
  // dirty memory to the stream.
  for (int Round = 0; Round < 2; ++Round) {
    {
      // Used memory, for the allocator to hand out again.
      std::vector<char> Used(70000, 'x');
      // The empty asm keeps the compiler from dropping the fill of Used.
      __asm__ __volatile__("" : : "r"(Used.data()) : "memory");
    }
    TMemoryStream M;
    M.WriteBuffer("a", 1);
    M.Seek(40000, TSeekOrigin::Beginning);
    M.WriteBuffer("b", 1);
    ASSERT_EQ(M.Size(), 40001);
    // The 39999 bytes between "a" at 0 and "b" at 40000 were skipped by the seek and must all be
    // zero.
    EXPECT_EQ(std::count(M.Memory() + 1, M.Memory() + 40000, 0), 39999);
    M.SetSize(65000);
    // SetSize adds 65000 - 40001 = 24999 bytes, and every one must be zero.
    EXPECT_EQ(std::count(M.Memory() + 40001, M.Memory() + 65000, 0), 64999 - 40000);
  }
}

namespace {
// Each entry pairs the routine's tag (1, 2 or 3) with the handle it was told about.
std::vector<std::pair<int, TModuleHandle>> Heard;
void First(TModuleHandle M) { Heard.emplace_back(1, M); }
void Second(TModuleHandle M) { Heard.emplace_back(2, M); }
void Leaving(TModuleHandle M) {
  Heard.emplace_back(3, M);
  // Removes itself while a notification is running, so it hears only the first unload.
  RemoveModuleUnloadProc(Leaving);
}
}  // namespace

TEST(ModuleUnload, HookedRoutinesHearTheModule) {
  Heard.clear();
  AddModuleUnloadProc(First);
  AddModuleUnloadProc(Second);
  AddModuleUnloadProc(First);  // once only
  AddModuleUnloadProc(Leaving);
  // Routines are called newest first: Leaving, Second, First. The duplicate First was not added
  // again.
  NotifyModuleUnload(7);
  NotifyModuleUnload(8);
  RemoveModuleUnloadProc(First);
  NotifyModuleUnload(9);
  RemoveModuleUnloadProc(Second);
  // Removing a routine that is no longer registered is harmless, so after it the call with 10
  // reaches no one.
  RemoveModuleUnloadProc(Second);
  NotifyModuleUnload(10);
  using H = std::vector<std::pair<int, TModuleHandle>>;
  EXPECT_EQ(Heard, (H{{3, 7}, {2, 7}, {1, 7}, {2, 8}, {1, 8}, {2, 9}}));
}
