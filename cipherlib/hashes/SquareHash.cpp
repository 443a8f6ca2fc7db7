/*
 * Hashes data 16 bytes at a time: StartDigest sets the four chaining words, Feed hands each full
 * block to CompressSquareBlock through FeedBlocks and buffers the rest, and FinishDigest pads the
 * final block and compresses once or twice more.
 */
#include "cipherlib/hashes/SquareHash.h"

#include <cstring>

#include "cipherlib/hashes/BlockFeed.h"
#include "cipherlib/SquareTables.h"

namespace {
// Digest of SelfTestInput.
const uint8_t SquareReference[16] = {
    0xFD, 0xF4, 0x5E, 0x5F, 0x7C, 0x35, 0xE6, 0x21, 0x88, 0x1A, 0x67, 0x95, 0x7B, 0xEA, 0xC3, 0xCC,
};
}  // namespace

const THashClassInfo THash_Square::ClassInfo = HashClassInfo<THash_Square, THash>("THash_Square");
int32_t THash_Square::ClassDigestSize() { return 16; }
const uint8_t* THash_Square::ClassReferenceDigest() { return SquareReference; }

void THash_Square::StartDigest() {
  std::memset(BlockBuffer, 0, sizeof(BlockBuffer));
  ChainState[0] = 0x67452301;
  ChainState[1] = 0xEFCDAB89;
  ChainState[2] = 0x98BADCFE;
  ChainState[3] = 0x10325476;
  ByteCount = 0;
  ApplyProtectionHook(true);
}

void THash_Square::CompressSquareBlock(const uint8_t* Block) {
  // The block may be the chaining state itself: read both before writing.
  uint32_t W[4];
  std::memcpy(W, Block, sizeof(W));
  uint32_t RK[SquareKeyWords];
  // The current chaining state is the cipher key, so each block needs a fresh key schedule.
  SquareKeySchedule(ChainState, RK, nullptr);
  SquareEncryptWords(W, RK);
  for (int I = 0; I < 4; ++I) ChainState[I] = W[I] ^ BlockBuffer[I];
}

void THash_Square::Feed(const void* Data, int32_t Size) {
  FeedBlocks<16>(ByteCount, BlockBuffer, Data, Size, [this](const uint8_t* B) { CompressSquareBlock(B); });
}

void THash_Square::FinishDigest() {
  uint32_t P = ByteCount % 16;
  BlockBuffer[P++] = 0x80;
  // The length takes bytes 8 to 15, so a marker landing past byte 8 forces an extra block: 8
  // leftover bytes give P = 9, while 7 give P = 8, which fits.
  if (P > 8) {
    std::memset(BlockBuffer + P, 0, 16 - P);
    CompressSquareBlock(BlockBuffer);
    P = 0;
  }
  std::memset(BlockBuffer + P, 0, 16 - P);
  PutBitLength(BlockBuffer + 8, ByteCount);
  CompressSquareBlock(BlockBuffer);
  // Leaves none of the message's bytes behind in the buffer.
  std::memset(BlockBuffer, 0, sizeof(BlockBuffer));
  ApplyProtectionHook(false);
}
