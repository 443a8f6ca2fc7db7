// The settings both programs share through the same registry values: keys
// and key source left by one are those of the other, and Ostrel keeps no key
// of its own.
#include "platform/settings/DataProtection.h"
#include "tests/ostrel/OstrelFixture.h"
#include "platform/settings/Registry.h"
#include "textapp/Unit3.h"
#include "fileapp/Unit1.h"
#include "fileapp/Unit3.h"

using namespace OstrelTest;
using KeySettings::GeneralKey1Value;
using KeySettings::GeneralKey2Value;
using KeySettings::SettingsSection;
using KeySettings::UseGeneralKeyValue;
using Registry::TValueType;
using TestHook::TScript;

namespace {

class SharedSettingsTest : public OstrelWindowTest {
protected:
  void TearDown() override {
    Brenvik.reset();
    OstrelWindowTest::TearDown();
  }
  Brenvik::TForm1& OpenBrenvik() {
    Brenvik = std::make_unique<Brenvik::TForm1>(nullptr);
    return *Brenvik;
  }
  std::optional<Registry::TValue> Stored(const std::string& Name) { return Registry::ReadValue(SettingsSection, Name); }
  std::string Unsealed(const std::string& Name) {
    const auto V = Stored(Name);
    EXPECT_TRUE(V && V->Type == TValueType::Binary && DataProtection::LooksSealed(V->Data)) << Name;
    return V ? DataProtection::Unseal(V->Data) : std::string();
  }
  // Saves two general keys through a general-keys dialog of either program.
  template <class TKeysForm>
  static void SaveKeys(TScript& Script, const std::string& Key1, const std::string& Key2) {
    Script.Modal(mrOk, [Key1, Key2](TForm& F) {
      auto& D = static_cast<TKeysForm&>(F);
      D.EdtKey1->SetText(Key1);
      D.EdtKey2->SetText(Key2);
    });
  }
  // Saves two general keys through the Set General Keys item of either
  // program's open window.
  template <class TKeysForm, class TWindow>
  static void SaveKeysIn(TWindow& Window, const std::string& Key1, const std::string& Key2) {
    TScript Script;
    SaveKeys<TKeysForm>(Script, Key1, Key2);
    TestHook::UserChoose(*Window.SetGeneralKeys1);
    EXPECT_EQ(Script.Pending(), 0u);
  }
  void ExpectStoredKeys(const std::string& Key1, const std::string& Key2) {
    EXPECT_EQ(Unsealed(GeneralKey1Value), Key1);
    EXPECT_EQ(Unsealed(GeneralKey2Value), Key2);
  }

  std::unique_ptr<Brenvik::TForm1> Brenvik;
};

}  // namespace

TEST_F(SharedSettingsTest, GeneralKeysSavedByBrenvikKeyOstrelsStages) {
  Brenvik::TForm1& B = OpenBrenvik();
  SaveKeysIn<Brenvik::TForm3>(B, "alpha", "beta");
  TestHook::UserChoose(*B.Exit1);

  Ostrel::TForm1& O = Open();
  EXPECT_EQ(Ostrel::Keys.GeneralKey1, "alpha");
  EXPECT_EQ(Ostrel::Keys.GeneralKey2, "beta");
  // The first key keys Blowfish here and Q128 there.
  EXPECT_EQ(O.CipherManager1->CurrentCipherClass()->ClassName, "TCipher_Blowfish");
  EXPECT_EQ(B.CipherManager1->CurrentCipherClass()->ClassName, "TCipher_Q128");
  SetText("shared keys");
  Encrypt();
  EXPECT_EQ(Text(), Encrypted("shared keys", "alpha", "beta"));
}

TEST_F(SharedSettingsTest, OstrelWritesTheSharedValuesAndNoKeyOfItsOwn) {
  Ostrel::TForm1& O = Open();
  EXPECT_EQ(Ostrel::Keys.GeneralKey1, KeySettings::DefaultGeneralKey1());
  EXPECT_EQ(Ostrel::Keys.GeneralKey2, KeySettings::DefaultGeneralKey2());
  EXPECT_TRUE(O.UseGeneralKeys1->Checked());
  EXPECT_FALSE(O.UseSpecialKeys1->Checked());
  EXPECT_TRUE(Registry::KeyExists("Software\\Tessaro")) << "its own key is opened at a read";
  EXPECT_FALSE(Stored(UseGeneralKeyValue)) << "reading writes nothing";

  TestHook::UserChoose(*O.UseSpecialKeys1);
  Ostrel::Keys.GeneralKey1 = "kept one";
  TestHook::UserChoose(*O.Exit1);
  EXPECT_FALSE(O.Showing());
  EXPECT_EQ(Unsealed(GeneralKey1Value), "kept one");
  EXPECT_EQ(Unsealed(GeneralKey2Value), KeySettings::DefaultGeneralKey2());
  ASSERT_TRUE(Stored(UseGeneralKeyValue));
  EXPECT_EQ(Stored(UseGeneralKeyValue)->Data, "0");
  EXPECT_FALSE(Registry::KeyExists("Software\\Tessaro\\Ostrel"));
  EXPECT_FALSE(Registry::KeyExists("Software\\Tessaro\\Brenvik"));

  // Brenvik finds Ostrel's key source and keys.
  Brenvik::TForm1& B = OpenBrenvik();
  EXPECT_TRUE(B.UseSpecialKeys1->Checked());
  EXPECT_FALSE(::Brenvik::Keys.UseGeneralKey);
  EXPECT_EQ(::Brenvik::Keys.GeneralKey1, "kept one");
  // And the other way round, through Brenvik's close.
  TestHook::UserChoose(*B.UseGeneralKeys1);
  TestHook::UserChoose(*B.Exit1);
  Ostrel::TForm1& Again = Open();
  EXPECT_TRUE(Again.UseGeneralKeys1->Checked());
  EXPECT_FALSE(Again.UseSpecialKeys1->Checked());
}

