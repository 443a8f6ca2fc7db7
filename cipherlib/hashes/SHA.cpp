/*
 * Builds SHA and SHA-1 compression on the MD4 block engine. One of two ExpandSchedule forms builds
 * a block's 80-word schedule, and ShaCompress runs the 80 steps on it. The Rotate flag picks
 * between two schedules: FIPS 180, or FIPS 180-1, which rotates each expansion word by one. With
 * RotateSchedule set, blocks go through Sha1BlockForms, which offers a form using the processor's
 * SHA instructions on x86-64 and the plain steps everywhere. Without it, ShaCompress runs
 * unrotated. FinishDigest pads the message and turns the five chaining words big-endian to form
 * the digest.
 */
#include "cipherlib/hashes/SHA.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Digests of SelfTestInput.
const uint8_t ShaReference[20] = {
    0x90, 0xAE, 0x26, 0x7D, 0x1D, 0x4A, 0x56, 0x8A, 0xAE, 0xB6,
    0x03, 0xC3, 0xC8, 0x1D, 0x12, 0x8D, 0x1D, 0xB4, 0x19, 0x57,
};
const uint8_t Sha1Reference[20] = {
    0xAE, 0x5B, 0xD8, 0xEF, 0xEA, 0x53, 0x22, 0xC4, 0xD9, 0x98,
    0x6D, 0x06, 0x68, 0x0A, 0x78, 0x13, 0x92, 0xF9, 0xA6, 0x42,
};

// W[0..15] from the block through Swap, then the expansion; unrolled so that
// each word stays in a register for the words that use it (a vectorised
// loop would reload words through overlapping stores).
template <bool Rotate, class TSwap>
[[gnu::always_inline]] inline void Expand(uint32_t* W, const uint8_t* Block, TSwap Swap) {
#pragma GCC unroll 16
  // Each word is read with memcpy, so Block needs no alignment, then put into big-endian order by
  // Swap.
  for (int T = 0; T < 16; ++T) {
    uint32_t V;
    std::memcpy(&V, Block + 4 * T, 4);
    W[T] = Swap(V);
  }
#pragma GCC unroll 64
  // For example W[16] = W[13] ^ W[8] ^ W[2] ^ W[0], rotated left by 1 only when Rotate is set.
  for (int T = 16; T < 80; ++T) {
    const uint32_t V = W[T - 3] ^ W[T - 8] ^ W[T - 14] ^ W[T - 16];
    W[T] = Rotate ? RotateLeft32(V, 1) : V;
  }
}

// Turns the runtime flag into a template argument, so the test runs once per block rather than
// inside the 64-word loop.
template <class TSwap>
[[gnu::always_inline]] inline void ExpandWith(uint32_t* W, const uint8_t* Block, bool Rotate, TSwap Swap) {
  if (Rotate)
    Expand<true>(W, Block, Swap);
  else
    Expand<false>(W, Block, Swap);
}

void ExpandScheduleSwap(uint32_t* W, const uint8_t* Block, bool Rotate) {
  ExpandWith(W, Block, Rotate, [](uint32_t V) { return __builtin_bswap32(V); });
}

void ExpandSchedulePlain(uint32_t* W, const uint8_t* Block, bool Rotate) {
  // Swaps the bytes inside each 16-bit half, then exchanges the halves: 0x11223344 becomes
  // 0x22114433, then 0x44332211.
  ExpandWith(W, Block, Rotate,
             [](uint32_t V) { return RotateLeft32(((V & 0x00FF00FF) << 8) | ((V >> 8) & 0x00FF00FF), 16); });
}

constexpr TCpuForm<TExpandSchedule> ExpandScheduleFormList[] = {
    {"byte-swap instruction", HasByteSwapInstruction, ExpandScheduleSwap},
    {"byte exchanges", AnyProcessor, ExpandSchedulePlain},
};

}  // namespace

constinit TCpuFamily<TExpandSchedule> ExpandScheduleForms(ExpandScheduleFormList);

