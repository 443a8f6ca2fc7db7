#include "cipherlib/hashes/RipeMD.h"

#include <bit>
#include <utility>

#include "cipherlib/hashes/BlockFeed.h"

namespace {

// The five Boolean functions. F4 as a sum of terms with disjoint bits lets
// the term that waits for the newest word x join last, one AND after it.
template <int Fn>
[[gnu::always_inline]] inline uint32_t Bool(uint32_t x, uint32_t y, uint32_t z) {
  if constexpr (Fn == 1) return x ^ y ^ z;
  if constexpr (Fn == 2) return ((y ^ z) & x) ^ z;
  if constexpr (Fn == 3) return (x | ~y) ^ z;
  if constexpr (Fn == 4) return (y & ~z) + (x & z);
  if constexpr (Fn == 5) return x ^ (y | ~z);
}

// Message word and rotation of each step, by round; the right line's rounds
// are the same in every variant.
// clang-format off
constexpr uint8_t LeftWord[5][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8},
    {3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12},
    {1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2},
    {4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13}};
constexpr uint8_t LeftShift[5][16] = {
    {11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8},
    {7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12},
    {11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5},
    {11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12},
    {9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6}};
constexpr uint8_t RightWord[5][16] = {
    {5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12},
    {6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2},
    {15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13},
    {8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14},
    {12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11}};
constexpr uint8_t RightShift[5][16] = {
    {8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6},
    {9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11},
    {9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5},
    {15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8},
    {8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11}};
// clang-format on

constexpr uint32_t LeftK[5] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xA953FD4Eu};
constexpr uint32_t RightK4[4] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x00000000u};
constexpr uint32_t RightK5[5] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x7A6D76E9u, 0x00000000u};

// Step T of one line with N words (4 or 5). The words are not moved: step T
// changes word -T mod N and reads the ones after it, which is the published
// order of a, b, c, d (and e) rotated by one place per step.
template <int N, int Fn>
[[gnu::always_inline]] inline void Step(uint32_t (&V)[N], int T, uint32_t W, uint32_t K, int S) {
  const int P = N - T % N;
  uint32_t& a = V[P % N];
  uint32_t& c = V[(P + 2) % N];
  const uint32_t b = V[(P + 1) % N], d = V[(P + 3) % N];
  if constexpr (N == 4) {
    a = std::rotl(a + W + K + Bool<Fn>(b, c, d), S);
  } else {
    a = std::rotl(a + W + K + Bool<Fn>(b, c, d), S) + V[(P + 4) % N];
    c = std::rotl(c, 10);
  }
}

// Round R of both lines, step by step side by side: the two chains are
// independent, so each fills the other's waits.
template <int N, int R>
[[gnu::always_inline]] inline void RoundPair(uint32_t (&L)[N], uint32_t (&Rt)[N], const uint32_t* X) {
  constexpr int FnLeft = R + 1, FnRight = N - R;
  constexpr uint32_t KRight = N == 4 ? RightK4[R % 4] : RightK5[R];
#pragma GCC unroll 16
  for (int I = 0; I < 16; ++I) {
    Step<N, FnLeft>(L, 16 * R + I, X[LeftWord[R][I]], LeftK[R], LeftShift[R][I]);
    Step<N, FnRight>(Rt, 16 * R + I, X[RightWord[R][I]], KRight, RightShift[R][I]);
  }
}

// All N rounds; with Trade (-256, -320) the lines exchange word R after
// round R.
template <int N, bool Trade, int R = 0>
[[gnu::always_inline]] inline void Rounds(uint32_t (&L)[N], uint32_t (&Rt)[N], const uint32_t* X) {
  RoundPair<N, R>(L, Rt, X);
  if constexpr (Trade) std::swap(L[R], Rt[R]);
  if constexpr (R + 1 < N) Rounds<N, Trade, R + 1>(L, Rt, X);
}

[[gnu::always_inline]] inline void Compress128(uint32_t* H, const uint8_t* Block) {
  uint32_t X[16];
  LoadBlockWords(X, Block);
  uint32_t L[4] = {H[0], H[1], H[2], H[3]}, R[4] = {H[0], H[1], H[2], H[3]};
  Rounds<4, false>(L, R, X);
  const uint32_t T = H[1] + L[2] + R[3];
  H[1] = H[2] + L[3] + R[0];
  H[2] = H[3] + L[0] + R[1];
  H[3] = H[0] + L[1] + R[2];
  H[0] = T;
}

[[gnu::always_inline]] inline void Compress160(uint32_t* H, const uint8_t* Block) {
  uint32_t X[16];
  LoadBlockWords(X, Block);
  uint32_t L[5] = {H[0], H[1], H[2], H[3], H[4]}, R[5] = {H[0], H[1], H[2], H[3], H[4]};
  Rounds<5, false>(L, R, X);
  const uint32_t T = H[1] + L[2] + R[3];
  H[1] = H[2] + L[3] + R[4];
  H[2] = H[3] + L[4] + R[0];
  H[3] = H[4] + L[0] + R[1];
  H[4] = H[0] + L[1] + R[2];
  H[0] = T;
}

