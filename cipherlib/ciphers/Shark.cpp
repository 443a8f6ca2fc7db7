#include "cipherlib/ciphers/Shark.h"

#include <cstring>

#include "cipherlib/CipherModes.h"
#include "cipherlib/SquareTables.h"
#include "cipherlib/ciphers/WordOrder.h"

namespace {

constexpr int Rounds = 6;

// The diffusion matrix F and its inverse G.
constexpr uint8_t F[8][8] = {
    {0xCE, 0x95, 0x57, 0x82, 0x8A, 0x19, 0xB0, 0x01}, {0xE7, 0xFE, 0x05, 0xD2, 0x52, 0xC1, 0x88, 0xF1},
    {0xB9, 0xDA, 0x4D, 0xD1, 0x9E, 0x17, 0x83, 0x86}, {0xD0, 0x9D, 0x26, 0x2C, 0x5D, 0x9F, 0x6D, 0x75},
    {0x52, 0xA9, 0x07, 0x6C, 0xB9, 0x8F, 0x70, 0x17}, {0x87, 0x28, 0x3A, 0x5A, 0xF4, 0x33, 0x0B, 0x6C},
    {0x74, 0x51, 0x15, 0xCF, 0x09, 0xA4, 0x62, 0x09}, {0x0B, 0x31, 0x7F, 0x86, 0xBE, 0x05, 0x83, 0x34},
};

constexpr uint8_t G[8][8] = {
    {0xE7, 0x30, 0x90, 0x85, 0xD0, 0x4B, 0x91, 0x41}, {0x53, 0x95, 0x9B, 0xA5, 0x96, 0xBC, 0xA1, 0x68},
    {0x02, 0x45, 0xF7, 0x65, 0x5C, 0x1F, 0xB6, 0x52}, {0xA2, 0xCA, 0x22, 0x94, 0x44, 0x63, 0x2A, 0xA2},
    {0xFC, 0x67, 0x8E, 0x10, 0x29, 0x75, 0x85, 0x71}, {0x24, 0x45, 0xA2, 0xCF, 0x2F, 0x22, 0xC1, 0x0E},
    {0xA1, 0xF1, 0x71, 0x40, 0x91, 0x27, 0x18, 0xA5}, {0x56, 0xF4, 0xAF, 0x32, 0xD2, 0xA4, 0xDC, 0x71},
};

constexpr uint8_t ByteOf(uint64_t X, int k) { return uint8_t(X >> (56 - 8 * k)); }

// Column k of M times V, row r in byte r.
constexpr uint64_t Column(const uint8_t (&M)[8][8], int k, uint8_t V) {
  uint64_t R = 0;
  for (int r = 0; r < 8; ++r) R |= uint64_t(SquareMul(M[r][k], V)) << (56 - 8 * r);
  return R;
}

constexpr uint64_t Multiply(const uint8_t (&M)[8][8], uint64_t X) {
  uint64_t R = 0;
  for (int k = 0; k < 8; ++k) R ^= Column(M, k, ByteOf(X, k));
  return R;
}

// E[k][x]: column k of F times S[x]; D[k][x]: column k of G times S^-1[x].
struct TSharkTables {
  uint64_t E[8][256];
  uint64_t D[8][256];
};

constexpr TSharkTables BuildTables() {
  TSharkTables R{};
  for (int k = 0; k < 8; ++k)
    for (int x = 0; x < 256; ++x) {
      R.E[k][x] = Column(F, k, SquareSBox[x]);
      R.D[k][x] = Column(G, k, SquareSBoxInverse[x]);
    }
  return R;
}

constinit const TSharkTables Tables = BuildTables();

// Substitution of every byte, then diffusion, in eight look-ups.
inline uint64_t TableRound(const uint64_t (&T)[8][256], uint64_t X) {
  return T[0][X >> 56] ^ T[1][(X >> 48) & 0xFF] ^ T[2][(X >> 40) & 0xFF] ^ T[3][(X >> 32) & 0xFF] ^
         T[4][(X >> 24) & 0xFF] ^ T[5][(X >> 16) & 0xFF] ^ T[6][(X >> 8) & 0xFF] ^ T[7][X & 0xFF];
}

inline uint64_t Substitute(const uint8_t* Box, uint64_t X) {
  uint64_t R = 0;
  for (int i = 0; i < 64; i += 8) R |= uint64_t(Box[(X >> i) & 0xFF]) << i;
  return R;
}

// Five table rounds, then key, substitution and key; K yields the 7 round keys.
template <class TKeys>
inline uint64_t Crypt(const uint64_t (&T)[8][256], const uint8_t* Box, TKeys K, uint64_t X) {
  for (int i = 0; i < Rounds - 1; ++i) X = TableRound(T, X ^ K(i));
  return Substitute(Box, X ^ K(Rounds - 1)) ^ K(Rounds);
}

// The schedule holds each value as its low word, then its high word.
inline uint64_t KeyAt(const uint32_t* S, int i) { return uint64_t(S[2 * i + 1]) << 32 | S[2 * i]; }

[[gnu::always_inline]] inline void Encrypt(const uint32_t* S, uint8_t* Block) {
  StoreLE64(Block, Crypt(
                       Tables.E, SquareTables.S, [S](int i) { return KeyAt(S, i); }, LoadLE64(Block)));
}

[[gnu::always_inline]] inline void Decrypt(const uint32_t* S, uint8_t* Block) {
  const uint32_t* L = S + 2 * (Rounds + 1);
  StoreLE64(Block, Crypt(
                       Tables.D, SquareTables.SInverse, [L](int i) { return KeyAt(L, i); }, LoadLE64(Block)));
}

}  // namespace

