// IDEA: 64-bit block, 128-bit key, eight rounds and an output transformation
// on big-endian 16-bit words.
#pragma once

#include "cipherlib/Cipher.h"

class TCipher_IDEA : public TBlockCipher<TCipher_IDEA> {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{8, 16, 208};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_IDEA(TProtection* P = nullptr) : TBlockCipher(&ClassInfo, P) {}

  void Init(const void* Key, int32_t Size, const void* IV) override;

  // A times B modulo 65537, the value 0 standing for 65536.
  static uint16_t IdeaMultiply(uint16_t A, uint16_t B);
  // The inverse of X under IdeaMultiply; 0 and 1 are their own inverses.
  static uint16_t IdeaInverse(uint16_t X);
  // Eight rounds and the output transformation under 52 subkeys.
  static void IdeaCipher(uint8_t* Block, const uint16_t* Subkeys);

  // Schedule entries 0 to 51 encrypt, 52 to 103 decrypt.
  static constexpr int SubkeyCount = 52;
};
extern template class TBlockCipher<TCipher_IDEA>;
