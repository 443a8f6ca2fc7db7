#include "cipherlib/ciphers/Twofish.h"

#include <bit>
#include <cstring>

#include "cipherlib/CipherModes.h"
#include "cipherlib/ciphers/FieldMul.h"
#include "cipherlib/ciphers/WordOrder.h"

namespace {

// The fixed permutations q0 and q1.
// clang-format off
constexpr uint8_t Q[2][256] = {{
    0xA9, 0x67, 0xB3, 0xE8, 0x04, 0xFD, 0xA3, 0x76, 0x9A, 0x92, 0x80, 0x78, 0xE4, 0xDD, 0xD1, 0x38,
    0x0D, 0xC6, 0x35, 0x98, 0x18, 0xF7, 0xEC, 0x6C, 0x43, 0x75, 0x37, 0x26, 0xFA, 0x13, 0x94, 0x48,
    0xF2, 0xD0, 0x8B, 0x30, 0x84, 0x54, 0xDF, 0x23, 0x19, 0x5B, 0x3D, 0x59, 0xF3, 0xAE, 0xA2, 0x82,
    0x63, 0x01, 0x83, 0x2E, 0xD9, 0x51, 0x9B, 0x7C, 0xA6, 0xEB, 0xA5, 0xBE, 0x16, 0x0C, 0xE3, 0x61,
    0xC0, 0x8C, 0x3A, 0xF5, 0x73, 0x2C, 0x25, 0x0B, 0xBB, 0x4E, 0x89, 0x6B, 0x53, 0x6A, 0xB4, 0xF1,
    0xE1, 0xE6, 0xBD, 0x45, 0xE2, 0xF4, 0xB6, 0x66, 0xCC, 0x95, 0x03, 0x56, 0xD4, 0x1C, 0x1E, 0xD7,
    0xFB, 0xC3, 0x8E, 0xB5, 0xE9, 0xCF, 0xBF, 0xBA, 0xEA, 0x77, 0x39, 0xAF, 0x33, 0xC9, 0x62, 0x71,
    0x81, 0x79, 0x09, 0xAD, 0x24, 0xCD, 0xF9, 0xD8, 0xE5, 0xC5, 0xB9, 0x4D, 0x44, 0x08, 0x86, 0xE7,
    0xA1, 0x1D, 0xAA, 0xED, 0x06, 0x70, 0xB2, 0xD2, 0x41, 0x7B, 0xA0, 0x11, 0x31, 0xC2, 0x27, 0x90,
    0x20, 0xF6, 0x60, 0xFF, 0x96, 0x5C, 0xB1, 0xAB, 0x9E, 0x9C, 0x52, 0x1B, 0x5F, 0x93, 0x0A, 0xEF,
    0x91, 0x85, 0x49, 0xEE, 0x2D, 0x4F, 0x8F, 0x3B, 0x47, 0x87, 0x6D, 0x46, 0xD6, 0x3E, 0x69, 0x64,
    0x2A, 0xCE, 0xCB, 0x2F, 0xFC, 0x97, 0x05, 0x7A, 0xAC, 0x7F, 0xD5, 0x1A, 0x4B, 0x0E, 0xA7, 0x5A,
    0x28, 0x14, 0x3F, 0x29, 0x88, 0x3C, 0x4C, 0x02, 0xB8, 0xDA, 0xB0, 0x17, 0x55, 0x1F, 0x8A, 0x7D,
    0x57, 0xC7, 0x8D, 0x74, 0xB7, 0xC4, 0x9F, 0x72, 0x7E, 0x15, 0x22, 0x12, 0x58, 0x07, 0x99, 0x34,
    0x6E, 0x50, 0xDE, 0x68, 0x65, 0xBC, 0xDB, 0xF8, 0xC8, 0xA8, 0x2B, 0x40, 0xDC, 0xFE, 0x32, 0xA4,
    0xCA, 0x10, 0x21, 0xF0, 0xD3, 0x5D, 0x0F, 0x00, 0x6F, 0x9D, 0x36, 0x42, 0x4A, 0x5E, 0xC1, 0xE0,
}, {
    0x75, 0xF3, 0xC6, 0xF4, 0xDB, 0x7B, 0xFB, 0xC8, 0x4A, 0xD3, 0xE6, 0x6B, 0x45, 0x7D, 0xE8, 0x4B,
    0xD6, 0x32, 0xD8, 0xFD, 0x37, 0x71, 0xF1, 0xE1, 0x30, 0x0F, 0xF8, 0x1B, 0x87, 0xFA, 0x06, 0x3F,
    0x5E, 0xBA, 0xAE, 0x5B, 0x8A, 0x00, 0xBC, 0x9D, 0x6D, 0xC1, 0xB1, 0x0E, 0x80, 0x5D, 0xD2, 0xD5,
    0xA0, 0x84, 0x07, 0x14, 0xB5, 0x90, 0x2C, 0xA3, 0xB2, 0x73, 0x4C, 0x54, 0x92, 0x74, 0x36, 0x51,
    0x38, 0xB0, 0xBD, 0x5A, 0xFC, 0x60, 0x62, 0x96, 0x6C, 0x42, 0xF7, 0x10, 0x7C, 0x28, 0x27, 0x8C,
    0x13, 0x95, 0x9C, 0xC7, 0x24, 0x46, 0x3B, 0x70, 0xCA, 0xE3, 0x85, 0xCB, 0x11, 0xD0, 0x93, 0xB8,
    0xA6, 0x83, 0x20, 0xFF, 0x9F, 0x77, 0xC3, 0xCC, 0x03, 0x6F, 0x08, 0xBF, 0x40, 0xE7, 0x2B, 0xE2,
    0x79, 0x0C, 0xAA, 0x82, 0x41, 0x3A, 0xEA, 0xB9, 0xE4, 0x9A, 0xA4, 0x97, 0x7E, 0xDA, 0x7A, 0x17,
    0x66, 0x94, 0xA1, 0x1D, 0x3D, 0xF0, 0xDE, 0xB3, 0x0B, 0x72, 0xA7, 0x1C, 0xEF, 0xD1, 0x53, 0x3E,
    0x8F, 0x33, 0x26, 0x5F, 0xEC, 0x76, 0x2A, 0x49, 0x81, 0x88, 0xEE, 0x21, 0xC4, 0x1A, 0xEB, 0xD9,
    0xC5, 0x39, 0x99, 0xCD, 0xAD, 0x31, 0x8B, 0x01, 0x18, 0x23, 0xDD, 0x1F, 0x4E, 0x2D, 0xF9, 0x48,
    0x4F, 0xF2, 0x65, 0x8E, 0x78, 0x5C, 0x58, 0x19, 0x8D, 0xE5, 0x98, 0x57, 0x67, 0x7F, 0x05, 0x64,
    0xAF, 0x63, 0xB6, 0xFE, 0xF5, 0xB7, 0x3C, 0xA5, 0xCE, 0xE9, 0x68, 0x44, 0xE0, 0x4D, 0x43, 0x69,
    0x29, 0x2E, 0xAC, 0x15, 0x59, 0xA8, 0x0A, 0x9E, 0x6E, 0x47, 0xDF, 0x34, 0x35, 0x6A, 0xCF, 0xDC,
    0x22, 0xC9, 0xC0, 0x9B, 0x89, 0xD4, 0xED, 0xAB, 0x12, 0xA2, 0x0D, 0x52, 0xBB, 0x02, 0x2F, 0xA9,
    0xD7, 0x61, 0x1E, 0xB4, 0x50, 0x04, 0xF6, 0xC2, 0x16, 0x25, 0x86, 0x56, 0x55, 0x09, 0xBE, 0x91,
}};
// clang-format on

constexpr uint8_t Mds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B},
    {0x5B, 0xEF, 0xEF, 0x01},
    {0xEF, 0x5B, 0x01, 0xEF},
    {0xEF, 0x01, 0xEF, 0x5B},
};
// The MDS field: x^8+x^6+x^5+x^3+1.
constexpr uint8_t MdsReduction = 0x69;

