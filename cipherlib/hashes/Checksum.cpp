/*
 * Five checksums whose running value is the digest: each Feed folds bytes into SumValue, a start
 * sets its first value, and CRC-32's finish inverts it. The XOR sums and CRC-16/ARC start at zero
 * through the shared base start, while CRC16-CCITT and CRC-32 start all ones. Each class is
 * registered under its stored name with its base class, and each returns a fixed reference digest
 * of the self-test input.
 */
#include "cipherlib/hashes/Checksum.h"

#include <array>

namespace {

// Most-significant-bit-first table of the polynomial 0x1021.
constexpr std::array<uint16_t, 256> MakeCcittTable() {
  std::array<uint16_t, 256> T{};
  for (unsigned I = 0; I < 256; ++I) {
    unsigned R = I << 8;
    for (int B = 0; B < 8; ++B) R = (R & 0x8000) ? (R << 1) ^ 0x1021 : R << 1;
    T[I] = static_cast<uint16_t>(R);
  }
  return T;
}
constexpr std::array<uint16_t, 256> CcittTable = MakeCcittTable();

// Digests of SelfTestInput.
const uint8_t Xor16Reference[2] = {0xFF, 0xFF};
const uint8_t Xor32Reference[4] = {0x0D, 0x1C, 0x0D, 0x1C};
const uint8_t CcittReference[2] = {0x42, 0xF0};
const uint8_t Crc16Reference[2] = {0x6A, 0xC3};
const uint8_t Crc32Reference[4] = {0x8A, 0x7E, 0x26, 0x91};

}  // namespace

const THashClassInfo THash_XOR16::ClassInfo = HashClassInfo<THash_XOR16, TChecksum>("THash_XOR16");
const THashClassInfo THash_XOR32::ClassInfo = HashClassInfo<THash_XOR32, TChecksum>("THash_XOR32");
const THashClassInfo THash_CRC16_CCITT::ClassInfo = HashClassInfo<THash_CRC16_CCITT, THash_XOR16>("THash_CRC16_CCITT");
const THashClassInfo Thash_CRC16_Standard::ClassInfo =
    HashClassInfo<Thash_CRC16_Standard, THash_XOR16>("Thash_CRC16_Standard");
const THashClassInfo THash_CRC32::ClassInfo = HashClassInfo<THash_CRC32, THash_XOR32>("THash_CRC32");

const uint8_t* THash_XOR16::ClassReferenceDigest() { return Xor16Reference; }
const uint8_t* THash_XOR32::ClassReferenceDigest() { return Xor32Reference; }
const uint8_t* THash_CRC16_CCITT::ClassReferenceDigest() { return CcittReference; }
const uint8_t* Thash_CRC16_Standard::ClassReferenceDigest() { return Crc16Reference; }
const uint8_t* THash_CRC32::ClassReferenceDigest() { return Crc32Reference; }

// ---------------------------------------------------------------- XOR-16

void THash_XOR16::Feed(const void* Data, int32_t Size) {
  if (!Data || Size <= 0) return;
  // Data may be the sum itself (a key stream feeds the digest area), so
  // each byte is read after the previous byte has changed the sum.
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  for (int32_t I = 0; I < Size; ++I) {
    const uint8_t B = P[I];
    // The cast keeps 16 bits, so this is a 16-bit rotate left by 5: 0x8001 becomes 0x0030 before
    // the XOR.
    SumValue = static_cast<uint16_t>(((SumValue << 5) | (SumValue >> 11)) ^ B);
  }
}

// ---------------------------------------------------------------- XOR-32

void THash_XOR32::Feed(const void* Data, int32_t Size) {
  if (!Data || Size <= 0) return;
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  if (Size & 1) {
    SumValue ^= P[0] | (Size > 1 ? uint32_t{P[1]} << 8 : 0u);
    ++P;
  }
  for (int32_t N = Size / 2; N > 0; --N, P += 2) {
    const uint32_t W = P[0] | uint32_t{P[1]} << 8;
    SumValue = RotateLeft32(SumValue, 5) ^ W;
  }
}

// ---------------------------------------------------------------- CRCs

void THash_CRC16_CCITT::StartDigest() {
  SumValue = 0xFFFF;
  ApplyProtectionHook(true);
}

void THash_CRC16_CCITT::Feed(const void* Data, int32_t Size) {
  if (!Data || Size <= 0) return;
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  for (int32_t I = 0; I < Size; ++I) {
    const uint8_t B = P[I];
    // The outgoing high byte picks the table entry while the new byte enters at the low end.
    SumValue = static_cast<uint16_t>(((SumValue << 8) | B) ^ CcittTable[SumValue >> 8]);
  }
}

void Thash_CRC16_Standard::Feed(const void* Data, int32_t Size) { SumValue = Crc16Update(SumValue, Data, Size); }

void THash_CRC32::StartDigest() {
  SumValue = 0xFFFFFFFF;
  ApplyProtectionHook(true);
}

void THash_CRC32::Feed(const void* Data, int32_t Size) { SumValue = Crc32Update(SumValue, Data, Size); }

void THash_CRC32::FinishDigest() {
  // Inverting the register that StartDigest set to all ones gives the CRC-32 output; the digest
  // bytes are this inverted word, least significant first.
  SumValue = ~SumValue;
  ApplyProtectionHook(false);
}
