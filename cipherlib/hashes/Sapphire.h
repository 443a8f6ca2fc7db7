// Hashes on the Sapphire II stream cipher: every input byte steps a shuffled
// deck of 256 cards, and the digest is taken from the cipher's output.
#pragma once

#include <cstdint>

#include "Hash.h"

class THash_Sapphire320 : public THash {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash::THash;
  ~THash_Sapphire320() override;
  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();

  void StartDigest() override;
  void Feed(const void* Data, int32_t Size) override;
  void FinishDigest() override;
  uint8_t* DigestBytes() override { return DigestArea; }

protected:
  uint32_t ByteCount = 0;
  uint8_t RotorIndex = 0;
  uint8_t RatchetIndex = 0;
  uint8_t AvalancheIndex = 0;
  uint8_t LastPlainByte = 0;
  uint8_t LastCipherByte = 0;
  uint8_t CardDeck[256] = {};
  uint8_t DigestArea[40] = {};

private:
  void Absorb(const uint8_t* P, int32_t N);
};

#define VX_SAPPHIRE_CLASS(Bits)                              \
  class THash_Sapphire##Bits : public THash_Sapphire320 {    \
  public:                                                    \
    static const THashClassInfo ClassInfo;                   \
    TClass ClassType() const override { return &ClassInfo; } \
    using THash_Sapphire320::THash_Sapphire320;              \
    static int32_t ClassDigestSize();                        \
    static const uint8_t* ClassReferenceDigest();            \
  };
VX_SAPPHIRE_CLASS(288)
VX_SAPPHIRE_CLASS(256)
VX_SAPPHIRE_CLASS(224)
VX_SAPPHIRE_CLASS(192)
VX_SAPPHIRE_CLASS(160)
VX_SAPPHIRE_CLASS(128)
#undef VX_SAPPHIRE_CLASS
