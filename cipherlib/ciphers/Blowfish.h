// Blowfish: 64-bit block, 16 rounds, keys of up to 56 bytes.
#pragma once

#include "Cipher.h"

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
  friend struct TBlowfishForms;
  void CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) override;
};

// Chooses the block-routine forms for the processor class: processors of
// class 3 or less have no byte-swap instruction; above that, BitField takes
// the form with the bit-field extraction instruction, which the processor
// must have. Every form gives the same results. Called once by the cipher
// unit's start.
void ChooseBlowfishRoutines(int32_t CpuClass, bool BitField);
