/*
 * Tests the Registry store: typed values kept under backslash-separated keys in an SQLite database
 * file below the temporary home. Values are written, read back, replaced and deleted by key and
 * name. Keys and names are matched without regard to case or to leading and trailing backslashes.
 * The tests also check the folder and file modes, the error given for a damaged file, and that two
 * forked writers leave a database that passes SQLite's integrity check.
 */
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "platform/settings/Registry.h"
#include "tests/support/TempFolder.h"

using namespace TestSupport;

using namespace Registry;

using RegistryTest = TempHomeTest;

TEST_F(RegistryTest, TypedValuesRoundTrip) {
  // Zero bytes at both ends and bytes above 0x7f must come back unchanged, as must the UTF-8 text
  // and the empty string.
  const std::string Bytes("\x00\xff\x01\x80zz\x00", 7);
  WriteValue("Software\\Tessaro", "Text", {TValueType::String, "caf\xc3\xa9 1"});
  WriteValue("Software\\Tessaro", "Bytes", {TValueType::Binary, Bytes});
  // Number values travel as decimal text; "-42" checks that the sign survives.
  WriteValue("Software\\Tessaro", "Count", {TValueType::Number, "-42"});
  WriteValue("Software\\Tessaro", "Empty", {TValueType::String, ""});

  // clang-format off
  struct Case { const char* Name; TValueType Type; std::string Data; };
  // clang-format on
  for (const Case& C : {Case{"Text", TValueType::String, "caf\xc3\xa9 1"}, Case{"Bytes", TValueType::Binary, Bytes},
                        Case{"Count", TValueType::Number, "-42"}, Case{"Empty", TValueType::String, ""}}) {
    auto V = ReadValue("Software\\Tessaro", C.Name);
    ASSERT_TRUE(V) << C.Name;
    EXPECT_EQ(V->Type, C.Type) << C.Name;
    EXPECT_EQ(V->Data, C.Data) << C.Name;
  }
  // A missing name gives an empty result, and so does a known name under another key.
  EXPECT_FALSE(ReadValue("Software\\Tessaro", "Missing"));
  EXPECT_FALSE(ReadValue("Software\\Other", "Text"));
}

TEST_F(RegistryTest, KeysAndNamesIgnoreCaseAndStraySeparators) {
  // The leading and trailing backslashes are dropped, so this writes the key "Software\\Tessaro".
  WriteValue("\\Software\\Tessaro\\", "General Key 1", {TValueType::String, "a"});
  auto V = ReadValue("software\\TESSARO", "general key 1");
  ASSERT_TRUE(V);
  EXPECT_EQ(V->Data, "a");
  // A write replaces the value whatever its earlier type.
  WriteValue("Software\\Tessaro", "GENERAL KEY 1", {TValueType::Binary, "b"});
  V = ReadValue("Software\\Tessaro", "General Key 1");
  ASSERT_TRUE(V);
  EXPECT_EQ(V->Type, TValueType::Binary);
  EXPECT_EQ(V->Data, "b");
  EXPECT_TRUE(DeleteValue("Software\\Tessaro", "General Key 1"));
  // DeleteValue answers whether a value was there, so the second delete answers false.
  EXPECT_FALSE(DeleteValue("Software\\Tessaro", "General Key 1"));
}

TEST_F(RegistryTest, CreateKeyMakesEveryKeyAboveIt) {
  EXPECT_FALSE(KeyExists("Software\\Tessaro\\Brenvik"));
  // Creating the deepest key also creates "Software" and "Software\\Tessaro".
  CreateKey("\\Software\\Tessaro\\Brenvik");
  for (const char* K : {"Software", "Software\\Tessaro", "SOFTWARE\\tessaro\\brenvik"}) EXPECT_TRUE(KeyExists(K)) << K;
  // "Software\\Tess" is only a text prefix of an existing key, so keys are matched by whole parts.
  EXPECT_FALSE(KeyExists("Software\\Tess"));
}

