// What the classes with a byte count and a block buffer share: the length
// field of their finish, and a finish that restarts nothing.
#include "tests/hash/HashTestUtil.h"
#include "cipherlib/hashes/Checksum.h"
#include "cipherlib/hashes/Haval.h"
#include "cipherlib/hashes/SHA.h"
#include "cipherlib/hashes/Sapphire.h"
#include "cipherlib/hashes/SnefruTiger.h"
#include "cipherlib/hashes/SquareHash.h"

using namespace hashtest;

namespace {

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
    const Bytes Data = PatternText(N, 17);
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
  const Bytes First = PatternText(200, 31), More = PatternText(150, 32);  // both leave partial blocks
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
  EXPECT_NE(DigestHex(H), DigestHex(&T::ClassInfo, More)) << Name;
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
