// The settings component: reads and writes values of the per-user registry
// by section and value name, each call opening and closing the registry.
//
// A section beginning with "\" is a key path from the user's root; any other
// section lies below RegPath. Every read and write also makes sure the key
// RegPath exists, creating it when missing; a read of a registry that this
// user may read but not change goes on without it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Component.h"

class ESettingsError : public Exception {
  using Exception::Exception;
};
// A protected value that cannot be unsealed for the current user.
class ESettingsUnreadable : public ESettingsError {
  using ESettingsError::ESettingsError;
};

class TLMDIniCtrl : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TLMDIniCtrl(TComponent* AOwner) : TComponent(AOwner) {}

  const std::string& RegPath() const { return FRegPath; }
  void SetRegPath(const std::string& V) { FRegPath = V; }

  // A missing value gives the default; a value of another type raises
  // "Invalid data type for '<name>'".
  std::string ReadString(const std::string& Section, const std::string& Name, const std::string& Default);
  // A text value is read as a decimal integer: 0 is false, any other integer
  // true; an empty text or one that is no integer gives the default.
  bool ReadBool(const std::string& Section, const std::string& Name, bool Default);
  // Raise "Failed to create key <path>" or "Failed to set data for '<name>'",
  // each followed by ": " and what failed (the file and the system's reason).
  void WriteString(const std::string& Section, const std::string& Name, const std::string& Value);
  // Writes the text "1" or "0".
  void WriteBool(const std::string& Section, const std::string& Name, bool Value);

  // A text kept sealed for the current user. A plain text value (as earlier
  // versions wrote) is read as it is; a sealed one is unsealed, and one that
  // cannot be unsealed raises ESettingsUnreadable naming the value.
  std::string ReadProtectedString(const std::string& Section, const std::string& Name, const std::string& Default);
  void WriteProtectedString(const std::string& Section, const std::string& Name, const std::string& Value);

  // Values that belong together: the writes that Writes makes are stored in
  // one transaction once it returns, so all of them take effect or none, and
  // another program never sees half of them. Nothing is stored when Writes
  // raises.
  void WriteTogether(const std::function<void()>& Writes);

  // The registry key a section stands for.
  std::string SectionKey(const std::string& Section) const;

private:
  struct TPendingWrite {
    std::string Section, Name;
    int Type;
    std::string Data;
  };
  void OpenOwnKey();
  void OpenOwnKeyForReading();
  void WriteValue(const std::string& Section, const std::string& Name, int Type, const std::string& Data);
  void Store(const std::vector<TPendingWrite>& Writes);
  std::string FRegPath;
  std::vector<TPendingWrite>* FBatch = nullptr;  // while WriteTogether collects
};
