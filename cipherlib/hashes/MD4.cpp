/*
 * The 64-byte block engine and its two compressions, MD4 and MD5. A start copies ten words into
 * ChainState and clears BlockBuffer and ByteCount. Feed sends the partial buffered block through
 * the virtual CompressBlock and each run of whole caller blocks through the virtual
 * CompressBlocks. FinishDigest pads with 0x80 and a little-endian bit length, compressing one or
 * two more blocks. Both compressions mix four chaining words with sixteen block words and add them
 * back, so the digest is the first 16 bytes of ChainState.
 */
#include "cipherlib/hashes/MD4.h"

#include <bit>
#include <cstring>

#include "cipherlib/hashes/BlockFeed.h"

// ---------------------------------------------------------------- engine

namespace {
// MD4 and MD5 read only the first four words; the last six are loaded so that classes on the
// engine which use more words find them set.
constexpr uint32_t EngineStart[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0,
                                      0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x3C2D1E0F};
}  // namespace

void THash_MD4::LoadStartState(const uint32_t (&Words)[10]) {
  std::memset(BlockBuffer, 0, sizeof BlockBuffer);
  std::memcpy(ChainState, Words, sizeof ChainState);
  ByteCount = 0;
  ApplyProtectionHook(true);
}

void THash_MD4::StartDigest() { LoadStartState(EngineStart); }

void THash_MD4::Feed(const void* Data, int32_t Size) {
  // Whole blocks go to CompressBlocks as one run: one virtual call for all.
  FeedBlockRuns<64>(
      ByteCount, BlockBuffer, Data, Size, [this](const uint8_t* Block) { CompressBlock(Block); },
      [this](const uint8_t* Blocks, size_t Count) { CompressBlocks(Blocks, Count); });
}

void THash_MD4::PadLastBlock(uint8_t Marker, bool BigEndianLength) {
  uint32_t I = ByteCount % 64;
  BlockBuffer[I++] = Marker;
  if (I > 56) {
    std::memset(BlockBuffer + I, 0, 64 - I);
    CompressBlock(BlockBuffer);
    I = 0;
  }
  std::memset(BlockBuffer + I, 0, 64 - I);
  // Only the low 32 bits of the bit count: the upper four bytes stay zero.
  const uint32_t Bits = ByteCount * 8;
  // Read as big-endian, the 64-bit field keeps its low 32 bits at 60..63, so they are byte-swapped
  // into place; the little-endian form puts them at 56..59. Both copies write native words, which
  // the header's little-endian static_assert pins down.
  if (BigEndianLength) {
    const uint32_t B = __builtin_bswap32(Bits);
    std::memcpy(BlockBuffer + 60, &B, 4);
  } else {
    std::memcpy(BlockBuffer + 56, &Bits, 4);
  }
  CompressBlock(BlockBuffer);
  std::memset(BlockBuffer, 0, sizeof BlockBuffer);
}

void THash_MD4::FinishDigest() {
  PadLastBlock(0x80, false);
  ApplyProtectionHook(false);
}

// ---------------------------------------------------------------- MD4

namespace {

// The first round's function of MD4 and MD5: x chooses between y and z.
[[gnu::always_inline]] inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return ((y ^ z) & x) ^ z; }