// The block is one 64-bit value; the modes keep their chain in one.
template <>
struct TBlockRoutines<TCipher_Shark> : TBlockRoutineDefaults {
  using TWord = uint64_t;
  static constexpr auto Encrypt = ::Encrypt, Decrypt = ::Decrypt;
};
template class TBlockCipher<TCipher_Shark>;

const TCipherClassInfo TCipher_Shark::ClassInfo{{"TCipher_Shark", &TCipher::ClassInfo, MainModule},
                                                GeometryOf<TCipher_Shark>,
                                                KnownAnswerOf<TCipher_Shark>,
                                                NewCipher<TCipher_Shark>};

uint64_t TCipher_Shark::Diffusion(uint64_t X) { return Multiply(F, X); }
uint64_t TCipher_Shark::InverseDiffusion(uint64_t X) { return Multiply(G, X); }

uint64_t TCipher_Shark::RoundKey(int i) const { return KeyAt(ScheduleWords(), i); }

void TCipher_Shark::Init(const void* Key, int32_t Size, const void* IV) {
  StartKeySetup(Size);
  uint8_t Bytes[Sizes.MaxKeySize] = {};
  if (Size > 0) std::memcpy(Bytes, Key, size_t(Size));

  // Preliminary round keys from the first encryption table.
  uint64_t P[Rounds + 1];
  for (int i = 0; i < Rounds; ++i) P[i] = Tables.E[0][i];
  P[Rounds] = InverseDiffusion(Tables.E[0][Rounds]);

  // Expanded key words: eight key bytes each, most significant first, the
  // count starting at key byte 1 and running round all 16.
  uint64_t A[Rounds + 1];
  for (int i = 0; i <= Rounds; ++i) {
    A[i] = 0;
    for (int m = 0; m < 8; ++m) A[i] = A[i] << 8 | Bytes[(8 * i + 1 + m) % 16];
  }

  // Round keys by 64-bit cipher feedback from zero under the preliminary keys.
  uint64_t K[Rounds + 1], Feedback = 0;
  auto Preliminary = [&P](int i) { return P[i]; };
  for (int i = 0; i <= Rounds; ++i) K[i] = Feedback = A[i] ^ Crypt(Tables.E, SquareTables.S, Preliminary, Feedback);
  K[Rounds] = InverseDiffusion(K[Rounds]);

  uint64_t L[Rounds + 1];
  L[0] = K[Rounds];
  for (int i = 1; i < Rounds; ++i) L[i] = InverseDiffusion(K[Rounds - i]);
  L[Rounds] = K[0];

  uint32_t* S = ScheduleWords();
  for (int i = 0; i <= Rounds; ++i) {
    S[2 * i] = uint32_t(K[i]);
    S[2 * i + 1] = uint32_t(K[i] >> 32);
    S[2 * (Rounds + 1 + i)] = uint32_t(L[i]);
    S[2 * (Rounds + 1 + i) + 1] = uint32_t(L[i] >> 32);
  }
  SecureFill(Bytes, sizeof Bytes, 0);
  SecureFill(P, sizeof P, 0);
  SecureFill(A, sizeof A, 0);
  SecureFill(K, sizeof K, 0);
  SecureFill(L, sizeof L, 0);
  SecureFill(&Feedback, sizeof Feedback, 0);
  FinishKeySetup(IV);
}
