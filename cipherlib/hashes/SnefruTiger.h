// Snefru (eight passes, 32-byte blocks) and Tiger (64-byte blocks on the
// MD4 block engine).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipherlib/Hash.h"
#include "cipherlib/hashes/BlockFeed.h"
#include "cipherlib/hashes/MD4.h"

// Differs from published Snefru-256: block words are read little-endian, the
// feed-forward takes the transformed chaining words, and the length shares
// the last block with up to 23 data bytes. The chaining words are the
// chaining value, then the block being compressed.
class THash_Snefru : public TBlockBufferHash<32, 16> {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using TBlockBufferHash::TBlockBufferHash;
  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();

  void StartDigest() override;
  void Feed(const void* Data, int32_t Size) override;
  void FinishDigest() override;

  void CompressSnefruBlock(const uint8_t* Block);

protected:
  int32_t PassCount = 0;
};

// Tiger compression of Count consecutive blocks into a, b and c (the first
// six words at Chain). Forms: with the processor's bit-field extraction, and
// with shifts.
using TTigerBlocks = void (*)(uint32_t* Chain, const uint8_t* Blocks, size_t Count, int32_t PassCount);
extern constinit TCpuFamily<TTigerBlocks> TigerBlockForms;

// Tiger's a, b and c live in the first six engine words, low half first.
class THash_Tiger : public THash_MD4 {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash_MD4::THash_MD4;
  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();

  void StartDigest() override;
  void FinishDigest() override;
  void CompressBlock(const uint8_t* Block) override;

  // 3..32 passes; anything else gives 3. Kept for every later run.
  void ClampPasses(int32_t N);

protected:
  void CompressBlocks(const uint8_t* Blocks, size_t Count) override;

  int32_t PassCount = 0;
};
