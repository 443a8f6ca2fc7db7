/*
 * Checks Square's shared tables and word routines without building a cipher object. It covers the
 * substitution box and its inverse, byte multiplication in the field, and the theta column mix
 * against its row formula and the inverse table Mi. It also runs the key schedule and the encrypt
 * and decrypt rounds against published vectors.
 */
#include <gtest/gtest.h>

#include <random>

#include "cipherlib/SquareTables.h"
#include "tests/cipher/CipherTestUtil.h"
#include "cipherlib/ciphers/WordOrder.h"

TEST(SquareTables, SubstitutionAndInverse) {
  const uint8_t Start[8] = {0xB1, 0xCE, 0xC3, 0x95, 0x5A, 0xAD, 0xE7, 0x02};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(SquareTables.S[i], Start[i]);
  // Since SInverse[S[x]] == x holds for all 256 inputs, S is a permutation and SInverse is its
  // exact inverse.
  for (int x = 0; x < 256; ++x) EXPECT_EQ(SquareTables.SInverse[SquareTables.S[x]], x) << x;
}

TEST(SquareTables, FieldProduct) {
  EXPECT_EQ(SquareMul(0x02, 0x80), 0xF5);  // x * x^7 reduces by the field polynomial
  EXPECT_EQ(SquareMul(0x00, 0x57), 0x00);
  // Every non-zero element has an inverse: the polynomial is irreducible.
  for (int a = 1; a < 256; ++a) {
    int Inverses = 0;
    // Counts the b with a*b == 1; exactly one per non-zero a means every such element has a unique
    // inverse.
    for (int b = 1; b < 256; ++b) Inverses += SquareMul(uint8_t(a), uint8_t(b)) == 1;
    EXPECT_EQ(Inverses, 1) << a;
  }
}

TEST(SquareTables, ThetaMatchesRowProductAndIsUndoneByInverse) {
  std::mt19937 Rng(7);
  for (int n = 0; n < 1000; ++n) {
    const uint32_t W = Rng();
    uint8_t b[4], Want[4];
    for (int k = 0; k < 4; ++k) b[k] = uint8_t(W >> 8 * k);
    for (int k = 0; k < 4; ++k)
      Want[k] = SquareMul(2, b[k]) ^ b[(k + 3) & 3] ^ b[(k + 2) & 3] ^ SquareMul(3, b[(k + 1) & 3]);
    const uint32_t T = SquareTheta(W);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(uint8_t(T >> 8 * k), Want[k]);
    const uint32_t* Mi = SquareTables.Mi;
    // Each byte of T selects a word of Mi, which is rotated into that byte's position and XORed
    // with the others; getting W back shows that Mi holds the inverse mix.
    const uint32_t Back = Mi[T & 0xFF] ^ std::rotl(Mi[(T >> 8) & 0xFF], 8) ^ std::rotl(Mi[(T >> 16) & 0xFF], 16) ^
                          std::rotl(Mi[T >> 24], 24);
    EXPECT_EQ(Back, W);
  }
}

// The round tables, key schedule and rounds together reproduce the published
// Square vectors, block and key bytes taken in their natural order.
TEST(SquareTables, PublishedVectorsThroughWordRoutines) {
  const auto Vectors = ReadVectors("square.txt", "TCipher_Square");
  ASSERT_FALSE(Vectors.empty());
  for (auto V : Vectors) {
    const TBytes Key = Hex(V["key"]), Plain = Hex(V["plain"]);
    uint32_t K[4], W[4], RK[SquareKeyWords], DK[SquareKeyWords];
    for (int i = 0; i < 4; ++i) {
      K[i] = LoadLE32(&Key[4 * i]);
      W[i] = LoadLE32(&Plain[4 * i]);
    }
    // One call fills both the encryption keys RK and the decryption keys DK.
    SquareKeySchedule(K, RK, DK);
    SquareEncryptWords(W, RK);
    uint8_t Out[16];
    for (int i = 0; i < 4; ++i) StoreLE32(Out + 4 * i, W[i]);
    EXPECT_EQ(ToHex(Out, 16), V["cipher"]) << V["key"];
    SquareDecryptWords(W, DK);
    for (int i = 0; i < 4; ++i) StoreLE32(Out + 4 * i, W[i]);
    EXPECT_EQ(ToHex(Out, 16), V["plain"]);
  }
}
