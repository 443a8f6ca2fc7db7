// Key handling shared by both programs: the three settings in the per-user
// registry, the build's default keys, the sealed form of the stored keys and
// the key-source toggle. Each program's windows hold one TKeySettings and a
// store over their settings component.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Registry.h"

namespace KeySettings {

inline const std::string SettingsSection = "\\Software\\Tessaro";
inline const std::string GeneralKey1Value = "General Key 1";
inline const std::string GeneralKey2Value = "General Key 2";
inline const std::string UseGeneralKeyValue = "Use General Key";

// The build's default key texts of the first and second stage.
const std::string& DefaultGeneralKey1();
const std::string& DefaultGeneralKey2();

// What the key handling needs of a settings component: typed reads and
// writes of the values of SettingsSection. Failures raise with the
// component's messages.
class TSettingsStore {
public:
  virtual ~TSettingsStore() = default;
  virtual std::optional<Registry::TValue> ReadValue(const std::string& Name) = 0;
  virtual void WriteValue(const std::string& Name, const Registry::TValue& Value) = 0;
};

// The flag's stored text read as an integer: 0 is false; any other integer,
// and anything that is not an integer, true.
bool FlagFromText(const std::string& S);

class TKeySettings {
public:
  TKeySettings() = default;
  TKeySettings(const TKeySettings&) = delete;
  TKeySettings& operator=(const TKeySettings&) = delete;
  ~TKeySettings();  // wipes the keys

  bool UseGeneralKey = false;
  std::string GeneralKey1, GeneralKey2;

  // Reads the keys and then the flag. A value of the wrong type raises at
  // that value, and the values after it keep what they hold. A sealed key
  // that cannot be unsealed takes its default and is named to Unreadable;
  // it is not written back, so the stored value is not lost.
  void Read(TSettingsStore& Store, const std::function<void(const std::string& ValueName)>& Unreadable);
  // All three values, at close.
  void WriteAll(TSettingsStore& Store);
  // The general-keys dialog's save: the two keys take effect and are written
  // at once (also when the write fails, they stay in force).
  void SaveGeneralKeys(TSettingsStore& Store, const std::string& Key1, const std::string& Key2);

  // Which of the key-source items is checked after a choice of either:
  // one toggle serves both.
  static bool ToggledUseGeneral(bool UseGeneralChecked) { return !UseGeneralChecked; }

private:
  void WriteKey(TSettingsStore& Store, const std::string& Name, const std::string& Key);
  bool Keep1 = false, Keep2 = false;  // stored key could not be unsealed
};

// A settings store straight on the registry: the section is taken from the
// user's root, and the component's own key is opened (and created when
// missing) at every read and write.
class TRegistryStore : public TSettingsStore {
public:
  explicit TRegistryStore(std::string ARegPath) : RegPath(std::move(ARegPath)) {}
  std::optional<Registry::TValue> ReadValue(const std::string& Name) override;
  void WriteValue(const std::string& Name, const Registry::TValue& Value) override;

private:
  void OpenOwnKey();
  std::string RegPath;
};

}  // namespace KeySettings
