// Random keys and blocks against Crypto++, mapping its byte orders to ours.
#include <gtest/gtest.h>

#include <cryptopp/3way.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/gost.h>
#include <cryptopp/idea.h>
#include <cryptopp/safer.h>
#include <cryptopp/shark.h>
#include <cryptopp/square.h>
#include <cryptopp/tea.h>
#include <cryptopp/twofish.h>

#include <algorithm>
#include <functional>
#include <random>

#include "tests/cipher/CipherTestUtil.h"
#include "cipherlib/ciphers/Blowfish.h"
#include "cipherlib/ciphers/Gost.h"
#include "cipherlib/ciphers/IDEA.h"
#include "cipherlib/ciphers/SAFER.h"
#include "cipherlib/ciphers/Shark.h"
#include "cipherlib/ciphers/Square.h"
#include "cipherlib/ciphers/TEA.h"
#include "cipherlib/ciphers/ThreeWay.h"
#include "cipherlib/ciphers/Twofish.h"

namespace {

using TMap = std::function<TBytes(TBytes)>;

// Identity map, for ciphers whose key and block byte orders already match the oracle's.
TBytes Same(TBytes B) { return B; }

// For SHARK this maps the plaintext into the oracle and the oracle's output back out. Reversing
// twice restores the order, for example 00 01 … 07 becomes 07 … 00 and then 00 … 07 again.
TBytes Reversed(TBytes B) {
  std::reverse(B.begin(), B.end());
  return B;
}

// The oracle's key bytes for our key; the oracle counts Shark's key from byte 0.
TBytes RotatedLeft(TBytes B) {
  // Byte 0 moves to the end: k0 k1 … k15 becomes k1 … k15 k0.
  std::rotate(B.begin(), B.begin() + 1, B.end());
  return B;
}

// Keys a Crypto++ encryptor of C and encrypts exactly one block. Rounds 0 uses SetKey and the
// library's default count, anything else uses SetKeyWithRounds. Block must be exactly C's block
// size, because ProcessBlock reads and writes one whole block.
template <class C>
TBytes OracleEncrypt(const TBytes& Key, const TBytes& Block, int Rounds) {
  typename C::Encryption E;
  if (Rounds)
    E.SetKeyWithRounds(Key.data(), Key.size(), Rounds);
  else
    E.SetKey(Key.data(), Key.size());
  TBytes Out(Block.size());
  E.ProcessBlock(Block.data(), Out.data());
  return Out;
}

// One cipher to check. KeyOrder converts our key into the oracle's byte order. BlockOrder is
// applied to the plaintext going in and again to the ciphertext coming out, so the map must undo
// itself.
struct TOracleCase {
  const char* Name;
  TCipherClass Class;
  size_t KeySize;
  TBytes (*Oracle)(const TBytes& Key, const TBytes& Block, int Rounds);
  int Rounds;  // 0: the oracle's default
  TMap KeyOrder, BlockOrder;
};

}  // namespace

// Fourteen configurations with fifty random key and block pairs each. ASSERT stops at the first
// mismatch and reports the case name and key.
TEST(CipherOracles, RandomKeysAndBlocksMatchCryptoPP) {
  const TOracleCase Cases[] = {
      {"GOST", &TCipher_Gost::ClassInfo, 32, OracleEncrypt<CryptoPP::GOST>, 0, Same, Same},
      {"IDEA", &TCipher_IDEA::ClassInfo, 16, OracleEncrypt<CryptoPP::IDEA>, 0, Same, Same},
      {"SAFER K-64", &TCipher_SAFER_K64::ClassInfo, 8, OracleEncrypt<CryptoPP::SAFER_K>, 6, Same, Same},
      {"SAFER SK-64", &TCipher_SAFER_SK64::ClassInfo, 8, OracleEncrypt<CryptoPP::SAFER_SK>, 6, Same, Same},
      {"SAFER K-128", &TCipher_SAFER_K128::ClassInfo, 16, OracleEncrypt<CryptoPP::SAFER_K>, 10, Same, Same},
      {"SAFER SK-128", &TCipher_SAFER_SK128::ClassInfo, 16, OracleEncrypt<CryptoPP::SAFER_SK>, 10, Same, Same},
      {"TEA", &TCipher_TEA::ClassInfo, 16, OracleEncrypt<CryptoPP::TEA>, 16, SwapGroups, SwapGroups},
      {"XTEA", &TCipher_TEAN::ClassInfo, 16, OracleEncrypt<CryptoPP::XTEA>, 16, SwapGroups, SwapGroups},
      {"3-Way", &TCipher_3Way::ClassInfo, 12, OracleEncrypt<CryptoPP::ThreeWay>, 0, SwapGroups, SwapGroups},
      {"Twofish-128", &TCipher_Twofish::ClassInfo, 16, OracleEncrypt<CryptoPP::Twofish>, 0, Same, Same},
      {"Twofish-192", &TCipher_Twofish::ClassInfo, 24, OracleEncrypt<CryptoPP::Twofish>, 0, Same, Same},
      {"Twofish-256", &TCipher_Twofish::ClassInfo, 32, OracleEncrypt<CryptoPP::Twofish>, 0, Same, Same},
      {"Square", &TCipher_Square::ClassInfo, 16, OracleEncrypt<CryptoPP::Square>, 0, Same, Same},
      {"SHARK", &TCipher_Shark::ClassInfo, 16, OracleEncrypt<CryptoPP::SHARK>, 0, RotatedLeft, Reversed},
  };
  // A fixed seed makes a failing key reproducible.
  std::mt19937 Rng(1998);
  auto Random = [&](size_t N) {
    TBytes B(N);
    // Keeps the low 8 bits of each 32-bit draw.
    for (auto& b : B) b = uint8_t(Rng());
    return B;
  };
  for (const auto& c : Cases) {
    for (int n = 0; n < 50; ++n) {
      const TBytes Key = Random(c.KeySize);
      auto P = Keyed(c.Class, Key);
      // The plaintext length comes from our cipher, so the oracle gets a block of the same size.
      const TBytes Plain = Random(size_t(P->BlockSize()));
      // For SHARK this is Reversed(Oracle(RotatedLeft(Key), Reversed(Plain))). For the Same cases
      // it is simply Oracle(Key, Plain).
      const TBytes Want = c.BlockOrder(c.Oracle(c.KeyOrder(Key), c.BlockOrder(Plain), c.Rounds));
      ASSERT_EQ(ToHex(EncryptOne(*P, Plain)), ToHex(Want)) << c.Name << " key " << ToHex(Key);
    }
  }
}

