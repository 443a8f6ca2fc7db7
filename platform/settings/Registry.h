// The per-user registry: a tree of keys holding typed values, kept in one
// SQLite database per user. Every call opens the database, does its work in
// one transaction and closes it again, so two programs can share it. Reads
// open it read-only and create nothing, so a database the user keeps
// read-only is still read; a missing one holds no values.
//
// Keys are paths below the user's root such as "Software\Tessaro"; a leading
// or trailing "\" is ignored and key and value names compare without regard
// to ASCII letter case, as the registry does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace Registry {

class ERegistryError : public Exception {
  using Exception::Exception;
};
// The database file is not a database or is damaged inside.
class ERegistryDamaged : public ERegistryError {
  using ERegistryError::ERegistryError;
};

enum class TValueType { String = 1, Binary = 3, Number = 4 };

struct TValue {
  TValueType Type = TValueType::String;
  std::string Data;  // the text, the bytes, or the number's decimal form
  bool operator==(const TValue&) const = default;
};

// One value of a batch of writes.
struct TValueWrite {
  std::string Key, Name;
  TValue Value;
};

// A value that a batch of writes expects to find as it is: Expected, or no
// value at all when Expected is empty.
struct TValueCheck {
  std::string Key, Name;
  std::optional<TValue> Expected;
};

// A batch of writes that failed at one of its writes: at making that write's
// key, or at storing its value. The message says why.
class ERegistryWriteFailed : public ERegistryError {
public:
  ERegistryWriteFailed(std::string Msg, size_t AIndex, bool AtKey)
      : ERegistryError(std::move(Msg)), Index(AIndex), KeyFailed(AtKey) {}
  size_t Index;
  bool KeyFailed;
};

// $XDG_CONFIG_HOME/Tessaro/registry.db, or ~/.config/Tessaro/registry.db.
std::string DatabasePath();

// Canonical form of a key path: no leading, trailing or doubled "\".
std::string NormalizeKey(const std::string& Key);

bool KeyExists(const std::string& Key);
// Creates the key and every missing key above it.
void CreateKey(const std::string& Key);

// Nothing when the key or the value does not exist.
std::optional<TValue> ReadValue(const std::string& Key, const std::string& Name);
// Creates the key when it is missing, then stores the value (replacing one
// of the same name, whatever its type).
void WriteValue(const std::string& Key, const std::string& Name, const TValue& Value);
// WriteValue for each in one transaction: all of them take effect or none.
// With Checks, the writes are made only while every checked value is still
// as expected, looked at in the same transaction, so no other writer can
// come in between; false, and nothing written, when one is not.
// A failure in the batch raises ERegistryWriteFailed naming the write.
bool WriteValues(const std::vector<TValueWrite>& Writes, const std::vector<TValueCheck>& Checks = {});
// True when a value was there.
bool DeleteValue(const std::string& Key, const std::string& Name);

}  // namespace Registry
