/*
 * Builds the Square tables once at compile time from the substitution and SquareMul, then uses
 * them for theta on a word and for the key schedule. T and U fold the substitution, theta and the
 * byte's column into one lookup, so a round needs one lookup per byte.
 */
#include "cipherlib/SquareTables.h"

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
  // Theta is linear, so the word's image is the XOR of each byte's image rotated to that byte's
  // place.
  return Mt[W & 0xFF] ^ std::rotl(Mt[(W >> 8) & 0xFF], 8) ^ std::rotl(Mt[(W >> 16) & 0xFF], 16) ^
         std::rotl(Mt[W >> 24], 24);
}

void SquareKeySchedule(const uint32_t Key[4], uint32_t* RK, uint32_t* DK) {
  uint32_t k0 = Key[0], k1 = Key[1], k2 = Key[2], k3 = Key[3];
  for (int t = 0;; ++t) {
    uint32_t* R = RK + 4 * t;
    if (t < SquareRounds) {
      // clang-format off
      R[0] = SquareTheta(k0); R[1] = SquareTheta(k1); R[2] = SquareTheta(k2); R[3] = SquareTheta(k3);
    } else {
      R[0] = k0; R[1] = k1; R[2] = k2; R[3] = k3;
      // clang-format on
    }
    if (DK && t > 0) {
      // Decryption keys run backward: step t goes to slot 8 - t, untouched by theta; slot 8 is
      // filled after the loop.
      uint32_t* D = DK + 4 * (SquareRounds - t);
      // clang-format off
      D[0] = k0; D[1] = k1; D[2] = k2; D[3] = k3;
      // clang-format on
    }
    if (t == SquareRounds) break;
    // Rotating right by 8 moves every byte of row 3 one column towards column 0.
    k0 ^= std::rotr(k3, 8) ^ (1u << t);
    k1 ^= k0;
    k2 ^= k1;
    k3 ^= k2;
  }
  // DK's last slot takes RK's first, the theta of the key itself.
  if (DK)
    for (int i = 0; i < 4; ++i) DK[4 * SquareRounds + i] = RK[i];
}