// ChooseRounds keeps any count from 4 to 13; at 13 the key schedule reaches
// furthest into its tables and the schedule area.
TEST(CipherOracles, SaferRoundCountsAtTheBounds) {
  // Strong picks the SAFER_SK oracle over SAFER_K. The table mixes both families with the bounds 4
  // and 13.
  struct {
    TCipherClass Class;
    size_t KeySize;
    int Rounds;
    bool Strong;
  } Cases[] = {
      {&TCipher_SAFER_K64::ClassInfo, 8, 4, false},    {&TCipher_SAFER_SK64::ClassInfo, 8, 13, true},
      {&TCipher_SAFER_K128::ClassInfo, 16, 13, false}, {&TCipher_SAFER_SK128::ClassInfo, 16, 4, true},
      {&TCipher_SAFER_SK128::ClassInfo, 16, 13, true},
  };
  std::mt19937 Rng(13);
  for (const auto& c : Cases) {
    TBytes Key(c.KeySize), Plain(8);
    for (auto& b : Key) b = uint8_t(Rng());
    for (auto& b : Plain) b = uint8_t(Rng());
    TCipherPtr P(TCipher::Create(c.Class));
    // The count is chosen before Init, and the next assertion checks that Init kept it.
    static_cast<TCipher_SAFER&>(*P).ChooseRounds(c.Rounds);
    P->Init(Key.data(), int32_t(Key.size()), nullptr);
    ASSERT_EQ(static_cast<TCipher_SAFER&>(*P).RoundCount(), c.Rounds);
    const TBytes Want = c.Strong ? OracleEncrypt<CryptoPP::SAFER_SK>(Key, Plain, c.Rounds)
                                 : OracleEncrypt<CryptoPP::SAFER_K>(Key, Plain, c.Rounds);
    EXPECT_EQ(ToHex(EncryptOne(*P, Plain)), ToHex(Want)) << c.Class->ClassName << " " << c.Rounds;
    // Decrypting the oracle's ciphertext must return the plaintext, which checks the inverse at
    // the same bound.
    EXPECT_EQ(DecryptOne(*P, Want), Plain) << c.Class->ClassName << " " << c.Rounds;
  }
}

// The published vectors stop at 24 key bytes; key words wrap round the key at
// every length up to 56.
TEST(CipherOracles, BlowfishAtEveryKeyLength) {
  std::mt19937 Rng(56);
  // 53 key lengths with one random key and block each. Rounds 0 gives the oracle's default.
  for (size_t Size = 4; Size <= 56; ++Size) {
    TBytes Key(Size), Plain(8);
    for (auto& b : Key) b = uint8_t(Rng());
    for (auto& b : Plain) b = uint8_t(Rng());
    auto P = Keyed(&TCipher_Blowfish::ClassInfo, Key);
    // EXPECT rather than ASSERT, so every failing length is reported.
    EXPECT_EQ(ToHex(EncryptOne(*P, Plain)), ToHex(OracleEncrypt<CryptoPP::Blowfish>(Key, Plain, 0))) << Size;
  }
}
