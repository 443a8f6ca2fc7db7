#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/ReadAhead.h"
#include "tests/support/Bytes.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
constexpr size_t Block = TReadAheadStream::BlockSize;
constexpr size_t Blocks = TReadAheadStream::BlockCount;

using ReadAhead = TestSupport::TempFolderTest;
using TestSupport::PatternText;

// What a reader sees: the bytes of each read in order, and the message of
// the read that raised, if one did.
struct TReads {
  std::vector<std::string> Chunks;
  std::string Error;
  bool operator==(const TReads&) const = default;
  std::string All() const {
    std::string S;
    for (const std::string& C : Chunks) S += C;
    return S;
  }
};

// Reads in pieces of Chunk bytes until a read delivers nothing, raises, or
// Limit bytes have come.
TReads ReadAll(TStream& S, size_t Chunk, size_t Limit = SIZE_MAX) {
  TReads R;
  std::string Buf(Chunk, '\0');
  for (size_t Done = 0; Done < Limit;) {
    try {
      const int64_t N = S.Read(Buf.data(), static_cast<int64_t>(std::min(Chunk, Limit - Done)));
      if (N <= 0) break;
      R.Chunks.emplace_back(Buf.data(), static_cast<size_t>(N));
      Done += static_cast<size_t>(N);
    } catch (const EReadError& E) {
      R.Error = E.what();
      break;
    }
  }
  return R;
}
}  // namespace

// Every read delivers what the file stream itself would, for sizes around
// the block and ring boundaries, in the pipeline's chunks and in pieces that
// straddle the blocks.
TEST_F(ReadAhead, DeliversTheSameReadsAsTheFile) {
  const std::string Data = PatternText(Block * (Blocks + 2) + 3 * 4096 + 5);
  for (size_t Size : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, Block - 1, Block, Block + 1,
                      Block * Blocks - 1, Block * Blocks, Block * Blocks + 1, Data.size()}) {
    Put("f", Data.substr(0, Size));
    for (size_t Chunk : {size_t{4096}, size_t{3000}}) {
      SCOPED_TRACE(testing::Message() << "size " << Size << ", chunk " << Chunk);
      TFileStream Plain(Path("f"), fmOpenRead | fmShareDenyNone);
      const TReads Direct = ReadAll(Plain, Chunk);
      ASSERT_EQ(Direct.All(), Data.substr(0, Size));
      TFileStream F(Path("f"), fmOpenRead | fmShareDenyNone);
      TReadAheadStream R(F);
      EXPECT_EQ(ReadAll(R, Chunk), Direct);
      EXPECT_EQ(R.Position(), static_cast<int64_t>(Size));
    }
  }
}

TEST_F(ReadAhead, StartsAtThePositionAndFollowsSeeks) {
  const std::string Data = PatternText(Block * Blocks + 777);
  Put("f", Data);
  TFileStream F(Path("f"), fmOpenRead | fmShareDenyNone);
  F.SetPosition(5000);
  TReadAheadStream R(F);
  std::string Buf(4096, '\0');
  ASSERT_EQ(R.Read(Buf.data(), 4096), 4096);
  EXPECT_EQ(Buf, Data.substr(5000, 4096));
  EXPECT_EQ(R.Position(), 9096);
  R.SetPosition(9096);  // where it is: nothing read ahead is dropped
  R.SetPosition(100);
  EXPECT_EQ(ReadAll(R, 4096, 10000).All(), Data.substr(100, 10000));
  R.Seek(-10, TSeekOrigin::End);
  EXPECT_EQ(ReadAll(R, 4096).All(), Data.substr(Data.size() - 10));
  EXPECT_THROW(R.Seek(-1, TSeekOrigin::Beginning), EStreamError);
  R.SetPosition(Block + 3);
  EXPECT_EQ(ReadAll(R, 4096).All(), Data.substr(Block + 3));
}

// At the end of the data read ahead the file itself is asked again: bytes
// added meanwhile come as they would from the file stream, and a file cut
// short delivers no more than was read ahead before the cut. (What a read
// racing the cut delivers is the system's affair: it may be zeros.)
TEST_F(ReadAhead, FollowsAFileThatChangesSize) {
  const std::string Data = PatternText(Block * (Blocks + 2));
  Put("f", Data.substr(0, 10000));
  {
    TFileStream F(Path("f"), fmOpenRead | fmShareDenyNone);
    TReadAheadStream R(F);
    EXPECT_EQ(ReadAll(R, 4096).All(), Data.substr(0, 10000));
    std::ofstream(Path("f"), std::ios::binary | std::ios::app) << "appended";
    EXPECT_EQ(ReadAll(R, 4096).All(), "appended");
  }
  Put("f", Data);
  TFileStream F(Path("f"), fmOpenRead | fmShareDenyNone);
  TReadAheadStream R(F);
  std::string Buf(4096, '\0');
  ASSERT_EQ(R.Read(Buf.data(), 4096), 4096);
  fs::resize_file(Path("f"), 4096);
  EXPECT_LE(ReadAll(R, 4096).All().size(), Block * Blocks - 4096) << "read on past what was read ahead";
}

// A failed read is raised by the read that reaches the failing byte, with
// the file stream's own message, never turned into an early end. The
// process's own memory, read through /proc/self/mem, fails with an I/O error
// at a page that maps an empty file.
TEST_F(ReadAhead, ReadErrorIsRaisedWhereTheFileRaisesIt) {
  const size_t Page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t Size = Block * (Blocks + 1) + 3 * Page;
  Put("empty", "");
  const int Empty = ::open(Path("empty").c_str(), O_RDONLY);
  ASSERT_GE(Empty, 0);
  const std::string Data = PatternText(Size);
  for (size_t Hole : {size_t{0}, 2 * Page, Block, Block + 5 * Page, Block * Blocks + Page}) {
    void* Map = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(Map, MAP_FAILED);
    auto* At = static_cast<uint8_t*>(Map);
    std::memcpy(At, Data.data(), Size);
    ASSERT_NE(::mmap(At + Hole, Page, PROT_READ, MAP_SHARED | MAP_FIXED, Empty, 0), MAP_FAILED);
    const auto Start = static_cast<int64_t>(reinterpret_cast<uintptr_t>(Map));
    for (size_t Chunk : {size_t{4096}, size_t{3000}}) {
      SCOPED_TRACE(testing::Message() << "hole at " << Hole << ", chunk " << Chunk);
      std::unique_ptr<TFileStream> Plain, F;
      try {
        Plain = std::make_unique<TFileStream>("/proc/self/mem", fmOpenRead | fmShareDenyNone);
        F = std::make_unique<TFileStream>("/proc/self/mem", fmOpenRead | fmShareDenyNone);
      } catch (const EFOpenError&) {
        GTEST_SKIP() << "/proc/self/mem cannot be read";
      }
      Plain->SetPosition(Start);
      const TReads Direct = ReadAll(*Plain, Chunk, Size);
      ASSERT_FALSE(Direct.Error.empty()) << "the hole did not fail";
      ASSERT_EQ(Direct.All(), Data.substr(0, Hole - Hole % Chunk));
      F->SetPosition(Start);
      TReadAheadStream R(*F);
      EXPECT_EQ(ReadAll(R, Chunk, Size), Direct);
    }
    ::munmap(Map, Size);
  }
  ::close(Empty);
}
