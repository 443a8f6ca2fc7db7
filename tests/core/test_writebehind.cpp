/*
 * Checks TWriteBehindStream, a wrapper that collects writes for a TFileStream in BlockCount blocks
 * of BlockSize bytes. The tests check that bytes reach the file in order across block edges and
 * after a seek back. They also check that pending bytes are written when the wrapper is destroyed.
 * Finally, a write the device refuses must come back as EWriteError from Flush and from every
 * later call.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/WriteBehind.h"
#include "tests/support/Bytes.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
using WriteBehind = TestSupport::TempFolderTest;
using TestSupport::PatternText;
}  // namespace

// Pieces that straddle the blocks, more data than all blocks hold, then a
// seek back that rewrites the start: the file holds every byte in order.
TEST_F(WriteBehind, EveryByteArrivesInOrder) {
  // Two blocks more than all blocks hold, plus 777, so blocks must be reused and the last one is
  // only partly full.
  const size_t Total = TWriteBehindStream::BlockSize * (TWriteBehindStream::BlockCount + 2) + 777;
  std::string Data = PatternText(Total);
  TFileStream F(Path("f"), fmCreate);
  {
    TWriteBehindStream W(F);
    size_t At = 0;
    // Piece sizes run 1, 4099, 6386, and so on, varying so that writes straddle block edges.
    for (size_t Piece = 1; At < Total; Piece = Piece * 3 % 10007 + 4096) {
      const size_t N = std::min(Piece, Total - At);
      ASSERT_EQ(W.Write(Data.data() + At, static_cast<int64_t>(N)), static_cast<int64_t>(N));
      At += N;
      EXPECT_EQ(W.Position(), static_cast<int64_t>(At));
    }
    EXPECT_EQ(W.Size(), static_cast<int64_t>(Total));
    W.SetPosition(0);
    W.WriteBuffer("HEAD", 4);
    Data.replace(0, 4, "HEAD");
    // Flush writes the pending blocks but keeps the position after "HEAD" at 4.
    W.Flush();
    EXPECT_EQ(W.Position(), 4);
  }
  // W has been destroyed by here, so everything it held has reached the file.
  EXPECT_EQ(Get("f"), Data);
}

TEST_F(WriteBehind, PendingBytesAreWrittenWhenTheStreamGoes) {
  const std::string Data = PatternText(TWriteBehindStream::BlockSize + 10);
  {
    TFileStream F(Path("f"), fmCreate);
    TWriteBehindStream W(F);
    W.WriteBuffer("x", 1);
    // This piece is larger than a block and starts one byte in, so it spans two blocks that are
    // still pending at destruction.
    W.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  }
  EXPECT_EQ(Get("f"), "x" + Data);
}

// A refused write is raised later, by Flush, and by every call after it.
TEST_F(WriteBehind, AFailedWriteIsRaised) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // 100 bytes fit in one block, so the failure can only show at Flush. Three blocks force writes
  // during WriteBuffer itself, and the try accepts an error from either call.
  for (size_t Size : {size_t{100}, TWriteBehindStream::BlockSize * 3}) {
    TFileStream F("/dev/full", fmOpenWrite | fmShareDenyNone);
    TWriteBehindStream W(F);
    const std::string Data = PatternText(Size);
    try {
      W.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
      W.Flush();
      ADD_FAILURE() << "a full device took " << Size << " bytes";
    } catch (const EWriteError&) {
    }
    // The failure is remembered, so each later call raises it again.
    EXPECT_THROW(W.Flush(), EWriteError);
    EXPECT_THROW(W.WriteBuffer("y", 1), EWriteError);
  }
}