// M[j][x]: column j of the MDS matrix times the last permutation of byte j's
// chain in h (q1, q0, q1, q0), row i in byte i.
struct TMdsTables {
  uint32_t M[4][256];
};

constexpr TMdsTables BuildMds() {
  TMdsTables R{};
  for (int j = 0; j < 4; ++j)
    for (int x = 0; x < 256; ++x) {
      const uint8_t y = Q[(j & 1) ? 0 : 1][x];
      uint32_t W = 0;
      for (int i = 0; i < 4; ++i) W |= uint32_t(FieldMul<MdsReduction>(Mds[i][j], y)) << 8 * i;
      R.M[j][x] = W;
    }
  return R;
}

constinit const TMdsTables MdsTables = BuildMds();

inline uint8_t Byte(uint32_t W, int j) { return uint8_t(W >> 8 * j); }

// Which permutation (0 or 1) each stage of h applies to byte j: the stage
// only for four key words, the one for three or more, then the inner and
// outer stage for every key length.
constexpr uint8_t Stage4[4] = {1, 0, 0, 1};
constexpr uint8_t Stage3[4] = {1, 1, 0, 0};
constexpr uint8_t Inner[4] = {0, 1, 0, 1};
constexpr uint8_t Outer[4] = {0, 0, 1, 1};

