/*
 * Checks TEA's round clamp and decryption start sum, and SCOP's key expansion and key stream. The
 * TEA test replays one decryption cycle by hand from the state after sixteen cycles and compares
 * it with the state after fifteen. The SCOP tests run ExpandScopKey on short, long and empty keys
 * into a 48-byte area. A final test shows that SCOP's block calls advance a key stream that only
 * ResetChain restarts.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/cipher/CipherTestUtil.h"
#include "cipherlib/ciphers/SCOP.h"
#include "cipherlib/ciphers/TEA.h"

TEST(TEA, ClampRounds) {
  TCipher_TEA C;
  // clang-format off
  struct { int32_t In, Out; } Cases[] = {{0, 16}, {15, 16}, {16, 16}, {20, 20}, {32, 32}, {33, 32}, {-5, 16}};
  // clang-format on
  for (auto c : Cases) {
    // Counts below 16 (including 0 and negatives) become 16, counts above 32 become 32, and counts
    // in between are kept.
    C.ClampRounds(c.In);
    EXPECT_EQ(C.RoundCount(), c.Out) << c.In;
  }
  for (TCipherClass K : {&TCipher_TEA::ClassInfo, &TCipher_TEAN::ClassInfo}) {
    auto P = Keyed(K, Hex("00112233"));
    // Keying without choosing a count leaves both TEA classes at 16 rounds.
    EXPECT_EQ(static_cast<TCipher_TEA&>(*P).RoundCount(), 16);
  }
}

TEST(TEA, DecryptionStartsFromSixteenTimesDelta) {
  // 16 * Delta is truncated to 32 bits, which is the sum after sixteen cycles.
  EXPECT_EQ(uint32_t(16 * TCipher_TEA::Delta), 0xE3779B90u);
  // One cycle of decryption from that sum undoes the last encryption cycle.
  const uint32_t K[4] = {1, 2, 3, 4};
  uint32_t Y16 = 0x01234567, Z16 = 0x89ABCDEF, Y15 = Y16, Z15 = Z16;
  TCipher_TEA::EncryptWords(Y16, Z16, K, 16);
  TCipher_TEA::EncryptWords(Y15, Z15, K, 15);
  const uint32_t Sum = 0xE3779B90;
  // Encryption updates Y and then Z in each cycle, so the undo subtracts from Z first, while Y
  // still holds its final value, and then from Y.
  Z16 -= ((Y16 << 4) + K[2]) ^ (Y16 + Sum) ^ ((Y16 >> 5) + K[3]);
  Y16 -= ((Z16 << 4) + K[0]) ^ (Z16 + Sum) ^ ((Z16 >> 5) + K[1]);
  EXPECT_EQ(Y16, Y15);
  EXPECT_EQ(Z16, Z15);
}

TEST(SCOP, KeyExpansionOfOneByte) {
  uint8_t X[48];
  TCipher_SCOP::ExpandScopKey(Hex("07").data(), 1, X);
  for (int n = 0; n < 48; ++n) EXPECT_EQ(X[n], 7) << n;
  TCipher_SCOP::ExpandScopKey(Hex("00").data(), 1, X);
  // A zero byte is not copied: the first 32 zero bytes become 1, 2, 3 and so on, while bytes 32 to
  // 47 keep their zeros.
  for (int n = 0; n < 32; ++n) EXPECT_EQ(X[n], n + 1) << n;
  for (int n = 32; n < 48; ++n) EXPECT_EQ(X[n], 0) << n;
}

TEST(SCOP, KeyExpansionStretchesShortKeysAndKeeps48Bytes) {
  uint8_t X[48];
  TCipher_SCOP::ExpandScopKey(Hex("0102").data(), 2, X);
  // X[n] = X[n-2] + X[n-1]: a Fibonacci run modulo 256, in which no zero arises.
  const uint8_t Start[8] = {1, 2, 3, 5, 8, 13, 21, 34};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(X[n], Start[n]);
  for (int n = 2; n < 48; ++n) EXPECT_EQ(X[n], uint8_t(X[n - 2] + X[n - 1])) << n;

  TBytes Key(48);
  for (int n = 0; n < 48; ++n) Key[n] = uint8_t(n % 5 == 0 ? 0 : 100 + n);
  TCipher_SCOP::ExpandScopKey(Key.data(), 48, X);
  uint8_t Counter = 1;
  // Zeros among the first 32 key bytes take a running counter from 1, so Key[0] gives 1 and Key[5]
  // gives 2; every other byte passes through unchanged.
  for (int n = 0; n < 48; ++n) EXPECT_EQ(X[n], n < 32 && Key[n] == 0 ? Counter++ : Key[n]) << n;
}

// The expansion has no byte to stretch an empty key from, and must not read
// past its area for one; the cipher's keys are in test_every_class.cpp.
TEST(SCOP, EmptyKeyActsAsOneZeroByte) {
  uint8_t FromNothing[48], FromZero[48];
  // A null pointer with size 0 must give the same 48 bytes as a single zero byte.
  TCipher_SCOP::ExpandScopKey(nullptr, 0, FromNothing);
  TCipher_SCOP::ExpandScopKey(Hex("00").data(), 1, FromZero);
  EXPECT_EQ(TBytes(FromNothing, FromNothing + 48), TBytes(FromZero, FromZero + 48));
}

TEST(SCOP, KeyStreamRunsOnAndRestartsWithResetChain) {
  auto P = Keyed(&TCipher_SCOP::ClassInfo, Hex("000102030405060708090A0B0C0D0E0F"));
  const TBytes Zero(128, 0);
  // The same zero block encrypts differently on the second call, because the key stream has moved
  // on.
  const TBytes First = EncryptOne(*P, Zero), Second = EncryptOne(*P, Zero);
  EXPECT_NE(First, Zero);
  EXPECT_NE(First, Second);
  P->ResetChain();
  EXPECT_EQ(EncryptOne(*P, Zero), First);
  P->ResetChain();
  // Decryption after a reset consumes the stream in the same order, so First must be decrypted
  // before Second.
  EXPECT_EQ(DecryptOne(*P, First), Zero);
  EXPECT_EQ(DecryptOne(*P, Second), Zero);
}
