// Multiplication in GF(2^8), for the ciphers' constant tables.
#pragma once

#include <cstdint>

// A times B modulo x^8 + r(x), where r's coefficients are the bits of
// Reduction, bit 0 the constant term.
template <uint8_t Reduction>
constexpr uint8_t FieldMul(uint8_t A, uint8_t B) {
  uint8_t R = 0;
  while (B) {
    if (B & 1) R ^= A;
    A = uint8_t((A << 1) ^ ((A & 0x80) ? Reduction : 0));
    B >>= 1;
  }
  return R;
}
