// Cipher base: geometry, state, key set-up frame, the eight modes, text keys
// and the cipher registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cipherlib/ClassRegistry.h"
#include "cipherlib/Hash.h"
#include "cipherlib/Protection.h"
#include "cipherlib/UtilHelpers.h"

// clang-format off
enum TCipherMode : uint8_t {
  cmCTS = 0, cmCBC = 1, cmCFB = 2, cmOFB = 3, cmECB = 4, cmCTSMAC = 5, cmCBCMAC = 6, cmCFBMAC = 7
};
// clang-format on

// The byte every initial vector is made from when no vector is given.
constexpr uint8_t VectorFill = 0xFF;

// The only failure code raised: coding before a key set-up has finished.
constexpr int32_t NotInitializedCode = 3;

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
  const uint8_t* (*KnownAnswer)();            // 32 bytes
  TCipher* (*New)(TProtection* AProtection);  // an unkeyed object of the class; null for TCipher
};
using TCipherClass = const TCipherClassInfo*;

int32_t ClassMaxKeySize(TCipherClass C);

// The known-answer block of class C: its cmCTS encryption of SelfTestInput
// under the characters of its class name as raw key. Computed on first use.
const uint8_t* CipherKnownAnswer(TCipherClass C);

// Descriptor helpers. A class states its sizes once, in its declaration,
//   static constexpr TCipherGeometry Sizes{BlockSize, MaxKeySize, ScheduleSize};
// (a descendant that keeps its parent's sizes inherits them), and its
// descriptor reads
//   {{"TCipher_X", &TCipher::ClassInfo, MainModule},
//    GeometryOf<TCipher_X>, KnownAnswerOf<TCipher_X>, NewCipher<TCipher_X>}
template <class T>
TCipher* NewCipher(TProtection* AProtection) {
  return new T(AProtection);
}
template <class T>
const uint8_t* KnownAnswerOf() {
  return CipherKnownAnswer(&T::ClassInfo);
}
template <class T>
TCipherGeometry GeometryOf() {
  // The mode engine of a block cipher class is built for the block size of
  // the class whose routines it runs; a descendant must keep that size.
  if constexpr (requires { typename T::TRoutineClass; })
    static_assert(T::Sizes.BlockSize == T::TRoutineClass::Sizes.BlockSize, "a descendant changes the block size");
  return T::Sizes;
}

class TCipher : public TProtection {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  TCipherClass CipherClass() const { return static_cast<TCipherClass>(ClassType()); }

  // Builds a cipher of class C; a non-empty key text keys it at once. (Keying
  // happens here, not in the constructor: a base constructor cannot reach the
  // derived Init.) Answers null for a class that has no objects.
  static TCipher* Create(TCipherClass C, const std::string& KeyText = {}, TProtection* AProtection = nullptr);
  ~TCipher() override;

  TCipherMode Mode = cmCTS;

  int32_t BlockSize() const { return FBlockSize; }
  int32_t MaxKeySize() const { return FMaxKeySize; }
  int32_t ScheduleSize() const { return FScheduleSize; }
  uint8_t* InitVector() { return AreaBytes(0); }
  uint8_t* ChainValue() { return AreaBytes(FBlockWords); }
  uint8_t* Scratch() { return AreaBytes(2 * FBlockWords); }
  uint8_t* Schedule() { return AreaBytes(3 * FBlockWords); }
  // The schedule as 32-bit words (the storage is word-aligned).
  uint32_t* ScheduleWords() { return FAreas.data() + 3 * FBlockWords; }
  const uint32_t* ScheduleWords() const { return FAreas.data() + 3 * FBlockWords; }
  uint32_t StateFlags() const { return FStateFlags; }
  bool TestState(int Bit) const { return (FStateFlags >> Bit) & 1; }
  bool Initialized() const { return TestState(InitializedBit); }

  void StartProcess(TProcessAction Action) override;
  void EndProcess(TProcessAction Action) override;
  void ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction Action) override;

  void ChangeState(int Bit, bool On);
  // The frame of every Init: StartKeySetup clamps Size and wipes the state;
  // FinishKeySetup sets the initial vector and marks the cipher initialised.
  void StartKeySetup(int32_t& Size);
  void FinishKeySetup(const void* IV);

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

  static constexpr int InitializedBit = 1;

