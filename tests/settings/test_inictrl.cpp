/*
 * Exercises TLMDIniCtrl against a settings store kept in an SQLite database under the temporary
 * home, reading raw values back through Registry to check how they are stored. The fixture sets
 * RegPath before each test, and Message turns an ESettingsError into its text so failures compare
 * as strings. The tests cover text and flag round trips, how stored flags are parsed, type errors,
 * key creation, sealed strings and their master key, error texts when the file or folder cannot be
 * used, batches written in one transaction, batches guarded by values seen earlier, and a damaged
 * file. Several tests change the database or its files behind the control's back with sqlite3 or
 * the filesystem, then check what the control reports.
 */
#include <sqlite3.h>

#include <filesystem>

#include "platform/settings/DataProtection.h"
#include "platform/settings/IniCtrl.h"
#include "platform/settings/Registry.h"
#include "tests/support/TempFolder.h"

using namespace TestSupport;

using Registry::TValueType;

namespace {
// The leading backslash makes the section name its key directly; the raw Registry calls below
// spell that key without it.
const std::string Section = "\\Software\\Tessaro";

struct IniCtrlTest : TempHomeTest {
  TLMDIniCtrl Ini{nullptr};
  // Sections without a leading backslash are placed below this path, and it is the key that reads
  // and writes create.
  void SetUp() override { Ini.SetRegPath("\\Software\\Tessaro\\Brenvik"); }
  // Only ESettingsError is caught, so any other exception reaches the test; a call that returns
  // gives "no error".
  static std::string Message(const std::function<void()>& F) {
    try {
      F();
    } catch (const ESettingsError& E) {
      return E.what();
    }
    return "no error";
  }
};
}  // namespace

TEST_F(IniCtrlTest, TextAndFlagRoundTrip) {
  Ini.WriteString(Section, "Name", "value \xc3\xa9");
  Ini.WriteBool(Section, "Use General Key", true);
  Ini.WriteBool(Section, "Off", false);
  EXPECT_EQ(Ini.ReadString(Section, "Name", "d"), "value \xc3\xa9");
  EXPECT_TRUE(Ini.ReadBool(Section, "Use General Key", false));
  EXPECT_FALSE(Ini.ReadBool(Section, "Off", true));
  // Stored the way both programs share them: text values "1" and "0".
  auto V = Registry::ReadValue("Software\\Tessaro", "Use General Key");
  ASSERT_TRUE(V);
  EXPECT_EQ(V->Type, TValueType::String);
  EXPECT_EQ(V->Data, "1");
  EXPECT_EQ(Registry::ReadValue("Software\\Tessaro", "Off")->Data, "0");
  // Missing values give the defaults.
  EXPECT_EQ(Ini.ReadString(Section, "Missing", "dflt"), "dflt");
  EXPECT_TRUE(Ini.ReadBool(Section, "Missing", true));
  EXPECT_FALSE(Ini.ReadBool(Section, "Missing", false));
}

TEST_F(IniCtrlTest, FlagReadAsAnInteger) {
  // clang-format off
  struct Case { const char* Stored; bool Default; bool Read; };
  // Traced: "0" and "00" read false; any other integer, even one too long for an int, reads true;
  // text that is no integer ("", " ", "yes", " 1", "1x") gives the default.
  for (const Case& C : {Case{"0", true, false}, Case{"1", false, true}, Case{"7", false, true}, Case{"-3", false, true},
                        Case{"00", true, false}, Case{" ", true, true}, Case{"yes", true, true}, Case{"", true, true},
                        Case{" 1", false, false}, Case{"1x", false, false}, Case{"99999999999999999999", false, true}}) {
    // clang-format on
    Registry::WriteValue("Software\\Tessaro", "Use General Key", {TValueType::String, C.Stored});
    EXPECT_EQ(Ini.ReadBool(Section, "Use General Key", C.Default), C.Read) << "'" << C.Stored << "'";
  }
  // A Number value "0" also reads false, so flags accept that type too.
  Registry::WriteValue("Software\\Tessaro", "Use General Key", {TValueType::Number, "0"});
  EXPECT_FALSE(Ini.ReadBool(Section, "Use General Key", true));
}

TEST_F(IniCtrlTest, WrongTypeGivesInvalidDataType) {
  Registry::WriteValue("Software\\Tessaro", "General Key 1", {TValueType::Binary, "\x01\x02"});
  Registry::WriteValue("Software\\Tessaro", "Count", {TValueType::Number, "3"});
  // Binary and Number are refused for text, Binary for a flag and Number for a protected text;
  // each message names the value.
  EXPECT_EQ(Message([&] { Ini.ReadString(Section, "General Key 1", ""); }), "Invalid data type for 'General Key 1'");
  EXPECT_EQ(Message([&] { Ini.ReadString(Section, "Count", ""); }), "Invalid data type for 'Count'");
  EXPECT_EQ(Message([&] { Ini.ReadBool(Section, "General Key 1", true); }), "Invalid data type for 'General Key 1'");
  EXPECT_EQ(Message([&] { Ini.ReadProtectedString(Section, "Count", ""); }), "Invalid data type for 'Count'");
}

