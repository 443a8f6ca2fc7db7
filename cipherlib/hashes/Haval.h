// HAVAL (version 1) with 3, 4 or 5 passes, folded to 128..256 bits.
#pragma once

#include <cstdint>

#include "cipherlib/Hash.h"
#include "cipherlib/hashes/BlockFeed.h"

class THash_Haval256 : public TBlockBufferHash<128, 8> {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using TBlockBufferHash::TBlockBufferHash;
  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();

  void StartDigest() override;
  void Feed(const void* Data, int32_t Size) override;
  void FinishDigest() override;

  // 3..5 is kept for every later run; anything else picks the count by digest size.
  void ChoosePasses(int32_t N);

  void CompressBlock3(const uint8_t* Block);
  void CompressBlock4(const uint8_t* Block);
  void CompressBlock5(const uint8_t* Block);

protected:
  int32_t PassCount = 0;
  void (THash_Haval256::*CompressRoutine)(const uint8_t* Block) = nullptr;

private:
  void Fold();
};

VX_SIZED_HASH_CLASS(Haval, 224, THash_Haval256)
VX_SIZED_HASH_CLASS(Haval, 192, THash_Haval256)
VX_SIZED_HASH_CLASS(Haval, 160, THash_Haval256)
VX_SIZED_HASH_CLASS(Haval, 128, THash_Haval256)
