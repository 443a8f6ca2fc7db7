// SHA (FIPS 180) and SHA-1 (FIPS 180-1) on the MD4 block engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Hash.h"
#include "hashes/RipeMD.h"

// The two forms of ExpandSchedule: W[0..15] are the block's big-endian
// words, W[16..79] their expansion. Only W is written: the engine may pass
// the caller's own data.
void ExpandScheduleSwap(uint32_t* W, const uint8_t* Block, bool Rotate);   // byte-swap instruction
void ExpandSchedulePlain(uint32_t* W, const uint8_t* Block, bool Rotate);  // exchanges and a 16-bit rotate

// SHA-1 compression of Count consecutive blocks into State (H0..H4). Chosen
// once at unit start by ChooseSha1Blocks: the processor's SHA instructions
// where it has them, else the straight-line steps; the results are the same.
using TSha1Blocks = void (*)(uint32_t* State, const uint8_t* Blocks, size_t Count);
extern TSha1Blocks Sha1Blocks;
void ChooseSha1Blocks(int32_t CpuClass);

class THash_SHA : public THash_RipeMD160 {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash_RipeMD160::THash_RipeMD160;
  static const uint8_t* ClassReferenceDigest();

  void FinishDigest() override;
  void CompressBlock(const uint8_t* Block) override;

protected:
  void CompressBlocks(const uint8_t* Blocks, size_t Count) override;

  bool RotateSchedule = false;  // false: FIPS 180, true: FIPS 180-1
};

class THash_SHA1 : public THash_SHA {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash_SHA::THash_SHA;
  static const uint8_t* ClassReferenceDigest();

  void StartDigest() override;
};