TEST_F(IniCtrlTest, OwnKeyIsCreatedOnEveryReadAndWrite) {
  // A read of a missing value returns the default and still leaves the RegPath key in place.
  EXPECT_EQ(Ini.ReadString(Section, "General Key 1", "d"), "d");
  EXPECT_TRUE(Registry::KeyExists("Software\\Tessaro\\Brenvik"));
  // The key is there again after a read even when it was removed meanwhile
  // (the registry file is deleted here, as a user might do).
  std::filesystem::remove(Registry::DatabasePath());
  // With the file gone, this write makes a new database and the RegPath key again.
  Ini.WriteString(Section, "X", "1");
  EXPECT_TRUE(Registry::KeyExists("Software\\Tessaro\\Brenvik"));
  // Reading never writes a value.
  EXPECT_FALSE(Registry::ReadValue("Software\\Tessaro", "General Key 1"));
  // A section without "\" lies below RegPath.
  EXPECT_EQ(Ini.SectionKey("Sub"), "Software\\Tessaro\\Brenvik\\Sub");
  // A section with a leading backslash maps to the same path without it, not below RegPath.
  EXPECT_EQ(Ini.SectionKey(Section), "Software\\Tessaro");
}

TEST_F(IniCtrlTest, ProtectedTextsAreSealedAndPlainOnesStillRead) {
  const std::string Key = "Unmistakable Key Text";
  Registry::WriteValue("Software\\Tessaro", "General Key 2", {TValueType::String, "old plain key"});
  // A value stored as a plain String is still read by ReadProtectedString.
  EXPECT_EQ(Ini.ReadProtectedString(Section, "General Key 2", "d"), "old plain key");
  Ini.WriteProtectedString(Section, "General Key 2", Key);
  auto V = Registry::ReadValue("Software\\Tessaro", "General Key 2");
  ASSERT_TRUE(V);
  // Once sealed the value is Binary, and LooksSealed recognises its bytes.
  EXPECT_EQ(V->Type, TValueType::Binary);
  EXPECT_TRUE(DataProtection::LooksSealed(V->Data));
  EXPECT_EQ(Ini.ReadProtectedString(Section, "General Key 2", "d"), Key);
  // The key's text appears nowhere in the raw database file.
  EXPECT_EQ(ReadFile(Registry::DatabasePath()).find("Unmistakable"), std::string::npos);
  // An empty key is a key, not a missing value.
  Ini.WriteProtectedString(Section, "General Key 1", "");
  // A sealed empty string reads back as "", while a missing value still gives the default.
  EXPECT_EQ(Ini.ReadProtectedString(Section, "General Key 1", "default"), "");
  EXPECT_EQ(Ini.ReadProtectedString(Section, "Missing", "default"), "default");

  // Sealed under another master key: a clear error naming the value.
  std::filesystem::remove(DataProtection::MasterKeyPath());
  std::string M = Message([&] { Ini.ReadProtectedString(Section, "General Key 2", "d"); });
  // Without the master key file the sealed value cannot be opened; the message starts by naming
  // it.
  EXPECT_EQ(M.rfind("The stored value 'General Key 2' cannot be read", 0), 0u) << M;
}

