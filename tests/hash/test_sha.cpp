#include "tests/hash/HashTestUtil.h"
#include "tests/support/CpuFormTest.h"
#include "cipherlib/hashes/SHA.h"

using namespace hashtest;

class ScheduleForm : public TCpuFormTest<TExpandSchedule> {};

// W[t] for t below 16 is the block's big-endian word t, and every later word
// the xor of words t-3, t-8, t-14 and t-16, rotated by 1 for SHA-1.
TEST_P(ScheduleForm, ExpandsTheBlocksBigEndianWords) {
  for (uint32_t Seed = 1; Seed <= 50; ++Seed) {
    const Bytes Block = PatternText(64, Seed);
    const Bytes Before = Block;
    const auto* B = reinterpret_cast<const uint8_t*>(Block.data());
    for (bool Rotate : {false, true}) {
      uint32_t W[80];
      Routines()(W, B, Rotate);
      for (int T = 0; T < 80; ++T) {
        uint32_t Want = 0;
        if (T < 16) {
          Want = uint32_t(B[4 * T]) << 24 | uint32_t(B[4 * T + 1]) << 16 | uint32_t(B[4 * T + 2]) << 8 | B[4 * T + 3];
        } else {
          Want = W[T - 3] ^ W[T - 8] ^ W[T - 14] ^ W[T - 16];
          if (Rotate) Want = Want << 1 | Want >> 31;
        }
        ASSERT_EQ(W[T], Want) << "seed " << Seed << " word " << T << " rotate " << Rotate;
      }
    }
    EXPECT_EQ(Block, Before);  // the block is only read
  }
}

INSTANTIATE_CPU_FORMS(ScheduleForm, ExpandScheduleForms);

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

namespace {
// THash_SHA1 with its blocks compressed by one given form.
class TSha1Through : public THash_SHA1 {
public:
  explicit TSha1Through(TSha1Blocks AForm) : Form(AForm) {}
  void CompressBlock(const uint8_t* Block) override { Form(ChainState, Block, 1); }

protected:
  void CompressBlocks(const uint8_t* Blocks, size_t Count) override { Form(ChainState, Blocks, Count); }

private:
  TSha1Blocks Form;
};
}  // namespace

class Sha1Form : public TCpuFormTest<TSha1Blocks> {};

// The published digests, for data fed whole (many blocks to one call) and
// in pieces (blocks one at a time through the buffer).
TEST_P(Sha1Form, GivesThePublishedDigests) {
  TSha1Through H(Routines());
  int Count = 0;
  for (const TVector& V : ReadVectors("sha.txt", "THash_SHA1")) {
    EXPECT_EQ(DigestInPieces(H, V.Input()), V["digest"]) << V.Where();
    EXPECT_EQ(DigestInPieces(H, V.Input(), {1, 63, 130}), V["digest"]) << V.Where();
    ++Count;
  }
  EXPECT_GT(Count, 0);
  const Bytes Long = PatternText(64 * 40 + 17, 41);
  EXPECT_EQ(DigestInPieces(H, Long), DigestHex(&THash_SHA1::ClassInfo, Long));
  EXPECT_EQ(DigestInPieces(H, Long, {1, 63, 130}), DigestHex(&THash_SHA1::ClassInfo, Long));
}

INSTANTIATE_CPU_FORMS(Sha1Form, Sha1BlockForms);
