// The library's components: a cipher manager holding one cipher object that
// it keys from key texts and codes files and texts with, and a hash manager
// holding one hash class that a cipher manager may use as its key hash.
#pragma once

#include <cstdint>
#include <string>

#include "cipherlib/Cipher.h"
#include "platform/core/Component.h"
#include "cipherlib/Hash.h"

class THashManager : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  explicit THashManager(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  THashClass SelectedHashClass() const { return FSelectedHashClass; }
  // The chosen class; the default hash class is chosen first when none is.
  THashClass CurrentHashClass();
  // Nothing chooses the default hash class.
  void ChooseHashClass(THashClass C);
  int32_t SelectedDigestSize();

  // Published: Algorithm (display name; an unknown name chooses the default),
  // Description (read only) and OnProgress. Form data keeps the class as "Hash".
  std::string Algorithm();
  void SetAlgorithm(const std::string& Name);
  std::string Description();
  TProgressEvent OnProgress;

  void DefineProperties(TFiler& Filer) override;

private:
  void LoadHashClass(TReader& Reader);
  void StoreHashClass(TWriter& Writer);

  THashClass FSelectedHashClass = nullptr;
};

class TCipherManager : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  explicit TCipherManager(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  ~TCipherManager() override;  // frees (and so wipes) the cipher object

  TCipherClass SelectedCipherClass() const { return FSelectedCipherClass; }
  TCipher* CipherObject() const { return FCipherObject; }  // null until first needed

  // The chosen class; the default cipher class is stored first when none is.
  TCipherClass CurrentCipherClass();
  // A class other than the current one frees the cipher object (and its key);
  // nothing leaves no class chosen, which falls back to the default.
  void ChooseCipherClass(TCipherClass C);
  // The cipher object, made unkeyed with the manager's Mode on first need.
  // Raises EProtection when the chosen class has no objects (TCipher itself).
  TCipher* CipherInstance();

  // Keys the cipher from KeyText, with the linked hash manager's class as key
  // hash when there is one. IV: a block to start from, or null.
  void PrepareKey(const std::string& KeyText, const void* IV = nullptr);

  // Code one file into another; OnProgress hears the run, with the cipher
  // object as Sender. The process-wide progress handler is empty afterwards,
  // also when the run fails. DestName must be a new name or a regular file
  // other than the source, not reached through a final link; the empty name
  // codes the source in place.
  void EncipherFile(const std::string& SourceName, const std::string& DestName, TFileSync Sync = TFileSync::Durable);
  void DecipherFile(const std::string& SourceName, const std::string& DestName, TFileSync Sync = TFileSync::Durable);
  // The same over two files the caller has opened: Source from its start
  // into Dest from its start.
  void EncipherFile(TFileStream& Source, TFileStream& Dest, TFileSync Sync = TFileSync::Durable);
  void DecipherFile(TFileStream& Source, TFileStream& Dest, TFileSync Sync = TFileSync::Durable);

  // Code a text; the encrypted form is base 64. No progress is reported.
  std::string EncipherText(const std::string& Source);
  std::string DecipherText(const std::string& Source);

  // Published: Algorithm, Description, Mode, HashManager, OnProgress; form
  // data keeps the class as "Cipher".
  std::string Algorithm();
  void SetAlgorithm(const std::string& Name);
  std::string Description();
  TCipherMode Mode() const { return FMode; }
  void SetMode(TCipherMode M);
  THashManager* HashManager() const { return FHashManager; }
  void SetHashManager(THashManager* H);
  TProgressEvent OnProgress;

  void Notification(TComponent* C, TOperation Operation) override;
  void DefineProperties(TFiler& Filer) override;

private:
  // Runs a file run of the cipher object with OnProgress as the
  // process-wide progress handler.
  template <class... TArgs>
  void RunFile(TArgs&&... Args);
  void LoadCipherClass(TReader& Reader);
  void StoreCipherClass(TWriter& Writer);
  void FreeCipherObject();

  THashManager* FHashManager = nullptr;
  TCipherClass FSelectedCipherClass = nullptr;
  TCipher* FCipherObject = nullptr;
  TCipherMode FMode = cmCTS;
};
