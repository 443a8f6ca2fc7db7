/*
 * Checks the Snefru and Tiger classes in several ways. The final blocks are rebuilt by hand
 * through the public compression calls to show where padding and the 32-bit length go. Tiger's
 * pass count must be clamped to 3..32 and survive StartDigest. Each CPU form of Tiger's block
 * routine must give the published digests and agree with the class's own compression.
 * TTigerThrough sends both the single-block and multi-block calls to a chosen form, using the
 * object's ChainState and PassCount.
 */
#include "tests/hash/HashTestUtil.h"
#include "tests/support/CpuFormTest.h"
#include "cipherlib/hashes/SnefruTiger.h"

using namespace hashtest;

// Not published Snefru-256: byte order, feed-forward and length differ
// (its digests: snefru.txt).
TEST(Snefru, LengthSharesTheLastBlockWithUpTo23Bytes) {
  // Tails of 0 to 31 bytes follow one full 32-byte block. Length 23 is the last tail that fits
  // beside the length field.
  for (size_t Tail : {0, 1, 23, 24, 25, 31}) {
    const Bytes Data = PatternText(32 + Tail, static_cast<uint32_t>(Tail + 7));
    const std::string Whole = DigestHex(&THash_Snefru::ClassInfo, Data);
    EXPECT_EQ(DigestHex(&THash_Snefru::ClassInfo, Data, {1}), Whole);
    EXPECT_EQ(DigestHex(&THash_Snefru::ClassInfo, Data, {5, 31}), Whole);

    THash_Snefru H;
    H.StartDigest();
    H.CompressSnefruBlock(reinterpret_cast<const uint8_t*>(Data.data()));
    uint8_t B[32] = {};
    std::memcpy(B, Data.data() + 32, Tail);
    // The length sits at bytes 24..27 of a 32-byte block, with no 0x80 marker. A tail of 23 fits
    // in bytes 0..22. A tail of 24 would overlap the length, so it gets its own zero-padded block
    // first.
    if (Tail >= 24) {  // the tail with zeros, then a block of zeros and the length
      H.CompressSnefruBlock(B);
      std::memset(B, 0, sizeof(B));
    }
    // For example, a tail of 25 gives 57 bytes, so Bits is 456, copied in host byte order.
    const uint32_t Bits = static_cast<uint32_t>(Data.size() * 8);
    std::memcpy(B + 24, &Bits, 4);
    H.CompressSnefruBlock(B);
    EXPECT_EQ(DigestHex(H), Whole) << Tail;
  }
}

TEST(Tiger, FiftyFiveBytesFinishInOneCompressionAndFiftySixInTwo) {
  for (size_t N : {55, 56}) {
    const Bytes Data = PatternText(N, static_cast<uint32_t>(N));
    THash_Tiger H;
    H.StartDigest();
    uint8_t B[64] = {};
    std::memcpy(B, Data.data(), N);
    // Tiger's pad byte is 0x01. For 55 bytes it lands at index 55, and the length starts at 56 in
    // the same block. For 56 bytes it takes index 56, so the length needs a second block.
    B[N] = 0x01;
    if (N == 56) {
      H.CompressBlock(B);
      std::memset(B, 0, sizeof(B));
    }
    const uint32_t Bits = static_cast<uint32_t>(N * 8);
    // Only four length bytes are written; bytes 60..63 stay zero.
    std::memcpy(B + 56, &Bits, 4);
    H.CompressBlock(B);
    EXPECT_EQ(DigestHex(H), DigestHex(&THash_Tiger::ClassInfo, Data)) << N;
  }
}

namespace {
// TTigerProbe exposes the protected PassCount.
struct TTigerProbe : THash_Tiger {
  int32_t Passes() const { return PassCount; }
};
}  // namespace

TEST(Tiger, ClampPassesKeepsThreeToThirtyTwo) {
  TTigerProbe H;
  const std::string Three = DigestHex(&THash_Tiger::ClassInfo, "abc");
  // Values of 2, 33, 0 and -5 all fall outside 3..32, and each one resets the count to 3.
  for (int N : {2, 33, 0, -5}) {
    H.ClampPasses(N);
    EXPECT_EQ(H.Passes(), 3) << N;
  }
  EXPECT_EQ(DigestInPieces(H, "abc"), Three);

  std::string Previous = Three;
  for (int N : {4, 5, 32}) {
    H.ClampPasses(N);
    const std::string D = DigestInPieces(H, "abc");
    // The count is read after DigestInPieces has restarted the digest, so this checks that
    // StartDigest keeps it.
    EXPECT_EQ(H.Passes(), N);  // kept through StartDigest
    EXPECT_NE(D, Previous) << N;
    EXPECT_EQ(DigestInPieces(H, "abc"), D);
    Previous = D;
  }
}

namespace {
// THash_Tiger with its blocks compressed by one given form.
class TTigerThrough : public THash_Tiger {
public:
  explicit TTigerThrough(TTigerBlocks AForm) : Form(AForm) {}
  void CompressBlock(const uint8_t* Block) override { Form(ChainState, Block, 1, PassCount); }

protected:
  void CompressBlocks(const uint8_t* Blocks, size_t Count) override { Form(ChainState, Blocks, Count, PassCount); }

private:
  TTigerBlocks Form;
};
}  // namespace

class TigerForm : public TCpuFormTest<TTigerBlocks> {};

TEST_P(TigerForm, GivesThePublishedDigests) {
  TTigerThrough H(Routines());
  int Count = 0;
  for (const TVector& V : ReadVectors("tiger.txt", "THash_Tiger")) {
    // Vectors with a "passes" field are skipped, since H keeps its default three passes.
    if (V.Has("passes")) continue;  // three passes here
    EXPECT_EQ(DigestInPieces(H, V.Input()), V["digest"]) << V.Where();
    ++Count;
  }
  EXPECT_GT(Count, 0);
}

// Every pass count, and blocks fed whole or through the buffer, give the
// digests of the form the unit start chose.
TEST_P(TigerForm, AgreesWithTheChosenForm) {
  for (int Passes : {3, 4, 7, 32}) {
    // Sizes cover empty input, a 55-byte single-block finish, one exact block, and several blocks
    // with a tail.
    for (size_t Size : {0, 55, 64, 64 * 9 + 13, 64 * 40 + 63}) {
      const Bytes Data = PatternText(Size, static_cast<uint32_t>(Size * 33 + Passes));
      THash_Tiger Chosen;
      Chosen.ClampPasses(Passes);
      // Chosen uses the class's own compression, which is the reference each form must match.
      const std::string Want = DigestInPieces(Chosen, Data);
      TTigerThrough H(Routines());
      H.ClampPasses(Passes);
      EXPECT_EQ(DigestInPieces(H, Data), Want) << Passes << " passes, " << Size << " bytes";
      EXPECT_EQ(DigestInPieces(H, Data, {1, 63, 130}), Want) << Passes << " passes, " << Size << " bytes";
    }
  }
}

INSTANTIATE_CPU_FORMS(TigerForm, TigerBlockForms);
