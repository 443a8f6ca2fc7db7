// The key settings on the settings component: defaults from the build, the
// sealed form, plain values of earlier versions, the flag's readings, and
// failures. Built with default keys of its own, so a default can be told
// from an empty stored key.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DataProtection.h"
#include "KeySettings.h"
#include "Registry.h"
#include "TempFolder.h"

using namespace KeySettings;
using namespace BrenvikTest;
using Registry::TValue;
using Registry::TValueType;

namespace {

const std::string OwnKey = "\\Software\\Tessaro\\Brenvik";

class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Home / "data").c_str(), 1);
    Ini.SetRegPath(OwnKey);
  }
  void Put(const std::string& Name, TValueType Type, const std::string& Data) {
    Registry::WriteValue(SettingsSection, Name, {Type, Data});
  }
  std::optional<TValue> Stored(const std::string& Name) { return Registry::ReadValue(SettingsSection, Name); }
  std::string Unsealed(const std::string& Name) {
    const auto V = Stored(Name);
    EXPECT_TRUE(V && V->Type == TValueType::Binary && DataProtection::LooksSealed(V->Data)) << Name;
    return V ? DataProtection::Unseal(V->Data) : std::string();
  }

  TTempFolder Home;
  TLMDIniCtrl Ini{nullptr};
};

TEST_F(SettingsTest, FirstStartUsesTheBuildDefaultsAndWritesAllSealed) {
  TKeySettings S;
  S.Read(Ini, nullptr);
  EXPECT_EQ(S.GeneralKey1, "first default");
  EXPECT_EQ(S.GeneralKey2, "second default");
  EXPECT_TRUE(S.UseGeneralKey);
  EXPECT_TRUE(Registry::KeyExists(OwnKey)) << "the component's own key is created at a read";
  EXPECT_FALSE(Stored(GeneralKey1Value)) << "reading writes no value";

  S.WriteAll(Ini);
  EXPECT_EQ(Unsealed(GeneralKey1Value), "first default");
  EXPECT_EQ(Unsealed(GeneralKey2Value), "second default");
  const auto Flag = Stored(UseGeneralKeyValue);
  ASSERT_TRUE(Flag);
  EXPECT_EQ(Flag->Type, TValueType::String);
  EXPECT_EQ(Flag->Data, "1");

  // Where the per-user files lie, and who may read them.
  const struct {
    std::string Path;
    unsigned Mode;
  } Layout[] = {{Home / "config/Tessaro", 0700}, {Home / "config/Tessaro/registry.db", 0600},
                {Home / "data/Tessaro/protection.key", 0600}};
  for (const auto& L : Layout) {
    struct stat St;
    ASSERT_EQ(stat(L.Path.c_str(), &St), 0) << L.Path;
    EXPECT_EQ(St.st_mode & 0777, L.Mode) << L.Path;
  }
}

TEST_F(SettingsTest, TheFlagIsReadAsAnInteger) {
  const struct {
    const char* Text;
    bool UseGeneral;
  } Cases[] = {{"0", false}, {"00", false}, {"-0", false}, {"1", true}, {"7", true},
               {" ", true},  {"yes", true}, {"", true},    {"1x", true}, {"99999999999999999999", true}};
  for (const auto& C : Cases) {
    Put(UseGeneralKeyValue, TValueType::String, C.Text);
    TKeySettings S;
    S.Read(Ini, nullptr);
    EXPECT_EQ(S.UseGeneralKey, C.UseGeneral) << "'" << C.Text << "'";
  }
  TKeySettings S;
  S.Read(Ini, nullptr);
  S.UseGeneralKey = false;
  S.WriteAll(Ini);
  EXPECT_EQ(Stored(UseGeneralKeyValue)->Data, "0");
}

TEST_F(SettingsTest, PlainKeysOfAnEarlierVersionAreReadAndRewrittenSealed) {
  Put(GeneralKey1Value, TValueType::String, "legacy one");
  Put(GeneralKey2Value, TValueType::String, "");
  TKeySettings S;
  S.Read(Ini, nullptr);
  EXPECT_EQ(S.GeneralKey1, "legacy one");
  EXPECT_EQ(S.GeneralKey2, "") << "an empty stored key is the empty key, not the default";
  S.WriteAll(Ini);
  EXPECT_EQ(Unsealed(GeneralKey1Value), "legacy one");
  EXPECT_EQ(Unsealed(GeneralKey2Value), "");
}

TEST_F(SettingsTest, SavedKeysAreWrittenAtOnceAndAnEmptyKeyStaysEmpty) {
  TKeySettings S;
  S.Read(Ini, nullptr);
  S.SaveGeneralKeys(Ini, "", "second \xE4 key");
  EXPECT_EQ(Unsealed(GeneralKey1Value), "");
  EXPECT_EQ(Unsealed(GeneralKey2Value), "second \xE4 key");
  EXPECT_FALSE(Stored(UseGeneralKeyValue)) << "the flag waits for the close";

  TKeySettings Next;
  Next.Read(Ini, nullptr);
  EXPECT_EQ(Next.GeneralKey1, "");
  EXPECT_EQ(Next.GeneralKey2, "second \xE4 key");
}

