// SHA (FIPS 180) and SHA-1 (FIPS 180-1) on the MD4 block engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipherlib/Hash.h"
#include "cipherlib/hashes/RipeMD.h"

// Message schedule of one SHA block: W[0..15] are the block's big-endian
// words, W[16..79] their expansion, each expansion word rotated left by 1
// when Rotate is true. Only W is written: the engine may pass the caller's
// own data. Forms: with the byte-swap instruction, and with exchanges and a
// 16-bit rotate.
using TExpandSchedule = void (*)(uint32_t* W, const uint8_t* Block, bool Rotate);
extern constinit TCpuFamily<TExpandSchedule> ExpandScheduleForms;
inline void ExpandSchedule(uint32_t* W, const uint8_t* Block, bool Rotate) { (*ExpandScheduleForms)(W, Block, Rotate); }

// SHA-1 compression of Count consecutive blocks into State (H0..H4). Forms:
// the processor's SHA instructions, and the straight-line steps.
using TSha1Blocks = void (*)(uint32_t* State, const uint8_t* Blocks, size_t Count);
extern constinit TCpuFamily<TSha1Blocks> Sha1BlockForms;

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
