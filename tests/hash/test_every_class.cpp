// What every registered hash and checksum class must do. The classes come
// from the registry, so a class is checked as soon as it is registered; what
// is particular to one class is data here, each entry with its reason, and a
// class that neither behaves as the rule says nor is listed fails.
#include <new>
#include <random>

#include "tests/hash/HashTestUtil.h"
#include "cipherlib/hashes/Checksum.h"
#include "cipherlib/hashes/Haval.h"
#include "cipherlib/hashes/MD4.h"
#include "cipherlib/hashes/RipeMD.h"
#include "cipherlib/hashes/SHA.h"
#include "cipherlib/hashes/Sapphire.h"
#include "cipherlib/hashes/SnefruTiger.h"
#include "cipherlib/hashes/SquareHash.h"

using namespace hashtest;

namespace {

class EveryHash : public testing::TestWithParam<THashClass> {
protected:
  THashClass Class() const { return GetParam(); }
  std::unique_ptr<THash> New(TProtection* Attached = nullptr) const {
    return std::unique_ptr<THash>(THash::Create(GetParam(), Attached));
  }
};

const std::string Data = "data for every class of the registry";

// ---------------------------------------------------------------- digests

TEST_P(EveryHash, DigestSizeAndReferenceDigestAgree) {
  const int32_t Size = Class()->DigestSize();
  ASSERT_GT(Size, 0);
  EXPECT_LE(Size, 40);
  EXPECT_EQ(New()->DigestSize(), Size);
  EXPECT_EQ(DigestOf(Class(), "abc").size(), size_t(Size));
  // The reference digest is the class's digest of SelfTestInput.
  const Bytes SelfTest(reinterpret_cast<const char*>(SelfTestInput()), 32);
  EXPECT_EQ(ToLowerHex(Class()->ReferenceDigest(), size_t(Size)), DigestHex(Class(), SelfTest));
  EXPECT_EQ(New()->ReferenceDigest(), Class()->ReferenceDigest());
}

// The classes whose digest depends on how the data is cut into Feed calls,
// with the piece size that keeps it: any cut into pieces of a multiple of
// Unit gives the one-call digest, other cuts need not.
struct TSplitRule {
  const char* Class;
  size_t Unit;
  const char* Why;
};
const TSplitRule SplitDependent[] = {
    {"THash_XOR32", 2, "a call of odd length takes its first word without the rotation"},
    {"THash_Square", 16, "a partial block that a call leaves enters the feed-forward of the next call's blocks"},
};

size_t SplitUnitOf(THashClass C) {
  for (const TSplitRule& R : SplitDependent)
    if (C->ClassName == R.Class) return R.Unit;
  return 1;
}

// Cuts of any sizes: single bytes, pieces that straddle block ends of 16 to
// 128 bytes, uneven and random pieces.
std::vector<std::vector<size_t>> AnyCuts() {
  // clang-format off
  std::vector<std::vector<size_t>> Cuts = {{1}, {63, 2, 64, 1, 127, 43}, {5, 59, 60, 4, 128, 44}, {3, 500, 1}, {639, 1}};
  // clang-format on
  std::mt19937 Rng(640);
  std::vector<size_t> Random;
  for (int K = 0; K < 20; ++K) Random.push_back(std::uniform_int_distribution<size_t>(1, 100)(Rng));
  Cuts.push_back(Random);
  return Cuts;
}

TEST_P(EveryHash, DigestDoesNotDependOnHowTheDataIsCut) {
  const size_t Unit = SplitUnitOf(Class());
  // A whole number of every unit and of the 16- to 128-byte blocks.
  const Bytes Input = PatternText(640, 7);
  const std::string Whole = DigestHex(Class(), Input);
  for (const std::vector<size_t>& Units : {std::vector<size_t>{1}, {3, 1, 10}, {4, 1}, {256}}) {
    std::vector<size_t> Cut;
    for (size_t N : Units) Cut.push_back(N * Unit);
    EXPECT_EQ(DigestHex(Class(), Input, Cut), Whole) << "pieces of " << Cut[0] << " bytes and on";
  }
  if (Unit == 1) {
    for (const auto& Cut : AnyCuts()) EXPECT_EQ(DigestHex(Class(), Input, Cut), Whole) << Cut.size() << " sizes";
  } else {
    bool AnyDiffers = false;
    for (const auto& Cut : AnyCuts()) AnyDiffers |= DigestHex(Class(), Input, Cut) != Whole;
    EXPECT_TRUE(AnyDiffers) << "the cut does not matter after all";
  }
}

TEST(SplitDependent, NamesOnlyRegisteredClasses) {
  for (const TSplitRule& R : SplitDependent) EXPECT_TRUE(IsRegistered(R.Class)) << R.Class;
}

// The same two pieces with and without a Feed of no data, of no size or of
// a negative size between them.
TEST_P(EveryHash, FeedOfNothingChangesNothing) {
  std::string Digests[4];
  for (int Between = 0; Between < 4; ++Between) {
    auto H = New();
    H->StartDigest();
    H->Feed(Data.data(), 10);
    if (Between == 1) H->Feed(nullptr, 100);
    if (Between == 2) H->Feed("xyz", 0);
    if (Between == 3) H->Feed("xyz", -5);
    H->Feed(Data.data() + 10, static_cast<int32_t>(Data.size()) - 10);
    H->FinishDigest();
    Digests[Between] = DigestNow(*H);
  }
  for (int Between = 1; Between < 4; ++Between) EXPECT_EQ(Digests[Between], Digests[0]) << Between;
}

TEST_P(EveryHash, StartDigestForgetsTheLastRun) {
  auto H = New();
  const std::string Fresh = DigestInPieces(*H, "abc");
  H->StartDigest();
  H->Feed("some other data fed before a restart", 36);
  H->FinishDigest();
  H->Feed("and more after the finish", 25);
  EXPECT_EQ(DigestInPieces(*H, "abc"), Fresh);
}

// ---------------------------------------------------------------- the protection hook

// Inverts whatever it is given to obscure.
struct TInverter : TProtection {
  using TProtection::TProtection;
  void ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction A) override {
    if (A == acObscure)
      for (int32_t I = 0; I < Size; ++I) Buffer[I] ^= 0xFF;
  }
};

