// The feeding loop shared by the hashes that keep their own block buffer:
// a partial block is completed in the buffer, whole blocks are compressed
// where they lie in the caller's data, and the rest is kept for later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cipherlib/Hash.h"
#include "cipherlib/ciphers/WordOrder.h"

// CompressBlock(Block) takes one block; CompressRun(Blocks, Count) the run of
// whole blocks that follows. Data is read only after the buffer's block is
// compressed, so that it may be the digest area that this compression changes.
template <uint32_t BlockSize, class TCompressBlock, class TCompressRun>
inline void FeedBlockRuns(uint32_t& ByteCount, uint8_t* Buffer, const void* Data, int32_t Size,
                          TCompressBlock&& CompressBlock, TCompressRun&& CompressRun) {
  if (!Data || Size <= 0) return;
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  const uint32_t Pos = ByteCount % BlockSize;
  ByteCount += static_cast<uint32_t>(Size);
  if (Pos > 0) {
    const int32_t Fill = static_cast<int32_t>(BlockSize - Pos);
    if (Size < Fill) {
      std::memcpy(Buffer + Pos, P, Size);
      return;
    }
    std::memcpy(Buffer + Pos, P, Fill);
    CompressBlock(Buffer);
    P += Fill;
    Size -= Fill;
  }
  if (const size_t Whole = static_cast<size_t>(Size) / BlockSize; Whole > 0) {
    CompressRun(P, Whole);
    P += Whole * BlockSize;
    Size -= static_cast<int32_t>(Whole * BlockSize);
  }
  std::memcpy(Buffer, P, Size);
}

template <uint32_t BlockSize, class TCompress>
inline void FeedBlocks(uint32_t& ByteCount, uint8_t* Buffer, const void* Data, int32_t Size, TCompress&& Compress) {
  FeedBlockRuns<BlockSize>(ByteCount, Buffer, Data, Size, Compress, [&Compress](const uint8_t* Blocks, size_t Count) {
    for (; Count > 0; --Count, Blocks += BlockSize) Compress(Blocks);
  });
}

// The sixteen little-endian words of a 64-byte block.
[[gnu::always_inline]] inline void LoadBlockWords(uint32_t* X, const uint8_t* Block) {
  for (int I = 0; I < 16; ++I) X[I] = LoadLE32(Block + 4 * I);
}

// Writes the 32-bit bit count as a 64-bit little-endian length field.
inline void PutBitLength(uint8_t* Field, uint32_t ByteCount) {
  const uint32_t Bits = ByteCount * 8;
  for (int I = 0; I < 4; ++I) Field[I] = static_cast<uint8_t>(Bits >> (8 * I));
  std::memset(Field + 4, 0, 4);
}

// The state of a hash that keeps its own block buffer: the bytes fed since
// the start (modulo 2^32; modulo BlockSize the fill of BlockBuffer), the
// partial block, and the chaining words, which are also the digest. The
// destructor wipes the chaining words.
template <uint32_t BlockSize, int ChainWords>
class TBlockBufferHash : public THash {
public:
  using THash::THash;
  ~TBlockBufferHash() override { WipeDigest(ChainState, sizeof ChainState); }
  uint8_t* DigestBytes() override { return reinterpret_cast<uint8_t*>(ChainState); }

protected:
  uint32_t ByteCount = 0;
  uint8_t BlockBuffer[BlockSize] = {};
  alignas(8) uint32_t ChainState[ChainWords] = {};
};
