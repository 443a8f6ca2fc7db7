// The settings as the main window reads and writes them, the key-source
// items and the general-keys dialog.
#include "platform/settings/DataProtection.h"
#include "platform/settings/Registry.h"
#include "fileapp/Stages.h"
#include "tests/brenvik/WindowFixture.h"

using namespace Brenvik;
using namespace BrenvikTest;
using namespace TestSupport;
using namespace KeySettings;
using Registry::TValueType;
using TestHook::TScript;

namespace {

class WindowSettingsTest : public WindowTest {
protected:
  void Put(const std::string& Name, TValueType Type, const std::string& Data) {
    Registry::WriteValue(SettingsSection, Name, {Type, Data});
  }
  std::optional<Registry::TValue> Stored(const std::string& Name) { return Registry::ReadValue(SettingsSection, Name); }
  std::string Unsealed(const std::string& Name) {
    const auto V = Stored(Name);
    EXPECT_TRUE(V && V->Type == TValueType::Binary) << Name;
    return V ? DataProtection::Unseal(V->Data) : std::string();
  }
  bool GeneralChecked() const {
    EXPECT_NE(Form->UseGeneralKeys1->Checked(), Form->UseSpecialKeys1->Checked());
    return Form->UseGeneralKeys1->Checked();
  }
  void CloseByMenu() { TestHook::UserChoose(*Form->Exit1); }
};

TEST_F(WindowSettingsTest, FirstStartTakesTheDefaultsAndTheCloseWritesAllThree) {
  TForm1& F = Open();
  EXPECT_EQ(Keys.GeneralKey1, DefaultGeneralKey1());
  EXPECT_EQ(Keys.GeneralKey2, DefaultGeneralKey2());
  EXPECT_TRUE(Keys.UseGeneralKey);
  EXPECT_TRUE(GeneralChecked()) << "the setting overrides the form data's mark";
  EXPECT_TRUE(Registry::KeyExists("Software\\Tessaro\\Brenvik"));
  EXPECT_FALSE(Stored(UseGeneralKeyValue));
  CloseByMenu();
  EXPECT_FALSE(F.Showing());
  EXPECT_EQ(Unsealed(GeneralKey1Value), DefaultGeneralKey1());
  EXPECT_EQ(Unsealed(GeneralKey2Value), DefaultGeneralKey2());
  EXPECT_EQ(Stored(UseGeneralKeyValue)->Data, "1");
}

TEST_F(WindowSettingsTest, TheStoredFlagSetsTheCheckMarks) {
  for (const auto& [Text, General] :
       std::vector<std::pair<std::string, bool>>{{"0", false}, {"7", true}, {" ", true}, {"yes", true}, {"", true}}) {
    Put(UseGeneralKeyValue, TValueType::String, Text);
    Open();
    EXPECT_EQ(GeneralChecked(), General) << "'" << Text << "'";
    EXPECT_EQ(Keys.UseGeneralKey, General);
  }
}

TEST_F(WindowSettingsTest, EitherKeySourceItemTogglesAndOnlyTheCloseWrites) {
  TForm1& F = Open();
  ASSERT_TRUE(GeneralChecked());
  TestHook::UserChoose(*F.UseGeneralKeys1);  // the item already checked
  EXPECT_FALSE(GeneralChecked());
  EXPECT_FALSE(Keys.UseGeneralKey);
  TestHook::UserChoose(*F.UseGeneralKeys1);
  EXPECT_TRUE(GeneralChecked());
  TestHook::UserChoose(*F.UseGeneralKeys1);
  TestHook::UserChoose(*F.UseSpecialKeys1);  // the item already checked
  EXPECT_TRUE(GeneralChecked());
  TestHook::UserChoose(*F.UseSpecialKeys1);
  EXPECT_FALSE(Keys.UseGeneralKey);
  EXPECT_FALSE(Stored(UseGeneralKeyValue));
  CloseByMenu();
  EXPECT_EQ(Stored(UseGeneralKeyValue)->Data, "0");
  Open();
  EXPECT_FALSE(GeneralChecked());
}

TEST_F(WindowSettingsTest, SavedGeneralKeysAreWrittenAtOnceAndAnEmptyKeyWorks) {
  TForm1& F = Open();
  TScript Script;
  Script.Modal(mrOk, [](TForm& D) {
    auto& G = static_cast<TForm3&>(D);
    EXPECT_EQ(G.EdtKey1->Text(), DefaultGeneralKey1());
    EXPECT_EQ(G.EdtKey2->Text(), DefaultGeneralKey2());
    EXPECT_FALSE(G.EdtKey1->PasswordChar().empty());
    EXPECT_FALSE(G.EdtKey2->PasswordChar().empty());
    EXPECT_EQ(G.Label1->Caption(), "General Key 1");
    EXPECT_EQ(G.Label2->Caption(), "General Key 2");
    ExpectButton(*G.BtnSave, "&Save", mrOk);
    ExpectButton(*G.BtnCancel, "&Cancel", mrCancel);
    G.EdtKey1->SetText("");
    G.EdtKey2->SetText("second general key");
  });
  TestHook::UserChoose(*F.SetGeneralKeys1);
  ASSERT_EQ(Script.Shown().size(), 1u);
  EXPECT_EQ(Script.Shown()[0].Caption, "VEQ : Options");
  EXPECT_EQ(Unsealed(GeneralKey1Value), "");
  EXPECT_EQ(Unsealed(GeneralKey2Value), "second general key");
  EXPECT_FALSE(Stored(UseGeneralKeyValue));

  // The next start reads the empty key. An encryption with it protects
  // nothing and does not start; a file encrypted with it still decrypts.
  TForm1& G = Open();
  EXPECT_EQ(Keys.GeneralKey1, "");
  EXPECT_EQ(Keys.GeneralKey2, "second general key");
  const std::string P = Docs / "memo.txt", Plain = "with an empty first key";
  WriteFile(P, Plain);
  Script.Modal(mrCancel);  // the general-keys dialog that the refusal opens
  RunOn(P);
  ASSERT_FALSE(Script.Messages().empty());
  EXPECT_EQ(Script.Messages().back().Text.rfind("General Key 1 is empty.", 0), 0u) << Script.Messages().back().Text;
  EXPECT_EQ(Script.Shown().back().Caption, "VEQ : Options");
  EXPECT_EQ(ReadFile(P), Plain);
  EXPECT_FALSE(FileExists(P + ".Encrypted"));
  EXPECT_EQ(G.OpenFile->Text(), P) << "the choice stays";
  EXPECT_TRUE(G.Button1->Enabled());

  G.CipherManager1->PrepareKey("");
  G.CipherManager2->PrepareKey("second general key");
  const TStagePair Stages = EncryptionStages(*G.CipherManager1, *G.CipherManager2);
  EncryptFileSafely(ResolveTypedFile(P), Stages.First, Stages.Second);
  Script.Question(false);
  RunOn(P + ".Encrypted");
  EXPECT_EQ(ReadFile(P), Plain);
  EXPECT_TRUE(Script.Problems().empty());
}

// The dialog opens with the stored keys, masked: typing must replace them,
// not append to a key the user cannot see.
TEST_F(WindowSettingsTest, KeysTypedInTheGeneralKeysDialogReplaceTheStoredOnes) {
  OpenWithKeys("alpha-key-1", "alpha-key-2");
  TScript Script;
  TypeGeneralKeys(Script, "new-1", "new-2");
  EXPECT_EQ(Unsealed(GeneralKey1Value), "new-1");
  TypeGeneralKeys(Script, "newer-1", "newer-2");  // Save had the focus last time
  EXPECT_TRUE(Script.Problems().empty());
}

TEST_F(WindowSettingsTest, CancelOrTheCloseBoxOfTheGeneralKeysDialogChangesNothing) {
  Put(GeneralKey1Value, TValueType::String, "one");
  Put(GeneralKey2Value, TValueType::String, "two");
  TForm1& F = Open();
  for (bool CloseBox : {false, true}) {
    TScript Script;
    Script.Modal(mrCancel, [CloseBox](TForm& D) {
      auto& G = static_cast<TForm3&>(D);
      G.EdtKey1->SetText("typed but not saved");
      if (CloseBox) TestHook::UserClose(G);
    });
    TestHook::UserChoose(*F.SetGeneralKeys1);
    EXPECT_EQ(Keys.GeneralKey1, "one");
    EXPECT_EQ(Keys.GeneralKey2, "two");
    EXPECT_EQ(Stored(GeneralKey1Value)->Type, TValueType::String) << "nothing written";
    EXPECT_TRUE(Script.Problems().empty());
  }
}

TEST_F(WindowSettingsTest, APlainLegacyKeyIsUsedAndRewrittenSealedAtClose) {
  Put(GeneralKey1Value, TValueType::String, "from an earlier version");
  Open();
  EXPECT_EQ(Keys.GeneralKey1, "from an earlier version");
  CloseByMenu();
  EXPECT_EQ(Unsealed(GeneralKey1Value), "from an earlier version");
}

TEST_F(WindowSettingsTest, AValueOfTheWrongTypeIsShownAndTheWindowStillOpens) {
  Put(GeneralKey1Value, TValueType::String, "read before the fault");
  Put(GeneralKey2Value, TValueType::Number, "12");
  TScript Script;
  TForm1& F = Open();
  ASSERT_EQ(Script.Messages().size(), 1u);
  EXPECT_EQ(Script.Messages()[0].Text, "Invalid data type for 'General Key 2'");
  EXPECT_EQ(Script.Messages()[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(Keys.GeneralKey1, "read before the fault");
  EXPECT_EQ(Keys.GeneralKey2, "");
  EXPECT_FALSE(Keys.UseGeneralKey);
  EXPECT_TRUE(F.UseSpecialKeys1->Checked()) << "the form data's marks stay";
  EXPECT_FALSE(F.UseGeneralKeys1->Checked());

  // The close writes back what was read, and nothing of what was not.
  Put(UseGeneralKeyValue, TValueType::String, "1");
  CloseByMenu();
  EXPECT_EQ(Unsealed(GeneralKey1Value), "read before the fault");
  EXPECT_EQ(Stored(GeneralKey2Value)->Type, TValueType::Number);
  EXPECT_EQ(Stored(UseGeneralKeyValue)->Data, "1");
}

TEST_F(WindowSettingsTest, AKeyThatCannotBeUnsealedIsReportedAndKeptAsStored) {
  Put(GeneralKey1Value, TValueType::Binary, "sealed under another user's key");
  TScript Script;
  Open();
  ASSERT_EQ(Script.Messages().size(), 1u);
  EXPECT_NE(Script.Messages()[0].Text.find("General Key 1"), std::string::npos);
  EXPECT_EQ(Script.Messages()[0].Icon, TMsgIcon::Warning);
  EXPECT_EQ(Keys.GeneralKey1, DefaultGeneralKey1());
  CloseByMenu();
  EXPECT_EQ(Stored(GeneralKey1Value)->Data, "sealed under another user's key");
  EXPECT_EQ(Unsealed(GeneralKey2Value), DefaultGeneralKey2());
}

TEST_F(WindowSettingsTest, WhenTheSettingsCannotBeWrittenTheErrorIsShown) {
  TForm1& F = Open();
  F.Show();
  // The registry's file becomes a folder: nothing can be written any more.
  const std::string Db = Home / "config/Tessaro/registry.db";
  ASSERT_EQ(unlink(Db.c_str()), 0);
  MakeFolder(Db);
  TScript Script;
  Script.Modal(mrOk, [](TForm& D) { static_cast<TForm3&>(D).EdtKey1->SetText("new key"); });
  TestHook::UserChoose(*F.SetGeneralKeys1);
  // The store's text, then the file and the system's reason.
  const std::string Failure =
      "Failed to create key \\Software\\Tessaro\\Brenvik: Cannot open " + Db + ": Is a directory";
  EXPECT_TRUE(OneMessage(Script, Failure));
  EXPECT_EQ(Keys.GeneralKey1, "new key") << "the new keys stay in force";

  CloseByMenu();
  ASSERT_EQ(Script.Messages().size(), 2u);
  EXPECT_EQ(Script.Messages()[1].Text, Failure);
  EXPECT_FALSE(F.Showing()) << "the window closes all the same";
}

}  // namespace