// Byte j's chain through h with the key words L0..L(k-1), all but its last
// permutation, which the MDS table holds.
inline uint8_t Chain(int j, uint8_t y, const uint32_t* L, int k) {
  if (k == 4) y = Q[Stage4[j]][y] ^ Byte(L[3], j);
  if (k >= 3) y = Q[Stage3[j]][y] ^ Byte(L[2], j);
  return Q[Outer[j]][Q[Inner[j]][y] ^ Byte(L[1], j)] ^ Byte(L[0], j);
}

// The key-dependent table of byte j: Chain for every byte, the permutations
// and key bytes chosen once for the whole table.
template <int k>
void FillTable(uint32_t* T, int j, const uint32_t* L) {
  const uint8_t *Q4 = Q[Stage4[j]], *Q3 = Q[Stage3[j]], *QI = Q[Inner[j]], *QO = Q[Outer[j]];
  const uint8_t L0 = Byte(L[0], j), L1 = Byte(L[1], j), L2 = Byte(L[2], j), L3 = Byte(L[3], j);
  const uint32_t* M = MdsTables.M[j];
  for (int x = 0; x < 256; ++x) {
    uint8_t y = uint8_t(x);
    if constexpr (k == 4) y = Q4[y] ^ L3;
    if constexpr (k >= 3) y = Q3[y] ^ L2;
    T[x] = M[QO[QI[y] ^ L1] ^ L0];
  }
}

uint32_t H(uint32_t X, const uint32_t* L, int k) {
  uint32_t R = 0;
  for (int j = 0; j < 4; ++j) R ^= MdsTables.M[j][Chain(j, Byte(X, j), L, k)];
  return R;
}

// One reduction step of the Reed-Solomon code modulo x^8+x^6+x^3+x^2+1.
inline uint32_t RsStep(uint32_t R) {
  const uint32_t B = R >> 24;
  const uint32_t G2 = ((B << 1) ^ ((B & 0x80) ? 0x14D : 0)) & 0xFF;
  const uint32_t G3 = (B >> 1) ^ ((B & 1) ? 0xA6 : 0) ^ G2;
  return (R << 8) ^ (G3 << 24) ^ (G2 << 16) ^ (G3 << 8) ^ B;
}

uint32_t RsEncode(uint32_t Even, uint32_t Odd) {
  uint32_t R = Odd;
  for (int i = 0; i < 4; ++i) R = RsStep(R);
  R ^= Even;
  for (int i = 0; i < 4; ++i) R = RsStep(R);
  return R;
}

