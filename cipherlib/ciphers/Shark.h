// SHARK: 64-bit block, 128-bit key, 6 rounds over one 64-bit value, with
// the Square substitution.
#pragma once

#include "cipherlib/Cipher.h"

class TCipher_Shark : public TBlockCipher<TCipher_Shark> {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{8, 16, 112};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_Shark(TProtection* P = nullptr) : TBlockCipher(&ClassInfo, P) {}

  void Init(const void* Key, int32_t Size, const void* IV) override;

  // Byte k of a value counts from the most significant byte.
  // The diffusion by F: output byte r = sum over k of F[r][k] * byte k.
  static uint64_t Diffusion(uint64_t X);
  // Its inverse, by G = F^-1.
  static uint64_t InverseDiffusion(uint64_t X);

  // Round keys K0..K6 (encryption) then L0..L6 (decryption) in the schedule.
  uint64_t RoundKey(int i) const;
};
extern template class TBlockCipher<TCipher_Shark>;
