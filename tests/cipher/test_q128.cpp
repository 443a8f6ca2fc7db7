#include <set>

#include "CipherTestUtil.h"
#include "ciphers/Q128.h"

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

// Q128 has no published vectors and its table is our own, so these blocks
// pin the cipher: data coded by earlier builds must still decode. (Worked out
// with a separate model of the cipher and its table.)
TEST(Q128, FixedBlocks) {
  TBytes Counting(16);
  for (int I = 0; I < 16; ++I) Counting[I] = uint8_t(I);
  const struct {
    TBytes Key, Plain;
    const char* Cipher;
  } Cases[] = {
      {Counting, TBytes(16, 0), "90780FEFB9D175EEB6C5591E5D9E3BDC"},
      {Counting, TBytes(16, 0xFF), "2C87BDF1415A0584582781E57DC42CE9"},
      {Hex("0102030405"), TBytes(16, 0), "9B694609BCB5E580B229715AB4ACD066"},
      {{}, Counting, "B9351D721F76E396D1E3BF1CF1667B4A"},
  };
  for (const auto& Case : Cases) {
    auto C = Keyed(Q128, Case.Key);
    TBytes Block = Case.Plain;
    C->EncryptBlock(Block.data());
    EXPECT_EQ(ToHex(Block), Case.Cipher) << ToHex(Case.Key);
    C->DecryptBlock(Block.data());
    EXPECT_EQ(Block, Case.Plain);
  }
  // The initial vector is the key's encryption of a block of VectorFill.
  EXPECT_EQ(ToHex(Keyed(Q128, Counting)->InitVector(), 16), "2C87BDF1415A0584582781E57DC42CE9");
}

TEST(Q128, Geometry) {
  const TCipherGeometry G = Q128->Geometry();
  EXPECT_EQ(G.BlockSize, 16);
  EXPECT_EQ(G.MaxKeySize, 16);
  EXPECT_EQ(G.ScheduleSize, 256);
}

TEST(Q128, DecryptInvertsEncryptAndEncryptionMixes) {
  for (const TBytes& Key : {TBytes(16, 0), Pattern(16, 9), Pattern(5, 200), TBytes(16, 0xFF)}) {
    auto C = Keyed(Q128, Key);
    for (uint8_t Seed : {0, 1, 77}) {
      const TBytes Plain = Seed ? Pattern(16, Seed) : TBytes(16, 0);
      TBytes Block = Plain;
      C->EncryptBlock(Block.data());
      EXPECT_NE(Block, Plain);
      C->DecryptBlock(Block.data());
      EXPECT_EQ(Block, Plain);
    }
  }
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

TEST(Q128, ShortKeysAreFollowedByZeros) {
  TBytes Key = Pattern(7, 11);
  auto Short = Keyed(Q128, Key);
  Key.resize(16, 0);
  auto Padded = Keyed(Q128, Key);
  ExpectSameKey(*Short, *Padded);

  std::unique_ptr<TCipher> Empty(TCipher::Create(Q128));
  Empty->Init(nullptr, 0, nullptr);
  auto Zero = Keyed(Q128, TBytes(16, 0));
  ExpectSameKey(*Empty, *Zero);
  std::unique_ptr<TCipher> Negative(TCipher::Create(Q128));
  Negative->Init(Key.data(), -1, nullptr);
  ExpectSameKey(*Negative, *Zero);
}

TEST(Q128, LongKeysAreCut) {
  const TBytes Long = Pattern(40, 5);
  auto A = Keyed(Q128, Long);
  auto B = Keyed(Q128, TBytes(Long.begin(), Long.begin() + 16));
  ExpectSameKey(*A, *B);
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
