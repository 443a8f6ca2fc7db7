// The key settings on the settings component: defaults from the build, the
// sealed form, plain values of earlier versions, the flag's readings, and
// failures. Built with default keys of its own, so a default can be told
// from an empty stored key.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/settings/DataProtection.h"
#include "appcommon/KeySettings.h"
#include "platform/settings/Registry.h"
#include "tests/support/TempFolder.h"
#include "platform/gui/TestHook.h"

using namespace KeySettings;
using namespace TestSupport;
using Registry::TValue;
using Registry::TValueType;

namespace {

const std::string OwnKey = "\\Software\\Tessaro\\Brenvik";

class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override { Ini.SetRegPath(OwnKey); }
  void Put(const std::string& Name, TValueType Type, const std::string& Data) {
    Registry::WriteValue(SettingsSection, Name, {Type, Data});
  }
  std::optional<TValue> Stored(const std::string& Name) { return Registry::ReadValue(SettingsSection, Name); }
  std::string Unsealed(const std::string& Name) {
    const auto V = Stored(Name);
    EXPECT_TRUE(V && V->Type == TValueType::Binary && DataProtection::LooksSealed(V->Data)) << Name;
    return V ? DataProtection::Unseal(V->Data) : std::string();
  }

  TTempHome Home;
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
  } Layout[] = {{Home / "config/Tessaro", 0700},
                {Home / "config/Tessaro/registry.db", 0600},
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
  } Cases[] = {{"0", false}, {"00", false}, {"-0", false}, {"1", true},  {"7", true},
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

// A read stopped by a value of the wrong type leaves the values after it
// unread: the close writes back only what was read or what the user set
// since, so stored keys that files depend on survive.
TEST_F(SettingsTest, ValuesThatWereNotReadAreNotWrittenBack) {
  const std::string Sealed2 = DataProtection::Seal("stored two");
  const struct {
    std::string Wrong;  // the value of the wrong type
    TValueType Type;
    std::vector<std::string> Read;  // the values read before it, which the close writes back
  } Cases[] = {{GeneralKey1Value, TValueType::Number, {}},
               {GeneralKey2Value, TValueType::Number, {GeneralKey1Value}},
               {UseGeneralKeyValue, TValueType::Binary, {GeneralKey1Value, GeneralKey2Value}}};
  for (const auto& C : Cases) {
    Put(GeneralKey1Value, TValueType::String, "plain one");
    Put(GeneralKey2Value, TValueType::Binary, Sealed2);
    Put(UseGeneralKeyValue, TValueType::String, "1");
    Put(C.Wrong, C.Type, "7");
    std::map<std::string, TValue> Before;
    for (const auto* Name : {&GeneralKey1Value, &GeneralKey2Value, &UseGeneralKeyValue}) Before[*Name] = *Stored(*Name);
    TKeySettings S;
    EXPECT_THROW(S.Read(Ini, nullptr), ESettingsError) << C.Wrong;
    S.WriteAll(Ini);
    for (const auto& [Name, Old] : Before) {
      if (std::count(C.Read.begin(), C.Read.end(), Name) > 0) continue;
      const TValue Now = *Stored(Name);
      EXPECT_TRUE(Now.Type == Old.Type && Now.Data == Old.Data) << C.Wrong << " wrong, " << Name << " overwritten";
    }
    for (const std::string& Name : C.Read)
      EXPECT_EQ(Unsealed(Name), Name == GeneralKey1Value ? "plain one" : "stored two") << C.Wrong << " wrong";
  }
  // What the user sets afterwards is written: the key source when chosen,
  // the keys when saved.
  TKeySettings S;
  EXPECT_THROW(S.Read(Ini, nullptr), ESettingsError);
  S.SetUseGeneralKey(false);
  S.WriteAll(Ini);
  EXPECT_EQ(Stored(UseGeneralKeyValue)->Data, "0");
  S.SaveGeneralKeys(Ini, "new one", "new two");
  EXPECT_EQ(Unsealed(GeneralKey1Value), "new one");
  EXPECT_EQ(Unsealed(GeneralKey2Value), "new two");
}

// Two programs open at once, both having read the stored settings: a close
// writes what its own program changed, but never puts back a value that
// the other program saved since this one read or wrote it.
TEST_F(SettingsTest, ACloseKeepsWhatTheOtherProgramSavedMeanwhile) {
  TLMDIniCtrl OstrelIni{nullptr};
  OstrelIni.SetRegPath(SettingsSection);
  // What the two programs do, in turn: A is this one, B the other.
  using TStep = std::function<void(TKeySettings&, TKeySettings&)>;
  const TStep ASaves = [&](TKeySettings& A, TKeySettings&) { A.SaveGeneralKeys(Ini, "a one", "a two"); };
  const TStep BSaves = [&](TKeySettings&, TKeySettings& B) { B.SaveGeneralKeys(OstrelIni, "b one", "b two"); };
  const TStep AChoosesSpecial = [](TKeySettings& A, TKeySettings&) { A.SetUseGeneralKey(false); };
  const TStep BChoosesSpecial = [](TKeySettings&, TKeySettings& B) { B.SetUseGeneralKey(false); };
  const TStep ACloses = [&](TKeySettings& A, TKeySettings&) { A.WriteAll(Ini); };
  const TStep BCloses = [&](TKeySettings&, TKeySettings& B) { B.WriteAll(OstrelIni); };
  const struct {
    const char* What;
    std::vector<TStep> Steps;
    struct {
      std::string Key1, Key2, Flag;
    } End;  // what is stored at the end
  } Cases[] = {
      {"B saves keys and closes, then A closes", {BSaves, BCloses, ACloses}, {"b one", "b two", "1"}},
      {"B chooses special keys and closes, then A closes",
       {BChoosesSpecial, BCloses, ACloses},
       {"old one", "old two", "0"}},
      {"B saves keys, A chooses special keys and closes, then B closes",
       {BSaves, AChoosesSpecial, ACloses, BCloses},
       {"b one", "b two", "0"}},
      {"B saves keys, A saves keys and closes, then B closes",
       {BSaves, ASaves, ACloses, BCloses},
       {"a one", "a two", "1"}},
  };
  for (const auto& C : Cases) {
    for (const auto* Name : {&GeneralKey1Value, &GeneralKey2Value, &UseGeneralKeyValue})
      Registry::DeleteValue(SettingsSection, *Name);
    {
      TKeySettings Before;  // an earlier run left these
      Before.Read(Ini, nullptr);
      Before.SaveGeneralKeys(Ini, "old one", "old two");
      Before.WriteAll(Ini);
    }
    TKeySettings A, B;
    A.Read(Ini, nullptr);
    B.Read(OstrelIni, nullptr);
    for (const TStep& Step : C.Steps) Step(A, B);
    EXPECT_EQ(Unsealed(GeneralKey1Value), C.End.Key1) << C.What;
    EXPECT_EQ(Unsealed(GeneralKey2Value), C.End.Key2) << C.What;
    EXPECT_EQ(Stored(UseGeneralKeyValue)->Data, C.End.Flag) << C.What;
  }
}

// Keys numbered as one program writes them in turn: "a one 7" and "a two 7".
std::string Numbered(char Tag, const char* Which, int I) {
  return std::string(1, Tag) + " " + Which + " " + std::to_string(I);
}
// Whether Two was written together with One.
bool SamePair(const std::string& One, const std::string& Two) {
  return One.size() > 6 && One.compare(1, 5, " one ") == 0 && Two == Numbered(One[0], "two", std::stoi(One.substr(6)));
}

// Runs Writer in two processes at once, tagged 'a' and 'b', while this one
// reads the stored pair of keys over and over and hands each pair it finds
// to Seen; the writers share one master key.
void WatchPairWhileTwoWrite(const std::function<void(char Tag)>& Writer,
                            const std::function<void(const std::string& One, const std::string& Two)>& Seen) {
  int Go[2];
  ASSERT_EQ(pipe(Go), 0);
  pid_t Children[2];
  for (int I = 0; I < 2; ++I) {
    if ((Children[I] = fork()) != 0) continue;
    close(Go[1]);
    char Start;
    if (read(Go[0], &Start, 1) != 0) _exit(2);  // the end of the pipe is the start signal
    try {
      Writer(I == 0 ? 'a' : 'b');
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  close(Go[0]);
  close(Go[1]);  // both start now

  sqlite3* Db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(Registry::DatabasePath().c_str(), &Db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(Db, 10000);
  sqlite3_stmt* Pair = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(Db,
                               "SELECT a.data, b.data FROM vals a, vals b WHERE a.name = 'General Key 1' "
                               "AND b.name = 'General Key 2' AND a.key = b.key",
                               -1, &Pair, nullptr),
            SQLITE_OK);
  for (int Running = 2; Running > 0;) {
    for (pid_t& P : Children) {
      int Status = 0;
      if (P > 0 && waitpid(P, &Status, WNOHANG) == P) {
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "a writer failed";
        P = 0;
        --Running;
      }
    }
    if (sqlite3_step(Pair) == SQLITE_ROW) {
      auto Column = [&](int I) {
        return std::string(static_cast<const char*>(sqlite3_column_blob(Pair, I)),
                           static_cast<size_t>(sqlite3_column_bytes(Pair, I)));
      };
      Seen(DataProtection::Unseal(Column(0)), DataProtection::Unseal(Column(1)));
    }
    sqlite3_reset(Pair);
  }
  sqlite3_finalize(Pair);
  sqlite3_close(Db);
}

// Two programs closing (or saving) at once: each writes its pair of keys in
// one transaction, so no moment shows one program's first key beside the
// other's second. Each round has keys of its own, so every close has a
// change to write.
TEST_F(SettingsTest, TwoProgramsWritingAtOnceNeverLeaveAMixedPair) {
  DataProtection::Seal("");  // one master key for all three processes
  Registry::CreateKey(OwnKey);
  enum class TWay { Close, Save };
  for (TWay Way : {TWay::Close, TWay::Save}) {
    int Seen = 0, Mixed = 0;
    WatchPairWhileTwoWrite(
        [&](char Tag) {
          TKeySettings S;
          S.Read(Ini, nullptr);
          for (int I = 0; I < 200; ++I) {
            if (Way == TWay::Save) {
              S.SaveGeneralKeys(Ini, Numbered(Tag, "one", I), Numbered(Tag, "two", I));
            } else {
              S.GeneralKey1 = Numbered(Tag, "one", I);
              S.GeneralKey2 = Numbered(Tag, "two", I);
              S.WriteAll(Ini);
            }
          }
        },
        [&](const std::string& One, const std::string& Two) {
          ++Seen;
          if (!SamePair(One, Two)) ++Mixed;
        });
    EXPECT_GT(Seen, 0);
    EXPECT_EQ(Mixed, 0) << Mixed << " mixed pairs in " << Seen << (Way == TWay::Save ? " saves" : " closes");
    EXPECT_TRUE(SamePair(Unsealed(GeneralKey1Value), Unsealed(GeneralKey2Value)));
  }
}

// A program that opens and closes with nothing changed, over and over, while
// the other saves new keys: a close that puts back what it read must never
// land after a newer save, or the saved keys would be lost.
TEST_F(SettingsTest, ACloseRacingASaveNeverBringsBackOlderKeys) {
  {
    TKeySettings First;
    First.SaveGeneralKeys(Ini, Numbered('b', "one", 0), Numbered('b', "two", 0));
  }
  constexpr int Saves = 200;
  int Seen = 0, Newest = 0, Older = 0, Mixed = 0;
  WatchPairWhileTwoWrite(
      [&](char Tag) {
        TKeySettings S;
        for (int I = 1; I <= Saves; ++I) {
          S.Read(Ini, nullptr);
          if (Tag == 'b')
            S.SaveGeneralKeys(Ini, Numbered('b', "one", I), Numbered('b', "two", I));
          else
            S.WriteAll(Ini);
        }
      },
      [&](const std::string& One, const std::string& Two) {
        ++Seen;
        if (!SamePair(One, Two)) {
          ++Mixed;
          return;
        }
        const int N = std::stoi(One.substr(6));
        if (N < Newest) ++Older;
        Newest = std::max(Newest, N);
      });
  EXPECT_GT(Seen, 0);
  EXPECT_EQ(Mixed, 0);
  EXPECT_EQ(Older, 0) << Older << " times older keys came back, in " << Seen << " looks";
  EXPECT_EQ(Unsealed(GeneralKey1Value), Numbered('b', "one", Saves));
}

TEST_F(SettingsTest, FailedWritesReportTheStoreMessagesAndSavedKeysStayInForce) {
  // The component's own key cannot be created when the database cannot open.
  MakeFolder(Home / "config/Tessaro/registry.db");
  TKeySettings S;
  try {
    S.SaveGeneralKeys(Ini, "kept one", "kept two");
    ADD_FAILURE() << "the save did not fail";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, "Failed to create key " + OwnKey + ": Cannot open " + Home / "config/Tessaro/registry.db" +
                             ": Is a directory");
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
    EXPECT_EQ(E.Message, "Failed to set data for 'General Key 2': Settings database " + Db + ": refused");
  }
  // The close is one transaction: the first key is not written without the second.
  EXPECT_FALSE(Stored(GeneralKey1Value));
}

// The warning both programs give before an encryption with an empty key.
TEST(EncryptionKeys, TheWarningNamesTheEmptyKeyAndWhatToDo) {
  const struct {
    bool General, Empty1, Empty2;
    const char* Names;  // how the box names the empty key
  } Cases[] = {
      {true, true, false, "General Key 1 is"},     {true, false, true, "General Key 2 is"},
      {true, true, true, "Both general keys are"}, {false, true, false, "The first key is"},
      {false, false, true, "The second key is"},   {false, true, true, "Both keys are"},
  };
  for (const auto& C : Cases) {
    TestHook::TScript Script;
    WarnEmptyKeys(C.General, C.Empty1, C.Empty2);
    const auto Boxes = Script.Messages();
    ASSERT_EQ(Boxes.size(), 1u) << C.Names;
    EXPECT_EQ(Boxes[0].Text.rfind(std::string(C.Names) + " empty.", 0), 0u) << Boxes[0].Text;
    EXPECT_NE(Boxes[0].Text.find("nothing has been encrypted"), std::string::npos) << Boxes[0].Text;
    // General keys are set in their dialog, which opens next; typed keys
    // are typed again in a new run.
    EXPECT_NE(Boxes[0].Text.find(C.General ? "starts once they are saved" : "Start again"), std::string::npos)
        << Boxes[0].Text;
    EXPECT_EQ(Boxes[0].Icon, TMsgIcon::Warning);
  }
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
