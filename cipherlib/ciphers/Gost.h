// GOST 28147-89 in its basic form: 64-bit block, 256-bit key, 32 rounds,
// with the S-boxes of the GOST R 34.11-94 test parameter set.
#pragma once

#include "Cipher.h"

class TCipher_Gost : public TCipher {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_Gost(TProtection* P = nullptr) : TCipher(&ClassInfo, P) {}

  void EncryptBlock(uint8_t* Block) override;
  void DecryptBlock(uint8_t* Block) override;
  void Init(const void* Key, int32_t Size, const void* IV) override;

protected:
  void CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) override;
};
