// HAVAL (version 1) with 3, 4 or 5 passes, folded to 128..256 bits.
#pragma once

#include <cstdint>

#include "Hash.h"

class THash_Haval256 : public THash {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash::THash;
  ~THash_Haval256() override;
  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();

  void StartDigest() override;
  void Feed(const void* Data, int32_t Size) override;
  void FinishDigest() override;
  uint8_t* DigestBytes() override { return reinterpret_cast<uint8_t*>(ChainState); }

  // 3..5 is kept for every later run; anything else picks the count by digest size.
  void ChoosePasses(int32_t N);

  void CompressBlock3(const uint8_t* Block);
  void CompressBlock4(const uint8_t* Block);
  void CompressBlock5(const uint8_t* Block);

protected:
  uint32_t ByteCount = 0;
  uint8_t BlockBuffer[128] = {};
  uint32_t ChainState[8] = {};
  int32_t PassCount = 0;
  void (THash_Haval256::*CompressRoutine)(const uint8_t* Block) = nullptr;

private:
  void Fold();
};

VX_SIZED_HASH_CLASS(Haval, 224, THash_Haval256)
VX_SIZED_HASH_CLASS(Haval, 192, THash_Haval256)
VX_SIZED_HASH_CLASS(Haval, 160, THash_Haval256)
VX_SIZED_HASH_CLASS(Haval, 128, THash_Haval256)