TEST_P(EveryHash, StartAndFinishReachTheProtectionHook) {
  const std::string Plain = DigestOf(Class(), Data);

  // The key's digest is folded in at the start, through DigestBytes.
  auto Keyed = New(new TMAC("key text"));
  Keyed->StartDigest();
  Keyed->Feed(Data.data(), static_cast<int32_t>(Data.size()));
  Keyed->FinishDigest();
  const std::string K = DigestOf(Class(), "key text");
  auto H = New();
  H->StartDigest();
  for (size_t I = 0; I < K.size(); ++I) H->DigestBytes()[I] ^= static_cast<uint8_t>(K[I]);
  H->Feed(Data.data(), static_cast<int32_t>(Data.size()));
  H->FinishDigest();
  EXPECT_EQ(DigestNow(*Keyed), DigestNow(*H));
  EXPECT_NE(DigestNow(*Keyed), Plain);

  // A TMAC with an empty key and nothing attached changes nothing.
  auto Empty = New(new TMAC);
  Empty->StartDigest();
  Empty->Feed(Data.data(), static_cast<int32_t>(Data.size()));
  Empty->FinishDigest();
  EXPECT_EQ(DigestNow(*Empty), Plain);

  // Any other attached object codes the finished digest in place.
  auto Sealed = New(new TInverter);
  Sealed->StartDigest();
  Sealed->Feed(Data.data(), static_cast<int32_t>(Data.size()));
  Sealed->FinishDigest();
  std::string Inverted = Plain;
  for (char& Ch : Inverted) Ch = static_cast<char>(Ch ^ 0xFF);
  EXPECT_EQ(DigestNow(*Sealed), Inverted);
}

// ---------------------------------------------------------------- coding

TEST_P(EveryHash, MeasureLeavesTheDataAndGivesThePlainDigest) {
  const Bytes Input = PatternText(1001, 21);
  auto H = New();
  EXPECT_EQ(Coded(*H, Input, acMeasure), Input);
  EXPECT_EQ(DigestHex(*H), DigestHex(Class(), Input));
}

// A sum that starts at 0 and is fed its own zero bytes stays 0: these
// classes give a key stream of zeros, and coding leaves the data as it is.
const char* const ZeroKeyStream[] = {"THash_XOR16", "THash_XOR32", "Thash_CRC16_Standard"};

bool HasZeroKeyStream(THashClass C) {
  for (const char* Name : ZeroKeyStream)
    if (C->ClassName == Name) return true;
  return false;
}

TEST_P(EveryHash, DecodingUndoesEncoding) {
  // Over more than a 4096-byte chunk and with a short last piece, a one-byte
  // feed for the checksums.
  for (size_t Size : {size_t(777), size_t(5000)}) {
    const Bytes Input = PatternText(Size, 22);
    auto H = New();
    const Bytes Encoded = Coded(*H, Input, acEncode);
    EXPECT_EQ(Encoded == Input, HasZeroKeyStream(Class())) << Size;
    EXPECT_EQ(Coded(*H, Input, acEncode), Encoded) << "the same key stream in every run";
    EXPECT_EQ(Coded(*H, Encoded, acDecode), Input) << Size;
  }
}

TEST(ZeroKeyStream, NamesOnlyRegisteredClasses) {
  for (const char* Name : ZeroKeyStream) EXPECT_TRUE(IsRegistered(Name)) << Name;
}

