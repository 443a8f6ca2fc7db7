#include "SquareTables.h"

#include <bit>

namespace {

constexpr uint32_t Word(uint8_t B0, uint8_t B1, uint8_t B2, uint8_t B3) {
  return uint32_t(B0) | uint32_t(B1) << 8 | uint32_t(B2) << 16 | uint32_t(B3) << 24;
}

constexpr TSquareTables BuildTables() {
  TSquareTables R{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t b = uint8_t(x);
    R.S[x] = SquareSBox[x];
    R.SInverse[x] = SquareSBoxInverse[x];
    R.Mt[x] = Word(SquareMul(2, b), b, b, SquareMul(3, b));
    R.Mi[x] = Word(SquareMul(0x0E, b), SquareMul(0x09, b), SquareMul(0x0D, b), SquareMul(0x0B, b));
  }
  for (int j = 0; j < 4; ++j)
    for (int x = 0; x < 256; ++x) {
      R.T[j][x] = std::rotl(R.Mt[R.S[x]], 8 * j);
      R.U[j][x] = std::rotl(R.Mi[R.SInverse[x]], 8 * j);
    }
  return R;
}

}  // namespace

constinit const TSquareTables SquareTables = BuildTables();

uint32_t SquareTheta(uint32_t W) {
  const uint32_t* Mt = SquareTables.Mt;
  return Mt[W & 0xFF] ^ std::rotl(Mt[(W >> 8) & 0xFF], 8) ^ std::rotl(Mt[(W >> 16) & 0xFF], 16) ^
         std::rotl(Mt[W >> 24], 24);
}

void SquareKeySchedule(const uint32_t Key[4], uint32_t* RK, uint32_t* DK) {
  uint32_t k0 = Key[0], k1 = Key[1], k2 = Key[2], k3 = Key[3];
  for (int t = 0;; ++t) {
    uint32_t* R = RK + 4 * t;
    if (t < SquareRounds) {
      R[0] = SquareTheta(k0); R[1] = SquareTheta(k1); R[2] = SquareTheta(k2); R[3] = SquareTheta(k3);
    } else {
      R[0] = k0; R[1] = k1; R[2] = k2; R[3] = k3;
    }
    if (DK && t > 0) {
      uint32_t* D = DK + 4 * (SquareRounds - t);
      D[0] = k0; D[1] = k1; D[2] = k2; D[3] = k3;
    }
    if (t == SquareRounds) break;
    // Rotating right by 8 moves every byte of row 3 one column towards column 0.
    k0 ^= std::rotr(k3, 8) ^ (1u << t);
    k1 ^= k0;
    k2 ^= k1;
    k3 ^= k2;
  }
  if (DK)
    for (int i = 0; i < 4; ++i) DK[4 * SquareRounds + i] = RK[i];
}

void SquareRoundsOver(uint32_t W[4], const uint32_t* K, const uint32_t (*T)[256], const uint8_t* Box) {
  uint32_t w0 = W[0] ^ K[0], w1 = W[1] ^ K[1], w2 = W[2] ^ K[2], w3 = W[3] ^ K[3];
  const uint32_t *T0 = T[0], *T1 = T[1], *T2 = T[2], *T3 = T[3];
  for (int r = 1; r < SquareRounds; ++r) {
    K += 4;
    const uint32_t n0 = T0[w0 & 0xFF] ^ T1[w1 & 0xFF] ^ T2[w2 & 0xFF] ^ T3[w3 & 0xFF] ^ K[0];
    const uint32_t n1 = T0[(w0 >> 8) & 0xFF] ^ T1[(w1 >> 8) & 0xFF] ^ T2[(w2 >> 8) & 0xFF] ^
                        T3[(w3 >> 8) & 0xFF] ^ K[1];
    const uint32_t n2 = T0[(w0 >> 16) & 0xFF] ^ T1[(w1 >> 16) & 0xFF] ^ T2[(w2 >> 16) & 0xFF] ^
                        T3[(w3 >> 16) & 0xFF] ^ K[2];
    const uint32_t n3 = T0[w0 >> 24] ^ T1[w1 >> 24] ^ T2[w2 >> 24] ^ T3[w3 >> 24] ^ K[3];
    w0 = n0; w1 = n1; w2 = n2; w3 = n3;
  }
  K += 4;
  W[0] = (uint32_t(Box[w0 & 0xFF]) | uint32_t(Box[w1 & 0xFF]) << 8 | uint32_t(Box[w2 & 0xFF]) << 16 |
          uint32_t(Box[w3 & 0xFF]) << 24) ^ K[0];
  W[1] = (uint32_t(Box[(w0 >> 8) & 0xFF]) | uint32_t(Box[(w1 >> 8) & 0xFF]) << 8 |
          uint32_t(Box[(w2 >> 8) & 0xFF]) << 16 | uint32_t(Box[(w3 >> 8) & 0xFF]) << 24) ^ K[1];
  W[2] = (uint32_t(Box[(w0 >> 16) & 0xFF]) | uint32_t(Box[(w1 >> 16) & 0xFF]) << 8 |
          uint32_t(Box[(w2 >> 16) & 0xFF]) << 16 | uint32_t(Box[(w3 >> 16) & 0xFF]) << 24) ^ K[2];
  W[3] = (uint32_t(Box[w0 >> 24]) | uint32_t(Box[w1 >> 24]) << 8 | uint32_t(Box[w2 >> 24]) << 16 |
          uint32_t(Box[w3 >> 24]) << 24) ^ K[3];
}
