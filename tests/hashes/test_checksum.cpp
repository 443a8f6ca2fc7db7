/*
 * Checks the XOR and CRC checksum classes: known sums, CRC vector-file entries matched to classes
 * by algorithm name, input fed in split calls, and CRC-32's in-place finish. SumOf reads the
 * digest bytes least significant first, so each sum can be compared as a plain integer.
 */
#include "HashTesting.h"
#include "hashes/Checksum.h"

using namespace hashtest;

namespace {

// The sum as a number, from the digest bytes (least significant first).
uint32_t SumOf(THashClass C, const Bytes& Data, std::vector<size_t> Pieces = {}) {
  std::unique_ptr<THash> H(THash::Create(C));
  DigestInPieces(*H, Data, Pieces);
  uint32_t V = 0;
  // Builds the number from the last byte down. Bytes 42 2F 0C 00 give 0x000C2F42.
  for (int32_t I = H->DigestSize() - 1; I >= 0; --I) V = V << 8 | H->DigestBytes()[I];
  return V;
}

const THashClass Xor16 = &THash_XOR16::ClassInfo, Xor32 = &THash_XOR32::ClassInfo,
                 Ccitt = &THash_CRC16_CCITT::ClassInfo, Crc16 = &Thash_CRC16_Standard::ClassInfo,
                 Crc32 = &THash_CRC32::ClassInfo;

}  // namespace

TEST(Checksum, KnownValues) {
  struct {
    THashClass Class;
    const char* Input;
    uint32_t Sum;
  } Cases[] = {
      {Xor16, "", 0},
      {Xor32, "", 0},
      {Crc16, "", 0},
      {Crc32, "", 0},
      {Ccitt, "", 0xFFFF},
      {Xor16, "abc", 0x8822},
      {Xor32, "abc", 0x000C2F42},
      {Ccitt, "abc", 0xD278},
      {Crc16, "abc", 0x9738},
      {Crc32, "abc", 0x352441C2},
      {Crc32, "123456789", 0xCBF43926},
      {Crc16, "123456789", 0xBB3D},
      {Ccitt, "123456789", 0xA69D},
      {Xor16, "123456789", 0x40EE},
      {Xor32, "123456789", 0x3A5B0FFB},
      {Xor32, "abcde", 0x01858D24},
  };
  // The empty CCITT sum is 0xFFFF, while the other classes give 0 for empty input.
  for (const auto& Case : Cases)
    EXPECT_EQ(SumOf(Case.Class, Case.Input), Case.Sum) << Case.Class->ClassName << " \"" << Case.Input << "\"";
  // "123456789" followed by two zero bytes gives 0xE5CC under CCITT.
  EXPECT_EQ(SumOf(Ccitt, Bytes("123456789") + Bytes(2, '\0')), 0xE5CC);
}

TEST(Checksum, CrcVectorFile) {
  int Count = 0;
  for (const TVector& V : ReadVectors("crc.txt")) {
    const std::string& A = V["algorithm"];
    // CRC-32 and CRC-16/ARC are matched exactly, and any name starting with "CRC-16/CCITT" goes to
    // Ccitt. An unknown name gives null and stops the test at the assert.
    THashClass C = A == "CRC-32"                     ? Crc32
                   : A == "CRC-16/ARC"               ? Crc16
                   : A.rfind("CRC-16/CCITT", 0) == 0 ? Ccitt
                                                     : nullptr;
    ASSERT_NE(C, nullptr) << A;
    EXPECT_EQ(SumOf(C, V.Input), std::stoul(V["digest"], nullptr, 16)) << A << " " << V["input"];
    ++Count;
  }
  EXPECT_GT(Count, 0);
}

TEST(Checksum, OnlyXor32DependsOnOddCalls) {
  // Fed as "ab" then "cde", the sum is 0x0000A524 instead of the 0x01858D24 for one call, so Xor32
  // depends on where calls break.
  EXPECT_EQ(SumOf(Xor32, "abcde", {2, 3}), 0x0000A524u);
  // A lone byte goes into the low 8 bits: the missing second byte is 0.
  EXPECT_EQ(SumOf(Xor32, "a", {1}), 0x61u);
  EXPECT_EQ(SumOf(Xor32, "ab", {1}), 0x61u ^ 0x62u);
  const Bytes Data = Pattern(301, 11);
  // For these classes, cuts of 1 byte and of 2, 3 and 100 bytes must match the single-call sum.
  for (THashClass C : {Xor16, Ccitt, Crc16, Crc32}) {
    const uint32_t Whole = SumOf(C, Data);
    EXPECT_EQ(SumOf(C, Data, {1}), Whole) << C->ClassName;
    EXPECT_EQ(SumOf(C, Data, {2, 3, 100}), Whole) << C->ClassName;
  }
}

TEST(Checksum, Crc32FinishInvertsInPlace) {
  THash_CRC32 H;
  H.StartDigest();
  H.Feed("123456789", 9);
  H.FinishDigest();
  // The register is read in host byte order.
  H.FinishDigest();  // inverts back: the raw register
  uint32_t Raw;
  std::memcpy(&Raw, H.DigestBytes(), 4);
  EXPECT_EQ(Raw, ~0xCBF43926u);
}
