// Rotate-and-XOR sums and table-driven CRCs of 16 and 32 bits.
#pragma once

#include <cstdint>

#include "cipherlib/Hash.h"

// The running sum, started at zero, is also the digest: its bytes, least
// significant first.
template <class TSum>
class TSumChecksum : public TChecksum {
public:
  using TChecksum::TChecksum;
  ~TSumChecksum() override { WipeDigest(&SumValue, sizeof SumValue); }
  static int32_t ClassDigestSize() { return sizeof(TSum); }

  void StartDigest() override {
    SumValue = 0;
    ApplyProtectionHook(true);
  }
  uint8_t* DigestBytes() override { return reinterpret_cast<uint8_t*>(&SumValue); }

protected:
  TSum SumValue = 0;
};

class THash_XOR16 : public TSumChecksum<uint16_t> {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using TSumChecksum::TSumChecksum;
  static const uint8_t* ClassReferenceDigest();

  void Feed(const void* Data, int32_t Size) override;
};

class THash_XOR32 : public TSumChecksum<uint32_t> {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using TSumChecksum::TSumChecksum;
  static const uint8_t* ClassReferenceDigest();

  // An odd-sized call folds in its first two bytes unrotated and then sums
  // the words from byte 1; a lone byte stands with a zero high byte.
  void Feed(const void* Data, int32_t Size) override;
};

// Augmented shift-register CRC with the polynomial 0x1021, started at 0xFFFF.
class THash_CRC16_CCITT : public THash_XOR16 {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash_XOR16::THash_XOR16;
  static const uint8_t* ClassReferenceDigest();

  void StartDigest() override;
  void Feed(const void* Data, int32_t Size) override;
};

// CRC-16/ARC. The lower-case h is part of the stored class name.
class Thash_CRC16_Standard : public THash_XOR16 {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash_XOR16::THash_XOR16;
  static const uint8_t* ClassReferenceDigest();

  void Feed(const void* Data, int32_t Size) override;
};

// CRC-32/ISO-HDLC; the finish inverts the register in place.
class THash_CRC32 : public THash_XOR32 {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash_XOR32::THash_XOR32;
  static const uint8_t* ClassReferenceDigest();

  void StartDigest() override;
  void Feed(const void* Data, int32_t Size) override;
  void FinishDigest() override;
};