// A key-stream step feeds the hash its own digest area, not a copy: bytes
// that the hash reads after its state has changed (behind a completed block,
// or behind the previous byte of a running sum) are the changed ones. The
// two CRCs hand the whole area to the table update before the sum changes;
// Sapphire's steps never touch its digest area.
TEST_P(EveryHash, KeyStreamFeedsTheLiveDigestArea) {
  const THashClass C = Class();
  const bool ReadsFirst = C == &Thash_CRC16_Standard::ClassInfo || C == &THash_CRC32::ClassInfo;
  const bool NeverTouched = New()->InheritsFrom(&THash_Sapphire320::ClassInfo);
  const int32_t Unit = static_cast<int32_t>(SplitUnitOf(C));
  bool AnyDifference = false;
  // One byte short of a block of 16, 32, 64 or 128 bytes.
  for (int32_t Before : {3, 15, 31, 63, 127}) {
    const std::string Prefix = PatternText(size_t(Before), static_cast<uint32_t>(Before));
    auto Run = [&](auto&& FeedArea) {
      auto H = New();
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
      const std::string Area(reinterpret_cast<char*>(H.DigestBytes()), size_t(N));
      H.Feed(Area.data(), N);
    });
    EXPECT_EQ(OneCall, ReadsFirst ? Copy : Live) << "after " << Before;
    AnyDifference |= Live != Copy;
  }
  EXPECT_EQ(AnyDifference, !NeverTouched);
}

// ---------------------------------------------------------------- destruction

// Runs a digest in an object built in storage the test owns (or only feeds
// it, never started), destroys it and reports whether its digest bytes were
// left as zeros; nothing when they were zeros before, which proves nothing.
template <class T>
std::optional<bool> ZeroedOnDestruction(bool Started) {
  alignas(T) unsigned char Storage[sizeof(T)];
  T* H = new (Storage) T;
  const Bytes Input = PatternText(200, 5);  // more than any block, so a fed state changes
  if (Started) H->StartDigest();
  H->Feed(Input.data(), static_cast<int32_t>(Input.size()));
  if (Started) H->FinishDigest();
  const size_t Offset = size_t(H->DigestBytes() - Storage);
  const size_t Size = size_t(H->DigestSize());
  const bool AnyNonZero = std::any_of(Storage + Offset, Storage + Offset + Size, [](unsigned char B) { return B; });
  H->~T();
  if (!AnyNonZero) return std::nullopt;
  return std::all_of(Storage + Offset, Storage + Offset + Size, [](unsigned char B) { return !B; });
}

// The destructor needs the object's own type, which the registry does not
// give: every registered class must be in this table.
struct TPlaced {
  THashClass Class;
  std::optional<bool> (*Zeroed)(bool Started);
};
template <class T>
constexpr TPlaced Placed() {
  return {&T::ClassInfo, &ZeroedOnDestruction<T>};
}
const TPlaced PlacedClasses[] = {
    Placed<THash_MD4>(),         Placed<THash_MD5>(),         Placed<THash_SHA>(),
    Placed<THash_SHA1>(),        Placed<THash_RipeMD128>(),   Placed<THash_RipeMD160>(),
    Placed<THash_RipeMD256>(),   Placed<THash_RipeMD320>(),   Placed<THash_Haval128>(),
    Placed<THash_Haval160>(),    Placed<THash_Haval192>(),    Placed<THash_Haval224>(),
    Placed<THash_Haval256>(),    Placed<THash_Sapphire128>(), Placed<THash_Sapphire160>(),
    Placed<THash_Sapphire192>(), Placed<THash_Sapphire224>(), Placed<THash_Sapphire256>(),
    Placed<THash_Sapphire288>(), Placed<THash_Sapphire320>(), Placed<THash_Snefru>(),
    Placed<THash_Square>(),      Placed<THash_Tiger>(),       Placed<THash_XOR16>(),
    Placed<THash_XOR32>(),       Placed<THash_CRC16_CCITT>(), Placed<Thash_CRC16_Standard>(),
    Placed<THash_CRC32>(),
};

TEST_P(EveryHash, DestructionZeroesTheDigestStartedOrNot) {
  const TPlaced* P = nullptr;
  for (const TPlaced& E : PlacedClasses)
    if (E.Class == Class()) P = &E;
  ASSERT_NE(P, nullptr) << "add the class to PlacedClasses";
  const std::optional<bool> Started = P->Zeroed(true), FedOnly = P->Zeroed(false);
  ASSERT_TRUE(Started.has_value()) << "a finished digest of zeros";
  EXPECT_TRUE(*Started);
  // A class that writes its digest area only when it finishes has nothing
  // to wipe after a feed alone.
  if (FedOnly) {
    EXPECT_TRUE(*FedOnly);
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, EveryHash, testing::ValuesIn(EveryHashClass()), ClassCaseName);

}  // namespace
