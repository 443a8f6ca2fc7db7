// Hash base, checksum base, keyed digest and the hash registry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VexelUtil.h"

class THash;

// Class-level operations of a hash class.
struct THashClassInfo : TClassInfo {
  int32_t (*DigestSize)();
  const uint8_t* (*ReferenceDigest)();        // DigestSize bytes
  THash* (*New)(TProtection* AProtection);    // null for the abstract bases
};
using THashClass = const THashClassInfo*;

class THash : public TProtection {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  THashClass HashClass() const { return static_cast<THashClass>(ClassType()); }

  explicit THash(TProtection* AProtection = nullptr) : TProtection(AProtection) {}
  ~THash() override;  // zeroes the digest bytes

  // Creates an object of class C.
  static THash* Create(THashClass C, TProtection* AProtection = nullptr);

  void StartProcess(TProcessAction Action) override;
  void EndProcess(TProcessAction Action) override;
  void ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction Action) override;

  virtual void StartDigest();
  virtual void Feed(const void* Data, int32_t Size);
  virtual void FinishDigest();
  virtual uint8_t* DigestBytes();
  int32_t DigestSize() const { return HashClass()->DigestSize(); }

  void ApplyProtectionHook(bool IsStart);

  static std::string DigestOfText(THashClass C, const std::string& Text, TProtection* Protection, int32_t FormatId);
};

class TChecksum : public THash {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  using THash::THash;
};

// Keyed digest: folds the digest of its key text into the start state of the
// hash it is attached to, and seals the finished digest with its own
// attached object.
class TMAC : public TProtection {
public:
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  explicit TMAC(const std::string& AKeyText = {}, TProtection* AProtection = nullptr);
  ~TMAC() override;

  std::string KeyText;
  virtual void MixKey(THash* Hash);
  virtual void SealDigest(THash* Hash);
};

// ---------------------------------------------------------------- registry

struct THashListEntry {
  std::string Line;  // display name "=" kind
  THashClass Class;
};

THashClass DefaultHashClass();
std::vector<THashListEntry>& HashClassList();
bool AddHashClass(THashClass C, const std::string& Name, const std::string& Kind);
THashClass FindHashClass(const std::string& Name);
std::string HashDisplayName(THashClass C);
std::string HashKind(THashClass C);
void DropModuleHashClasses(TModuleHandle Module);
void HashUnitInitialize();
void HashUnitFinalize();
