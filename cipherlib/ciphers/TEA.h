// TEA and its extension (extended TEA): 64-bit block, 128-bit key, both
// halves loaded as little-endian words.
#pragma once

#include "Cipher.h"

class TCipher_TEA : public TCipher {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_TEA(TProtection* P = nullptr) : TCipher(&ClassInfo, P) {}

  void EncryptBlock(uint8_t* Block) override;
  void DecryptBlock(uint8_t* Block) override;
  void Init(const void* Key, int32_t Size, const void* IV) override;

  // RoundCount := N limited to 16..32.
  void ClampRounds(int32_t N);
  // Cycles of two Feistel rounds each.
  int32_t RoundCount() const { return FRoundCount; }

  static constexpr uint32_t Delta = 0x9E3779B9;
  using TWordRoutine = void (*)(uint32_t& Y, uint32_t& Z, const uint32_t K[4], int32_t Cycles);
  // The published round functions on the words y, z under key words K.
  static void EncryptWords(uint32_t& Y, uint32_t& Z, const uint32_t K[4], int32_t Cycles);
  static void DecryptWords(uint32_t& Y, uint32_t& Z, const uint32_t K[4], int32_t Cycles);

protected:
  TCipher_TEA(TCipherClass C, TProtection* P) : TCipher(C, P) {}
  void CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) override;

  // The modes over the block routines made of Encrypt and Decrypt.
  template <TWordRoutine Encrypt, TWordRoutine Decrypt>
  void CodeWith(bool Decrypting, const uint8_t* Source, uint8_t* Dest, int32_t Size);

private:
  int32_t FRoundCount = 0;
};

class TCipher_TEAN : public TCipher_TEA {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_TEAN(TProtection* P = nullptr) : TCipher_TEA(&ClassInfo, P) {}

  void EncryptBlock(uint8_t* Block) override;
  void DecryptBlock(uint8_t* Block) override;

  static void EncryptWords(uint32_t& Y, uint32_t& Z, const uint32_t K[4], int32_t Cycles);
  static void DecryptWords(uint32_t& Y, uint32_t& Z, const uint32_t K[4], int32_t Cycles);

protected:
  void CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) override;
};
