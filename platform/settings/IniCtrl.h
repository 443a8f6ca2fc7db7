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

#include "platform/core/Component.h"
#include "platform/settings/Registry.h"

class ESettingsError : public Exception {
  using Exception::Exception;
};
// A protected value that cannot be unsealed for the current user.
class ESettingsUnreadable : public ESettingsError {
  using ESettingsError::ESettingsError;
};

// A value as the store held it when a component last read or wrote it, or
// nothing when there was none. A sealed value is new bytes at every write,
// so another program's write shows even when it wrote the same text.
using TStoredValue = std::optional<Registry::TValue>;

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
  // true; an empty text or one that is no integer gives the default. Seen,
  // when given, takes the value as stored, also when the read then raises.
  bool ReadBool(const std::string& Section, const std::string& Name, bool Default, TStoredValue* Seen = nullptr);
  // Raise "Failed to create key <path>" or "Failed to set data for '<name>'",
  // each followed by ": " and what failed (the file and the system's reason).
  void WriteString(const std::string& Section, const std::string& Name, const std::string& Value);
  // Writes the text "1" or "0", and answers the value as it is stored (once
  // its batch is, inside WriteTogether).
  TStoredValue WriteBool(const std::string& Section, const std::string& Name, bool Value);

  // A text kept sealed for the current user. A plain text value (as earlier
  // versions wrote) is read as it is; a sealed one is unsealed, and one that
  // cannot be unsealed raises ESettingsUnreadable naming the value. Seen, and
  // what the write answers, work as for the flag.
  std::string ReadProtectedString(const std::string& Section, const std::string& Name, const std::string& Default,
                                  TStoredValue* Seen = nullptr);
  TStoredValue WriteProtectedString(const std::string& Section, const std::string& Name, const std::string& Value);

  // A value that a batch expects to be still as it was seen.
  struct TUnchanged {
    std::string Section, Name;
    TStoredValue Seen;
  };
  // Values that belong together: the writes that Writes makes are stored in
  // one transaction once it returns, so all of them take effect or none, and
  // another program never sees half of them. Nothing is stored when Writes
  // raises. With IfUnchanged they are stored only while each of those values
  // is still as seen, looked at in the same transaction: false, and nothing
  // stored, when another program has written one since. Inside another
  // WriteTogether, the outer one's transaction takes the writes and checks.
  bool WriteTogether(const std::function<void()>& Writes, const std::vector<TUnchanged>& IfUnchanged = {});

  // The registry key a section stands for.
  std::string SectionKey(const std::string& Section) const;

private:
  struct TPendingWrite {
    std::string Section, Name;
    Registry::TValue Value;
  };
  struct TBatch {
    std::vector<TPendingWrite> Writes;
    std::vector<TUnchanged> Checks;
  };
  void OpenOwnKey();
  void OpenOwnKeyForReading();
  TStoredValue ReadStored(const std::string& Section, const std::string& Name, TStoredValue* Seen);
  TStoredValue WriteValue(const std::string& Section, const std::string& Name, Registry::TValue Value);
  bool Store(const TBatch& Batch);
  std::string FRegPath;
  TBatch* FBatch = nullptr;  // while WriteTogether collects
};