[[gnu::always_inline]] inline void Md4Compress(uint32_t* S, const uint8_t* B) {
  uint32_t X[16];
  LoadBlockWords(X, B);
  uint32_t A = S[0], Bw = S[1], C = S[2], D = S[3];

  // The majority as a sum of disjoint terms; the one that waits for the
  // newest word x joins last, one AND after it.
  auto G = [](uint32_t x, uint32_t y, uint32_t z) { return (y & z) + (x & (y ^ z)); };
  auto H = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
// Each step updates one register from the round function of the other three and a block word. The
// registers take the role of a in the order A, D, C, Bw, so every four steps cycle through all of
// them.
#define R1(a, b, c, d, k, s) a = std::rotl(a + F(b, c, d) + X[k], s)
#define R2(a, b, c, d, k, s) a = std::rotl(a + G(b, c, d) + X[k] + 0x5A827999u, s)
#define R3(a, b, c, d, k, s) a = std::rotl(a + H(b, c, d) + X[k] + 0x6ED9EBA1u, s)
  // clang-format off
  R1(A, Bw, C, D, 0, 3);  R1(D, A, Bw, C, 1, 7);  R1(C, D, A, Bw, 2, 11);  R1(Bw, C, D, A, 3, 19);
  R1(A, Bw, C, D, 4, 3);  R1(D, A, Bw, C, 5, 7);  R1(C, D, A, Bw, 6, 11);  R1(Bw, C, D, A, 7, 19);
  R1(A, Bw, C, D, 8, 3);  R1(D, A, Bw, C, 9, 7);  R1(C, D, A, Bw, 10, 11); R1(Bw, C, D, A, 11, 19);
  R1(A, Bw, C, D, 12, 3); R1(D, A, Bw, C, 13, 7); R1(C, D, A, Bw, 14, 11); R1(Bw, C, D, A, 15, 19);

  // Round 2 reads the block words by column: 0, 4, 8, 12, then 1, 5, 9, 13, and so on.
  R2(A, Bw, C, D, 0, 3);  R2(D, A, Bw, C, 4, 5);  R2(C, D, A, Bw, 8, 9);   R2(Bw, C, D, A, 12, 13);
  R2(A, Bw, C, D, 1, 3);  R2(D, A, Bw, C, 5, 5);  R2(C, D, A, Bw, 9, 9);   R2(Bw, C, D, A, 13, 13);
  R2(A, Bw, C, D, 2, 3);  R2(D, A, Bw, C, 6, 5);  R2(C, D, A, Bw, 10, 9);  R2(Bw, C, D, A, 14, 13);
  R2(A, Bw, C, D, 3, 3);  R2(D, A, Bw, C, 7, 5);  R2(C, D, A, Bw, 11, 9);  R2(Bw, C, D, A, 15, 13);

  // Round 3 reads the words in the order 0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15.
  R3(A, Bw, C, D, 0, 3);  R3(D, A, Bw, C, 8, 9);  R3(C, D, A, Bw, 4, 11);  R3(Bw, C, D, A, 12, 15);
  R3(A, Bw, C, D, 2, 3);  R3(D, A, Bw, C, 10, 9); R3(C, D, A, Bw, 6, 11);  R3(Bw, C, D, A, 14, 15);
  R3(A, Bw, C, D, 1, 3);  R3(D, A, Bw, C, 9, 9);  R3(C, D, A, Bw, 5, 11);  R3(Bw, C, D, A, 13, 15);
  R3(A, Bw, C, D, 3, 3);  R3(D, A, Bw, C, 11, 9); R3(C, D, A, Bw, 7, 11);  R3(Bw, C, D, A, 15, 15);
  // clang-format on
#undef R1
#undef R2
#undef R3
  // clang-format off
  S[0] += A; S[1] += Bw; S[2] += C; S[3] += D;
  // clang-format on
}

// Digests of the 32 self-test bytes 0x00..0x1F.
// clang-format off
constexpr uint8_t Md4Reference[16] = {
  0x7B, 0xD6, 0x27, 0xA6, 0xB8, 0x2F, 0xF3, 0xD7,
  0x97, 0xFF, 0xF1, 0x30, 0xD8, 0x95, 0x63, 0x91};
constexpr uint8_t Md5Reference[16] = {
  0xB4, 0xFF, 0xCB, 0x23, 0x73, 0x7C, 0xEC, 0x31,
  0x5A, 0x4A, 0x4D, 0x1A, 0xA2, 0xA6, 0x20, 0xCE};
// clang-format on

}  // namespace

const THashClassInfo THash_MD4::ClassInfo = HashClassInfo<THash_MD4, THash>("THash_MD4");

