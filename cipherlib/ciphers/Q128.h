// Q128: 128-bit block, 128-bit key, 16 rounds over four words driven by one
// fixed table of 1024 words.
#pragma once

#include <array>

#include "Cipher.h"

class TCipher_Q128 : public TCipher {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_Q128(TProtection* AProtection = nullptr) : TCipher(&ClassInfo, AProtection) {}

  void EncryptBlock(uint8_t* Block) override;
  void DecryptBlock(uint8_t* Block) override;
  void Init(const void* Key, int32_t Size, const void* IV) override;

protected:
  void CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) override;
};

// The table T, indexed by the low 10 bits of a word. Data encrypted under one
// table decrypts only under the same table, so it must never change.
extern const std::array<uint32_t, 1024> Q128Table;
