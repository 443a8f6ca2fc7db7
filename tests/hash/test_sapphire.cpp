#include "tests/hash/HashTestUtil.h"
#include "cipherlib/hashes/Sapphire.h"

using namespace hashtest;

namespace {
const THashClass SapphireClasses[] = {&THash_Sapphire128::ClassInfo, &THash_Sapphire160::ClassInfo,
                                      &THash_Sapphire192::ClassInfo, &THash_Sapphire224::ClassInfo,
                                      &THash_Sapphire256::ClassInfo, &THash_Sapphire288::ClassInfo,
                                      &THash_Sapphire320::ClassInfo};
}  // namespace

// The digest size enters the finish, so no digest is a prefix of a longer
// class's digest of the same input.
TEST(Sapphire, SizesDiffer) {
  const Bytes Data = PatternText(1000, 3);
  std::vector<std::string> Seen;
  for (THashClass C : SapphireClasses) {
    const std::string D = DigestHex(C, Data);
    for (const std::string& Shorter : Seen) EXPECT_NE(D.substr(0, Shorter.size()), Shorter) << C->ClassName;
    Seen.push_back(D);
  }
}

// A second finish feeds the record again and XORs its output bytes into the
// digest already there; the first digest is not replaced.
TEST(Sapphire, SecondFinishXorsIntoTheFirstDigest) {
  for (THashClass C : SapphireClasses) {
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
    for (int32_t I = 0; I < N; ++I) Expected[I] = static_cast<char>(Expected[I] ^ Zeroed->DigestBytes()[I]);
    EXPECT_EQ(ToLowerHex(H->DigestBytes(), N), ToLowerHex(reinterpret_cast<const uint8_t*>(Expected.data()), N))
        << C->ClassName;
    EXPECT_NE(ToLowerHex(Zeroed->DigestBytes(), N), DigestHex(C, "abc")) << C->ClassName;
  }
}