namespace {

// clang-format off
#define VX_SHA_STEP(F, K, T)                                        \
  {                                                                 \
    const uint32_t Sum = RotateLeft32(A, 5) + (F) + E + W[T] + (K); \
    E = D;                                                          \
    D = C;                                                          \
    C = RotateLeft32(B, 30);                                        \
    B = A;                                                          \
    A = Sum;                                                        \
  }

// Each step reads only W[T], so the whole schedule is built before the 80 steps. Five locals carry
// A..E and are added back into State at the end.
[[gnu::always_inline]] inline void ShaCompress(uint32_t* State, const uint8_t* Block, bool Rotate) {
  uint32_t W[80];
  ExpandSchedule(W, Block, Rotate);
  uint32_t A = State[0], B = State[1], C = State[2], D = State[3], E = State[4];
#pragma GCC unroll 20
  // ((C ^ D) & B) ^ D takes C's bit where B has a 1 and D's bit where B has a 0, using one
  // operation fewer than the AND/OR form.
  for (int T = 0; T < 20; ++T) VX_SHA_STEP(((C ^ D) & B) ^ D, 0x5A827999, T)
#pragma GCC unroll 20
  for (int T = 20; T < 40; ++T) VX_SHA_STEP(B ^ C ^ D, 0x6ED9EBA1, T)
  // The majority, as a sum of disjoint terms.
#pragma GCC unroll 20
  for (int T = 40; T < 60; ++T) VX_SHA_STEP((B & C) + ((B ^ C) & D), 0x8F1BBCDC, T)
#pragma GCC unroll 20
  for (int T = 60; T < 80; ++T) VX_SHA_STEP(B ^ C ^ D, 0xCA62C1D6, T)
  State[0] += A;
  State[1] += B;
  State[2] += C;
  State[3] += D;
  State[4] += E;
}
#undef VX_SHA_STEP
// clang-format on

void Sha1BlocksPlain(uint32_t* State, const uint8_t* Blocks, size_t Count) {
  for (; Count > 0; --Count, Blocks += 64) ShaCompress(State, Blocks, true);
}

// clang-format off
#if defined(__x86_64__)
// SHA-1 through the processor's SHA instructions: four steps per sha1rnds4.
// Group G (steps 4G..4G+3) takes message block G from slot G mod 4; blocks
// 4..19 are built in their slots as msg1 of the blocks 4 and 3 back, xor the
// block 2 back, then msg2 with the block 1 back.
[[gnu::target("sha,sse4.1,ssse3")]] void Sha1BlocksShaNi(uint32_t* State, const uint8_t* Blocks, size_t Count) {
  // Shuffle mask that reverses all 16 bytes of a load, so each big-endian word lands in its own
  // lane, with the block's first word in the top lane.
  const __m128i Reverse = _mm_set_epi64x(0x0001020304050607ll, 0x08090A0B0C0D0E0Fll);
  // Control 0x1B reverses the four words so A sits in the top lane; the store after the loop
  // reverses them back.
  __m128i Abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(State)), 0x1B);
  __m128i E0 = _mm_set_epi32(static_cast<int>(State[4]), 0, 0, 0);
  for (; Count > 0; --Count, Blocks += 64) {
    // Starting values kept for the feed-forward after the 80 steps.
    const __m128i AbcdStart = Abcd, EStart = E0;
    __m128i Msg[4], E1;
    for (int I = 0; I < 4; ++I)
      Msg[I] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Blocks + 16 * I)), Reverse);
