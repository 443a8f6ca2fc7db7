#include "cipherlib/hashes/SnefruTiger.h"

#include <cstring>

#include "cipherlib/hashes/BlockFeed.h"

namespace {

// Digests of SelfTestInput.
const uint8_t SnefruReference[32] = {
    0x7A, 0x83, 0x86, 0x65, 0x37, 0xDE, 0xA7, 0xA6, 0x63, 0xB1, 0xF5, 0x9D, 0x62, 0xFC, 0x56, 0x2E,
    0x80, 0xC3, 0x18, 0x2C, 0xCA, 0xC4, 0xD8, 0x16, 0x3E, 0x41, 0x0E, 0xE5, 0x38, 0x57, 0x4C, 0xAF,
};
const uint8_t TigerReference[24] = {
    0x8B, 0x65, 0x92, 0xAF, 0xBB, 0x02, 0xE2, 0x27, 0xAA, 0x45, 0x1B, 0x5C,
    0xFD, 0xC8, 0x21, 0xB8, 0x42, 0x45, 0xD3, 0x4B, 0x96, 0xBF, 0x4F, 0x13,
};

// Pass a takes S-boxes 2a and 2a + 1.
const uint32_t SnefruSBoxes[16][256] = {
#include "cipherlib/hashes/SnefruSBoxes.inc"
};

const uint64_t TigerSBoxes[4][256] = {
#include "cipherlib/hashes/TigerSBoxes.inc"
};

}  // namespace

const THashClassInfo THash_Snefru::ClassInfo = HashClassInfo<THash_Snefru, THash>("THash_Snefru");
const THashClassInfo THash_Tiger::ClassInfo = HashClassInfo<THash_Tiger, THash_MD4>("THash_Tiger");

int32_t THash_Snefru::ClassDigestSize() { return 32; }
const uint8_t* THash_Snefru::ClassReferenceDigest() { return SnefruReference; }
int32_t THash_Tiger::ClassDigestSize() { return 24; }
const uint8_t* THash_Tiger::ClassReferenceDigest() { return TigerReference; }

// ---------------------------------------------------------------- Snefru

void THash_Snefru::StartDigest() {
  std::memset(ChainState, 0, sizeof(ChainState));
  std::memset(BlockBuffer, 0, sizeof(BlockBuffer));
  PassCount = 8;
  ByteCount = 0;
  ApplyProtectionHook(true);
}

void THash_Snefru::CompressSnefruBlock(const uint8_t* Block) {
  uint32_t W[16];
  std::memcpy(W, ChainState, 32);
  std::memcpy(W + 8, Block, 32);  // little-endian words
  const int32_t Passes = PassCount < 0 ? 0 : PassCount > 8 ? 8 : PassCount;
  for (int32_t A = 0; A < Passes; ++A) {
    const uint32_t* S0 = SnefruSBoxes[2 * A];
    const uint32_t* S1 = SnefruSBoxes[2 * A + 1];
#pragma GCC unroll 4
    for (int J = 0; J < 4; ++J) {
#pragma GCC unroll 16
      for (int K = 0; K < 16; ++K) {
        const uint32_t E = ((K >> 1) & 1 ? S1 : S0)[W[K] & 0xFF];
        W[(K + 1) & 15] ^= E;
        W[(K - 1) & 15] ^= E;
      }
      const uint8_t Shift = (J & 1) ? (J == 1 ? 8 : 24) : 16;
#pragma GCC unroll 16
      for (int K = 0; K < 16; ++K) W[K] = RotateRight32(W[K], Shift);
    }
  }
  for (int I = 0; I < 8; ++I) ChainState[I] = W[I] ^ W[15 - I];
  std::memcpy(ChainState + 8, W + 8, 32);
}

void THash_Snefru::Feed(const void* Data, int32_t Size) {
  FeedBlocks<32>(ByteCount, BlockBuffer, Data, Size, [this](const uint8_t* B) { CompressSnefruBlock(B); });
}

void THash_Snefru::FinishDigest() {
  const uint32_t P = ByteCount % 32;
  std::memset(BlockBuffer + P, 0, 32 - P);
  if (P >= 24) {
    CompressSnefruBlock(BlockBuffer);
    std::memset(BlockBuffer, 0, sizeof(BlockBuffer));
  }
  PutBitLength(BlockBuffer + 24, ByteCount);
  CompressSnefruBlock(BlockBuffer);
  std::memset(BlockBuffer, 0, sizeof(BlockBuffer));
  ApplyProtectionHook(false);
}

// ---------------------------------------------------------------- Tiger

