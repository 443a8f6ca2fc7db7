// Properties every cipher class of the families here must have.
#include <gtest/gtest.h>

#include <random>

#include "CipherTestUtil.h"
#include "ciphers/Blowfish.h"
#include "ciphers/Gost.h"
#include "ciphers/IDEA.h"
#include "ciphers/Q128.h"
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

// Each class's cmCTS code of SelfTestInput under its own class name as raw
// key. The blocks pin every class's key set-up, block routines and mode run:
// data coded by earlier builds must still decode. (Worked out apart from this
// library: with Crypto++ for the published ciphers, with separate models for
// Q128, SCOP and the 40-bit SAFER classes.)
TEST(CipherClasses, KnownAnswersAreFixed) {
  const struct {
    TCipherClass Class;
    const char* Block;
  } Answers[] = {
      {&TCipher_Blowfish::ClassInfo, "D35BD3EE1BFD69ECC68809B30D1E5AA285601734D02ADCFF2A3D0790D17E8143"},
      {&TCipher_Q128::ClassInfo, "2D5EFE39CE07664F5991B3140932025B3367C6233EB660E286B9C0A82D7C34E7"},
      {&TCipher_Gost::ClassInfo, "F332A1929FEAF3C6DC013500D98D60881AEE5AA7E1DD14E336B31D1A679F36A7"},
      {&TCipher_IDEA::ClassInfo, "F7C792F7727EB9469AC028E7C7F6335DED660CB75BB3535CDC3ECB6AC73B7E22"},
      {&TCipher_SAFER::ClassInfo, "5C8035D78D8C68D16815F4E001F34A75121BEC1B3CC132509BBF77A2A95379DB"},
      {&TCipher_SAFER_K40::ClassInfo, "E5CC4B028D6DE0756709F1F66284DC71EE7BAEEA6E8483FB082C2BD8F58E35A4"},
      {&TCipher_SAFER_SK40::ClassInfo, "54260311E1E024DF48DE3D77D2925224EC8BAC72A6C812210E9BC53F712CC3C4"},
      {&TCipher_SAFER_K64::ClassInfo, "3B89474BBEA13392E71E95C2138D28F4F44B156F1124BDEF962CB71500F06E4A"},
      {&TCipher_SAFER_SK64::ClassInfo, "DE0D367FD544AC18397840771A20406920A31FF2E62D2E953AB0040F1CF63005"},
      {&TCipher_SAFER_K128::ClassInfo, "03E46DD11426789EE33DAE6E42F5645305FBDAF94153130BCC73E28DDA59592D"},
      {&TCipher_SAFER_SK128::ClassInfo, "B1854D63F51A1C5F5F35E93A5A07E00577F7F2F3813A458336A8A2993FA97003"},
      {&TCipher_TEA::ClassInfo, "852C7FBC67504650C10A473B78CB024C2678FAEB9B09E860E6A9C80387052BD6"},
      {&TCipher_TEAN::ClassInfo, "8A5B7D1A69AB726F2EACCDB5DEF4F6F937FB71D4DA6156E51927A14E53A14A89"},
      {&TCipher_SCOP::ClassInfo, "D51B8976C64D118F3787B6D783A7A23E011607139E8368E1C436268E65B136DC"},
      {&TCipher_3Way::ClassInfo, "E080D6B1E8E5C7601C223D902632DCABD83E91E721AAF51F95CE1428D4D3772F"},
      {&TCipher_Twofish::ClassInfo, "8C02CA2F7764B8195CAB75DD09E44F7AC9F2607BA3914BA2809D42A4C57C4346"},
      {&TCipher_Shark::ClassInfo, "7F3B9E08F89E94D27130E5C352FFB5D9756B7779A77386AB7EA9BC3D236A8828"},
      {&TCipher_Square::ClassInfo, "AC195F4306872370AD8B342B737CFFFD080258EE50B162169B641010A6AFB792"},
  };
  for (const auto& A : Answers) {
    EXPECT_EQ(ToHex(A.Class->KnownAnswer(), 32), A.Block) << A.Class->ClassName;
    // The key set-up leaves nothing of its work in the work block.
    const std::string Name(A.Class->ClassName);
    auto P = MakeCipher(A.Class, TBytes(Name.begin(), Name.end()));
    EXPECT_EQ(TBytes(P->Scratch(), P->Scratch() + P->BlockSize()), TBytes(size_t(P->BlockSize()), 0))
        << A.Class->ClassName;
  }
}
