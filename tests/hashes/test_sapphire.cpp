/*
 * Tests the Sapphire family: fixed digests for short inputs, distinct results for each digest size
 * whatever the cuts into Feed calls, Feed lengths of zero or below adding nothing, and a second
 * FinishDigest combining with the first. Objects come from class info or direct construction, and
 * results are compared as hex strings from DigestOf, DigestHex and Hex.
 */
#include "HashTesting.h"
#include "hashes/Sapphire.h"

using namespace hashtest;

namespace {
const THashClass SapphireClasses[] = {&THash_Sapphire128::ClassInfo, &THash_Sapphire160::ClassInfo,
                                      &THash_Sapphire192::ClassInfo, &THash_Sapphire224::ClassInfo,
                                      &THash_Sapphire256::ClassInfo, &THash_Sapphire288::ClassInfo,
                                      &THash_Sapphire320::ClassInfo};
}  // namespace

TEST(Sapphire, OwnDigests) {
  // No outside reference exists for these values, so any change to the algorithm's output breaks
  // them.
  EXPECT_EQ(DigestOf(&THash_Sapphire128::ClassInfo, ""), "5bef616967bffe6e5c1b958f09c8cb84");
  EXPECT_EQ(DigestOf(&THash_Sapphire128::ClassInfo, "abc"), "95f1efe49f223b5bc9db58dbb3fbc0ce");
  EXPECT_EQ(DigestOf(&THash_Sapphire320::ClassInfo, "abc"),
            "da8b07a2cf5ab6a002d609fa658651a2338e603888797eb4f298a77214d87e3c707a05b38bfd9b2c");
}

TEST(Sapphire, SizesDifferAndPiecesDoNot) {
  const Bytes Data = Pattern(1000, 3);
  std::vector<std::string> Seen;
  for (THashClass C : SapphireClasses) {
    const std::string D = DigestOf(C, Data);
    EXPECT_EQ(D.size(), 2u * C->DigestSize());
    // The same input cut differently, including a cut list holding a zero, must give the digest of
    // the whole input.
    EXPECT_EQ(DigestOf(C, Data, {1}), D) << C->ClassName;
    EXPECT_EQ(DigestOf(C, Data, {3, 500, 0}), D) << C->ClassName;
    // No digest is a prefix of a longer class's digest of the same input.
    for (const std::string& Shorter : Seen) EXPECT_NE(D.substr(0, Shorter.size()), Shorter) << C->ClassName;
    // SapphireClasses runs from 128 to 320 bits, so each digest is checked against every shorter
    // one already seen.
    Seen.push_back(D);
  }
}

TEST(Sapphire, EmptyFeedChangesNothing) {
  THash_Sapphire160 H;
  H.StartDigest();
  H.Feed("ab", 2);
  // Both a zero and a negative length with a non-empty pointer must count as no input, leaving the
  // digest of "abc".
  H.Feed("x", 0);
  H.Feed("x", -1);
  H.Feed("c", 1);
  H.FinishDigest();
  EXPECT_EQ(DigestHex(H), DigestOf(&THash_Sapphire160::ClassInfo, "abc"));
}

// A second finish feeds the record again and XORs its output bytes into the
// digest already there; the first digest is not replaced.
TEST(Sapphire, SecondFinishXorsIntoTheFirstDigest) {
  for (THashClass C : SapphireClasses) {
    // Zeroed gets the same state as H so that its second finish, written into zeros, shows the raw
    // bytes a second finish produces.
    std::unique_ptr<THash> H(THash::Create(C)), Zeroed(THash::Create(C));
    const int32_t N = C->DigestSize();
    for (THash* X : {H.get(), Zeroed.get()}) {
      X->StartDigest();
      X->Feed("abc", 3);
      X->FinishDigest();
    }
    const Bytes First(reinterpret_cast<char*>(H->DigestBytes()), N);
    std::memset(Zeroed->DigestBytes(), 0, N);  // the same state, but an empty digest area
    H->FinishDigest();
    Zeroed->FinishDigest();
    Bytes Expected = First;
    // Expected is the first digest XORed with those raw bytes.
    for (int32_t I = 0; I < N; ++I) Expected[I] = static_cast<char>(Expected[I] ^ Zeroed->DigestBytes()[I]);
    EXPECT_EQ(Hex(H->DigestBytes(), N), Hex(reinterpret_cast<const uint8_t*>(Expected.data()), N)) << C->ClassName;
    // The second finish's own bytes differ from the first digest, so feeding the record again has
    // moved the state.
    EXPECT_NE(Hex(Zeroed->DigestBytes(), N), DigestOf(C, "abc")) << C->ClassName;
  }
}
