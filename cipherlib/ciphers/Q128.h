// Q128: 128-bit block, 128-bit key, 16 rounds over four words driven by one
// fixed table of 1024 words.
#pragma once

#include <array>

#include "cipherlib/Cipher.h"

class TCipher_Q128 : public TBlockCipher<TCipher_Q128> {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{16, 16, 256};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_Q128(TProtection* AProtection = nullptr) : TBlockCipher(&ClassInfo, AProtection) {}

  void Init(const void* Key, int32_t Size, const void* IV) override;
};
extern template class TBlockCipher<TCipher_Q128>;

// The table T, indexed by the low 10 bits of a word. Data encrypted under one
// table decrypts only under the same table, so it must never change.
extern const std::array<uint32_t, 1024> Q128Table;
