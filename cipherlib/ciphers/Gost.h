// GOST 28147-89 in its basic form: 64-bit block, 256-bit key, 32 rounds,
// with the S-boxes of the GOST R 34.11-94 test parameter set.
#pragma once

#include "cipherlib/Cipher.h"

class TCipher_Gost : public TBlockCipher<TCipher_Gost> {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{8, 32, 32};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_Gost(TProtection* P = nullptr) : TBlockCipher(&ClassInfo, P) {}

  void Init(const void* Key, int32_t Size, const void* IV) override;
};
extern template class TBlockCipher<TCipher_Gost>;
