// Blowfish: 64-bit block, 16 rounds, keys of up to 56 bytes.
#pragma once

#include "cipherlib/Cipher.h"

class TCipher_Blowfish : public TCipher {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{8, 56, 4168};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_Blowfish(TProtection* AProtection = nullptr) : TCipher(&ClassInfo, AProtection) {}

  void EncryptBlock(uint8_t* Block) override;
  void DecryptBlock(uint8_t* Block) override;
  void Init(const void* Key, int32_t Size, const void* IV) override;

protected:
  friend struct TBlowfishRuns;
  void CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) override;
};

// One form of the block routines, over the object's schedule words, and a
// mode run with them inlined.
struct TBlowfishRoutines {
  void (*Encrypt)(const uint32_t* Schedule, uint8_t* Block);
  void (*Decrypt)(const uint32_t* Schedule, uint8_t* Block);
  void (*Code)(TCipher_Blowfish* C, bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size);
};
// Forms: with the bit-field extraction and the byte-swap instruction, with
// the byte-swap instruction, and with byte exchanges (class 3 and below).
extern constinit TCpuFamily<TBlowfishRoutines> BlowfishForms;
