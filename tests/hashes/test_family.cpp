// What every class of these families shares: its reference digest, its
// digest wiped on destruction, and a restart that forgets the last run.
#include <new>

#include "HashTesting.h"
#include "hashes/Checksum.h"
#include "hashes/Haval.h"
#include "hashes/SHA.h"
#include "hashes/Sapphire.h"
#include "hashes/SnefruTiger.h"
#include "hashes/SquareHash.h"

using namespace hashtest;

namespace {

const THashClass FamilyClasses[] = {
    &THash_SHA::ClassInfo,         &THash_SHA1::ClassInfo,        &THash_Haval128::ClassInfo,
    &THash_Haval160::ClassInfo,    &THash_Haval192::ClassInfo,    &THash_Haval224::ClassInfo,
    &THash_Haval256::ClassInfo,    &THash_Sapphire128::ClassInfo, &THash_Sapphire160::ClassInfo,
    &THash_Sapphire192::ClassInfo, &THash_Sapphire224::ClassInfo, &THash_Sapphire256::ClassInfo,
    &THash_Sapphire288::ClassInfo, &THash_Sapphire320::ClassInfo, &THash_Snefru::ClassInfo,
    &THash_Square::ClassInfo,      &THash_Tiger::ClassInfo,       &THash_XOR16::ClassInfo,
    &THash_XOR32::ClassInfo,       &THash_CRC16_CCITT::ClassInfo, &Thash_CRC16_Standard::ClassInfo,
    &THash_CRC32::ClassInfo,
};

const Bytes SelfTest() { return Bytes(reinterpret_cast<const char*>(SelfTestInput()), 32); }

// Runs a digest in an object built in our own storage (or only feeds it,
// never started), destroys it and reports whether its digest bytes were
// left as zeros.
template <class T>
bool DigestZeroedOnDestruction(bool Started) {
  alignas(T) unsigned char Storage[sizeof(T)];
  T* H = new (Storage) T;
  const Bytes Data = Pattern(200, 5);  // more than any block, so a fed state changes
  if (Started) H->StartDigest();
  H->Feed(Data.data(), static_cast<int32_t>(Data.size()));
  if (Started) H->FinishDigest();
  const size_t Offset = H->DigestBytes() - Storage;
  const int32_t Size = H->DigestSize();
  bool AnyNonZero = false;
  for (int32_t I = 0; I < Size; ++I) AnyNonZero |= Storage[Offset + I] != 0;
  H->~T();
  bool Zeroed = AnyNonZero;  // a digest of zeros would prove nothing
  for (int32_t I = 0; I < Size; ++I) Zeroed &= Storage[Offset + I] == 0;
  return Zeroed;
}

// Digest of Data after the byte count has been raised by Extra, as if
// Extra more bytes had gone before (their content aside).
template <class T>
struct TCountProbe : T {
  void Raise(uint32_t Extra) { this->ByteCount += Extra; }
};
template <class T>
std::string DigestWithCountRaised(const Bytes& Data, uint32_t Extra) {
  TCountProbe<T> H;
  H.StartDigest();
  H.Feed(Data.data(), static_cast<int32_t>(Data.size()));
  H.Raise(Extra);
  H.FinishDigest();
  return DigestHex(H);
}

template <class T>
void ExpectBitCountModulo2To32() {
  for (size_t N : {3, 200}) {
    const Bytes Data = Pattern(N, 17);
    const std::string Plain = DigestWithCountRaised<T>(Data, 0);
    // 2^29 bytes are 2^32 bits: the length field wraps back to the same value.
    EXPECT_EQ(DigestWithCountRaised<T>(Data, 1u << 29), Plain) << T::ClassInfo.ClassName << " " << N;
    EXPECT_NE(DigestWithCountRaised<T>(Data, 1u << 28), Plain) << T::ClassInfo.ClassName << " " << N;
  }
}

}  // namespace

TEST(HashFamilies, LengthFieldHoldsTheBitCountModulo2To32) {
  ExpectBitCountModulo2To32<THash_SHA>();
  ExpectBitCountModulo2To32<THash_Tiger>();
  ExpectBitCountModulo2To32<THash_Haval128>();
  ExpectBitCountModulo2To32<THash_Haval256>();
  ExpectBitCountModulo2To32<THash_Snefru>();
  ExpectBitCountModulo2To32<THash_Square>();
  ExpectBitCountModulo2To32<THash_Sapphire128>();
  ExpectBitCountModulo2To32<THash_Sapphire320>();
}