// The two lines run on separate halves of the state.
template <int N>
[[gnu::always_inline]] inline void CompressTraded(uint32_t* H, const uint8_t* Block) {
  uint32_t X[16];
  LoadBlockWords(X, Block);
  uint32_t L[N], R[N];
  for (int I = 0; I < N; ++I) {
    L[I] = H[I];
    R[I] = H[N + I];
  }
  Rounds<N, true>(L, R, X);
  for (int I = 0; I < N; ++I) {
    H[I] += L[I];
    H[N + I] += R[I];
  }
}

constexpr uint32_t RipeMD256Start[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0x76543210,
                                         0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x01234567, 0x3C2D1E0F};

// Digests of the 32 self-test bytes 0x00..0x1F.
// clang-format off
constexpr uint8_t RipeMD128Reference[16] = {
  0x42, 0xDF, 0x4C, 0x5A, 0x38, 0x44, 0xF0, 0x0F,
  0x77, 0xED, 0x84, 0xE1, 0x25, 0x23, 0x71, 0x13};
constexpr uint8_t RipeMD160Reference[20] = {
  0xE6, 0xBA, 0xBB, 0x96, 0x19, 0xD7, 0xA8, 0x12,
  0x72, 0x71, 0x1F, 0xC5, 0x46, 0xA1, 0x6B, 0x21,
  0x1D, 0xD9, 0x39, 0x57};
constexpr uint8_t RipeMD256Reference[32] = {
  0x09, 0x61, 0x10, 0x84, 0x43, 0xDB, 0x15, 0x09,
  0x5E, 0x5B, 0x77, 0xB9, 0x07, 0xA7, 0x11, 0x52,
  0x17, 0x1A, 0x1A, 0x38, 0xDE, 0x98, 0x7F, 0x48,
  0xFB, 0x69, 0x2B, 0x63, 0xE6, 0xF8, 0x36, 0x6A};
constexpr uint8_t RipeMD320Reference[40] = {
  0x16, 0x44, 0x22, 0x90, 0x6D, 0x6B, 0x60, 0x7E,
  0x56, 0x2C, 0x23, 0xDD, 0x26, 0xA5, 0x1D, 0xC2,
  0x35, 0x9A, 0x8A, 0xC9, 0xA9, 0x7E, 0x2B, 0x90,
  0x55, 0x44, 0x17, 0x97, 0x1E, 0x0B, 0x51, 0x26,
  0x59, 0x42, 0x3A, 0x62, 0x39, 0xC7, 0x29, 0x58};
// clang-format on

}  // namespace

// ---------------------------------------------------------------- RIPEMD-128

const THashClassInfo THash_RipeMD128::ClassInfo = HashClassInfo<THash_RipeMD128, THash_MD4>("THash_RipeMD128");

const uint8_t* THash_RipeMD128::ClassReferenceDigest() { return RipeMD128Reference; }
void THash_RipeMD128::CompressBlock(const uint8_t* Block) { Compress128(ChainState, Block); }
void THash_RipeMD128::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  for (; Count > 0; --Count, Blocks += 64) Compress128(ChainState, Blocks);
}

// ---------------------------------------------------------------- RIPEMD-160

const THashClassInfo THash_RipeMD160::ClassInfo = HashClassInfo<THash_RipeMD160, THash_MD4>("THash_RipeMD160");

int32_t THash_RipeMD160::ClassDigestSize() { return 20; }
const uint8_t* THash_RipeMD160::ClassReferenceDigest() { return RipeMD160Reference; }
void THash_RipeMD160::CompressBlock(const uint8_t* Block) { Compress160(ChainState, Block); }
void THash_RipeMD160::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  for (; Count > 0; --Count, Blocks += 64) Compress160(ChainState, Blocks);
}

// ---------------------------------------------------------------- RIPEMD-256

const THashClassInfo THash_RipeMD256::ClassInfo = HashClassInfo<THash_RipeMD256, THash_MD4>("THash_RipeMD256");

int32_t THash_RipeMD256::ClassDigestSize() { return 32; }
const uint8_t* THash_RipeMD256::ClassReferenceDigest() { return RipeMD256Reference; }
void THash_RipeMD256::StartDigest() { LoadStartState(RipeMD256Start); }
void THash_RipeMD256::CompressBlock(const uint8_t* Block) { CompressTraded<4>(ChainState, Block); }
void THash_RipeMD256::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  for (; Count > 0; --Count, Blocks += 64) CompressTraded<4>(ChainState, Blocks);
}

// ---------------------------------------------------------------- RIPEMD-320

const THashClassInfo THash_RipeMD320::ClassInfo = HashClassInfo<THash_RipeMD320, THash_MD4>("THash_RipeMD320");

int32_t THash_RipeMD320::ClassDigestSize() { return 40; }
const uint8_t* THash_RipeMD320::ClassReferenceDigest() { return RipeMD320Reference; }
void THash_RipeMD320::CompressBlock(const uint8_t* Block) { CompressTraded<5>(ChainState, Block); }
void THash_RipeMD320::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  for (; Count > 0; --Count, Blocks += 64) CompressTraded<5>(ChainState, Blocks);
}
