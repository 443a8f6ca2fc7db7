/*
 * Checks 3Way against one known block under an empty key, and checks the round constants that key
 * setup stores in the schedule words at the class's two offsets.
 */
#include <gtest/gtest.h>

#include "tests/cipher/CipherTestUtil.h"
#include "cipherlib/ciphers/ThreeWay.h"

TEST(ThreeWay, ZeroKeyAndWordsOneOneOne) {
  auto P = Keyed(&TCipher_3Way::ClassInfo, {});
  // Three little-endian words, each with the value 1.
  uint8_t Block[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  P->EncryptBlock(Block);
  const uint32_t Want[3] = {0x4059C76E, 0x83AE9DC4, 0xAD21ECF7};
  // Each result word is read back little-endian from four block bytes before comparing.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(
        uint32_t(Block[4 * i] | Block[4 * i + 1] << 8 | Block[4 * i + 2] << 16 | uint32_t(Block[4 * i + 3]) << 24),
        Want[i]);
}

TEST(ThreeWay, RoundConstants) {
  auto P = Keyed(&TCipher_3Way::ClassInfo, Hex("00"));
  const uint32_t* S = P->ScheduleWords();
  const uint32_t* E = S + TCipher_3Way::EncryptionConstants;
  const uint32_t* D = S + TCipher_3Way::DecryptionConstants;
  const uint32_t WantE[6] = {0x0B0B, 0x1616, 0x2C2C, 0x5858, 0xB0B0, 0x7171};
  const uint32_t WantD[3] = {0xB1B1, 0x7373, 0xE6E6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(E[i], WantE[i]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(D[i], WantD[i]);
  EXPECT_EQ(E[11], 0x8D8Du);
  EXPECT_EQ(D[11], 0xD0D0u);
  // All twelve encryption and twelve decryption constants fit in 16 bits.
  for (int i = 0; i < 12; ++i) EXPECT_LT(E[i] | D[i], 0x10000u);
}
