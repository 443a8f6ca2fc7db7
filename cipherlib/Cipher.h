// Cipher base: geometry, state, key set-up frame, the eight modes, text keys
// and the cipher registry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Hash.h"
#include "VexelUtil.h"

enum TCipherMode : uint8_t {
  cmCTS = 0, cmCBC = 1, cmCFB = 2, cmOFB = 3, cmECB = 4, cmCTSMAC = 5, cmCBCMAC = 6, cmCFBMAC = 7
};

constexpr uint8_t VectorFill = 0xFF;

class ECipherException : public Exception {
public:
  ECipherException(std::string Msg, int32_t Code) : Exception(std::move(Msg)), FailureCode(Code) {}
  int32_t FailureCode;
};

struct TCipherGeometry {
  int32_t BlockSize;
  int32_t MaxKeySize;
  int32_t ScheduleSize;
};

class TCipher;

// Class-level operations of a cipher class.
struct TCipherClassInfo : TClassInfo {
  TCipherGeometry (*Geometry)();
  const uint8_t* (*KnownAnswer)();             // 32 bytes
  TCipher* (*New)(TProtection* AProtection);   // an unkeyed object of the class; null for TCipher
};
using TCipherClass = const TCipherClassInfo*;

int32_t ClassMaxKeySize(TCipherClass C);

class TCipher : public TProtection {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  TCipherClass CipherClass() const { return static_cast<TCipherClass>(ClassType()); }

  // Builds a cipher of class C; a non-empty key text keys it at once.
  static TCipher* Create(TCipherClass C, const std::string& KeyText = {}, TProtection* AProtection = nullptr);
  ~TCipher() override;

  TCipherMode Mode = cmCTS;

  int32_t BlockSize() const { return FBlockSize; }
  int32_t MaxKeySize() const { return FMaxKeySize; }
  int32_t ScheduleSize() const { return FScheduleSize; }
  uint8_t* Scratch() { return FScratch.data(); }
  uint8_t* InitVector() { return FInitVector.data(); }
  uint8_t* ChainValue() { return FChainValue.data(); }
  uint8_t* Schedule() { return FSchedule.data(); }
  uint32_t StateFlags() const { return FStateFlags; }
  bool TestState(int Bit) const { return (FStateFlags >> Bit) & 1; }
  bool Initialized() const { return TestState(1); }

  void StartProcess(TProcessAction Action) override;
  void EndProcess(TProcessAction Action) override;
  void ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction Action) override;

  void ChangeState(int Bit, bool On);
  void FinishKeySetup(const void* IV);
  void StartKeySetup(int32_t& Size);

  virtual void EncryptBlock(uint8_t* Block);
  virtual void DecryptBlock(uint8_t* Block);
  virtual void Init(const void* Key, int32_t Size, const void* IV);
  virtual void ResetChain();
  void ClearState();

  void EncipherBuffer(const void* Source, void* Dest, int32_t Size);
  void DecipherBuffer(const void* Source, void* Dest, int32_t Size);

  // Key set-up from a key text through the key hash.
  void InitKey(const std::string& KeyText, const void* IV);
  THash* KeyHashInstance();
  void ChooseKeyHashClass(THashClass C);
  THashClass KeyHashClass() const { return FKeyHashClass; }

  [[noreturn]] static void RaiseCipherError(int32_t Code, const std::string& Message);

protected:
  TCipher(TCipherClass C, TProtection* AProtection);

private:
  void CheckInitialized();

  TObjRef<THash> FKeyHashObject;
  THashClass FKeyHashClass;
  int32_t FMaxKeySize, FBlockSize, FScheduleSize;
  std::vector<uint8_t> FScratch, FInitVector, FChainValue, FSchedule;
  uint32_t FStateFlags = 0;
};

// ---------------------------------------------------------------- registry

// One line of the registry: display name "=" description, and the class.
struct TCipherListEntry {
  std::string Line;
  TCipherClass Class;
};

TCipherClass DefaultCipherClass();
std::vector<TCipherListEntry>& CipherClassList();
bool AddCipherClass(TCipherClass C, const std::string& Name, const std::string& Description);
TCipherClass FindCipherClass(const std::string& Name);
std::string CipherDisplayName(TCipherClass C);
std::string CipherDescription(TCipherClass C);
void DropModuleCipherClasses(TModuleHandle Module);
void CipherUnitInitialize();
void CipherUnitFinalize();