namespace {

// The balanced XOR trees below keep their partial results through Held:
// without it GCC folds them back into one chain.

// Byte Pos / 8 of T as a table index. Plain: a shift and a zero-extension
// of one 32-bit half. With the bit-field extraction instruction (BMI1) one
// instruction of one cycle, which shortens the chain from one round's new
// word to the next round's look-ups.
template <bool BitField>
[[gnu::always_inline]] inline uint64_t TigerByte(uint64_t T, int Pos) {
  if (Pos == 0) return T & 0xFF;
  if (Pos == 56) return T >> 56;
#if defined(__x86_64__)
  if constexpr (BitField) {
    uint64_t B;
    __asm__("bextr %2, %1, %0" : "=r"(B) : "r"(T), "r"(static_cast<uint64_t>(0x800 | Pos)));
    return B;
  }
#endif
  const uint32_t Half = static_cast<uint32_t>(Pos < 32 ? T : T >> 32);
  return (Half >> (Pos & 31)) & 0xFF;
}

// Each word's four look-ups are joined as a balanced tree, so the new word
// waits for one load and two XORs after its index.
template <bool BitField>
[[gnu::always_inline]] inline void TigerRound(uint64_t& R, uint64_t& S, uint64_t& T, uint64_t X, uint64_t M) {
  const uint64_t(&Sb)[4][256] = TigerSBoxes;
  auto At = [&T](int Pos) { return TigerByte<BitField>(T, Pos); };
  T ^= X;
  R -= Held(Sb[0][At(0)] ^ Sb[1][At(16)]) ^ Held(Sb[2][At(32)] ^ Sb[3][At(48)]);
  S += Held(Sb[3][At(8)] ^ Sb[2][At(24)]) ^ Held(Sb[1][At(40)] ^ Sb[0][At(56)]);
  S *= M;
}

template <bool BitField>
[[gnu::always_inline]] inline void TigerPass(uint64_t& A, uint64_t& B, uint64_t& C, const uint64_t* X, uint64_t M) {
  TigerRound<BitField>(A, B, C, X[0], M);
  TigerRound<BitField>(B, C, A, X[1], M);
  TigerRound<BitField>(C, A, B, X[2], M);
  TigerRound<BitField>(A, B, C, X[3], M);
  TigerRound<BitField>(B, C, A, X[4], M);
  TigerRound<BitField>(C, A, B, X[5], M);
  TigerRound<BitField>(A, B, C, X[6], M);
  TigerRound<BitField>(B, C, A, X[7], M);
}

[[gnu::always_inline]] inline void TigerKeySchedule(uint64_t* X) {
  X[0] -= X[7] ^ 0xA5A5A5A5A5A5A5A5;
  X[1] ^= X[0];
  X[2] += X[1];
  X[3] -= X[2] ^ (~X[1] << 19);
  X[4] ^= X[3];
  X[5] += X[4];
  X[6] -= X[5] ^ (~X[4] >> 23);
  X[7] ^= X[6];
  X[0] += X[7];
  X[1] -= X[0] ^ (~X[7] << 19);
  X[2] ^= X[1];
  X[3] += X[2];
  X[4] -= X[3] ^ (~X[2] >> 23);
  X[5] ^= X[4];
  X[6] += X[5];
  X[7] -= X[6] ^ 0x0123456789ABCDEF;
}

// Count compressions into a, b and c, held in six words of the engine's
// state; the three words stay in registers from block to block.
template <bool BitField>
void TigerCompress(uint32_t* Chain, const uint8_t* Blocks, size_t Count, int32_t PassCount) {
  uint64_t State[3];
  std::memcpy(State, Chain, sizeof(State));
  uint64_t A0 = State[0], B0 = State[1], C0 = State[2];
  for (; Count > 0; --Count, Blocks += 64) {
    uint64_t X[8];
    std::memcpy(X, Blocks, sizeof(X));  // little-endian words
    uint64_t A = A0, B = B0, C = C0;
    // Three passes leave a, b and c under their own names again.
    TigerPass<BitField>(A, B, C, X, 5);
    TigerKeySchedule(X);
    TigerPass<BitField>(C, A, B, X, 7);
    TigerKeySchedule(X);
    TigerPass<BitField>(B, C, A, X, 9);
    for (int32_t I = 4; I <= PassCount; ++I) {
      TigerKeySchedule(X);
      TigerPass<BitField>(A, B, C, X, 9);
      const uint64_t T = C;
      C = B;
      B = A;
      A = T;
    }
    A0 ^= A;
    B0 = B - B0;
    C0 += C;
  }
  State[0] = A0;
  State[1] = B0;
  State[2] = C0;
  std::memcpy(Chain, State, sizeof(State));
}

constexpr TCpuForm<TTigerBlocks> TigerBlockFormList[] = {
    {"bit-field extraction", HasBitFieldExtract, TigerCompress<true>},
    {"shifts", AnyProcessor, TigerCompress<false>},
};

}  // namespace

constinit TCpuFamily<TTigerBlocks> TigerBlockForms(TigerBlockFormList);

void THash_Tiger::ClampPasses(int32_t N) { PassCount = (N >= 3 && N <= 32) ? N : 3; }

void THash_Tiger::StartDigest() {
  ClampPasses(PassCount);
  // a, b and c, low half first; the last four words are not used.
  static constexpr uint32_t Start[10] = {0x89ABCDEF, 0x01234567, 0x76543210, 0xFEDCBA98, 0xC3B2E187, 0xF096A5B4};
  LoadStartState(Start);
}

void THash_Tiger::CompressBlock(const uint8_t* Block) { (*TigerBlockForms)(ChainState, Block, 1, PassCount); }

void THash_Tiger::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  (*TigerBlockForms)(ChainState, Blocks, Count, PassCount);
}

void THash_Tiger::FinishDigest() {
  PadLastBlock(0x01, false);
  ApplyProtectionHook(false);
}
