// 3-Way: 96-bit block, 96-bit key, 11 rounds on three little-endian words.
#pragma once

#include "cipherlib/Cipher.h"

class TCipher_3Way : public TBlockCipher<TCipher_3Way> {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{12, 12, 120};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_3Way(TProtection* P = nullptr) : TBlockCipher(&ClassInfo, P) {}

  void Init(const void* Key, int32_t Size, const void* IV) override;

  // Schedule words: encryption key, its 12 round constants, the inverse key,
  // its 12 round constants.
  static constexpr int EncryptionKey = 0, EncryptionConstants = 3, DecryptionKey = 15, DecryptionConstants = 18;
};
extern template class TBlockCipher<TCipher_3Way>;
