// A 128-bit hash on the Square block cipher: each 16-byte block is
// encrypted under the chaining state as the key.
#pragma once

#include <cstdint>

#include "cipherlib/Hash.h"
#include "cipherlib/hashes/BlockFeed.h"

class THash_Square : public TBlockBufferHash<16, 4> {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using TBlockBufferHash::TBlockBufferHash;
  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();

  void StartDigest() override;
  void Feed(const void* Data, int32_t Size) override;
  void FinishDigest() override;

  // The feed-forward takes the first four bytes of BlockBuffer, whichever
  // block is compressed, so the digest depends on how a run's calls leave
  // partial blocks behind.
  void CompressSquareBlock(const uint8_t* Block);
};
