// SAFER with 64-bit blocks: the K and the strengthened SK key schedules for
// keys of 40, 64 and 128 bits. TCipher_SAFER holds the whole algorithm; its
// six descendants fix the key size and the variant.
#pragma once

#include "cipherlib/Cipher.h"

class TCipher_SAFER : public TBlockCipher<TCipher_SAFER> {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{8, 16, 768};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_SAFER(TProtection* P = nullptr) : TBlockCipher(&ClassInfo, P) {}

  void Init(const void* Key, int32_t Size, const void* IV) override;

  // Variant 0 asks for a K schedule and 4 for an SK schedule whose size the
  // key length decides; 1, 2, 3 are K-40, K-64, K-128 and 5, 6, 7 SK-40,
  // SK-64, SK-128.
  void SaferKeySetup(const void* Key, int32_t Size, uint8_t Variant, const void* IV);
  // Keeps N when it lies in 4..13, otherwise takes the variant's default.
  void ChooseRounds(int32_t N);

  int32_t RoundCount() const { return FRoundCount; }
  uint8_t SaferVariant() const { return FSaferVariant; }

  // Schedule layout: exponent table, logarithm table, then the subkeys.
  static constexpr int ExpOffset = 0, LogOffset = 256, SubkeyOffset = 512;

protected:
  TCipher_SAFER(TCipherClass C, TProtection* P) : TBlockCipher(C, P) {}

private:
  void BuildSaferTables();
  void ExpandSaferKey(const uint8_t* Key, int32_t Size);
  // The subkeys from the two nine-byte key registers.
  void ExpandPlainKey(uint8_t* K, const uint8_t* A, const uint8_t* B) const;
  void ExpandStrongKey(uint8_t* K, const uint8_t* A, const uint8_t* B) const;

  int32_t FRoundCount = 0;
  uint8_t FSaferVariant = 0;
};
extern template class TBlockCipher<TCipher_SAFER>;

class TCipher_SAFER_K40 : public TCipher_SAFER {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{8, 5, 768};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_SAFER_K40(TProtection* P = nullptr) : TCipher_SAFER(&ClassInfo, P) {}
  void Init(const void* Key, int32_t Size, const void* IV) override;

protected:
  TCipher_SAFER_K40(TCipherClass C, TProtection* P) : TCipher_SAFER(C, P) {}
};

class TCipher_SAFER_SK40 : public TCipher_SAFER_K40 {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_SAFER_SK40(TProtection* P = nullptr) : TCipher_SAFER_K40(&ClassInfo, P) {}
  void Init(const void* Key, int32_t Size, const void* IV) override;
};

class TCipher_SAFER_K64 : public TCipher_SAFER {
public:
  static const TCipherClassInfo ClassInfo;
  static constexpr TCipherGeometry Sizes{8, 8, 768};
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_SAFER_K64(TProtection* P = nullptr) : TCipher_SAFER(&ClassInfo, P) {}
  void Init(const void* Key, int32_t Size, const void* IV) override;

protected:
  TCipher_SAFER_K64(TCipherClass C, TProtection* P) : TCipher_SAFER(C, P) {}
};

class TCipher_SAFER_SK64 : public TCipher_SAFER_K64 {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_SAFER_SK64(TProtection* P = nullptr) : TCipher_SAFER_K64(&ClassInfo, P) {}
  void Init(const void* Key, int32_t Size, const void* IV) override;
};

class TCipher_SAFER_K128 : public TCipher_SAFER {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_SAFER_K128(TProtection* P = nullptr) : TCipher_SAFER(&ClassInfo, P) {}
  void Init(const void* Key, int32_t Size, const void* IV) override;

protected:
  TCipher_SAFER_K128(TCipherClass C, TProtection* P) : TCipher_SAFER(C, P) {}
};

class TCipher_SAFER_SK128 : public TCipher_SAFER_K128 {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_SAFER_SK128(TProtection* P = nullptr) : TCipher_SAFER_K128(&ClassInfo, P) {}
  void Init(const void* Key, int32_t Size, const void* IV) override;
};
