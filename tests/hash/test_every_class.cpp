// What every registered hash and checksum class must share with the base:
// its start and finish reach the protection hook, its digest bytes are the
// live state, and the key stream feeds that state to the hash as it lies.
#include <gtest/gtest.h>

#include <memory>

#include "HashTest.h"
#include "hashes/Checksum.h"
#include "hashes/Sapphire.h"

using namespace hashtest;

namespace {

std::vector<THashClass> RegisteredClasses() {
  std::vector<THashClass> Out;
  for (const THashListEntry& E : HashClassList()) Out.push_back(E.Class);
  return Out;
}

std::string DigestNow(THash& H) { return std::string(reinterpret_cast<char*>(H.DigestBytes()), H.DigestSize()); }

// Inverts whatever it is given to obscure.
struct TInverter : TProtection {
  using TProtection::TProtection;
  void ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction A) override {
    if (A == acObscure)
      for (int32_t I = 0; I < Size; ++I) Buffer[I] ^= 0xFF;
  }
};

const std::string Data = "data for every class of the registry";

TEST(EveryClass, StartAndFinishReachTheProtectionHook) {
  const std::vector<THashClass> Classes = RegisteredClasses();
  ASSERT_EQ(Classes.size(), 28u);
  for (THashClass C : Classes) {
    const std::string Plain = DigestOf(C, Data);

    // The key's digest is folded in at the start, through DigestBytes.
    std::unique_ptr<THash> Keyed(THash::Create(C, new TMAC("key text")));
    Keyed->StartDigest();
    Keyed->Feed(Data.data(), static_cast<int32_t>(Data.size()));
    Keyed->FinishDigest();
    const std::string K = DigestOf(C, "key text");
    std::unique_ptr<THash> H(THash::Create(C));
    H->StartDigest();
    for (size_t I = 0; I < K.size(); ++I) H->DigestBytes()[I] ^= static_cast<uint8_t>(K[I]);
    H->Feed(Data.data(), static_cast<int32_t>(Data.size()));
    H->FinishDigest();
    EXPECT_EQ(DigestNow(*Keyed), DigestNow(*H)) << C->ClassName;
    EXPECT_NE(DigestNow(*Keyed), Plain) << C->ClassName;

    // Any other attached object codes the finished digest in place.
    std::unique_ptr<THash> Sealed(THash::Create(C, new TInverter));
    Sealed->StartDigest();
    Sealed->Feed(Data.data(), static_cast<int32_t>(Data.size()));
    Sealed->FinishDigest();
    std::string Inverted = Plain;
    for (char& Ch : Inverted) Ch = static_cast<char>(Ch ^ 0xFF);
    EXPECT_EQ(DigestNow(*Sealed), Inverted) << C->ClassName;
  }
}

// A key-stream step feeds the hash its own digest area, not a copy: bytes
// that the hash reads after its state has changed (behind a completed block,
// or behind the previous byte of a running sum) are the changed ones. The
// two CRCs hand the whole area to the table update before the sum changes.
TEST(EveryClass, KeyStreamFeedsTheLiveDigestArea) {
  for (THashClass C : RegisteredClasses()) {
    const bool ReadsFirst = C == &Thash_CRC16_Standard::ClassInfo || C == &THash_CRC32::ClassInfo;
    const int32_t Unit = C == &THash_XOR32::ClassInfo ? 2 : 1;  // odd calls change its sum
    bool AnyDifference = false;
    // One byte short of a block of 16, 32, 64 or 128 bytes.
    for (int32_t Before : {3, 15, 31, 63, 127}) {
      const std::string Prefix = Noise(Before, static_cast<uint32_t>(Before));
      auto Run = [&](auto&& FeedArea) {
        std::unique_ptr<THash> H(THash::Create(C));
        H->StartDigest();
        H->Feed(Prefix.data(), Before);
        FeedArea(*H, H->DigestSize());
        H->FinishDigest();
        return DigestNow(*H);
      };
      const std::string OneCall = Run([](THash& H, int32_t N) { H.Feed(H.DigestBytes(), N); });
      const std::string Live = Run([&](THash& H, int32_t N) {
        for (int32_t I = 0; I < N; I += Unit) H.Feed(H.DigestBytes() + I, Unit);
      });
      const std::string Copy = Run([](THash& H, int32_t N) {
        const std::string Area(reinterpret_cast<char*>(H.DigestBytes()), N);
        H.Feed(Area.data(), N);
      });
      EXPECT_EQ(OneCall, ReadsFirst ? Copy : Live) << C->ClassName << " after " << Before;
      AnyDifference |= Live != Copy;
    }
    // Sapphire's steps never touch its digest area; for every other class
    // the fixtures above reach a byte that changes under the hash.
    const bool Sapphire = std::unique_ptr<THash>(THash::Create(C))->InheritsFrom(&THash_Sapphire320::ClassInfo);
    EXPECT_EQ(AnyDifference, !Sapphire) << C->ClassName;
  }
}

}  // namespace

namespace {

// The same two pieces with and without a Feed of no data between them (the
// Square hash depends on how its input is cut).
TEST(EveryClass, FeedWithoutDataChangesNothing) {
  for (THashClass C : RegisteredClasses()) {
    std::string Digests[2];
    for (bool WithNull : {false, true}) {
      std::unique_ptr<THash> H(THash::Create(C));
      H->StartDigest();
      H->Feed(Data.data(), 10);
      if (WithNull) H->Feed(nullptr, 100);
      H->Feed(Data.data() + 10, static_cast<int32_t>(Data.size()) - 10);
      H->FinishDigest();
      Digests[WithNull] = DigestNow(*H);
    }
    EXPECT_EQ(Digests[1], Digests[0]) << C->ClassName;
  }
}

}  // namespace
