// A 128-bit hash on the Square block cipher: each 16-byte block is
// encrypted under the chaining state as the key.
#pragma once

#include <cstdint>

#include "Hash.h"

class THash_Square : public THash {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash::THash;
  ~THash_Square() override;
  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();

  void StartDigest() override;
  void Feed(const void* Data, int32_t Size) override;
  void FinishDigest() override;
  uint8_t* DigestBytes() override { return reinterpret_cast<uint8_t*>(ChainState); }

  // The feed-forward takes the first four bytes of BlockBuffer, whichever
  // block is compressed, so the digest depends on how a run's calls leave
  // partial blocks behind.
  void CompressSquareBlock(const uint8_t* Block);

protected:
  uint32_t ByteCount = 0;
  uint8_t BlockBuffer[16] = {};
  uint32_t ChainState[4] = {};
};
