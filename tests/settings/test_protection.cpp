/*
 * Tests sealing of secrets with a per-user master key kept in a file below the fixture's temporary
 * home, and storing sealed values in the Registry. Seal turns text into a string that starts with
 * SealPrefix. Unseal gives the text back, and throws EDataProtection for anything altered,
 * unsealed, or sealed under another key. The first Seal makes the key file and later calls reuse
 * it. Two tests fork children, which end through _exit so that no child goes on into the rest of
 * the test run.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <filesystem>

#include "platform/settings/DataProtection.h"
#include "platform/settings/Registry.h"
#include "tests/support/TempFolder.h"

using namespace TestSupport;

using namespace DataProtection;

using ProtectionTest = TempHomeTest;

TEST_F(ProtectionTest, SealedValuesUnsealForTheSameUser) {
  for (const std::string& Plain :
       {std::string(), std::string("key one"), std::string("\x00\xff\x0d\x0a", 4), std::string(5000, 'k')}) {
    std::string S = Seal(Plain);
    EXPECT_TRUE(LooksSealed(S));
    EXPECT_EQ(S.compare(0, SealPrefix.size(), SealPrefix), 0);
    EXPECT_EQ(Unseal(S), Plain);
  }
  // Two seals of the same text differ, so sealing is not deterministic and sealed strings cannot
  // be compared to compare texts.
  EXPECT_NE(Seal("same"), Seal("same"));
}

TEST_F(ProtectionTest, MasterKeyFileIsMadeOnceAndPrivate) {
  // With umask 0 the process masks no mode bits, so the 0600 and 0700 checked below come from the
  // code that makes the folder and key.
  mode_t Old = umask(0);
  std::string S = Seal("x");
  umask(Old);
  EXPECT_EQ(MasterKeyPath(), Home / "data/Tessaro/protection.key");
  EXPECT_EQ(FileMode(MasterKeyPath()), 0600u);
  EXPECT_EQ(FileMode(Home / "data/Tessaro"), 0700u);
  std::string Key = ReadFile(MasterKeyPath());
  EXPECT_EQ(Key.size(), 32u);
  Seal("y");
  // The second Seal reads the existing key instead of making a new one.
  EXPECT_EQ(ReadFile(MasterKeyPath()), Key);
  // No temporary key files are left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home / "data/Tessaro"), {}), 1);
}

TEST_F(ProtectionTest, AKeyFileOthersMayReadIsMadePrivateAgainWhenUsed) {
  const std::string S = Seal("general key");
  const std::string Key = ReadFile(MasterKeyPath());
  // Each of these modes lets the group or others read the key. After a single Unseal the file must
  // be back to 0600.
  for (mode_t Loose : {0644, 0604, 0640}) {
    ASSERT_EQ(chmod(MasterKeyPath().c_str(), Loose), 0);
    EXPECT_EQ(Unseal(S), "general key");
    EXPECT_EQ(FileMode(MasterKeyPath()), 0600u) << std::oct << Loose;
  }
  // A key file the user made read-only stays read-only, and works.
  ASSERT_EQ(chmod(MasterKeyPath().c_str(), 0444), 0);
  EXPECT_EQ(Unseal(Seal("again")), "again");
  // The 0444 file ends as 0400: the group and others bits are removed, but write is not added
  // back.
  EXPECT_EQ(FileMode(MasterKeyPath()), 0400u);
  EXPECT_EQ(ReadFile(MasterKeyPath()), Key);
}

TEST_F(ProtectionTest, AnotherMasterKeyCannotUnseal) {
  std::string S = Seal("general key");
  std::filesystem::remove(MasterKeyPath());  // the next call makes a new key
  // The key made after the removal differs from the one that sealed S.
  EXPECT_THROW(Unseal(S), EDataProtection);
  EXPECT_EQ(Unseal(Seal("general key")), "general key");
}

TEST_F(ProtectionTest, AnyChangedByteIsRefused) {
  const std::string S = Seal("general key");
  // Flipping the lowest bit of each byte in turn, the prefix included, must make Unseal throw, so
  // no byte goes unchecked.
  for (size_t I = 0; I < S.size(); ++I) {
    std::string T = S;
    T[I] ^= 0x01;
    EXPECT_THROW(Unseal(T), EDataProtection) << "byte " << I;
  }
  EXPECT_THROW(Unseal(S.substr(0, S.size() - 1)), EDataProtection);
  EXPECT_THROW(Unseal(S + "x"), EDataProtection);
  // Text without the prefix is refused rather than passed through.
  EXPECT_THROW(Unseal("general key"), EDataProtection);
}

TEST_F(ProtectionTest, DamagedMasterKeyFileIsReported) {
  std::string S = Seal("k");
  // Five bytes replace the 32-byte key, and the error text must say "damaged".
  WriteFile(MasterKeyPath(), "short");
  try {
    Unseal(S);
    ADD_FAILURE() << "a damaged key file was accepted";
  } catch (const EDataProtection& E) {
    EXPECT_NE(std::string(E.what()).find("damaged"), std::string::npos) << E.what();
  }
}

TEST_F(ProtectionTest, NoKeyTextInTheClearInTheDatabase) {
  const std::string KeyText = "Unmistakable General Key Text";
  Registry::WriteValue("Software\\Tessaro", "General Key 1", {Registry::TValueType::Binary, Seal(KeyText)});
  auto V = Registry::ReadValue("Software\\Tessaro", "General Key 1");
  ASSERT_TRUE(V);
  EXPECT_EQ(Unseal(V->Data), KeyText);
  // Neither the plain text nor the raw master key bytes may appear anywhere in the database file.
  EXPECT_EQ(ReadFile(Registry::DatabasePath()).find("Unmistakable"), std::string::npos);
  EXPECT_EQ(ReadFile(Registry::DatabasePath()).find(ReadFile(MasterKeyPath())), std::string::npos);
}

TEST_F(ProtectionTest, TwoProgramsMakingTheKeyAtOnceAgreeOnIt) {
  // The key is removed before each of the ten rounds, so the two children race again each time to
  // make it.
  for (int Round = 0; Round < 10; ++Round) {
    std::filesystem::remove(MasterKeyPath());
    pid_t Children[2];
    for (int I = 0; I < 2; ++I) {
      Children[I] = fork();
      if (Children[I] == 0) {
        try {
          // Each child seals its own text into its own file. Any exception ends the child with
          // status 1.
          WriteFile(Home / "sealed" + std::to_string(I), Seal("from " + std::to_string(I)));
          _exit(0);
        } catch (...) {
          _exit(1);
        }
      }
    }
    for (pid_t P : Children) {
      int Status = 0;
      ASSERT_EQ(waitpid(P, &Status, 0), P);
      // A child that threw, or was killed, fails the test here.
      ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    }
    // Whichever made the key, both sealed under the one that stayed.
    for (int I = 0; I < 2; ++I)
      EXPECT_EQ(Unseal(ReadFile(Home / "sealed" + std::to_string(I))), "from " + std::to_string(I))
          << "round " << Round;
  }
}