int32_t THash_MD4::ClassDigestSize() { return 16; }
const uint8_t* THash_MD4::ClassReferenceDigest() { return Md4Reference; }

// This virtual hook is what FeedBlockRuns uses for the buffered block and what PadLastBlock uses
// for the final blocks.
void THash_MD4::CompressBlock(const uint8_t* Block) { Md4Compress(ChainState, Block); }

void THash_MD4::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  // A class that replaces only CompressBlock gets it called for each block.
  if (ClassType() != &ClassInfo) {
    for (; Count > 0; --Count, Blocks += 64) CompressBlock(Blocks);
    return;
  }
  for (; Count > 0; --Count, Blocks += 64) Md4Compress(ChainState, Blocks);
}

// ---------------------------------------------------------------- MD5

namespace {

[[gnu::always_inline]] inline void Md5Compress(uint32_t* S, const uint8_t* B) {
  uint32_t X[16];
  LoadBlockWords(X, B);
  uint32_t A = S[0], Bw = S[1], C = S[2], D = S[3];

  // The two terms have disjoint bits, so + is |; as a sum, the term that
  // waits for the newest word x joins last.
  auto G = [](uint32_t x, uint32_t y, uint32_t z) { return (y & ~z) + (x & z); };
  auto H = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
  auto I = [](uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); };
#define ST(Fn, a, b, c, d, k, s, t) a = b + std::rotl(a + Fn(b, c, d) + X[k] + t, s)
  // clang-format off
  ST(F, A, Bw, C, D, 0, 7, 0xd76aa478u);   ST(F, D, A, Bw, C, 1, 12, 0xe8c7b756u);
  ST(F, C, D, A, Bw, 2, 17, 0x242070dbu);  ST(F, Bw, C, D, A, 3, 22, 0xc1bdceeeu);
  ST(F, A, Bw, C, D, 4, 7, 0xf57c0fafu);   ST(F, D, A, Bw, C, 5, 12, 0x4787c62au);
  ST(F, C, D, A, Bw, 6, 17, 0xa8304613u);  ST(F, Bw, C, D, A, 7, 22, 0xfd469501u);
  ST(F, A, Bw, C, D, 8, 7, 0x698098d8u);   ST(F, D, A, Bw, C, 9, 12, 0x8b44f7afu);
  ST(F, C, D, A, Bw, 10, 17, 0xffff5bb1u); ST(F, Bw, C, D, A, 11, 22, 0x895cd7beu);
  ST(F, A, Bw, C, D, 12, 7, 0x6b901122u);  ST(F, D, A, Bw, C, 13, 12, 0xfd987193u);
  ST(F, C, D, A, Bw, 14, 17, 0xa679438eu); ST(F, Bw, C, D, A, 15, 22, 0x49b40821u);

  // Round 2 reads word (1 + 5i) mod 16 at step i: 1, 6, 11, 0, and so on.
  ST(G, A, Bw, C, D, 1, 5, 0xf61e2562u);   ST(G, D, A, Bw, C, 6, 9, 0xc040b340u);
  ST(G, C, D, A, Bw, 11, 14, 0x265e5a51u); ST(G, Bw, C, D, A, 0, 20, 0xe9b6c7aau);
  ST(G, A, Bw, C, D, 5, 5, 0xd62f105du);   ST(G, D, A, Bw, C, 10, 9, 0x02441453u);
  ST(G, C, D, A, Bw, 15, 14, 0xd8a1e681u); ST(G, Bw, C, D, A, 4, 20, 0xe7d3fbc8u);
  ST(G, A, Bw, C, D, 9, 5, 0x21e1cde6u);   ST(G, D, A, Bw, C, 14, 9, 0xc33707d6u);
  ST(G, C, D, A, Bw, 3, 14, 0xf4d50d87u);  ST(G, Bw, C, D, A, 8, 20, 0x455a14edu);
  ST(G, A, Bw, C, D, 13, 5, 0xa9e3e905u);  ST(G, D, A, Bw, C, 2, 9, 0xfcefa3f8u);
  ST(G, C, D, A, Bw, 7, 14, 0x676f02d9u);  ST(G, Bw, C, D, A, 12, 20, 0x8d2a4c8au);

