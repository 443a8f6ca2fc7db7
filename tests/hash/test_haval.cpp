/*
 * Checks the Haval classes' pass count and final padding against the vector file and against
 * compressions done by hand. THavalProbe reads the protected pass count, which is compared with
 * what DefaultPasses derives from the digest size.
 */
#include "tests/hash/HashTestUtil.h"
#include "cipherlib/hashes/Haval.h"

using namespace hashtest;

namespace {

// The pass count of any Haval object.
struct THavalProbe : THash_Haval256 {
  // A pointer to member formed through the derived class can be applied to any THash_Haval256,
  // which a plain H.PassCount would not allow.
  static int32_t PassesOf(const THash_Haval256& H) { return H.*(&THavalProbe::PassCount); }
};

// Up to 20 bytes take 3 passes, up to 28 take 4, larger take 5: 16 gives 3, 24 gives 4, 32 gives
// 5.
int DefaultPasses(int32_t DigestSize) { return DigestSize <= 20 ? 3 : DigestSize <= 28 ? 4 : 5; }

}  // namespace

// The vectors choose their pass count (tests/vectorfiles); a new object
// picks it by its digest size.
TEST(Haval, NewObjectsTakeThePassCountOfTheirSize) {
  int Defaults = 0;
  for (const TVector& V : ReadVectors("haval.txt")) {
    const THashClass C = FindHashClass(V.at("class"));
    ASSERT_NE(C, nullptr) << V.Where();
    const int Passes = std::stoi(V.at("passes"));
    std::unique_ptr<THash_Haval256> H(static_cast<THash_Haval256*>(THash::Create(C)));
    H->ChoosePasses(Passes);
    EXPECT_EQ(THavalProbe::PassesOf(*H), Passes) << V.Where();
    // Only vectors at the size's own count are checked against a fresh class digest.
    if (Passes == DefaultPasses(C->DigestSize())) {
      EXPECT_EQ(DigestHex(C, V.Input()), V["digest"]) << V.Where();
      ++Defaults;
    }
  }
  EXPECT_EQ(Defaults, 5 * 7);
}

TEST(Haval, ChoosePassesKeepsACountOfThreeToFiveAndOtherwiseFollowsTheSize) {
  struct {
    THashClass Class;
    int Default;
  } Cases[] = {{&THash_Haval128::ClassInfo, 3},
               {&THash_Haval160::ClassInfo, 3},
               {&THash_Haval192::ClassInfo, 4},
               {&THash_Haval224::ClassInfo, 4},
               {&THash_Haval256::ClassInfo, 5}};
  for (const auto& Case : Cases) {
    std::unique_ptr<THash_Haval256> H(static_cast<THash_Haval256*>(THash::Create(Case.Class)));
    // Counts outside 3 to 5, including 0 and negatives, fall back to the size's default.
    for (int N : {2, 6, 0, -1}) {
      H->ChoosePasses(N);
      EXPECT_EQ(THavalProbe::PassesOf(*H), Case.Default) << Case.Class->ClassName << " " << N;
    }
    // A count other than the default, so the digest must differ from a fresh object's.
    H->ChoosePasses(Case.Default == 3 ? 5 : 3);
    const int Chosen = THavalProbe::PassesOf(*H);
    const std::string First = DigestInPieces(*H, "abc");
    // Later runs keep the chosen count.
    EXPECT_EQ(DigestInPieces(*H, "abc"), First);
    EXPECT_EQ(THavalProbe::PassesOf(*H), Chosen);
    EXPECT_NE(First, DigestHex(Case.Class, "abc"));
  }
}

TEST(Haval, LastBlocksOf118To127BytesTakeTwoCompressions) {
  // From 118 bytes on, the 0x01 marker lands where the trailer starts at byte 118, so padding
  // needs a second block.
  for (size_t Tail = 118; Tail <= 127; ++Tail) {
    const Bytes Data = PatternText(128 + Tail, static_cast<uint32_t>(Tail));
    const std::string Whole = DigestHex(&THash_Haval256::ClassInfo, Data);
    EXPECT_EQ(DigestHex(&THash_Haval256::ClassInfo, Data, {1}), Whole);
    EXPECT_EQ(DigestHex(&THash_Haval256::ClassInfo, Data, {127, 2, 50}), Whole);

    // By hand: the data block, the tail with 0x01 and zeros, then a block of
    // zeros, the size bytes and the length.
    THash_Haval256 H;
    H.StartDigest();
    H.CompressBlock5(reinterpret_cast<const uint8_t*>(Data.data()));
    uint8_t B[128] = {};
    std::memcpy(B, Data.data() + 128, Tail);
    B[Tail] = 0x01;
    H.CompressBlock5(B);
    std::memset(B, 0, sizeof(B));
    B[118] = 0x29;  // 5 passes, version 1
    B[119] = 0x40;  // 256 bits
    // The data is 246 to 255 bytes, so the bit count fits four bytes and bytes 124 to 127 stay
    // zero.
    const uint32_t Bits = static_cast<uint32_t>(Data.size() * 8);
    std::memcpy(B + 120, &Bits, 4);
    H.CompressBlock5(B);
    EXPECT_EQ(DigestHex(H), Whole) << Tail;
  }
}
