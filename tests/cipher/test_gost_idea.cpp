/*
 * Checks IDEA's arithmetic and one edge of its key set-up: multiplication modulo 65537 with zero
 * standing for 65536, an inverse for every 16-bit value, and an empty key that gives all-zero
 * subkeys yet still round-trips a block.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/cipher/CipherTestUtil.h"
#include "cipherlib/ciphers/IDEA.h"

// With zero as 65536, 0 * 2 is 131072 mod 65537 = 65535, and 2 * 32769 = 65538 = 1.
TEST(IDEA, MultiplyTreatsZeroAs65536) {
  // clang-format off
  struct { uint16_t A, B, Product; } Cases[] = {
      {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 2, 65535}, {65535, 65535, 4}, {2, 32769, 1}, {3, 21846, 1},
      {256, 256, 0},  // 2^16 = -1 modulo 65537, which is 65536
  };
  // clang-format on
  for (auto c : Cases) EXPECT_EQ(TCipher_IDEA::IdeaMultiply(c.A, c.B), c.Product) << c.A << " * " << c.B;
}

TEST(IDEA, InverseOfEveryValue) {
  EXPECT_EQ(TCipher_IDEA::IdeaInverse(0), 0);
  EXPECT_EQ(TCipher_IDEA::IdeaInverse(1), 1);
  EXPECT_EQ(TCipher_IDEA::IdeaInverse(2), 32769);
  EXPECT_EQ(TCipher_IDEA::IdeaInverse(3), 21846);
  // The loop starts at 2 because 0 and 1 are their own inverses, since 65536 * 65536 = 1 mod
  // 65537.
  for (uint32_t X = 2; X < 65536; ++X) {
    const uint16_t I = TCipher_IDEA::IdeaInverse(uint16_t(X));
    ASSERT_GE(I, 2);
    ASSERT_EQ(TCipher_IDEA::IdeaMultiply(uint16_t(X), I), 1) << X;
  }
}

TEST(IDEA, EmptyKeyGivesZeroSubkeysThatStillDecrypt) {
  auto P = Keyed(&TCipher_IDEA::ClassInfo, {});
  uint16_t Z[TCipher_IDEA::SubkeyCount];
  std::memcpy(Z, P->Schedule(), sizeof Z);
  for (int i = 0; i < TCipher_IDEA::SubkeyCount; ++i) EXPECT_EQ(Z[i], 0);
  const TBytes Plain = Hex("0123456789ABCDEF");
  const TBytes Coded = EncryptOne(*P, Plain);
  EXPECT_NE(Coded, Plain);
  EXPECT_EQ(DecryptOne(*P, Coded), Plain);
}
