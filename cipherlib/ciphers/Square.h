// Square: 128-bit block, 128-bit key, 8 rounds on four little-endian words.
#pragma once

#include "Cipher.h"

class TCipher_Square : public TCipher {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_Square(TProtection* P = nullptr) : TCipher(&ClassInfo, P) {}

  void EncryptBlock(uint8_t* Block) override;
  void DecryptBlock(uint8_t* Block) override;
  void Init(const void* Key, int32_t Size, const void* IV) override;

  // Schedule words: encryption round keys, then decryption round keys.
  static constexpr int EncryptionKeys = 0, DecryptionKeys = 36;

protected:
  void CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) override;
};
