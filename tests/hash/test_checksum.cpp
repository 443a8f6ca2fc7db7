#include "tests/hash/HashTestUtil.h"
#include "cipherlib/hashes/Checksum.h"

using namespace hashtest;

namespace {

// The sum as a number, from the digest bytes (least significant first).
uint32_t SumOf(THashClass C, const Bytes& Data, std::vector<size_t> Pieces = {}) {
  std::unique_ptr<THash> H(THash::Create(C));
  DigestInPieces(*H, Data, Pieces);
  uint32_t V = 0;
  for (int32_t I = H->DigestSize() - 1; I >= 0; --I) V = V << 8 | H->DigestBytes()[I];
  return V;
}

const THashClass Xor16 = &THash_XOR16::ClassInfo, Xor32 = &THash_XOR32::ClassInfo,
                 Ccitt = &THash_CRC16_CCITT::ClassInfo, Crc16 = &Thash_CRC16_Standard::ClassInfo,
                 Crc32 = &THash_CRC32::ClassInfo;

}  // namespace

// The other checksums take any cut (test_every_class.cpp).
TEST(Checksum, Xor32DependsOnOddCalls) {
  EXPECT_EQ(SumOf(Xor32, "abcde", {2, 3}), 0x0000A524u);
  // A lone byte goes into the low 8 bits: the missing second byte is 0.
  EXPECT_EQ(SumOf(Xor32, "a", {1}), 0x61u);
  EXPECT_EQ(SumOf(Xor32, "ab", {1}), 0x61u ^ 0x62u);
}

TEST(Checksum, Crc32FinishInvertsInPlace) {
  THash_CRC32 H;
  H.StartDigest();
  H.Feed("123456789", 9);
  H.FinishDigest();
  H.FinishDigest();  // inverts back: the raw register
  uint32_t Raw;
  std::memcpy(&Raw, H.DigestBytes(), 4);
  EXPECT_EQ(Raw, ~0xCBF43926u);
}
