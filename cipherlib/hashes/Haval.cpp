/*
 * HAVAL compression over 128-byte blocks of 32 little-endian words, with three, four or five
 * passes of 32 steps each. StartDigest loads the first eight PiWords into ChainState, settles the
 * pass count and stores a member pointer to the matching compression; Feed hands blocks to that
 * routine through FeedBlocks. FinishDigest appends the 0x01 marker, a trailer holding the pass
 * count and digest bit size, and the bit length, compresses, then folds the eight words down to
 * DigestSize bytes. PassCount and CompressRoutine stay set across starts.
 */
#include "cipherlib/hashes/Haval.h"

#include <cstring>
#include <utility>

#include "cipherlib/hashes/BlockFeed.h"
#include "cipherlib/PiTable.h"

namespace {

// Digests of SelfTestInput.
const uint8_t Reference256[32] = {
    0xBD, 0x5B, 0x3D, 0x8F, 0x84, 0x9A, 0x20, 0x0B, 0xAD, 0x5E, 0xA3, 0x31, 0x02, 0x56, 0x0A, 0x66,
    0x92, 0xD2, 0xB2, 0x2B, 0xCB, 0xD0, 0x1D, 0xE3, 0xA8, 0x1A, 0x5D, 0x45, 0xC8, 0x40, 0x2B, 0x01,
};
const uint8_t Reference224[28] = {
    0x56, 0x76, 0xED, 0xB1, 0xE2, 0x18, 0xF0, 0x3E, 0xD4, 0xD4, 0x2E, 0x62, 0xAA, 0x2C,
    0x6C, 0x69, 0x7D, 0x1E, 0x57, 0x59, 0xF7, 0xC9, 0x59, 0x77, 0xAB, 0x3E, 0x52, 0xEF,
};
const uint8_t Reference192[24] = {
    0xC7, 0x52, 0x4D, 0x07, 0xD9, 0x18, 0xE2, 0xB9, 0x29, 0x9E, 0xAE, 0xE5,
    0xC4, 0xDC, 0x75, 0x95, 0xB2, 0xB5, 0x5B, 0x27, 0x89, 0x78, 0x67, 0x54,
};
const uint8_t Reference160[20] = {
    0x9A, 0xFD, 0x0C, 0x0E, 0x2F, 0x17, 0x65, 0x46, 0xB9, 0xB3,
    0x5F, 0x19, 0x6D, 0x69, 0xB8, 0x24, 0x4C, 0x63, 0x92, 0x5F,
};
const uint8_t Reference128[16] = {
    0xEA, 0xA5, 0x51, 0xA0, 0x50, 0xAE, 0x6C, 0xCF, 0xBF, 0xDA, 0x49, 0x9E, 0xDC, 0x02, 0x92, 0x33,
};

// Message-word order of passes 2 to 5; pass 1 takes the words in order.
constexpr uint8_t WordOrder[4][32] = {
    {5,  14, 26, 18, 11, 28, 7,  16, 0,  23, 20, 22, 1, 10, 4,  8,
     30, 3,  21, 9,  17, 24, 29, 6,  19, 12, 15, 13, 2, 25, 31, 27},
    {19, 9,  4, 20, 28, 17, 8,  22, 29, 14, 25, 12, 24, 30, 16, 26,
     31, 15, 7, 3,  1,  0,  18, 27, 13, 6,  21, 10, 23, 11, 5,  2},
    {24, 4,  0,  14, 2, 7,  28, 23, 26, 6,  30, 20, 18, 25, 19, 3,
     22, 11, 31, 21, 8, 27, 12, 9,  1,  29, 5,  15, 17, 10, 16, 13},
    {27, 3, 21, 26, 17, 11, 20, 29, 19, 0,  12, 7,  13, 8, 31, 10,
     5,  9, 14, 30, 18, 6,  28, 24, 2,  23, 16, 22, 4,  1, 25, 15},
};

// Which state words x0..x6 the pass function receives as its arguments
// (x6, x5, ..., x0), by pass count and pass.
constexpr uint8_t Phi[3][5][7] = {
    {{1, 0, 3, 5, 6, 2, 4}, {4, 2, 1, 0, 5, 3, 6}, {6, 1, 2, 3, 4, 5, 0}},
    {{2, 6, 1, 4, 5, 3, 0}, {3, 5, 2, 0, 1, 6, 4}, {1, 4, 3, 6, 0, 2, 5}, {6, 4, 0, 5, 2, 1, 3}},
    {{3, 4, 1, 0, 5, 2, 6}, {6, 2, 1, 0, 3, 4, 5}, {2, 6, 0, 4, 3, 1, 5}, {1, 5, 3, 2, 0, 4, 6}, {2, 5, 0, 6, 4, 3, 1}},
};

// The five HAVAL pass functions, chosen at compile time; Step passes them state words already
// permuted by Phi.
template <int Fn>
[[gnu::always_inline]] inline uint32_t PassFunction(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2,
                                                    uint32_t x1, uint32_t x0) {
  if constexpr (Fn == 1) return (x1 & (x0 ^ x4)) ^ (x2 & x5) ^ (x3 & x6) ^ x0;
  if constexpr (Fn == 2) return (x2 & ((x1 & ~x3) ^ (x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ (x3 & x5) ^ x0;
  if constexpr (Fn == 3) return (x3 & ((x1 & x2) ^ x6 ^ x0)) ^ (x1 & x4) ^ (x2 & x5) ^ x0;
  if constexpr (Fn == 4)
    return (x4 & ((x2 & x5) ^ (x3 & x6) ^ x1 ^ x3 ^ x5 ^ x6 ^ x0)) ^ (x3 & ((x1 & x2) ^ x5 ^ x6)) ^ (x2 & x6) ^ x0;
  if constexpr (Fn == 5) return (x0 & ~((x1 & x2 & x3) ^ x5)) ^ (x1 & x4) ^ (x2 & x5) ^ (x3 & x6);
}

// Step J of a pass replaces word 7 - J mod 8; state word xk of the step is
// then T[(k - J) mod 8], so the words never move between registers.
template <int Passes, int Pass, int J>
[[gnu::always_inline]] inline void Step(uint32_t (&T)[8], const uint32_t* W) {
  // Phi's first index is the pass count minus 3, so a 3-pass hash uses three rows and the 5-pass
  // hash all five.
  constexpr const uint8_t* P = Phi[Passes - 3][Pass - 1];
  constexpr int Word = Pass == 1 ? J : WordOrder[Pass - 2][J];
  // Index example: at J = 3 a Phi entry of 5 reads T[(5 - 3) & 7], that is T[2].
  const uint32_t F = PassFunction<Pass>(T[(P[0] - J) & 7], T[(P[1] - J) & 7], T[(P[2] - J) & 7], T[(P[3] - J) & 7],
                                        T[(P[4] - J) & 7], T[(P[5] - J) & 7], T[(P[6] - J) & 7]);
  uint32_t& R = T[(7 - J) & 7];
  // Rotate the pass function right by 7 and the replaced word right by 11, then add the message
  // word chosen for this pass and step.
  R = RotateRight32(F, 7) + RotateRight32(R, 11) + W[Word];
  // PiWords 0..7 are the start words, so each later pass takes its 32 constants from 8 + 32 *
  // (Pass - 2): pass 2 uses 8..39 and pass 5 uses 104..135.
  if constexpr (Pass > 1) R += PiWords[8 + 32 * (Pass - 2) + J];
}

// The comma fold runs Step for J = 0..31 strictly left to right, which the register-replacement
// order needs.
template <int Passes, int Pass, int... J>
[[gnu::always_inline]] inline void RunPass(uint32_t (&T)[8], const uint32_t* W, std::integer_sequence<int, J...>) {
  (Step<Passes, Pass, J>(T, W), ...);
}

template <int Passes>
[[gnu::always_inline]] inline void Compress(uint32_t* State, const uint8_t* Block) {
  uint32_t W[32];
  std::memcpy(W, Block, sizeof(W));  // little-endian words
  uint32_t T[8];
  // T is a working copy, so the final loop can add the old chaining value back in.
  for (int I = 0; I < 8; ++I) T[I] = State[I];
  constexpr auto Steps = std::make_integer_sequence<int, 32>{};
  RunPass<Passes, 1>(T, W, Steps);
  RunPass<Passes, 2>(T, W, Steps);
  RunPass<Passes, 3>(T, W, Steps);
  if constexpr (Passes >= 4) RunPass<Passes, 4>(T, W, Steps);
  if constexpr (Passes >= 5) RunPass<Passes, 5>(T, W, Steps);
  for (int I = 0; I < 8; ++I) State[I] += T[I];
}

}  // namespace

const THashClassInfo THash_Haval256::ClassInfo = HashClassInfo<THash_Haval256, THash>("THash_Haval256");
int32_t THash_Haval256::ClassDigestSize() { return 32; }
const uint8_t* THash_Haval256::ClassReferenceDigest() { return Reference256; }

VX_SIZED_HASH_CLASS_INFO(Haval, 224, THash_Haval256)
VX_SIZED_HASH_CLASS_INFO(Haval, 192, THash_Haval256)
VX_SIZED_HASH_CLASS_INFO(Haval, 160, THash_Haval256)
VX_SIZED_HASH_CLASS_INFO(Haval, 128, THash_Haval256)

void THash_Haval256::CompressBlock3(const uint8_t* Block) { Compress<3>(ChainState, Block); }
void THash_Haval256::CompressBlock4(const uint8_t* Block) { Compress<4>(ChainState, Block); }
void THash_Haval256::CompressBlock5(const uint8_t* Block) { Compress<5>(ChainState, Block); }

void THash_Haval256::ChoosePasses(int32_t N) {
  // PassCount starts at 0, so the first call picks a count by digest size. A value of 3..5, once
  // set, is kept, because StartDigest passes PassCount back in.
  if (N >= 3 && N <= 5) {
    PassCount = N;
  } else {
    const int32_t Size = DigestSize();
    // Example: 16 and 20 bytes get 3 passes, 24 and 28 get 4, and 32 or any larger size gets 5.
    PassCount = Size <= 20 ? 3 : Size <= 28 ? 4 : 5;
  }
  CompressRoutine = PassCount == 3   ? &THash_Haval256::CompressBlock3
                    : PassCount == 4 ? &THash_Haval256::CompressBlock4
                                     : &THash_Haval256::CompressBlock5;
}

void THash_Haval256::StartDigest() {
  std::memset(BlockBuffer, 0, sizeof(BlockBuffer));
  ChoosePasses(PassCount);
  ByteCount = 0;
  for (int I = 0; I < 8; ++I) ChainState[I] = PiWords[I];
  ApplyProtectionHook(true);
}

void THash_Haval256::Feed(const void* Data, int32_t Size) {
  // Feeding before any StartDigest still needs a compression to call, chosen from PassCount just
  // as at a start.
  if (!CompressRoutine) ChoosePasses(PassCount);  // fed before any start
  const auto Routine = CompressRoutine;
  FeedBlocks<128>(ByteCount, BlockBuffer, Data, Size, [this, Routine](const uint8_t* B) { (this->*Routine)(B); });
}

void THash_Haval256::FinishDigest() {
  if (!CompressRoutine) ChoosePasses(PassCount);
  // P is the buffer fill; the 0x01 marker goes right after the data.
  uint32_t P = ByteCount % 128;
  BlockBuffer[P++] = 0x01;
  // The trailer takes bytes 118..127, so a marker that ends past byte 118 leaves no room for it.
  // In that case the rest of the block is zeroed and compressed, and the trailer goes into a fresh
  // block. Example: a fill of 117 gives P = 118 and needs one block, while a fill of 118 gives P =
  // 119 and needs two.
  if (P > 118) {
    std::memset(BlockBuffer + P, 0, 128 - P);
    (this->*CompressRoutine)(BlockBuffer);
    P = 0;
  }
  std::memset(BlockBuffer + P, 0, 118 - P);
  const uint32_t Bits = static_cast<uint32_t>(DigestSize()) * 8;
  // Byte 118 packs the low two bits of the digest bit size, the pass count and version 1; byte 119
  // holds the remaining bits. For a 32-byte, 5-pass digest, Bits = 256, so byte 118 = (5 << 3) | 1
  // = 0x29 and byte 119 = 64.
  BlockBuffer[118] = static_cast<uint8_t>(((Bits & 3) << 6) | (PassCount << 3) | 1);
  BlockBuffer[119] = static_cast<uint8_t>(Bits >> 2);
  PutBitLength(BlockBuffer + 120, ByteCount);
  (this->*CompressRoutine)(BlockBuffer);
  // Zeroing the buffer after the last compression leaves no message bytes behind.
  std::memset(BlockBuffer, 0, sizeof(BlockBuffer));
  Fold();
  ApplyProtectionHook(false);
}

// Folds the eight words down to the digest size.
void THash_Haval256::Fold() {
  uint32_t* t = ChainState;
  const uint32_t t4 = t[4], t5 = t[5], t6 = t[6], t7 = t[7];
  // Each case adds rotated or shifted bit groups of t[4..7] into the leading words that form the
  // digest. A 32-byte digest, or any other size, takes the default and keeps all eight words
  // unchanged.
  switch (DigestSize()) {
    case 16:
      t[0] += RotateRight32((t7 & 0x000000FF) | (t6 & 0xFF000000) | (t5 & 0x00FF0000) | (t4 & 0x0000FF00), 8);
      t[1] += RotateRight32((t7 & 0x0000FF00) | (t6 & 0x000000FF) | (t5 & 0xFF000000) | (t4 & 0x00FF0000), 16);
      t[2] += RotateRight32((t7 & 0x00FF0000) | (t6 & 0x0000FF00) | (t5 & 0x000000FF) | (t4 & 0xFF000000), 24);
      t[3] += (t7 & 0xFF000000) | (t6 & 0x00FF0000) | (t5 & 0x0000FF00) | (t4 & 0x000000FF);
      break;
    case 20:
      t[0] += RotateRight32((t7 & 0x0000003F) | (t6 & 0xFE000000) | (t5 & 0x01F80000), 19);
      t[1] += RotateRight32((t7 & 0x00000FC0) | (t6 & 0x0000003F) | (t5 & 0xFE000000), 25);
      t[2] += (t7 & 0x0007F000) | (t6 & 0x00000FC0) | (t5 & 0x0000003F);
      t[3] += ((t7 & 0x01F80000) | (t6 & 0x0007F000) | (t5 & 0x00000FC0)) >> 6;
      t[4] += ((t7 & 0xFE000000) | (t6 & 0x01F80000) | (t5 & 0x0007F000)) >> 12;
      break;
    case 24:
      t[0] += RotateRight32((t7 & 0x0000001F) | (t6 & 0xFC000000), 26);
      t[1] += (t7 & 0x000003E0) | (t6 & 0x0000001F);
      t[2] += ((t7 & 0x0000FC00) | (t6 & 0x000003E0)) >> 5;
      t[3] += ((t7 & 0x001F0000) | (t6 & 0x0000FC00)) >> 10;
      t[4] += ((t7 & 0x03E00000) | (t6 & 0x001F0000)) >> 16;
      t[5] += ((t7 & 0xFC000000) | (t6 & 0x03E00000)) >> 21;
      break;
    case 28:
      // The 28-byte case spreads the 32 bits of t7 over t[0..6] as groups of 5, 5, 4, 5, 4, 5 and
      // 4 bits.
      t[0] += (t7 >> 27) & 0x1F;
      t[1] += (t7 >> 22) & 0x1F;
      t[2] += (t7 >> 18) & 0x0F;
      t[3] += (t7 >> 13) & 0x1F;
      t[4] += (t7 >> 9) & 0x0F;
      t[5] += (t7 >> 4) & 0x1F;
      t[6] += t7 & 0x0F;
      break;
    default: break;
  }
}
