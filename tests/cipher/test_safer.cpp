/*
 * Tests the SAFER family. The checks cover the exponent and logarithm tables kept in the key
 * schedule, the round count and variant each class and key length resolves to, the round count
 * surviving a re-key, K128 subkeys derived from an 8-byte key, and out-of-range round requests.
 * MakeSafer chooses the rounds before Init, so the schedule is built for the requested count.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/cipher/CipherTestUtil.h"
#include "cipherlib/ciphers/SAFER.h"

namespace {

// Rounds 0 keeps the class's own default. Any other value is passed to ChooseRounds before Init
// runs.
TCipherPtr MakeSafer(TCipherClass C, const TBytes& Key, int Rounds = 0) {
  TCipherPtr P(TCipher::Create(C));
  if (Rounds) static_cast<TCipher_SAFER*>(P.get())->ChooseRounds(Rounds);
  P->Init(Key.data(), int32_t(Key.size()), nullptr);
  return P;
}

// Valid only for SAFER classes, since the static_cast is unchecked.
const TCipher_SAFER& Safer(const TCipherPtr& P) { return static_cast<const TCipher_SAFER&>(*P); }

}  // namespace

// E holds powers of 45 modulo 257, with 256 stored as 0. L is its inverse, so L[0] = 128 and L[1]
// = 0, and the loop checks that L[E[x]] = x for all 256 exponents.
TEST(SAFER, ExponentAndLogarithmTables) {
  auto P = MakeSafer(&TCipher_SAFER_K64::ClassInfo, Hex("0102030405060708"));
  const uint8_t* E = P->Schedule() + TCipher_SAFER::ExpOffset;
  const uint8_t* L = P->Schedule() + TCipher_SAFER::LogOffset;
  EXPECT_EQ(E[0], 1);
  EXPECT_EQ(E[1], 45);
  EXPECT_EQ(E[128], 0);  // 45^128 = 256 modulo 257
  EXPECT_EQ(L[1], 0);
  EXPECT_EQ(L[0], 128);
  for (int x = 0; x < 256; ++x) EXPECT_EQ(L[E[x]], x);
}

// The fixed classes K40, SK40, K64, SK64, K128 and SK128 give variants 1, 5, 2, 6, 3 and 7. The
// family class picks by key length: up to 5 bytes, including 0, gives 5 rounds and variant 5; 6 to
// 8 bytes give 6 rounds and variant 6; 9 bytes or more give 10 rounds and variant 7.
TEST(SAFER, RoundsAndVariantOfEachClass) {
  // clang-format off
  struct { TCipherClass Class; int KeySize; int Rounds; uint8_t Variant; } Cases[] = {
      // clang-format on
      {&TCipher_SAFER_K40::ClassInfo, 5, 5, 1},    {&TCipher_SAFER_SK40::ClassInfo, 5, 5, 5},
      {&TCipher_SAFER_K64::ClassInfo, 8, 6, 2},    {&TCipher_SAFER_SK64::ClassInfo, 8, 6, 6},
      {&TCipher_SAFER_K128::ClassInfo, 16, 10, 3}, {&TCipher_SAFER_SK128::ClassInfo, 16, 10, 7},
      {&TCipher_SAFER::ClassInfo, 5, 5, 5},        {&TCipher_SAFER::ClassInfo, 6, 6, 6},
      {&TCipher_SAFER::ClassInfo, 8, 6, 6},        {&TCipher_SAFER::ClassInfo, 9, 10, 7},
      {&TCipher_SAFER::ClassInfo, 16, 10, 7},      {&TCipher_SAFER::ClassInfo, 0, 5, 5},
  };
  for (auto c : Cases) {
    auto P = MakeSafer(c.Class, TBytes(c.KeySize, 0x5A));
    EXPECT_EQ(Safer(P).RoundCount(), c.Rounds) << c.Class->ClassName << " " << c.KeySize;
    EXPECT_EQ(Safer(P).SaferVariant(), c.Variant) << c.Class->ClassName << " " << c.KeySize;
  }
}

// The 16-byte key sets 10 rounds. Re-keying with 5 bytes switches to variant 5 but keeps those 10
// rounds, so all 768 schedule bytes and one block must equal an SK-40 set up explicitly with 10
// rounds.
TEST(SAFER, RoundCountIsKeptFromTheFirstSetup) {
  const TBytes Long(16, 0x33), Short = Hex("0102030405");
  auto P = MakeSafer(&TCipher_SAFER::ClassInfo, Long);
  P->Init(Short.data(), int32_t(Short.size()), nullptr);
  EXPECT_EQ(Safer(P).RoundCount(), 10);
  EXPECT_EQ(Safer(P).SaferVariant(), 5);
  // SK-40 subkeys, ten rounds.
  auto Want = MakeSafer(&TCipher_SAFER_SK40::ClassInfo, Short, 10);
  EXPECT_EQ(0, std::memcmp(P->Schedule(), Want->Schedule(), 768));
  const TBytes Block = Hex("0011223344556677");
  EXPECT_EQ(EncryptOne(*P, Block), EncryptOne(*Want, Block));
}

// The first 13 eight-byte subkeys equal K64's. K14 to K21 are filled and not all zero, and the
// rest of the 256-byte subkey area stays zero.
TEST(SAFER, K128WithAShortKeyRepeatsTheK64Subkeys) {
  const TBytes Key = Hex("0807060504030201");
  auto K64 = MakeSafer(&TCipher_SAFER_K64::ClassInfo, Key);
  auto K128 = MakeSafer(&TCipher_SAFER_K128::ClassInfo, Key);
  const uint8_t* Sub = K128->Schedule() + TCipher_SAFER::SubkeyOffset;
  EXPECT_EQ(0, std::memcmp(Sub, K64->Schedule() + TCipher_SAFER::SubkeyOffset, 13 * 8));  // K1..K13
  const TBytes Beyond(Sub + 13 * 8, Sub + 21 * 8);                                        // K14..K21
  EXPECT_NE(Beyond, TBytes(8 * 8, 0));
  EXPECT_EQ(TBytes(Sub + 21 * 8, Sub + 256), TBytes(256 - 21 * 8, 0));  // nothing beyond K21
}

// Once a set-up has resolved the variant, a count outside 4..13 becomes the
// variant's own.
TEST(SAFER, RoundCountsOutside4To13TakeTheVariantsDefault) {
  // On each keyed cipher, 7 is first accepted after setup. Each of -1, 3, 14 and 1000 then falls
  // back to that class's default of 5, 6 or 10 rounds. The 3-byte key is used for all three
  // classes.
  for (int32_t N : {-1, 3, 14, 1000})
    for (auto [Class, Rounds] :
         {std::pair{&TCipher_SAFER_K40::ClassInfo, 5}, std::pair{&TCipher_SAFER_SK64::ClassInfo, 6},
          std::pair{&TCipher_SAFER_K128::ClassInfo, 10}}) {
      TCipherPtr P = Keyed(Class, Hex("0A0B0C"));
      auto& S = static_cast<TCipher_SAFER&>(*P);
      S.ChooseRounds(7);
      EXPECT_EQ(S.RoundCount(), 7);
      S.ChooseRounds(N);
      EXPECT_EQ(S.RoundCount(), Rounds) << Class->ClassName << " " << N;
    }
}
