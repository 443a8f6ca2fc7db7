#include "tests/hash/HashTestUtil.h"
#include "cipherlib/hashes/SquareHash.h"

using namespace hashtest;

namespace {

// Reaches the block buffer, whose first bytes every compression feeds forward.
struct TSquareProbe : THash_Square {
  using THash_Square::BlockBuffer;
  void Compress(const void* Block) { CompressSquareBlock(static_cast<const uint8_t*>(Block)); }
  void CompressBuffer(const void* Content) {
    std::memcpy(BlockBuffer, Content, 16);
    CompressSquareBlock(BlockBuffer);
  }
};

Bytes LengthBlock(uint32_t ByteCount, size_t DataBytes = 0, const char* Data = nullptr) {
  Bytes B(16, '\0');
  if (Data) std::memcpy(B.data(), Data, DataBytes);
  const uint32_t Bits = ByteCount * 8;
  std::memcpy(B.data() + 8, &Bits, 4);
  return B;
}

}  // namespace

// Pieces of whole blocks keep the one-call digest (test_every_class.cpp);
// other pieces need not.
TEST(SquareHash, PartialBlocksChangeTheFeedForwardOfLaterBlocks) {
  const Bytes Data = PatternText(64, 9);
  const std::string Split = DigestHex(&THash_Square::ClassInfo, Data, {3, 61});
  EXPECT_NE(Split, DigestHex(&THash_Square::ClassInfo, Data));

  // The completed buffer is compressed with its own first bytes fed forward;
  // the next three blocks come straight from the data while the buffer still
  // holds bytes 0..15; the finish block holds 0x80 and the length.
  TSquareProbe H;
  H.StartDigest();
  H.CompressBuffer(Data.data());
  for (size_t At = 16; At < 64; At += 16) H.Compress(Data.data() + At);
  Bytes Last = LengthBlock(64);
  Last[0] = static_cast<char>(0x80);
  H.CompressBuffer(Last.data());
  EXPECT_EQ(DigestHex(H), Split);
}

TEST(SquareHash, EightBytesInTheLastBlockTakeASecondBlockForTheLength) {
  for (size_t N : {7, 8, 15}) {
    const Bytes Data = PatternText(N, static_cast<uint32_t>(N));
    TSquareProbe H;
    H.StartDigest();
    Bytes First(16, '\0');
    std::memcpy(First.data(), Data.data(), N);
    First[N] = static_cast<char>(0x80);
    if (N >= 8) {
      H.CompressBuffer(First.data());
      H.CompressBuffer(LengthBlock(static_cast<uint32_t>(N)).data());
    } else {
      std::memcpy(First.data() + 8, LengthBlock(static_cast<uint32_t>(N)).data() + 8, 8);
      H.CompressBuffer(First.data());
    }
    EXPECT_EQ(DigestHex(H), DigestHex(&THash_Square::ClassInfo, Data)) << N;
  }
}
