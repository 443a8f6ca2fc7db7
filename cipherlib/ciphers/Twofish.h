// Twofish: 128-bit block, keys of 128, 192 or 256 bits, 16 rounds on
// little-endian words.
#pragma once

#include "cipherlib/Cipher.h"

class TCipher_Twofish : public TBlockCipher<TCipher_Twofish> {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{16, 32, 4256};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_Twofish(TProtection* P = nullptr) : TBlockCipher(&ClassInfo, P) {}

  void Init(const void* Key, int32_t Size, const void* IV) override;

  // Schedule words: the 40 subkeys, then the four key-dependent tables that
  // join the S-boxes with the MDS matrix.
  static constexpr int Subkeys = 0, Tables = 40;
};
extern template class TBlockCipher<TCipher_Twofish>;
