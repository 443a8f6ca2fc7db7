/*
 * Tests how the Square hash turns data into blocks, using a probe that compresses chosen 16-byte
 * blocks by hand. Expected digests are rebuilt from the data, a 0x80 marker and a length block,
 * then compared with what Feed and FinishDigest give through DigestOf. The fed-forward bytes come
 * from BlockBuffer, so the tests show that partial pieces change later blocks and where the length
 * field lands.
 */
#include "HashTesting.h"
#include "hashes/SquareHash.h"

using namespace hashtest;

namespace {

// Reaches the block buffer, whose first bytes every compression feeds forward.
struct TSquareProbe : THash_Square {
  using THash_Square::BlockBuffer;
  // Compress passes a block from outside and leaves BlockBuffer as it was; CompressBuffer first
  // copies 16 bytes into BlockBuffer, so those bytes are the ones fed forward.
  void Compress(const void* Block) { CompressSquareBlock(static_cast<const uint8_t*>(Block)); }
  void CompressBuffer(const void* Content) {
    std::memcpy(BlockBuffer, Content, 16);
    CompressSquareBlock(BlockBuffer);
  }
};

// Builds a 16-byte block: zeros, optional data at the front, and ByteCount * 8 at offsets 8..11 in
// host byte order, wrapping modulo 2^32; for example 64 bytes give 512.
Bytes LengthBlock(uint32_t ByteCount, size_t DataBytes = 0, const char* Data = nullptr) {
  Bytes B(16, '\0');
  if (Data) std::memcpy(B.data(), Data, DataBytes);
  const uint32_t Bits = ByteCount * 8;
  std::memcpy(B.data() + 8, &Bits, 4);
  return B;
}

}  // namespace

TEST(SquareHash, OwnDigests) {
  // No outside reference exists for these values; they pin the output.
  EXPECT_EQ(DigestOf(&THash_Square::ClassInfo, ""), "4322dbc535c7ccec45bec9480f4b32fc");
  EXPECT_EQ(DigestOf(&THash_Square::ClassInfo, "abc"), "06f9002a0587311b04cd59833e9cc9df");
}

TEST(SquareHash, PiecesOfWholeBlocksKeepTheDigest) {
  const Bytes Data = Pattern(4096 * 2 + 40, 5);
  const std::string Whole = DigestOf(&THash_Square::ClassInfo, Data);
  // Every cut is a multiple of 16 bytes, so BlockBuffer never holds a partial block between Feed
  // calls.
  EXPECT_EQ(DigestOf(&THash_Square::ClassInfo, Data, {16}), Whole);
  EXPECT_EQ(DigestOf(&THash_Square::ClassInfo, Data, {4096}), Whole);
  EXPECT_EQ(DigestOf(&THash_Square::ClassInfo, Data, {48, 16, 160}), Whole);
}

TEST(SquareHash, PartialBlocksChangeTheFeedForwardOfLaterBlocks) {
  const Bytes Data = Pattern(64, 9);
  // Three bytes wait in the buffer, the next 13 complete it, and the last 48 are three whole
  // blocks taken straight from the data.
  const std::string Split = DigestOf(&THash_Square::ClassInfo, Data, {3, 61});
  EXPECT_NE(Split, DigestOf(&THash_Square::ClassInfo, Data));

  // The completed buffer is compressed with its own first bytes fed forward;
  // the next three blocks come straight from the data while the buffer still
  // holds bytes 0..15; the finish block holds 0x80 and the length.
  TSquareProbe H;
  H.StartDigest();
  H.CompressBuffer(Data.data());
  for (size_t At = 16; At < 64; At += 16) H.Compress(Data.data() + At);
  // 64 bytes end on a block boundary, so the marker opens a fresh block holding the bit count 512.
  Bytes Last = LengthBlock(64);
  Last[0] = static_cast<char>(0x80);
  H.CompressBuffer(Last.data());
  EXPECT_EQ(DigestHex(H), Split);
}

TEST(SquareHash, EightBytesInTheLastBlockTakeASecondBlockForTheLength) {
  // With 7 bytes the marker sits at offset 7 and the length still fits; with 8 the marker takes
  // offset 8, where the length goes; with 15 it fills the last byte.
  for (size_t N : {7, 8, 15}) {
    const Bytes Data = Pattern(N, static_cast<uint32_t>(N));
    TSquareProbe H;
    H.StartDigest();
    Bytes First(16, '\0');
    std::memcpy(First.data(), Data.data(), N);
    First[N] = static_cast<char>(0x80);
    if (N >= 8) {
      H.CompressBuffer(First.data());
      H.CompressBuffer(LengthBlock(static_cast<uint32_t>(N)).data());
    } else {
      // Copies only the bit count, at offsets 8..15, behind the data and marker.
      std::memcpy(First.data() + 8, LengthBlock(static_cast<uint32_t>(N)).data() + 8, 8);
      H.CompressBuffer(First.data());
    }
    EXPECT_EQ(DigestHex(H), DigestOf(&THash_Square::ClassInfo, Data)) << N;
  }
}
