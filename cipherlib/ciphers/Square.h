// Square: 128-bit block, 128-bit key, 8 rounds on four little-endian words.
#pragma once

#include "cipherlib/Cipher.h"

class TCipher_Square : public TBlockCipher<TCipher_Square> {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{16, 16, 288};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_Square(TProtection* P = nullptr) : TBlockCipher(&ClassInfo, P) {}

  void Init(const void* Key, int32_t Size, const void* IV) override;

  // Schedule words: encryption round keys, then decryption round keys.
  static constexpr int EncryptionKeys = 0, DecryptionKeys = 36;
};
extern template class TBlockCipher<TCipher_Square>;
