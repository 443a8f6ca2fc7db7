/*
 * Loads and stores the two general keys and the key-source flag through a TSettingsStore, keeping
 * the keys in sealed binary form there. Read fills each key from its stored value or from the
 * build default, and marks any key whose sealed form could not be unsealed. WriteAll skips the
 * marked keys so their stored values survive. SaveGeneralKeys replaces both keys and clears the
 * marks. TRegistryStore creates the program's own registry key before each access.
 */
#include "KeySettings.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "DataProtection.h"
#include "SecureMemory.h"

namespace KeySettings {

namespace {

// Passes the held characters to SecureFill before clearing; an empty string has nothing to fill.
void Wipe(std::string& S) {
  if (!S.empty()) SecureFill(S.data(), S.size(), 0);
  S.clear();
}

[[noreturn]] void InvalidType(const std::string& Name) {
  throw Exception(FormatMessage("Invalid data type for '%s'", Name));
}

}  // namespace

// Only optional leading blanks, one sign and then digits to the end count as an integer. Examples:
// " -0" is 0 and gives false; "12a" and "" give true; a digit run beyond the long long range sets
// ERANGE and gives true.
bool FlagFromText(const std::string& S) {
  size_t I = 0;
  while (I < S.size() && std::isspace(static_cast<unsigned char>(S[I]))) ++I;
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) ++I;
  const size_t Digits = I;
  while (I < S.size() && std::isdigit(static_cast<unsigned char>(S[I]))) ++I;
  if (I == Digits || I != S.size()) return true;  // not an integer
  // Cleared first so that only this call's overflow is seen.
  errno = 0;
  const long long V = std::strtoll(S.c_str(), nullptr, 10);
  return errno == ERANGE || V != 0;
}

TKeySettings::~TKeySettings() {
  Wipe(GeneralKey1);
  Wipe(GeneralKey2);
}

void TKeySettings::Read(TSettingsStore& Store, const std::function<void(const std::string&)>& Unreadable) {
  // A missing key takes its default; a string is an earlier version's plain
  // key; a binary value is the sealed form.
  auto ReadKey = [&](const std::string& Name, const std::string& Default, std::string& Key, bool& Keep) {
    const auto V = Store.ReadValue(Name);
    if (!V) {
      Key = Default;
    } else if (V->Type == Registry::TValueType::String) {
      Key = V->Data;
    } else if (V->Type == Registry::TValueType::Binary) {
      try {
        Key = DataProtection::Unseal(V->Data);
      } catch (const DataProtection::EDataProtection&) {
        Key = Default;
        Keep = true;
        if (Unreadable) Unreadable(Name);
      }
    } else {
      InvalidType(Name);
    }
  };
  ReadKey(GeneralKey1Value, DefaultGeneralKey1(), GeneralKey1, Keep1);
  ReadKey(GeneralKey2Value, DefaultGeneralKey2(), GeneralKey2, Keep2);

  const auto Flag = Store.ReadValue(UseGeneralKeyValue);
  if (Flag && Flag->Type != Registry::TValueType::String) InvalidType(UseGeneralKeyValue);
  // A missing flag reads as true. The keys are already read when a wrongly typed flag raises.
  UseGeneralKey = !Flag || FlagFromText(Flag->Data);
}

void TKeySettings::WriteKey(TSettingsStore& Store, const std::string& Name, const std::string& Key) {
  Store.WriteValue(Name, {Registry::TValueType::Binary, DataProtection::Seal(Key)});
}

void TKeySettings::WriteAll(TSettingsStore& Store) {
  // A key marked during Read keeps its sealed stored value untouched. The flag goes out as "1" or
  // "0", which FlagFromText reads back.
  if (!Keep1) WriteKey(Store, GeneralKey1Value, GeneralKey1);
  if (!Keep2) WriteKey(Store, GeneralKey2Value, GeneralKey2);
  Store.WriteValue(UseGeneralKeyValue, {Registry::TValueType::String, UseGeneralKey ? "1" : "0"});
}

void TKeySettings::SaveGeneralKeys(TSettingsStore& Store, const std::string& Key1, const std::string& Key2) {
  GeneralKey1 = Key1;
  GeneralKey2 = Key2;
  Keep1 = Keep2 = false;  // the user has replaced what could not be read
  // If the first write raises, the second key is not written at all.
  WriteKey(Store, GeneralKey1Value, GeneralKey1);
  WriteKey(Store, GeneralKey2Value, GeneralKey2);
}

void TRegistryStore::OpenOwnKey() {
  try {
    // A failure here is raised again as an Exception naming RegPath.
    Registry::CreateKey(RegPath);
  } catch (const Exception&) {  // the registry or its folder cannot be written
    throw Exception(FormatMessage("Failed to create key %s", RegPath));
  }
}

std::optional<Registry::TValue> TRegistryStore::ReadValue(const std::string& Name) {
  OpenOwnKey();
  // Errors from the read itself are passed on unwrapped.
  return Registry::ReadValue(SettingsSection, Name);
}

void TRegistryStore::WriteValue(const std::string& Name, const Registry::TValue& Value) {
  OpenOwnKey();
  try {
    Registry::WriteValue(SettingsSection, Name, Value);
  } catch (const Exception&) {  // the registry or its folder cannot be written
    throw Exception(FormatMessage("Failed to set data for '%s'", Name));
  }
}

}  // namespace KeySettings
