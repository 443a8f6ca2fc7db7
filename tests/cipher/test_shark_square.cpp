#include <gtest/gtest.h>

#include <random>

#include "tests/cipher/CipherTestUtil.h"
#include "cipherlib/ciphers/Shark.h"
#include "cipherlib/ciphers/Square.h"

TEST(Shark, InverseDiffusionUndoesDiffusion) {
  // A single byte picks out one column of F: byte 0 (most significant) and byte 7.
  EXPECT_EQ(TCipher_Shark::Diffusion(uint64_t(1) << 56), 0xCEE7B9D05287740Bull);
  EXPECT_EQ(TCipher_Shark::Diffusion(1), 0x01F18675176C0934ull);
  EXPECT_EQ(TCipher_Shark::InverseDiffusion(0), 0u);
  std::mt19937_64 Rng(11);
  for (int n = 0; n < 2000; ++n) {
    const uint64_t X = Rng();
    EXPECT_EQ(TCipher_Shark::InverseDiffusion(TCipher_Shark::Diffusion(X)), X);
    EXPECT_EQ(TCipher_Shark::Diffusion(TCipher_Shark::InverseDiffusion(X)), X);
  }
}

// Key byte 0 enters only as the last byte of three expanded words, yet it
// changes every round key.
TEST(Shark, KeyByteZeroChangesTheRoundKeys) {
  TBytes A = Hex("000102030405060708090A0B0C0D0E0F"), B = A;
  B[0] ^= 0x80;
  auto Pa = Keyed(&TCipher_Shark::ClassInfo, A), Pb = Keyed(&TCipher_Shark::ClassInfo, B);
  const auto& Sa = static_cast<TCipher_Shark&>(*Pa);
  const auto& Sb = static_cast<TCipher_Shark&>(*Pb);
  EXPECT_EQ(Sa.RoundKey(0), Sb.RoundKey(0));  // K0 comes from key bytes 1 to 8 alone
  for (int i = 1; i < 13; ++i) EXPECT_NE(Sa.RoundKey(i), Sb.RoundKey(i)) << i;
  EXPECT_EQ(Sa.RoundKey(13), Sa.RoundKey(0));  // L6 is K0
}

TEST(Shark, DecryptionKeysAreTheEncryptionKeysBackwards) {
  auto P = Keyed(&TCipher_Shark::ClassInfo, Hex("915F4619BE41B2516355A50110A9CE91"));
  const auto& S = static_cast<TCipher_Shark&>(*P);
  EXPECT_EQ(S.RoundKey(7), S.RoundKey(6));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(S.RoundKey(7 + i), TCipher_Shark::InverseDiffusion(S.RoundKey(6 - i))) << i;
  EXPECT_EQ(S.RoundKey(13), S.RoundKey(0));
}
