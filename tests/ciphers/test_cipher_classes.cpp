// Properties every cipher class of the families here must have.
#include <gtest/gtest.h>

#include <random>

#include "CipherTestUtil.h"
#include "ciphers/Gost.h"
#include "ciphers/IDEA.h"
#include "ciphers/SAFER.h"
#include "ciphers/SCOP.h"
#include "ciphers/Shark.h"
#include "ciphers/Square.h"
#include "ciphers/TEA.h"
#include "ciphers/ThreeWay.h"
#include "ciphers/Twofish.h"

namespace {

struct TClassCase {
  TCipherClass Class;
  TCipherGeometry Geometry;
  // The key length a key of n bytes acts as when zero-padded to it; null
  // when a short key is not a zero-padded one.
  int (*PaddedSize)(int n);
};

const TClassCase Cases[] = {
    {&TCipher_Gost::ClassInfo, {8, 32, 32}, [](int) { return 32; }},
    {&TCipher_IDEA::ClassInfo, {8, 16, 208}, [](int) { return 16; }},
    {&TCipher_SAFER::ClassInfo, {8, 16, 768}, [](int n) { return n <= 5 ? 5 : n <= 8 ? 8 : 16; }},
    {&TCipher_SAFER_K40::ClassInfo, {8, 5, 768}, [](int) { return 5; }},
    {&TCipher_SAFER_SK40::ClassInfo, {8, 5, 768}, [](int) { return 5; }},
    {&TCipher_SAFER_K64::ClassInfo, {8, 8, 768}, [](int) { return 8; }},
    {&TCipher_SAFER_SK64::ClassInfo, {8, 8, 768}, [](int) { return 8; }},
    // Up to 8 bytes the key serves both halves, as in the 64-bit variants.
    {&TCipher_SAFER_K128::ClassInfo, {8, 16, 768}, [](int n) { return n <= 8 ? 8 : 16; }},
    {&TCipher_SAFER_SK128::ClassInfo, {8, 16, 768}, [](int n) { return n <= 8 ? 8 : 16; }},
    {&TCipher_TEA::ClassInfo, {8, 16, 32}, [](int) { return 16; }},
    {&TCipher_TEAN::ClassInfo, {8, 16, 32}, [](int) { return 16; }},
    {&TCipher_SCOP::ClassInfo, {128, 48, 3104}, nullptr},  // short keys are stretched
    {&TCipher_3Way::ClassInfo, {12, 12, 120}, [](int) { return 12; }},
    {&TCipher_Twofish::ClassInfo, {16, 32, 4256}, [](int n) { return n <= 16 ? 16 : n <= 24 ? 24 : 32; }},
    {&TCipher_Shark::ClassInfo, {8, 16, 112}, [](int) { return 16; }},
    {&TCipher_Square::ClassInfo, {16, 16, 288}, [](int) { return 16; }},
};

TBytes RandomBytes(std::mt19937& Rng, size_t N) {
  TBytes B(N);
  for (auto& b : B) b = uint8_t(Rng());
  return B;
}

TBytes ScheduleOf(TCipher& C) { return TBytes(C.Schedule(), C.Schedule() + C.ScheduleSize()); }

}  // namespace

TEST(CipherClasses, Geometry) {
  for (const auto& c : Cases) {
    const TCipherGeometry G = c.Class->Geometry();
    EXPECT_EQ(G.BlockSize, c.Geometry.BlockSize) << c.Class->ClassName;
    EXPECT_EQ(G.MaxKeySize, c.Geometry.MaxKeySize) << c.Class->ClassName;
    EXPECT_EQ(G.ScheduleSize, c.Geometry.ScheduleSize) << c.Class->ClassName;
    TCipherPtr P(TCipher::Create(c.Class));
    EXPECT_EQ(P->ClassType(), c.Class);
  }
}

// Blocks coded in turn after ResetChain come back in the same turn after
// another ResetChain; for the block ciphers the reset changes nothing of the
// schedule, for SCOP it restarts the key stream.
TEST(CipherClasses, DecryptUndoesEncryptForEveryKeyLength) {
  std::mt19937 Rng(2024);
  for (const auto& c : Cases) {
    const int B = c.Geometry.BlockSize;
    for (int Size = 0; Size <= c.Geometry.MaxKeySize + 4; ++Size) {
      auto P = MakeCipher(c.Class, RandomBytes(Rng, size_t(Size)));
      std::vector<TBytes> Plain, Coded;
      P->ResetChain();
      for (int n = 0; n < 4; ++n) {
        Plain.push_back(RandomBytes(Rng, size_t(B)));
        Coded.push_back(EncryptOne(*P, Plain.back()));
        EXPECT_NE(Coded.back(), Plain.back()) << c.Class->ClassName << " key size " << Size;
      }
      P->ResetChain();
      for (int n = 0; n < 4; ++n)
        EXPECT_EQ(DecryptOne(*P, Coded[n]), Plain[n]) << c.Class->ClassName << " key size " << Size;
    }
  }
}

TEST(CipherClasses, ShortKeysActAsZeroPaddedKeysAndLongKeysAreCut) {
  std::mt19937 Rng(99);
  for (const auto& c : Cases) {
    const int Max = c.Geometry.MaxKeySize;
    const TBytes Key = RandomBytes(Rng, size_t(Max + 8));
    const TBytes Full = ScheduleOf(*MakeCipher(c.Class, TBytes(Key.begin(), Key.begin() + Max)));
    EXPECT_EQ(ScheduleOf(*MakeCipher(c.Class, Key)), Full) << c.Class->ClassName;
    if (!c.PaddedSize) continue;
    for (int Size = 0; Size < Max; ++Size) {
      TBytes Short(Key.begin(), Key.begin() + Size), Padded = Short;
      Padded.resize(size_t(c.PaddedSize(Size)), 0);
      EXPECT_EQ(ScheduleOf(*MakeCipher(c.Class, Short)), ScheduleOf(*MakeCipher(c.Class, Padded)))
          << c.Class->ClassName << " key size " << Size;
    }
  }
}

// A second set-up with the same key, after coding, gives the same state.
TEST(CipherClasses, SetupIsRepeatable) {
  std::mt19937 Rng(5);
  for (const auto& c : Cases) {
    const TBytes Key = RandomBytes(Rng, size_t(c.Geometry.MaxKeySize));
    auto P = MakeCipher(c.Class, Key);
    const TBytes First = ScheduleOf(*P);
    const TBytes IV(P->InitVector(), P->InitVector() + P->BlockSize());
    TBytes Block = RandomBytes(Rng, size_t(c.Geometry.BlockSize));
    P->EncryptBlock(Block.data());
    P->Init(Key.data(), int32_t(Key.size()), nullptr);
    EXPECT_EQ(ScheduleOf(*P), First) << c.Class->ClassName;
    EXPECT_EQ(TBytes(P->InitVector(), P->InitVector() + P->BlockSize()), IV) << c.Class->ClassName;
  }
}
