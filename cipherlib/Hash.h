// Hash base, checksum base, keyed digest and the hash registry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cipherlib/ClassRegistry.h"
#include "cipherlib/Protection.h"
#include "cipherlib/UtilHelpers.h"

class THash;

// Class-level operations of a hash class. Every class, the two bases
// included, has all three; a class that keeps its parent's answer names the
// parent's function (class-level virtuals, reached without an object).
struct THashClassInfo : TClassInfo {
  int32_t (*DigestSize)();
  const uint8_t* (*ReferenceDigest)();  // DigestSize bytes
  THash* (*New)(TProtection* AProtection);
};
using THashClass = const THashClassInfo*;

// The factory of a hash class descriptor.
template <class T>
THash* NewHashObject(TProtection* AProtection) {
  return new T(AProtection);
}

// The descriptor of hash class T under Parent. Where T keeps its parent's
// digest size or reference digest, the parent's function is the one named.
template <class T, class Parent>
constexpr THashClassInfo HashClassInfo(std::string_view Name) {
  return {{Name, &Parent::ClassInfo}, &T::ClassDigestSize, &T::ClassReferenceDigest, &NewHashObject<T>};
}

// A hash class is declared as
//
//   class THash_X : public TParent {
//   public:
//     static const THashClassInfo ClassInfo;
//     TClass ClassType() const override { return &ClassInfo; }
//     using TParent::TParent;
//     static int32_t ClassDigestSize();              // only when it differs from the parent's
//     static const uint8_t* ClassReferenceDigest();
//     ...
//   };
//   const THashClassInfo THash_X::ClassInfo = HashClassInfo<THash_X, TParent>("THash_X");
//
// The class that holds a digest state wipes it in its destructor (WipeDigest).

// A class of a family whose members differ only in digest size: THash_<Family><Bits>,
// derived from Parent, with a digest of Bits / 8 bytes; the source defines
// Reference<Bits>, its reference digest, before VX_SIZED_HASH_CLASS_INFO.
#define VX_SIZED_HASH_CLASS(Family, Bits, Parent)            \
  class THash_##Family##Bits : public Parent {               \
  public:                                                    \
    static const THashClassInfo ClassInfo;                   \
    TClass ClassType() const override { return &ClassInfo; } \
    using Parent::Parent;                                    \
    static int32_t ClassDigestSize();                        \
    static const uint8_t* ClassReferenceDigest();            \
  };
#define VX_SIZED_HASH_CLASS_INFO(Family, Bits, Parent)                     \
  const THashClassInfo THash_##Family##Bits::ClassInfo =                   \
      HashClassInfo<THash_##Family##Bits, Parent>("THash_" #Family #Bits); \
  int32_t THash_##Family##Bits::ClassDigestSize() { return Bits / 8; }     \
  const uint8_t* THash_##Family##Bits::ClassReferenceDigest() { return Reference##Bits; }
class THash : public TProtection {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  THashClass HashClass() const { return static_cast<THashClass>(ClassType()); }

  explicit THash(TProtection* AProtection = nullptr) : TProtection(AProtection) {}

  // Creates an object of class C (null for no class).
  static THash* Create(THashClass C, TProtection* AProtection = nullptr);

  // 0 and SelfTestInput for the two bases.
  static int32_t ClassDigestSize();
  static const uint8_t* ClassReferenceDigest();

  void StartProcess(TProcessAction Action) override;
  void EndProcess(TProcessAction Action) override;
  void ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction Action) override;

  // StartDigest, any number of Feed, FinishDigest, then DigestSize bytes at
  // DigestBytes. FinishDigest does not restart: a further Feed continues from
  // the finished state. Every override of StartDigest and FinishDigest ends
  // with ApplyProtectionHook.
  virtual void StartDigest();
  virtual void Feed(const void* Data, int32_t Size);
  // Feed for inputs of any length, handed on in pieces that Feed can take.
  void FeedAll(const void* Data, size_t Size);
  virtual void FinishDigest();
  // Points into the running state, not at a copy.
  virtual uint8_t* DigestBytes();
  int32_t DigestSize() const { return HashClass()->DigestSize(); }
  const uint8_t* ReferenceDigest() const { return HashClass()->ReferenceDigest(); }

  // Lets an attached TMAC key the fresh state (start) or seal the digest
  // (finish); any other attached object codes the finished digest in place.
  void ApplyProtectionHook(bool IsStart);

  // Digest of the text's bytes by a temporary object of class C with
  // Protection attached, rendered in text format FormatId.
  static std::string DigestOfText(THashClass C, const std::string& Text, TProtection* Protection, int32_t FormatId);

protected:
  // Zeroes a digest area in a way the optimiser keeps. The class that holds
  // the state wipes its whole area: its destructor no longer knows the final
  // class's digest size, and a state fed without a start must go as well.
  static void WipeDigest(void* Area, size_t Size);

private:
  // Pieces of DigestSize bytes: XORed with a key stream, or replaced by a
  // chain of digests.
  void KeyStream(uint8_t* Buffer, int32_t Size);
  void DigestChain(uint8_t* Buffer, int32_t Size);
};

class TChecksum : public THash {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash::THash;
};

// Keyed digest (not HMAC): attached to a hash, folds the digest of its key
// text into the hash's start state and seals the finished digest with its
// own attached object.
class TMAC : public TProtection {
public:
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  explicit TMAC(const std::string& AKeyText = {}, TProtection* AProtection = nullptr);
  ~TMAC() override;

  const std::string& KeyText() const { return FKeyText; }
  // Wipes the old key text before taking the new one.
  void SetKeyText(const std::string& Value);

  virtual void MixKey(THash* Hash);
  virtual void SealDigest(THash* Hash);

private:
  std::string FKeyText;
};

// Overwrites a text's characters in place with 0xAA, 0x55, 0x00.
void WipeText(std::string& S);

// ---------------------------------------------------------------- registry

// One line of the registry: display name "=" kind, and the class.
using THashListEntry = TClassListEntry<THashClassInfo>;

THashClass DefaultHashClass();
// Created on first use; freed by HashUnitFinalize.
std::vector<THashListEntry>& HashClassList();
bool AddHashClass(THashClass C, const std::string& Name, const std::string& Kind);
THashClass FindHashClass(const std::string& Name);
std::string HashDisplayName(THashClass C);
std::string HashKind(THashClass C);
void DropModuleHashClasses(TModuleHandle Module);
void HashUnitInitialize();
void HashUnitFinalize();