  // Round 3 reads word (5 + 3i) mod 16: 5, 8, 11, 14, and so on.
  ST(H, A, Bw, C, D, 5, 4, 0xfffa3942u);   ST(H, D, A, Bw, C, 8, 11, 0x8771f681u);
  ST(H, C, D, A, Bw, 11, 16, 0x6d9d6122u); ST(H, Bw, C, D, A, 14, 23, 0xfde5380cu);
  ST(H, A, Bw, C, D, 1, 4, 0xa4beea44u);   ST(H, D, A, Bw, C, 4, 11, 0x4bdecfa9u);
  ST(H, C, D, A, Bw, 7, 16, 0xf6bb4b60u);  ST(H, Bw, C, D, A, 10, 23, 0xbebfbc70u);
  ST(H, A, Bw, C, D, 13, 4, 0x289b7ec6u);  ST(H, D, A, Bw, C, 0, 11, 0xeaa127fau);
  ST(H, C, D, A, Bw, 3, 16, 0xd4ef3085u);  ST(H, Bw, C, D, A, 6, 23, 0x04881d05u);
  ST(H, A, Bw, C, D, 9, 4, 0xd9d4d039u);   ST(H, D, A, Bw, C, 12, 11, 0xe6db99e5u);
  ST(H, C, D, A, Bw, 15, 16, 0x1fa27cf8u); ST(H, Bw, C, D, A, 2, 23, 0xc4ac5665u);

  // Round 4 reads word 7i mod 16: 0, 7, 14, 5, and so on.
  ST(I, A, Bw, C, D, 0, 6, 0xf4292244u);   ST(I, D, A, Bw, C, 7, 10, 0x432aff97u);
  ST(I, C, D, A, Bw, 14, 15, 0xab9423a7u); ST(I, Bw, C, D, A, 5, 21, 0xfc93a039u);
  ST(I, A, Bw, C, D, 12, 6, 0x655b59c3u);  ST(I, D, A, Bw, C, 3, 10, 0x8f0ccc92u);
  ST(I, C, D, A, Bw, 10, 15, 0xffeff47du); ST(I, Bw, C, D, A, 1, 21, 0x85845dd1u);
  ST(I, A, Bw, C, D, 8, 6, 0x6fa87e4fu);   ST(I, D, A, Bw, C, 15, 10, 0xfe2ce6e0u);
  ST(I, C, D, A, Bw, 6, 15, 0xa3014314u);  ST(I, Bw, C, D, A, 13, 21, 0x4e0811a1u);
  ST(I, A, Bw, C, D, 4, 6, 0xf7537e82u);   ST(I, D, A, Bw, C, 11, 10, 0xbd3af235u);
  ST(I, C, D, A, Bw, 2, 15, 0x2ad7d2bbu);  ST(I, Bw, C, D, A, 9, 21, 0xeb86d391u);
#undef ST
  // The round output is added to the chaining words, which become the next block's input and,
  // after the last block, the digest.
  S[0] += A; S[1] += Bw; S[2] += C; S[3] += D;
  // clang-format on
}

}  // namespace

const THashClassInfo THash_MD5::ClassInfo = HashClassInfo<THash_MD5, THash_MD4>("THash_MD5");

const uint8_t* THash_MD5::ClassReferenceDigest() { return Md5Reference; }

void THash_MD5::CompressBlock(const uint8_t* Block) { Md5Compress(ChainState, Block); }

void THash_MD5::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  // MD5 loops its inlined compression directly, with no class check.
  for (; Count > 0; --Count, Blocks += 64) Md5Compress(ChainState, Blocks);
}
