// TEA and its extension (extended TEA): 64-bit block, 128-bit key, both
// halves loaded as little-endian words.
#pragma once

#include "cipherlib/Cipher.h"

class TCipher_TEA : public TBlockCipher<TCipher_TEA> {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{8, 16, 32};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_TEA(TProtection* P = nullptr) : TBlockCipher(&ClassInfo, P) {}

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
  TCipher_TEA(TCipherClass C, TProtection* P) : TBlockCipher(C, P) {}

private:
  int32_t FRoundCount = 0;
};
extern template class TBlockCipher<TCipher_TEA>;

class TCipher_TEAN : public TBlockCipher<TCipher_TEAN, TCipher_TEA> {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_TEAN(TProtection* P = nullptr) : TBlockCipher(&ClassInfo, P) {}

  static void EncryptWords(uint32_t& Y, uint32_t& Z, const uint32_t K[4], int32_t Cycles);
  static void DecryptWords(uint32_t& Y, uint32_t& Z, const uint32_t K[4], int32_t Cycles);
};
extern template class TBlockCipher<TCipher_TEAN, TCipher_TEA>;