protected:
  TCipher(TCipherClass C, TProtection* AProtection);

  // Codes Size > 0 bytes in Mode. The base runs the modes over the virtual
  // block routines; TBlockCipher overrides this to hand RunModes block
  // routines that the compiler can inline.
  virtual void CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size);

  // The mode engine; defined in CipherModes.h. Enc and Dec are callables
  // taking the address of one block. A class that knows its block size
  // passes it as BS, so that only the engine for that size is built;
  // 0 chooses by the object's block size at run time. TWord is the word
  // the block routines load and store, in which the engine keeps a chain.
  template <int BS = 0, class TWord = uint32_t, class Enc, class Dec>
  void RunModes(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size, Enc E, Dec D);
  // The same with E2 and D2, which code two consecutive blocks in place at
  // once, for the modes whose blocks do not wait on each other.
  template <int BS = 0, class TWord = uint32_t, class Enc, class Dec, class Enc2, class Dec2>
  void RunModes(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size, Enc E, Dec D, Enc2 E2, Dec2 D2);

private:
  uint8_t* AreaBytes(int32_t Word) { return reinterpret_cast<uint8_t*>(FAreas.data() + Word); }
  void CheckInitialized() const;
  void ApplyChainRule(TProcessAction Action);

  TObjRef<TProtection> FKeyHashObject;
  THashClass FKeyHashClass;
  int32_t FMaxKeySize, FBlockSize, FScheduleSize;
  int32_t FBlockWords;  // block size in whole words
  // The four areas in one allocation, each starting on a word boundary so
  // that the classes read their schedules as words: InitVector, ChainValue,
  // Scratch, Schedule. One allocation lets ClearState wipe them in one go.
  std::vector<uint32_t> FAreas;
  uint32_t FStateFlags = 0;
};

// ---------------------------------------------------------------- block cipher classes

// What a cipher class tells TBlockCipher about its block routines. A class
// that derives from TBlockCipher says in its header that TBlockCipher is
// instantiated for it elsewhere,
//
//   extern template class TBlockCipher<TCipher_X>;
//
// and specialises this in its own source file, beside the routines, and
// instantiates TBlockCipher there:
//
//   template <>
//   struct TBlockRoutines<TCipher_X> : TBlockRoutineDefaults {
//     static constexpr auto Encrypt = EncryptBytes, Decrypt = DecryptBytes;
//   };
//   template class TBlockCipher<TCipher_X>;
//
// Encrypt, Decrypt: (key, block), one block coded in place; they are
// inlined into the mode loops, which are built for the block size in the
// class's Sizes only.
template <class TSelf>
struct TBlockRoutines;

// The members a TBlockRoutines may leave out. Key(cipher): what the routines
// need besides the block, taken once per call, so that the mode loops do not
// read it from the object at every block; the schedule words unless the
// class says otherwise. TWord: the word the routines load and store, in
// which the modes keep a chain. EncryptPair, DecryptPair: (key, blocks), two
// consecutive blocks at once, for the modes whose blocks do not wait on each
// other; null for none.
struct TBlockRoutineDefaults {
  static const uint32_t* Key(TCipher& C) { return C.ScheduleWords(); }
  using TWord = uint32_t;
  static constexpr std::nullptr_t EncryptPair = nullptr, DecryptPair = nullptr;
};

// A cipher class whose EncryptBlock, DecryptBlock and mode runs come from
// TBlockRoutines<TSelf>; TParent is the class it derives from (TCipher, or
// the class whose key set-up it shares). The members are defined in
// CipherModes.h and instantiated only in the class's own source file, where
// the routines are visible and can be inlined. (Blowfish chooses its
// routines by processor at start-up and keeps its own.)
template <class TSelf, class TParent = TCipher>
class TBlockCipher : public TParent {
public:
  using TParent::TParent;
  // The class whose routines and block size the objects code with.
  using TRoutineClass = TSelf;
  void EncryptBlock(uint8_t* Block) override;
  void DecryptBlock(uint8_t* Block) override;

protected:
  void CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) override;

private:
  TSelf& Self() { return static_cast<TSelf&>(*this); }
};

// ---------------------------------------------------------------- registry

// One line of the registry: display name "=" description, and the class.
using TCipherListEntry = TClassListEntry<TCipherClassInfo>;

TCipherClass DefaultCipherClass();
std::vector<TCipherListEntry>& CipherClassList();
bool AddCipherClass(TCipherClass C, const std::string& Name, const std::string& Description);
TCipherClass FindCipherClass(const std::string& Name);
std::string CipherDisplayName(TCipherClass C);
std::string CipherDescription(TCipherClass C);
void DropModuleCipherClasses(TModuleHandle Module);
void CipherUnitInitialize();
void CipherUnitFinalize();
