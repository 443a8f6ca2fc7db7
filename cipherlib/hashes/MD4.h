// The 64-byte block engine with MD4 on it, and MD5.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cipherlib/Hash.h"
#include "cipherlib/hashes/BlockFeed.h"

// MD4, and the engine of every hash that works on 64-byte blocks with a byte
// count and an 8-byte length field at the end of the last block.
//
// State, for the classes built on it:
// - ByteCount: bytes fed since StartDigest, modulo 2^32; ByteCount mod 64 is
//   the fill of BlockBuffer.
// - BlockBuffer: the partial block from position 0; all zero after
//   StartDigest and after FinishDigest.
// - ChainState: ten words of chaining value; DigestBytes points at word 0, so
//   the digest is the words in order, each little-endian in memory. A class
//   uses its own first words and leaves the rest as its start loaded them.
//
// A class on the engine overrides CompressBlock (it may only read the block:
// whole blocks come straight from the caller's data), and for speed
// CompressBlocks with the same compression in a loop. It may load its own
// start words through LoadStartState, finish through PadLastBlock with its
// own marker or length order, and add fields behind ChainState.
class THash_MD4 : public TBlockBufferHash<64, 10> {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using TBlockBufferHash::TBlockBufferHash;

  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();

  void StartDigest() override;
  void Feed(const void* Data, int32_t Size) override;
  void FinishDigest() override;

  // Mixes one 64-byte block into ChainState.
  virtual void CompressBlock(const uint8_t* Block);

protected:
  // Count consecutive blocks; the engine's default calls CompressBlock for each.
  virtual void CompressBlocks(const uint8_t* Blocks, size_t Count);

  // Zeroes BlockBuffer, loads the ten words, sets ByteCount to 0, then the
  // start hook: the whole of a start.
  void LoadStartState(const uint32_t (&Words)[10]);
  // The finishing frame without the hook: Marker after the data, zeros, one
  // more block when fewer than 8 bytes are left, the length field
  // (8 * ByteCount modulo 2^32 as 64 bits) at bytes 56..63, compression and
  // a zeroed BlockBuffer.
  void PadLastBlock(uint8_t Marker, bool BigEndianLength);
};

class THash_MD5 : public THash_MD4 {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash_MD4::THash_MD4;

  static const uint8_t* ClassReferenceDigest();

  void CompressBlock(const uint8_t* Block) override;

protected:
  void CompressBlocks(const uint8_t* Blocks, size_t Count) override;
};

// The digest is read straight from the state words.
static_assert(std::endian::native == std::endian::little, "the hash state is read as little-endian bytes");
