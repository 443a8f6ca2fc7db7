// The Square substitution, its inverse and the round tables built on them,
// shared by the Square and Shark ciphers and the Square hash; also the Square
// key schedule and block rounds on words, which the hash uses as well.
//
// Words: a 16-byte block or key is four little-endian words, word i holding
// bytes 4i..4i+3; byte j of word i is the state byte in row i, column j.
#pragma once

#include <cstdint>

// Product in GF(2^8) modulo x^8+x^7+x^6+x^5+x^4+x^2+1, bit 0 the constant term.
constexpr uint8_t SquareMul(uint8_t A, uint8_t B) {
  uint8_t R = 0;
  while (B) {
    if (B & 1) R ^= A;
    A = uint8_t((A << 1) ^ ((A & 0x80) ? 0xF5 : 0));
    B >>= 1;
  }
  return R;
}

struct TSquareTables {
  uint8_t S[256];         // substitution
  uint8_t SInverse[256];  // its inverse permutation
  uint32_t Mt[256];       // theta of one byte: bytes (2x, x, x, 3x)
  uint32_t Mi[256];       // inverse theta of one byte: bytes (0E x, 09 x, 0D x, 0B x)
  uint32_t T[4][256];     // encryption round: T[j][x] = Mt[S[x]] rotated left by 8j
  uint32_t U[4][256];     // decryption round: U[j][x] = Mi[SInverse[x]] rotated left by 8j
};

extern const TSquareTables SquareTables;

constexpr int SquareRounds = 8;
constexpr int SquareKeyWords = 4 * (SquareRounds + 1);

// Theta on one word: the row times 2 + x + x^2 + 3x^3 modulo x^4 + 1.
uint32_t SquareTheta(uint32_t W);

// Round keys from a key of four words: RK for encryption, DK (may be null)
// for decryption, SquareKeyWords words each.
void SquareKeySchedule(const uint32_t Key[4], uint32_t* RK, uint32_t* DK);

// The eight rounds over four words in place: with RK, SquareTables.T and
// SquareTables.S this encrypts, with DK, SquareTables.U and
// SquareTables.SInverse it decrypts.
void SquareRoundsOver(uint32_t W[4], const uint32_t* Keys, const uint32_t (*Round)[256], const uint8_t* Box);

inline void SquareEncryptWords(uint32_t W[4], const uint32_t* RK) {
  SquareRoundsOver(W, RK, SquareTables.T, SquareTables.S);
}

inline void SquareDecryptWords(uint32_t W[4], const uint32_t* DK) {
  SquareRoundsOver(W, DK, SquareTables.U, SquareTables.SInverse);
}
