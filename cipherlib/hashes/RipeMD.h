// RIPEMD-128, -160, -256 and -320 on the 64-byte block engine.
#pragma once

#include "cipherlib/hashes/MD4.h"

// Start words and digest size 16 are the engine's.
class THash_RipeMD128 : public THash_MD4 {
public:
  // Class record registered through HashClassInfo with THash_MD4 as the parent; ClassType returns
  // its address.
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash_MD4::THash_MD4;

  // Digest of the 32 self-test bytes 0x00..0x1F, sixteen bytes long.
  static const uint8_t* ClassReferenceDigest();
  // Runs both lines over one 64-byte block and folds their results into ChainState's four words.
  void CompressBlock(const uint8_t* Block) override;

protected:
  // Compresses Count consecutive 64-byte blocks in order; a count of zero leaves the state as it
  // is.
  void CompressBlocks(const uint8_t* Blocks, size_t Count) override;
};

class THash_RipeMD160 : public THash_MD4 {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash_MD4::THash_MD4;

  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();
  void CompressBlock(const uint8_t* Block) override;

protected:
  void CompressBlocks(const uint8_t* Blocks, size_t Count) override;
};

class THash_RipeMD256 : public THash_MD4 {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash_MD4::THash_MD4;

  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();
  // Loads the ten start words, because the two lines keep separate four-word halves of the state.
  void StartDigest() override;
  void CompressBlock(const uint8_t* Block) override;

protected:
  void CompressBlocks(const uint8_t* Blocks, size_t Count) override;
};

class THash_RipeMD320 : public THash_MD4 {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash_MD4::THash_MD4;

  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();
  // Runs the traded compression on two five-word halves of the state, H[0..4] and H[5..9].
  void CompressBlock(const uint8_t* Block) override;

protected:
  void CompressBlocks(const uint8_t* Blocks, size_t Count) override;
};