TEST_F(SettingsTest, AKeyThatCannotBeUnsealedIsNamedAndNotOverwritten) {
  Put(GeneralKey1Value, TValueType::Binary, DataProtection::Seal("sealed by someone else"));
  ASSERT_EQ(unlink((Home / "data/Tessaro/protection.key").c_str()), 0);  // a new master key follows
  const std::string Foreign = Stored(GeneralKey1Value)->Data;
  Put(GeneralKey2Value, TValueType::Binary, "not sealed at all");

  TKeySettings S;
  std::vector<std::string> Named;
  S.Read(Ini, [&](const std::string& Name) { Named.push_back(Name); });
  EXPECT_EQ(Named, (std::vector<std::string>{GeneralKey1Value, GeneralKey2Value}));
  EXPECT_EQ(S.GeneralKey1, "first default");
  EXPECT_EQ(S.GeneralKey2, "second default");

  S.WriteAll(Ini);
  EXPECT_EQ(Stored(GeneralKey1Value)->Data, Foreign);
  EXPECT_EQ(Stored(GeneralKey2Value)->Data, "not sealed at all");

  // Keys the user saves replace them.
  S.SaveGeneralKeys(Ini, "new one", "new two");
  S.WriteAll(Ini);
  EXPECT_EQ(Unsealed(GeneralKey1Value), "new one");
  EXPECT_EQ(Unsealed(GeneralKey2Value), "new two");
}

TEST_F(SettingsTest, AValueOfTheWrongTypeStopsTheReadAtThatValue) {
  const struct {
    std::string Value;
    TValueType Type;
    std::string Key1, Key2;  // what the keys hold afterwards
  } Cases[] = {{GeneralKey1Value, TValueType::Number, "", ""},
               {GeneralKey2Value, TValueType::Number, "first default", ""},
               {UseGeneralKeyValue, TValueType::Binary, "first default", "second default"}};
  for (const auto& C : Cases) {
    for (const auto* Name : {&GeneralKey1Value, &GeneralKey2Value, &UseGeneralKeyValue})
      Registry::DeleteValue(SettingsSection, *Name);
    Put(C.Value, C.Type, "1");
    TKeySettings S;
    S.UseGeneralKey = true;
    try {
      S.Read(Ini, nullptr);
      ADD_FAILURE() << C.Value << " read without complaint";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message, "Invalid data type for '" + C.Value + "'");
    }
    EXPECT_EQ(S.GeneralKey1, C.Key1) << C.Value;
    EXPECT_EQ(S.GeneralKey2, C.Key2) << C.Value;
    EXPECT_FALSE(S.UseGeneralKey) << C.Value;
  }
}

TEST_F(SettingsTest, FailedWritesReportTheStoreMessagesAndSavedKeysStayInForce) {
  // The component's own key cannot be created when the database cannot open.
  MakeFolder(Home / "config/Tessaro/registry.db");
  TKeySettings S;
  try {
    S.SaveGeneralKeys(Ini, "kept one", "kept two");
    ADD_FAILURE() << "the save did not fail";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, "Failed to create key " + OwnKey);
  }
  EXPECT_EQ(S.GeneralKey1, "kept one");
  EXPECT_EQ(S.GeneralKey2, "kept two");
  RemoveTree(Home / "config/Tessaro/registry.db");

  // A value that the database refuses.
  Registry::CreateKey(OwnKey);
  const std::string Db = Home / "config/Tessaro/registry.db";
  sqlite3* Handle = nullptr;
  ASSERT_EQ(sqlite3_open(Db.c_str(), &Handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(Handle,
                         "CREATE TRIGGER refuse BEFORE INSERT ON vals WHEN NEW.name = 'General Key 2' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(Handle);
  try {
    S.WriteAll(Ini);
    ADD_FAILURE() << "the close did not fail";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, "Failed to set data for 'General Key 2'");
  }
  EXPECT_EQ(Unsealed(GeneralKey1Value), "kept one");
}

TEST_F(SettingsTest, BothProgramsShareTheValues) {
  TKeySettings Brenvik;
  Brenvik.Read(Ini, nullptr);
  Brenvik.SaveGeneralKeys(Ini, "shared one", "shared two");
  TLMDIniCtrl OstrelIni{nullptr};
  OstrelIni.SetRegPath(SettingsSection);
  TKeySettings Ostrel;
  Ostrel.Read(OstrelIni, nullptr);
  EXPECT_EQ(Ostrel.GeneralKey1, "shared one");
  EXPECT_EQ(Ostrel.GeneralKey2, "shared two");
}

}  // namespace