// The key-dependent tables of g, one per input byte, read in place from the
// schedule.
struct TTables {
  const uint32_t *T0, *T1, *T2, *T3;
  explicit TTables(const uint32_t* T) : T0(T), T1(T + 256), T2(T + 512), T3(T + 768) {}

  // g(X), the look-ups joined as a tree rather than a chain.
  [[gnu::always_inline]] uint32_t G(uint32_t X) const {
    return (T0[X & 0xFF] ^ T1[(X >> 8) & 0xFF]) ^ (T2[(X >> 16) & 0xFF] ^ T3[X >> 24]);
  }
  // g(X rotated left by 8): the rotation becomes a choice of tables.
  [[gnu::always_inline]] uint32_t GRot8(uint32_t X) const {
    return (T1[X & 0xFF] ^ T2[(X >> 8) & 0xFF]) ^ (T3[(X >> 16) & 0xFF] ^ T0[X >> 24]);
  }
};

// Two rounds with subkeys RK[0..3]: the halves take turns instead of
// exchanging places. The subkey is added to F0 first, as F0 is ready before
// the sums need F1.
[[gnu::always_inline]] inline void EncryptPair(const TTables& T, const uint32_t* RK, uint32_t& R0, uint32_t& R1,
                                               uint32_t& R2, uint32_t& R3) {
  uint32_t F0 = T.G(R0), F1 = T.GRot8(R1);
  R3 = std::rotl(R3, 1);
  R2 = std::rotr(R2 ^ ((F0 + RK[0]) + F1), 1);
  R3 ^= (F0 + RK[1]) + 2 * F1;
  F0 = T.G(R2);
  F1 = T.GRot8(R3);
  R1 = std::rotl(R1, 1);
  R0 = std::rotr(R0 ^ ((F0 + RK[2]) + F1), 1);
  R1 ^= (F0 + RK[3]) + 2 * F1;
}

[[gnu::always_inline]] inline void DecryptPair(const TTables& T, const uint32_t* RK, uint32_t& R0, uint32_t& R1,
                                               uint32_t& R2, uint32_t& R3) {
  uint32_t F0 = T.G(R0), F1 = T.GRot8(R1);
  R2 = std::rotl(R2, 1);
  R3 = std::rotr(R3 ^ ((F0 + RK[3]) + 2 * F1), 1);
  R2 ^= (F0 + RK[2]) + F1;
  F0 = T.G(R2);
  F1 = T.GRot8(R3);
  R0 = std::rotl(R0, 1);
  R1 = std::rotr(R1 ^ ((F0 + RK[1]) + 2 * F1), 1);
  R0 ^= (F0 + RK[0]) + F1;
}

// Sixteen rounds unrolled, so that every subkey is read at a fixed offset.
[[gnu::always_inline]] inline void Encrypt(const uint32_t* S, uint8_t* Block) {
  const uint32_t* K = S + TCipher_Twofish::Subkeys;
  const TTables T(S + TCipher_Twofish::Tables);
  uint32_t R0 = LoadLE32(Block) ^ K[0], R1 = LoadLE32(Block + 4) ^ K[1];
  uint32_t R2 = LoadLE32(Block + 8) ^ K[2], R3 = LoadLE32(Block + 12) ^ K[3];
  EncryptPair(T, K + 8, R0, R1, R2, R3);
  EncryptPair(T, K + 12, R0, R1, R2, R3);
  EncryptPair(T, K + 16, R0, R1, R2, R3);
  EncryptPair(T, K + 20, R0, R1, R2, R3);
  EncryptPair(T, K + 24, R0, R1, R2, R3);
  EncryptPair(T, K + 28, R0, R1, R2, R3);
  EncryptPair(T, K + 32, R0, R1, R2, R3);
  EncryptPair(T, K + 36, R0, R1, R2, R3);
  StoreLE32(Block, R2 ^ K[4]);
  StoreLE32(Block + 4, R3 ^ K[5]);
  StoreLE32(Block + 8, R0 ^ K[6]);
  StoreLE32(Block + 12, R1 ^ K[7]);
}