TEST(HashFamilies, ReferenceDigestIsTheDigestOfTheSelfTestInput) {
  for (THashClass C : FamilyClasses) {
    ASSERT_GT(C->DigestSize(), 0);
    EXPECT_EQ(Hex(C->ReferenceDigest(), C->DigestSize()), DigestOf(C, SelfTest())) << C->ClassName;
  }
}

TEST(HashFamilies, StartDigestForgetsTheLastRun) {
  for (THashClass C : FamilyClasses) {
    std::unique_ptr<THash> H(THash::Create(C));
    const std::string Fresh = DigestInPieces(*H, "abc");
    H->StartDigest();
    H->Feed("some other data fed before a restart", 36);
    H->FinishDigest();
    H->Feed("and more after the finish", 25);
    EXPECT_EQ(DigestInPieces(*H, "abc"), Fresh) << C->ClassName;
  }
}

TEST(HashFamilies, DestructionZeroesTheDigestStartedOrNot) {
  for (bool Started : {true, false}) {
    EXPECT_TRUE(DigestZeroedOnDestruction<THash_SHA1>(Started)) << Started;
    EXPECT_TRUE(DigestZeroedOnDestruction<THash_Tiger>(Started)) << Started;
    EXPECT_TRUE(DigestZeroedOnDestruction<THash_Haval160>(Started)) << Started;
    // Sapphire writes its digest area only when it finishes.
    if (Started) {
      EXPECT_TRUE(DigestZeroedOnDestruction<THash_Sapphire224>(Started));
    }
    EXPECT_TRUE(DigestZeroedOnDestruction<THash_Snefru>(Started)) << Started;
    EXPECT_TRUE(DigestZeroedOnDestruction<THash_Square>(Started)) << Started;
    EXPECT_TRUE(DigestZeroedOnDestruction<THash_XOR16>(Started)) << Started;
    EXPECT_TRUE(DigestZeroedOnDestruction<THash_CRC32>(Started)) << Started;
  }
}

namespace {

template <class T>
struct TStateProbe : T {
  using T::BlockBuffer;
  using T::ByteCount;
  using T::ChainState;
};

// After a finish the buffer holds only zeros, and a further Feed goes on
// from the digest as chaining value, the count kept: as a fresh object
// given that state would.
template <class T>
void ExpectFinishZeroesTheBufferAndFeedGoesOn() {
  const char* Name = T::ClassInfo.ClassName.data();
  const Bytes First = Pattern(200, 31), More = Pattern(150, 32);  // both leave partial blocks
  TStateProbe<T> H;
  H.StartDigest();
  H.Feed(First.data(), static_cast<int32_t>(First.size()));
  H.FinishDigest();
  EXPECT_EQ(Bytes(reinterpret_cast<char*>(H.BlockBuffer), sizeof H.BlockBuffer), Bytes(sizeof H.BlockBuffer, '\0'))
      << Name;
  EXPECT_EQ(H.ByteCount, First.size()) << Name;

  TStateProbe<T> Fresh;
  Fresh.StartDigest();
  std::memcpy(Fresh.ChainState, H.ChainState, sizeof H.ChainState);
  Fresh.ByteCount = H.ByteCount;
  for (THash* X : {static_cast<THash*>(&H), static_cast<THash*>(&Fresh)}) {
    X->Feed(More.data(), static_cast<int32_t>(More.size()));
    X->FinishDigest();
  }
  EXPECT_EQ(DigestHex(H), DigestHex(Fresh)) << Name;
  EXPECT_NE(DigestHex(H), DigestOf(&T::ClassInfo, More)) << Name;
}

}  // namespace

TEST(HashFamilies, FinishZeroesTheBufferAndAFeedGoesOnFromTheDigest) {
  ExpectFinishZeroesTheBufferAndFeedGoesOn<THash_Haval128>();
  ExpectFinishZeroesTheBufferAndFeedGoesOn<THash_Haval224>();
  ExpectFinishZeroesTheBufferAndFeedGoesOn<THash_Haval256>();
  ExpectFinishZeroesTheBufferAndFeedGoesOn<THash_Snefru>();
  ExpectFinishZeroesTheBufferAndFeedGoesOn<THash_Square>();
  ExpectFinishZeroesTheBufferAndFeedGoesOn<THash_Tiger>();
}