TEST_F(RegistryTest, NumberValueMustBeAnInteger) {
  // "12a" and the empty string are both refused with ERegistryError. The check on the next line
  // shows that a refused write stores nothing.
  EXPECT_THROW(WriteValue("K", "N", {TValueType::Number, "12a"}), ERegistryError);
  EXPECT_THROW(WriteValue("K", "N", {TValueType::Number, ""}), ERegistryError);
  EXPECT_FALSE(ReadValue("K", "N"));
}

TEST_F(RegistryTest, FolderAndFileArePrivateWhateverTheUmask) {
  // With umask 0 nothing masks the mode bits, so 0700 and 0600 must come from the Registry code
  // itself.
  mode_t Old = umask(0);
  WriteValue("Software\\Tessaro", "X", {TValueType::String, "1"});
  umask(Old);
  EXPECT_EQ(FileMode(Home / "config/Tessaro"), 0700u);
  EXPECT_EQ(FileMode(DatabasePath()), 0600u);
  EXPECT_EQ(DatabasePath(), Home / "config/Tessaro/registry.db");

  // Loosened by hand: the next call makes them private again.
  chmod((Home / "config/Tessaro").c_str(), 0755);
  // Any next call restores the private modes, a read included.
  chmod(DatabasePath().c_str(), 0644);
  ReadValue("Software\\Tessaro", "X");
  EXPECT_EQ(FileMode(Home / "config/Tessaro"), 0700u);
  EXPECT_EQ(FileMode(DatabasePath()), 0600u);
}

TEST_F(RegistryTest, DamagedDatabaseGivesAClearError) {
  WriteValue("Software\\Tessaro", "X", {TValueType::String, "1"});
  // 4096 'Z' bytes replace the file, which is then no SQLite database.
  WriteFile(DatabasePath(), std::string(4096, 'Z'));
  // Call 0 reads and call 1 writes. Each must throw an ERegistryError whose text says "damaged"
  // and names the file path.
  for (int Call = 0; Call < 2; ++Call) {
    try {
      Call == 0 ? (void)ReadValue("Software\\Tessaro", "X")
                : WriteValue("Software\\Tessaro", "X", {TValueType::String, "2"});
      ADD_FAILURE() << "no error for a damaged database";
    } catch (const ERegistryError& E) {
      std::string M = E.what();
      EXPECT_NE(M.find("damaged"), std::string::npos) << M;
      EXPECT_NE(M.find(DatabasePath()), std::string::npos) << M;
    }
  }
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLeaveAReadableDatabase) {
  constexpr int Rounds = 150;
  // Writer runs only in a child and never returns: any exception exits with 1, and success exits
  // with 0.
  auto Writer = [](char Tag) {
    try {
      for (int I = 0; I < Rounds; ++I) {
        std::string V(1, Tag);
        V += std::to_string(I);
        WriteValue("Software\\Tessaro", "General Key 1", {TValueType::String, V});
        WriteValue("Software\\Tessaro", "Use General Key", {TValueType::String, V});
        ReadValue("Software\\Tessaro", "General Key 1");
      }
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  };
  pid_t A = fork();
  // The child runs Writer and exits inside it, so only the parent reaches the second fork.
  if (A == 0) Writer('a');
  pid_t B = fork();
  if (B == 0) Writer('b');
  for (pid_t P : {A, B}) {
    int Status = 0;
    ASSERT_EQ(waitpid(P, &Status, 0), P);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "a writer failed";
  }
  std::set<std::string> Written;
  for (char Tag : {'a', 'b'})
    for (int I = 0; I < Rounds; ++I) Written.insert(Tag + std::to_string(I));
  auto V = ReadValue("Software\\Tessaro", "General Key 1");
  ASSERT_TRUE(V);
  EXPECT_TRUE(Written.count(V->Data)) << V->Data;
  // Each writer ends on its last value, so the survivor is one of those two.
  const std::string Last = std::to_string(Rounds - 1);
  EXPECT_TRUE(V->Data == "a" + Last || V->Data == "b" + Last) << V->Data;

  sqlite3* Db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(DatabasePath().c_str(), &Db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* S = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(Db, "PRAGMA integrity_check", -1, &S, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(S), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(S, 0)), "ok");
  sqlite3_finalize(S);
  sqlite3_close(Db);
}