#define VX_SHA1_GROUP(G, ECur, EOther)                                                         \
  {                                                                                            \
    const __m128i Cur = Msg[(G) % 4];                                                          \
    ECur = (G) == 0 ? _mm_add_epi32(ECur, Cur) : _mm_sha1nexte_epu32(ECur, Cur);               \
    EOther = Abcd;                                                                             \
    if ((G) >= 3 && (G) <= 18) Msg[((G) + 1) % 4] = _mm_sha1msg2_epu32(Msg[((G) + 1) % 4], Cur); \
    Abcd = _mm_sha1rnds4_epu32(Abcd, ECur, (G) / 5);                                           \
    if ((G) >= 1 && (G) <= 16) Msg[((G) + 3) % 4] = _mm_sha1msg1_epu32(Msg[((G) + 3) % 4], Cur); \
    if ((G) >= 2 && (G) <= 17) Msg[((G) + 2) % 4] = _mm_xor_si128(Msg[((G) + 2) % 4], Cur);    \
  }
    // E0 and E1 alternate: each group consumes one and saves Abcd into the other for the next
    // group. The selector G / 5 gives function 0 for groups 0..4, 1 for 5..9, and so on.
    VX_SHA1_GROUP(0, E0, E1) VX_SHA1_GROUP(1, E1, E0) VX_SHA1_GROUP(2, E0, E1) VX_SHA1_GROUP(3, E1, E0)
    VX_SHA1_GROUP(4, E0, E1) VX_SHA1_GROUP(5, E1, E0) VX_SHA1_GROUP(6, E0, E1) VX_SHA1_GROUP(7, E1, E0)
    VX_SHA1_GROUP(8, E0, E1) VX_SHA1_GROUP(9, E1, E0) VX_SHA1_GROUP(10, E0, E1) VX_SHA1_GROUP(11, E1, E0)
    VX_SHA1_GROUP(12, E0, E1) VX_SHA1_GROUP(13, E1, E0) VX_SHA1_GROUP(14, E0, E1) VX_SHA1_GROUP(15, E1, E0)
    VX_SHA1_GROUP(16, E0, E1) VX_SHA1_GROUP(17, E1, E0) VX_SHA1_GROUP(18, E0, E1) VX_SHA1_GROUP(19, E1, E0)
#undef VX_SHA1_GROUP
    E0 = _mm_sha1nexte_epu32(E0, EStart);
    Abcd = _mm_add_epi32(Abcd, AbcdStart);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(State), _mm_shuffle_epi32(Abcd, 0x1B));
  State[4] = static_cast<uint32_t>(_mm_extract_epi32(E0, 3));
}
#endif
// clang-format on

constexpr TCpuForm<TSha1Blocks> Sha1BlockFormList[] = {
#if defined(__x86_64__)
    {"SHA instructions", HasShaInstructions, Sha1BlocksShaNi},
#endif
    {"straight-line steps", AnyProcessor, Sha1BlocksPlain},
};

}  // namespace

constinit TCpuFamily<TSha1Blocks> Sha1BlockForms(Sha1BlockFormList);

const THashClassInfo THash_SHA::ClassInfo = HashClassInfo<THash_SHA, THash_RipeMD160>("THash_SHA");
const THashClassInfo THash_SHA1::ClassInfo = HashClassInfo<THash_SHA1, THash_SHA>("THash_SHA1");

const uint8_t* THash_SHA::ClassReferenceDigest() { return ShaReference; }
const uint8_t* THash_SHA1::ClassReferenceDigest() { return Sha1Reference; }

// The flag is set before the engine's start, so the first block already uses the SHA-1 schedule;
// THash_SHA keeps its default of false.
void THash_SHA1::StartDigest() {
  RotateSchedule = true;
  THash_MD4::StartDigest();
}

// SHA-1 goes through the selected form with a count of one; SHA uses the portable steps without
// rotation.
void THash_SHA::CompressBlock(const uint8_t* Block) {
  if (RotateSchedule)
    (*Sha1BlockForms)(ChainState, Block, 1);
  else
    ShaCompress(ChainState, Block, false);
}

void THash_SHA::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  if (RotateSchedule) {
    (*Sha1BlockForms)(ChainState, Blocks, Count);
    return;
  }
  for (; Count > 0; --Count, Blocks += 64) ShaCompress(ChainState, Blocks, false);
}

void THash_SHA::FinishDigest() {
  PadLastBlock(0x80, true);
  // Digest bytes are H0..H4 big-endian; the swapped words stay the chaining value.
  SwapWords32(ChainState, ChainState, 5);
  ApplyProtectionHook(false);
}