[[gnu::always_inline]] inline void Decrypt(const uint32_t* S, uint8_t* Block) {
  const uint32_t* K = S + TCipher_Twofish::Subkeys;
  const TTables T(S + TCipher_Twofish::Tables);
  uint32_t R0 = LoadLE32(Block) ^ K[4], R1 = LoadLE32(Block + 4) ^ K[5];
  uint32_t R2 = LoadLE32(Block + 8) ^ K[6], R3 = LoadLE32(Block + 12) ^ K[7];
  DecryptPair(T, K + 36, R0, R1, R2, R3);
  DecryptPair(T, K + 32, R0, R1, R2, R3);
  DecryptPair(T, K + 28, R0, R1, R2, R3);
  DecryptPair(T, K + 24, R0, R1, R2, R3);
  DecryptPair(T, K + 20, R0, R1, R2, R3);
  DecryptPair(T, K + 16, R0, R1, R2, R3);
  DecryptPair(T, K + 12, R0, R1, R2, R3);
  DecryptPair(T, K + 8, R0, R1, R2, R3);
  StoreLE32(Block, R2 ^ K[0]);
  StoreLE32(Block + 4, R3 ^ K[1]);
  StoreLE32(Block + 8, R0 ^ K[2]);
  StoreLE32(Block + 12, R1 ^ K[3]);
}

}  // namespace

// Inlined into the mode loops, so the block stays in registers between them.
template <>
struct TBlockRoutines<TCipher_Twofish> : TBlockRoutineDefaults {
  static constexpr auto Encrypt = ::Encrypt, Decrypt = ::Decrypt;
};
template class TBlockCipher<TCipher_Twofish>;

const TCipherClassInfo TCipher_Twofish::ClassInfo{{"TCipher_Twofish", &TCipher::ClassInfo, MainModule},
                                                  GeometryOf<TCipher_Twofish>,
                                                  KnownAnswerOf<TCipher_Twofish>,
                                                  NewCipher<TCipher_Twofish>};

void TCipher_Twofish::Init(const void* Key, int32_t Size, const void* IV) {
  StartKeySetup(Size);
  uint8_t Bytes[Sizes.MaxKeySize] = {};
  if (Size > 0) std::memcpy(Bytes, Key, size_t(Size));
  // Shorter keys act as zero-padded keys of the next length up.
  const int k = Size <= 16 ? 2 : Size <= 24 ? 3 : 4;
  uint32_t Me[4] = {}, Mo[4] = {}, L[4] = {};
  for (int i = 0; i < k; ++i) {
    Me[i] = LoadLE32(Bytes + 8 * i);
    Mo[i] = LoadLE32(Bytes + 8 * i + 4);
  }
  for (int i = 0; i < k; ++i) L[k - 1 - i] = RsEncode(Me[i], Mo[i]);

  uint32_t* S = ScheduleWords();
  uint32_t* K = S + Subkeys;
  for (uint32_t i = 0; i < 20; ++i) {
    const uint32_t A = H(i * 0x02020202u, Me, k);
    const uint32_t B = std::rotl(H(i * 0x02020202u + 0x01010101u, Mo, k), 8);
    K[2 * i] = A + B;
    K[2 * i + 1] = std::rotl(A + 2 * B, 9);
  }
  uint32_t* T = S + Tables;
  for (int j = 0; j < 4; ++j) {
    if (k == 2)
      FillTable<2>(T + 256 * j, j, L);
    else if (k == 3)
      FillTable<3>(T + 256 * j, j, L);
    else
      FillTable<4>(T + 256 * j, j, L);
  }

  SecureFill(Bytes, sizeof Bytes, 0);
  SecureFill(Me, sizeof Me, 0);
  SecureFill(Mo, sizeof Mo, 0);
  SecureFill(L, sizeof L, 0);
  FinishKeySetup(IV);
}
