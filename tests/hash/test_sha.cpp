#include "HashTestUtil.h"
#include "hashes/SHA.h"

using namespace hashtest;

TEST(Sha, BothScheduleFormsGiveTheSameWords) {
  for (uint32_t Seed = 1; Seed <= 50; ++Seed) {
    const Bytes Block = PatternText(64, Seed);
    const Bytes Before = Block;
    for (bool Rotate : {false, true}) {
      uint32_t A[80], B[80];
      ExpandScheduleSwap(A, reinterpret_cast<const uint8_t*>(Block.data()), Rotate);
      ExpandSchedulePlain(B, reinterpret_cast<const uint8_t*>(Block.data()), Rotate);
      ASSERT_EQ(0, std::memcmp(A, B, sizeof(A))) << Seed;
      // Word 0 is big-endian: its top byte is the block's first byte.
      EXPECT_EQ(A[0] >> 24, static_cast<uint8_t>(Block[0]));
    }
    EXPECT_EQ(Block, Before);  // the block is only read
  }
}

TEST(Sha, SecondFinishContinuesFromTheByteReversedWords) {
  // A second finish pads again from the same position with the same length
  // and compresses once more, from the first digest's words read
  // little-endian (the byte-reversed H0..H4).
  THash_SHA1 H;
  H.StartDigest();
  H.Feed("abc", 3);
  H.FinishDigest();
  const std::string First = DigestHex(H);
  uint8_t Digest1[20];
  std::memcpy(Digest1, H.DigestBytes(), 20);
  H.FinishDigest();
  const std::string Second = DigestHex(H);
  EXPECT_EQ(First, "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_NE(First, Second);

  // The same step by hand through the public compression.
  THash_SHA1 R;
  R.StartDigest();
  std::memcpy(R.DigestBytes(), Digest1, 20);  // words as they lie, unswapped
  uint8_t Pad[64] = {};
  Pad[3] = 0x80;
  Pad[63] = 24;
  R.CompressBlock(Pad);
  SwapWords32(reinterpret_cast<uint32_t*>(R.DigestBytes()), reinterpret_cast<uint32_t*>(R.DigestBytes()), 5);
  EXPECT_EQ(DigestHex(R), Second);
}

TEST(Sha, UnitStartChoosesTheScheduleFormByProcessorClass) {
  LibraryStart();
  EXPECT_EQ(ExpandSchedule, CpuClass() > 3 ? &ExpandScheduleSwap : &ExpandSchedulePlain);
}

// Where the processor has SHA instructions the unit start takes them; the
// straight-line steps that every other processor runs must agree.
TEST(Sha, Sha1GivesTheSameDigestsWithoutTheProcessorsShaInstructions) {
  LibraryStart();
  struct TRestore {
    ~TRestore() { ChooseSha1Blocks(CpuClass()); }
  } Restore;
  const Bytes Long = PatternText(64 * 40 + 17, 41);
  ChooseSha1Blocks(CpuClass());
  const std::string Chosen = DigestHex(&THash_SHA1::ClassInfo, Long);
  ChooseSha1Blocks(0);
  EXPECT_EQ(DigestHex(&THash_SHA1::ClassInfo, Long), Chosen);
  EXPECT_EQ(DigestHex(&THash_SHA1::ClassInfo, Long, {1, 63, 130}), Chosen);
  int Count = 0;
  for (const TVector& V : ReadVectors("sha.txt", "THash_SHA1")) {
    EXPECT_EQ(DigestHex(&THash_SHA1::ClassInfo, V.Input()), V["digest"]) << V.Where();
    ++Count;
  }
  EXPECT_GT(Count, 0);
}
