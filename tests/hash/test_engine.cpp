// The block engine of MD4 and the classes on it: the engine's finishing and
// length field, and the wiped state (their vectors: tests/vectorfiles).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "tests/hash/HashTestUtil.h"
#include "cipherlib/hashes/MD4.h"
#include "cipherlib/hashes/RipeMD.h"

using namespace hashtest;

namespace {

template <class T>
THash* PlaceAt(void* Storage) {
  return new (Storage) T;
}

struct TClassCase {
  THashClass Class;
  int32_t Size;
  THash* (*Place)(void* Storage);
};

const TClassCase EngineClasses[] = {
    {&THash_MD4::ClassInfo, 16, &PlaceAt<THash_MD4>},
    {&THash_MD5::ClassInfo, 16, &PlaceAt<THash_MD5>},
    {&THash_RipeMD128::ClassInfo, 16, &PlaceAt<THash_RipeMD128>},
    {&THash_RipeMD160::ClassInfo, 20, &PlaceAt<THash_RipeMD160>},
    {&THash_RipeMD256::ClassInfo, 32, &PlaceAt<THash_RipeMD256>},
    {&THash_RipeMD320::ClassInfo, 40, &PlaceAt<THash_RipeMD320>},
};

class EngineClass : public testing::TestWithParam<TClassCase> {};

std::string CaseName(const testing::TestParamInfo<TClassCase>& I) {
  return std::string(I.param.Class->ClassName.substr(6));
}

// A second finish pads the first digest again: the buffer is zero, the
// marker goes at ByteCount mod 64 and the length field is the same.
template <class T>
struct TProbe : T {
  using T::ByteCount;
  using T::ChainState;
  using T::T;
};

template <class T>
void CheckSecondFinish(const std::string& Data) {
  TProbe<T> H;
  H.StartDigest();
  H.Feed(Data.data(), static_cast<int32_t>(Data.size()));
  H.FinishDigest();
  const std::string First(reinterpret_cast<char*>(H.DigestBytes()), H.DigestSize());

  TProbe<T> Expect;
  Expect.StartDigest();
  std::memcpy(Expect.ChainState, H.ChainState, sizeof H.ChainState);
  uint8_t Block[64] = {};
  const uint32_t Pos = Data.size() % 64, Bits = static_cast<uint32_t>(Data.size() * 8);
  Block[Pos] = 0x80;
  if (Pos >= 56) {
    Expect.CompressBlock(Block);
    std::memset(Block, 0, 64);
  }
  std::memcpy(Block + 56, &Bits, 4);
  Expect.CompressBlock(Block);

  H.FinishDigest();
  const std::string Second(reinterpret_cast<char*>(H.DigestBytes()), H.DigestSize());
  EXPECT_NE(First, Second);
  EXPECT_EQ(Second, std::string(reinterpret_cast<char*>(Expect.DigestBytes()), Expect.DigestSize()));
  EXPECT_EQ(H.ByteCount, Data.size());
}

TEST(Engine, SecondFinishCompressesTheFirstDigestOnce) {
  CheckSecondFinish<THash_MD5>("abc");
  CheckSecondFinish<THash_MD4>(std::string(60, 'x'));
  CheckSecondFinish<THash_RipeMD256>(std::string(64, 'y'));
  CheckSecondFinish<THash_RipeMD320>(std::string(130, 'z'));
}

// From 2^29 bytes on, the length field holds the bit count modulo 2^32.
TEST(Engine, LengthFieldKeepsTheLow32BitsOfTheBitCount) {
  TProbe<THash_RipeMD160> H;
  H.StartDigest();
  H.Feed("abc", 3);
  H.ByteCount += 1u << 29;  // as if 512 MiB had been fed before; same place in the block
  H.FinishDigest();

  TProbe<THash_RipeMD160> Expect;
  Expect.StartDigest();
  uint8_t Block[64] = {'a', 'b', 'c', 0x80};
  Block[56] = 24;
  Expect.CompressBlock(Block);
  EXPECT_EQ(ToLowerHex(H.DigestBytes(), 20), ToLowerHex(Expect.DigestBytes(), 20));
}

TEST(Engine, RipeMD256IgnoresTheLastTwoStateWords) {
  TProbe<THash_RipeMD256> H;
  H.StartDigest();
  EXPECT_EQ(H.ChainState[8], 0x01234567u);
  EXPECT_EQ(H.ChainState[9], 0x3C2D1E0Fu);
  H.ChainState[8] = 0xDEADBEEF;
  H.ChainState[9] = 0;
  H.Feed("abc", 3);
  H.FinishDigest();
  EXPECT_EQ(ToLowerHex(H.DigestBytes(), 32), DigestHex(&THash_RipeMD256::ClassInfo, "abc"));
}

// The state of a destroyed object is inspected in storage the test owns.
// The whole ten-word area goes, also the words beyond a shorter digest, and
// also when the object was fed without ever being started.
TEST_P(EngineClass, DestructorZeroesTheWholeDigestAreaStartedOrNot) {
  const TClassCase& P = GetParam();
  const std::string Data = PatternText(200, 3);  // more than a block, so a fed state changes
  for (bool Started : {true, false}) {
    alignas(std::max_align_t) uint8_t Storage[512];
    static_assert(sizeof(THash_RipeMD320) <= sizeof Storage);
    THash* Placed = P.Place(Storage);
    if (Started) Placed->StartDigest();
    Placed->Feed(Data.data(), static_cast<int32_t>(Data.size()));
    if (Started) Placed->FinishDigest();
    const size_t Offset = Placed->DigestBytes() - Storage;
    const std::string Zeros(40, '\0');
    ASSERT_NE(std::string(reinterpret_cast<char*>(Storage + Offset), P.Size), Zeros.substr(0, P.Size));
    Placed->~THash();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Storage + Offset), 40), Zeros) << (Started ? "started" : "fed only");
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, EngineClass, testing::ValuesIn(EngineClasses), CaseName);

}  // namespace

// Texts longer than one Feed can take (key texts, digests of texts) reach the
// hash whole, not cut to the low 32 bits of their length.
TEST(FeedAll, HandsOnInputsOfAnyLength) {
  struct TPieces : THash {
    std::vector<std::pair<const uint8_t*, int32_t>> Seen;
    void Feed(const void* Data, int32_t Size) override { Seen.emplace_back(static_cast<const uint8_t*>(Data), Size); }
  } H;
  // Address space only: the pieces are counted, never read.
  const size_t Size = (size_t(1) << 32) + 5;
  void* Area = mmap(nullptr, Size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(Area, MAP_FAILED);
  H.FeedAll(Area, Size);
  size_t Total = 0;
  for (const auto& [Data, N] : H.Seen) {
    EXPECT_GT(N, 0);
    EXPECT_EQ(Data, static_cast<const uint8_t*>(Area) + Total);
    Total += static_cast<size_t>(N);
  }
  EXPECT_EQ(Total, Size);
  munmap(Area, Size);

  H.Seen.clear();
  H.FeedAll(nullptr, 0);
  EXPECT_TRUE(H.Seen.empty());
}
