// Hashes on the Sapphire II stream cipher: every input byte steps a shuffled
// deck of 256 cards, and the digest is taken from the cipher's output.
#pragma once

#include <cstdint>

#include "cipherlib/Hash.h"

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

VX_SIZED_HASH_CLASS(Sapphire, 288, THash_Sapphire320)
VX_SIZED_HASH_CLASS(Sapphire, 256, THash_Sapphire320)
VX_SIZED_HASH_CLASS(Sapphire, 224, THash_Sapphire320)
VX_SIZED_HASH_CLASS(Sapphire, 192, THash_Sapphire320)
VX_SIZED_HASH_CLASS(Sapphire, 160, THash_Sapphire320)
VX_SIZED_HASH_CLASS(Sapphire, 128, THash_Sapphire320)