TEST_F(SharedSettingsTest, OstrelsGeneralKeysDialogWritesAtOnceAndCancelChangesNothing) {
  Ostrel::TForm1& O = Open();
  {
    TScript Script;
    Script.Modal(mrCancel, [](TForm& F) { static_cast<Ostrel::TForm3&>(F).EdtKey1->SetText("dropped"); });
    TestHook::UserChoose(*O.SetGeneralKeys1);
    ASSERT_EQ(Script.Shown().size(), 1u);
    EXPECT_EQ(Script.Shown()[0].Caption, "VEQ : Options");
  }
  EXPECT_EQ(Ostrel::Keys.GeneralKey1, KeySettings::DefaultGeneralKey1());
  EXPECT_FALSE(Stored(GeneralKey1Value));
  {
    TScript Script;
    SaveKeys<Ostrel::TForm3>(Script, "", "gamma");
    TestHook::UserChoose(*O.SetGeneralKeys1);
  }
  // Written before Ostrel closes; an empty key is a key.
  EXPECT_EQ(Unsealed(GeneralKey1Value), "");
  EXPECT_EQ(Unsealed(GeneralKey2Value), "gamma");
  EXPECT_FALSE(Stored(UseGeneralKeyValue));
  OpenBrenvik();
  EXPECT_EQ(::Brenvik::Keys.GeneralKey1, "");
  EXPECT_EQ(::Brenvik::Keys.GeneralKey2, "gamma");

  // Encrypting with it is refused, but what an empty key encrypted opens.
  SetText(Encrypted("empty first key", "", "gamma"));
  Decrypt();
  EXPECT_EQ(Text(), "empty first key");
}

// With both programs open, keys saved in one stay saved when the other,
// opened before, closes later; that one's close writes only what it changed
// itself.
TEST_F(SharedSettingsTest, KeysSavedInBrenvikStayWhenOstrelClosesLater) {
  Ostrel::TForm1& O = Open();
  TestHook::UserChoose(*O.UseSpecialKeys1);
  Brenvik::TForm1& B = OpenBrenvik();
  SaveKeysIn<Brenvik::TForm3>(B, "brenvik one", "brenvik two");
  TestHook::UserChoose(*B.Exit1);
  // Ostrel read the values at its start and does not see Brenvik's save.
  EXPECT_EQ(Ostrel::Keys.GeneralKey1, KeySettings::DefaultGeneralKey1());
  TestHook::UserChoose(*O.Exit1);
  ExpectStoredKeys("brenvik one", "brenvik two");
  ASSERT_TRUE(Stored(UseGeneralKeyValue));
  EXPECT_EQ(Stored(UseGeneralKeyValue)->Data, "0") << "Ostrel's own choice of special keys";

  // The next start codes with the keys saved last.
  Ostrel::TForm1& Again = Open();
  EXPECT_TRUE(Again.UseSpecialKeys1->Checked());
  TestHook::UserChoose(*Again.UseGeneralKeys1);
  EXPECT_EQ(Ostrel::Keys.GeneralKey1, "brenvik one");
  TScript Script;  // no dialog may open
  SetText("saved keys");
  Encrypt();
  EXPECT_EQ(Text(), Encrypted("saved keys", "brenvik one", "brenvik two"));
  EXPECT_TRUE(Script.Shown().empty());
}

TEST_F(SharedSettingsTest, KeysSavedInOstrelStayWhenBrenvikClosesLater) {
  Brenvik::TForm1& B = OpenBrenvik();
  Ostrel::TForm1& O = Open();
  SaveKeysIn<Ostrel::TForm3>(O, "ostrel one", "ostrel two");
  TestHook::UserChoose(*B.Exit1);
  ExpectStoredKeys("ostrel one", "ostrel two");
  // Keys saved in Brenvik after Ostrel's save are the last ones, also when
  // Ostrel closes after them.
  SaveKeysIn<Brenvik::TForm3>(OpenBrenvik(), "brenvik one", "brenvik two");
  TestHook::UserChoose(*O.Exit1);
  ExpectStoredKeys("brenvik one", "brenvik two");
}