TEST_F(IniCtrlTest, FailuresUseTheStoreMessagesWithTheFileAndTheReason) {
  const std::string Db = Registry::DatabasePath();
  // A folder where the database file should be: nothing can be opened, for
  // reading or for writing.
  Ini.WriteString(Section, "X", "1");
  std::filesystem::remove(Db);
  // A directory now stands where the file was, so no connection can open it.
  std::filesystem::create_directory(Db);
  const std::string NoFile =
      "Failed to create key \\Software\\Tessaro\\Brenvik: Cannot open " + Db + ": Is a directory";
  EXPECT_EQ(Message([&] { Ini.WriteString(Section, "X", "2"); }), NoFile);
  // A read fails with the same text as the write, since reads create the RegPath key too.
  EXPECT_EQ(Message([&] { Ini.ReadString(Section, "X", ""); }), NoFile);
  std::filesystem::remove(Db);

  // Keys can be made but values cannot be stored.
  Ini.WriteString(Section, "X", "1");
  sqlite3* Handle = nullptr;
  ASSERT_EQ(sqlite3_open(Db.c_str(), &Handle), SQLITE_OK);
  // Dropping the value table leaves key creation working but makes value writes fail; SQLite's
  // error text ends the message.
  ASSERT_EQ(sqlite3_exec(Handle, "DROP TABLE vals", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(Handle);
  EXPECT_EQ(Message([&] { Ini.WriteBool(Section, "Use General Key", true); }),
            "Failed to set data for 'Use General Key': Settings database " + Db + ": no such table: vals");
}

// What the user may read but not change is read; a write says which file
// and why. The test runs as an ordinary user, since root may write anything.
TEST_F(IniCtrlTest, ARegistryTheUserCannotChangeIsReadAndAWriteSaysWhy) {
  const std::string Db = Registry::DatabasePath(), Folder = Home / "config/Tessaro";
  const struct {
    const char* What;
    std::string Chmod;  // made read-only after the first write
    mode_t Mode;
    const char* Read;  // what a read finds
    std::string Failure, Reason;
  } Cases[] = {
      {"a read-only registry.db", Db, 0400, "stored",
       "Failed to create key \\Software\\Tessaro\\Brenvik: Cannot open " + Db, "Permission denied"},
      {"a read-only settings folder", Folder, 0500, "stored", "Failed to set data for 'X': Settings database " + Db,
       "readonly database"},
      {"a read-only config folder", Home / "config", 0500, "default",
       "Failed to create key \\Software\\Tessaro\\Brenvik: Cannot create the folder " + Folder, "Permission denied"},
  };
  for (const auto& C : Cases) {
    std::filesystem::remove_all(Home / "config");
    // The "stored" cases write first so file and folder exist before being made read-only; the
    // third has only an empty config folder, so the read finds nothing and gives the default.
    if (C.Read == std::string("stored")) {
      Ini.WriteString(Section, "X", "stored");
    } else {
      std::filesystem::create_directory(Home / "config");
    }
    ASSERT_EQ(chmod(C.Chmod.c_str(), C.Mode), 0);
    // The lambda runs in a child process; its answer is the read value, a '|', then the write's
    // message.
    const auto Out = AsOrdinaryUser([&] {
      const std::string Read = Ini.ReadString(Section, "X", "default");
      return Read + "|" + Message([&] { Ini.WriteString(Section, "X", "new"); });
    });
    if (!Out) GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(Out->substr(0, Out->find('|')), C.Read) << C.What;
    const std::string Written = Out->substr(Out->find('|') + 1);
    // The message must start with Failure and contain Reason somewhere after, so the wording in
    // between may vary.
    EXPECT_EQ(Written.rfind(C.Failure, 0), 0u) << C.What << ": " << Written;
    EXPECT_NE(Written.find(C.Reason), std::string::npos) << C.What << ": " << Written;
    // Restores the mode so the next case's remove_all and writes are not blocked.
    chmod(C.Chmod.c_str(), 0700);
  }
}

// Writes made together are stored in one transaction: when one of them is
// refused, none takes effect.
TEST_F(IniCtrlTest, WritesMadeTogetherTakeEffectTogether) {
  // Both writes are held until the lambda returns; the check inside still sees First missing.
  Ini.WriteTogether([&] {
    Ini.WriteString(Section, "First", "old 1");
    Ini.WriteString(Section, "Second", "old 2");
    EXPECT_FALSE(Registry::ReadValue("Software\\Tessaro", "First")) << "stored before the batch ended";
  });
  EXPECT_EQ(Ini.ReadString(Section, "First", ""), "old 1");
  sqlite3* Handle = nullptr;
  ASSERT_EQ(sqlite3_open(Registry::DatabasePath().c_str(), &Handle), SQLITE_OK);
  // The trigger aborts any insert of a row named Second, so the next batch fails on its second
  // write.
  ASSERT_EQ(sqlite3_exec(Handle,
                         "CREATE TRIGGER refuse BEFORE INSERT ON vals WHEN NEW.name = 'Second' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(Handle);
  const std::string M = Message([&] {
    Ini.WriteTogether([&] {
      Ini.WriteString(Section, "First", "new 1");
      Ini.WriteString(Section, "Second", "new 2");
    });
  });
  EXPECT_EQ(M.rfind("Failed to set data for 'Second': ", 0), 0u) << M;
  // First keeps its old value although its own write was not refused, so the batch was rolled back
  // whole.
  EXPECT_EQ(Ini.ReadString(Section, "First", ""), "old 1");
  EXPECT_EQ(Ini.ReadString(Section, "Second", ""), "old 2");
  // A batch whose own code fails stores nothing.
  EXPECT_THROW(Ini.WriteTogether([&] {
    Ini.WriteString(Section, "Third", "3");
    throw ESettingsError("stopped");
  }),
               ESettingsError);
  EXPECT_FALSE(Registry::ReadValue("Software\\Tessaro", "Third"));
}

// A batch that expects values as they were seen is stored only while they
// still are: a write by someone else in between, even of the same text
// sealed afresh, stops all of it.
TEST_F(IniCtrlTest, ABatchIfUnchangedStopsWhenAnotherWroteSince) {
  TStoredValue Flag, Key;
  // The last argument records what the read saw; a missing value leaves it empty, so Flag tests
  // false.
  EXPECT_TRUE(Ini.ReadBool(Section, "Flag", true, &Flag));
  EXPECT_FALSE(Flag) << "seen as missing";
  TStoredValue Written;
  // Flag is still missing as seen, so the check passes and the batch is stored.
  EXPECT_TRUE(Ini.WriteTogether([&] { Written = Ini.WriteBool(Section, "Flag", false); }, {{Section, "Flag", Flag}}));
  EXPECT_FALSE(Ini.ReadBool(Section, "Flag", true, &Flag));
  // What a write returns equals what a later read records, so either can guard the next batch.
  EXPECT_EQ(Flag, Written) << "what a write answers is what a read sees";

  Ini.WriteProtectedString(Section, "Key", "same text");
  EXPECT_EQ(Ini.ReadProtectedString(Section, "Key", "", &Key), "same text");
  // Sealing the same text again stores other bytes than Key recorded, so a check on Key fails.
  Ini.WriteProtectedString(Section, "Key", "same text");  // another program's write
  const struct {
    const char* What;
    std::vector<TLMDIniCtrl::TUnchanged> Checks;
    bool Stored;
  } Cases[] = {{"the key was written since", {{Section, "Flag", Flag}, {Section, "Key", Key}}, false},
               {"a missing value was written since", {{Section, "Flag", std::nullopt}}, false},
               {"the flag is still as seen", {{Section, "Flag", Flag}}, true}};
  for (const auto& C : Cases) {
    // Deleted on each pass so the check below sees only this pass's batch.
    Registry::DeleteValue("Software\\Tessaro", "Other");
    const bool Done = Ini.WriteTogether(
        [&] {
          Ini.WriteString(Section, "Other", "new");
          Ini.WriteBool(Section, "Flag", false);
        },
        C.Checks);
    EXPECT_EQ(Done, C.Stored) << C.What;
    // Other exists only when the batch was stored, so a failed check stops its write too.
    EXPECT_EQ(Registry::ReadValue("Software\\Tessaro", "Other").has_value(), C.Stored) << C.What;
  }
}

namespace {
// Stands for a library built without secure delete: every new connection
// starts with it off.
int SecureDeleteOff(sqlite3* Db, char**, const sqlite3_api_routines*) {
  // Registered as an auto extension, this runs on every new connection and turns secure_delete off
  // there, so deleted content can stay in the file's freed pages.
  return sqlite3_exec(Db, "PRAGMA secure_delete = OFF", nullptr, nullptr, nullptr);
}
}  // namespace

TEST_F(IniCtrlTest, APlainKeyIsGoneFromTheFileOnceSealed) {
  ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(&SecureDeleteOff)), SQLITE_OK);
  struct TCancel {
    // The destructor unregisters the extension at scope end, even when an ASSERT returns early, so
    // later tests get default connections.
    ~TCancel() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&SecureDeleteOff)); }
  } Cancel;
  const std::string Plain = "Unmistakable plain key of an earlier version";
  Registry::WriteValue("Software\\Tessaro", "General Key 1", {TValueType::String, Plain});
  Registry::WriteValue("Software\\Tessaro", "Use General Key", {TValueType::String, "1"});
  // The plain key must be in the file beforehand, so its absence afterwards comes from the
  // rewrite.
  ASSERT_NE(ReadFile(Registry::DatabasePath()).find(Plain), std::string::npos);
  // Reading the plain value and writing it back sealed is the step that must remove it.
  Ini.WriteProtectedString(Section, "General Key 1", Ini.ReadProtectedString(Section, "General Key 1", ""));
  EXPECT_EQ(Ini.ReadProtectedString(Section, "General Key 1", ""), Plain);
  EXPECT_EQ(ReadFile(Registry::DatabasePath()).find(Plain), std::string::npos);
}

TEST_F(IniCtrlTest, DamagedDatabaseIsReportedAsSuch) {
  Ini.WriteString(Section, "X", "1");
  // 8192 copies of one byte replace the file, so it no longer begins with SQLite's header.
  WriteFile(Registry::DatabasePath(), std::string(8192, '\x5a'));
  try {
    Ini.ReadString(Section, "X", "");
    ADD_FAILURE() << "no error";
  } catch (const Registry::ERegistryError& E) {
    EXPECT_NE(std::string(E.what()).find("damaged"), std::string::npos) << E.what();
  }
}
