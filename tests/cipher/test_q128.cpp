#include <set>

#include "tests/cipher/CipherTestUtil.h"
#include "cipherlib/ciphers/Q128.h"

namespace {

const TCipherClass Q128 = &TCipher_Q128::ClassInfo;

TEST(Q128, TableHasDistinctEntriesWithBalancedBits) {
  const std::set<uint32_t> Distinct(Q128Table.begin(), Q128Table.end());
  EXPECT_EQ(Distinct.size(), 1024u);
  for (int Bit = 0; Bit < 32; ++Bit) {
    int Set = 0;
    for (uint32_t V : Q128Table) Set += (V >> Bit) & 1;
    EXPECT_EQ(Set, 512) << "bit " << Bit;
  }
}

// Without a given vector the initial vector is the key's code of a block of
// VectorFill; q128.txt holds such blocks.
TEST(Q128, InitialVectorIsTheFillBlockEncrypted) {
  int Checked = 0;
  for (const TVector& V : ReadVectors("q128.txt", "TCipher_Q128"))
    if (V.Bytes("plain") == TBytes(16, VectorFill)) {
      EXPECT_EQ(ToHex(Keyed(Q128, V.Bytes("key"))->InitVector(), 16), V.at("cipher")) << V.Where();
      ++Checked;
    }
  EXPECT_GT(Checked, 0);
}

// Flipping any one plaintext bit changes many ciphertext bits in every word.
TEST(Q128, EveryInputBitReachesEveryOutputWord) {
  auto C = Keyed(Q128, Pattern(16, 3));
  TBytes Base = Pattern(16, 50);
  TBytes Out = Base;
  C->EncryptBlock(Out.data());
  for (int Bit = 0; Bit < 128; ++Bit) {
    TBytes Flipped = Base;
    Flipped[Bit / 8] ^= uint8_t(1 << (Bit % 8));
    C->EncryptBlock(Flipped.data());
    for (int Word = 0; Word < 4; ++Word)
      EXPECT_NE(std::memcmp(Flipped.data() + 4 * Word, Out.data() + 4 * Word, 4), 0) << "bit " << Bit;
  }
}

// Each key byte must reach the schedule.
TEST(Q128, EveryKeyByteMatters) {
  const TBytes Key = Pattern(16, 21);
  auto Base = Keyed(Q128, Key);
  for (int I = 0; I < 16; ++I) {
    TBytes Other = Key;
    Other[I] ^= 0x80;
    auto C = Keyed(Q128, Other);
    EXPECT_NE(Span(C->Schedule(), 256), Span(Base->Schedule(), 256)) << "byte " << I;
  }
}

}  // namespace
