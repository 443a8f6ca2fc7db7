#include "HashTestUtil.h"
#include "hashes/Checksum.h"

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

// The published CRCs of crc.txt and the sums of xor.txt, which are this
// library's own; both files write the value as a number.
TEST(Checksum, VectorFiles) {
  const struct {
    const char* Algorithm;
    THashClass Class;
  } Files[] = {{"CRC-32", Crc32},
               {"CRC-16/ARC", Crc16},
               {"CRC-16/CCITT augmented register, start 0xFFFF", Ccitt},
               {"XOR-16", Xor16},
               {"XOR-32", Xor32}};
  for (const char* File : {"crc.txt", "xor.txt"}) {
    const std::vector<TVector> Vectors = ReadVectors(File);
    EXPECT_FALSE(Vectors.empty()) << File;
    for (const TVector& V : Vectors) {
      const auto F = std::find_if(std::begin(Files), std::end(Files),
                                  [&](const auto& E) { return V["algorithm"] == E.Algorithm; });
      ASSERT_NE(F, std::end(Files)) << V.Where();
      EXPECT_EQ(SumOf(F->Class, V.Input()), std::stoul(V.at("digest"), nullptr, 16)) << V.Where();
    }
  }
}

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
