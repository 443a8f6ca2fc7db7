// The hash registry: the registered lines, look-up, display names,
// re-registration and module unload.
#include <gtest/gtest.h>

#include "platform/core/Module.h"
#include "cipherlib/hashes/Checksum.h"
#include "cipherlib/hashes/MD4.h"
#include "cipherlib/hashes/RipeMD.h"
#include "cipherlib/hashes/SHA.h"

namespace {

// TLine is one expected registry entry: the class name, the "display name=kind" line, and the
// digest size.
struct TLine {
  const char* ClassName;
  const char* Line;
  int32_t DigestSize;
};

// The whole list in its order, with each class's digest size.
const TLine Expected[] = {
    {"THash_MD4", "Message Digest 4=Hash", 16},
    {"THash_MD5", "Message Digest 5=Hash", 16},
    {"THash_SHA", "Secure Hash Algorithm=Hash", 20},
    {"THash_SHA1", "Secure Hash Algorithm 1=Hash", 20},
    {"THash_RipeMD128", "Ripe Message Digest 128=Hash", 16},
    {"THash_RipeMD160", "Ripe Message Digest 160=Hash", 20},
    {"THash_RipeMD256", "Ripe Message Digest 256=Hash", 32},
    {"THash_RipeMD320", "Ripe Message Digest 320=Hash", 40},
    {"THash_Haval128", "Haval-128=Hash", 16},
    {"THash_Haval160", "Haval-160=Hash", 20},
    {"THash_Haval192", "Haval-192=Hash", 24},
    {"THash_Haval224", "Haval-224=Hash", 28},
    {"THash_Haval256", "Haval-256=Hash", 32},
    {"THash_Sapphire128", "Sapphire II-128=Hash", 16},
    {"THash_Sapphire160", "Sapphire II-160=Hash", 20},
    {"THash_Sapphire192", "Sapphire II-192=Hash", 24},
    {"THash_Sapphire224", "Sapphire II-224=Hash", 28},
    {"THash_Sapphire256", "Sapphire II-256=Hash", 32},
    {"THash_Sapphire288", "Sapphire II-288=Hash", 36},
    {"THash_Sapphire320", "Sapphire II-320=Hash", 40},
    {"THash_Snefru", "Snefru-256=Hash", 32},
    {"THash_Square", "Square=Hash", 16},
    {"THash_Tiger", "Tiger=Hash", 24},
    {"THash_XOR16", "XOR-16=Checksum", 2},
    {"THash_XOR32", "XOR-32=Checksum", 4},
    {"THash_CRC16_CCITT", "CRC-16 CCITT=Checksum", 2},
    {"Thash_CRC16_Standard", "CRC-16 Standard=Checksum", 2},
    {"THash_CRC32", "CRC-32=Checksum", 4},
};

// Classes of a second module, for the cut at the first underscore and for
// unloading.
constexpr TModuleHandle OtherModule = 77;
// TwoParts is a class info owned by OtherModule, with two underscores in its name. It borrows
// THash's digest-size, reference-digest and factory functions.
const THashClassInfo TwoParts{{"THash_Two_Parts", &THash::ClassInfo, OtherModule},
                              &THash::ClassDigestSize,
                              &THash::ClassReferenceDigest,
                              &NewHashObject<THash>};
// LowerCase is owned by OtherModule too, and its prefix starts with a lower-case "Thash".
const THashClassInfo LowerCase{{"Thash_Lower_Case", &THash::ClassInfo, OtherModule},
                               &THash::ClassDigestSize,
                               &THash::ClassReferenceDigest,
                               &NewHashObject<THash>};

class Registry : public testing::Test {
protected:
  // LibraryStart fills the registry before each test.
  void SetUp() override { LibraryStart(); }
  // Leaves the list as the unit start made it.
  void TearDown() override {
    // Rebuilding comes first, then the unload clears any TwoParts or LowerCase entry a test left
    // behind.
    HashUnitInitialize();
    NotifyModuleUnload(OtherModule);
  }
};

TEST_F(Registry, HoldsTheClassesInTheirOrder) {
  const auto& L = HashClassList();
  // Expected holds 28 entries, so the list must have exactly that many, in the same order.
  ASSERT_EQ(L.size(), std::size(Expected));
  for (size_t I = 0; I < L.size(); ++I) {
    EXPECT_EQ(L[I].Class->ClassName, Expected[I].ClassName) << "line " << I + 1;
    EXPECT_EQ(L[I].Line, Expected[I].Line) << "line " << I + 1;
    EXPECT_EQ(L[I].Class->DigestSize(), Expected[I].DigestSize) << "line " << I + 1;
    // Every registered class must derive from THash.
    EXPECT_TRUE(L[I].Class->InheritsFrom(&THash::ClassInfo));
  }
  // When nothing else is chosen, RipeMD256 is the default class.
  EXPECT_EQ(DefaultHashClass(), &THash_RipeMD256::ClassInfo);
}

TEST_F(Registry, FindsByClassNameShortNameAndDisplayName) {
  const THashClass MD5 = &THash_MD5::ClassInfo;
  const struct {
    const char* Text;
    THashClass Class;
  } Cases[] = {
      {"THash_MD5", MD5},
      {"md5", MD5},
      {"Message Digest 5", MD5},
      {"message digest 5", MD5},
      {"XHash_md5", MD5},
      {"RipeMD256", &THash_RipeMD256::ClassInfo},
      {"SHA1", &THash_SHA1::ClassInfo},
      {"SHA", &THash_SHA::ClassInfo},
      {"Thash_CRC16_Standard", &Thash_CRC16_Standard::ClassInfo},
      {"THash_CRC16_Standard", &Thash_CRC16_Standard::ClassInfo},
      {"CRC-16 Standard", &Thash_CRC16_Standard::ClassInfo},
      {"CRC16_Standard", nullptr},
      {"ripe message digest 320", &THash_RipeMD320::ClassInfo},
      {"Secure_Hash", nullptr},
      {"", nullptr},
      {"MD6", nullptr},
      {" md5", nullptr},
  };
  // Lookup ignores case. Text is first compared whole with the class name, and otherwise its part
  // after the first underscore is tried. So "XHash_md5" finds MD5 but "CRC16_Standard" finds
  // nothing, because only "Standard" is left. A leading space is not trimmed, so " md5" fails, and
  // empty text finds no class.
  for (const auto& C : Cases) EXPECT_EQ(FindHashClass(C.Text), C.Class) << '"' << C.Text << '"';
}

TEST_F(Registry, TextIsCutAtItsFirstUnderscore) {
  ASSERT_TRUE(AddHashClass(&TwoParts, "Two Parts", "Hash"));
  EXPECT_EQ(FindHashClass("THash_Two_Parts"), &TwoParts);
  EXPECT_EQ(FindHashClass("two parts"), &TwoParts);
  // "Two_Parts" is cut to "Parts", which matches neither the short name nor the display name.
  EXPECT_EQ(FindHashClass("Two_Parts"), nullptr);
}

TEST_F(Registry, DisplayNames) {
  EXPECT_EQ(HashDisplayName(&THash_RipeMD160::ClassInfo), "Ripe Message Digest 160");
  EXPECT_EQ(HashDisplayName(&THash_SHA1::ClassInfo), "Secure Hash Algorithm 1");
  // A class that was never registered shows its class name; a null class shows an empty string.
  EXPECT_EQ(HashDisplayName(&TChecksum::ClassInfo), "TChecksum");
  EXPECT_EQ(HashDisplayName(nullptr), "");
  EXPECT_EQ(HashKind(&THash_MD4::ClassInfo), "Hash");

  // A blank name is derived from the class name; only an upper-case T goes.
  ASSERT_TRUE(AddHashClass(&LowerCase, " \t\r\n", "Checksum"));
  EXPECT_EQ(HashDisplayName(&LowerCase), "Lower_Case");
  // Registering MD4 again with an empty name makes its display name come from the class name.
  ASSERT_TRUE(AddHashClass(&THash_MD4::ClassInfo, "", "Hash"));
  EXPECT_EQ(HashDisplayName(&THash_MD4::ClassInfo), "MD4");
  ASSERT_TRUE(AddHashClass(&Thash_CRC16_Standard::ClassInfo, "", "Checksum"));
  EXPECT_EQ(HashDisplayName(&Thash_CRC16_Standard::ClassInfo), "CRC16_Standard");
  ASSERT_TRUE(AddHashClass(&THash_MD4::ClassInfo, "  Padded  ", "Hash"));
  EXPECT_EQ(HashDisplayName(&THash_MD4::ClassInfo), "Padded");
}

TEST_F(Registry, ReRegistrationReplacesTheLineInPlace) {
  // Position returns the list's size when the class is not in it.
  auto Position = [](THashClass C) {
    const auto& L = HashClassList();
    for (size_t I = 0; I < L.size(); ++I)
      if (L[I].Class == C) return I;
    return L.size();
  };
  const size_t Size = HashClassList().size(), Pos = Position(&THash_MD5::ClassInfo);
  // Re-registering keeps the list's size and MD5's index but replaces its line. Afterwards the old
  // display name no longer finds the class, while the short name still does.
  ASSERT_TRUE(AddHashClass(&THash_MD5::ClassInfo, "Other Name", "Kind"));
  EXPECT_EQ(HashClassList().size(), Size);
  EXPECT_EQ(Position(&THash_MD5::ClassInfo), Pos);
  EXPECT_EQ(HashClassList()[Pos].Line, "Other Name=Kind");
  EXPECT_EQ(FindHashClass("Other Name"), &THash_MD5::ClassInfo);
  EXPECT_EQ(FindHashClass("Message Digest 5"), nullptr);
  EXPECT_EQ(FindHashClass("MD5"), &THash_MD5::ClassInfo);
  // A null class is refused and leaves the list unchanged.
  EXPECT_FALSE(AddHashClass(nullptr, "x", "Hash"));
  EXPECT_EQ(HashClassList().size(), Size);
}

TEST_F(Registry, UnloadDropsTheModulesClassesOnly) {
  const size_t Size = HashClassList().size();
  // Both classes are added under OtherModule, so one unload must remove exactly these two and
  // leave the built-in classes.
  AddHashClass(&TwoParts, "", "Hash");
  AddHashClass(&LowerCase, "", "Hash");
  ASSERT_EQ(HashClassList().size(), Size + 2);
  NotifyModuleUnload(OtherModule);
  EXPECT_EQ(HashClassList().size(), Size);
  EXPECT_EQ(FindHashClass("THash_Two_Parts"), nullptr);
  EXPECT_EQ(FindHashClass("MD5"), &THash_MD5::ClassInfo);
}

TEST_F(Registry, UnitEndFreesTheList) {
  // Finalizing empties the list. AddHashClass still works afterwards, but the entry it adds
  // survives the unload that follows.
  HashUnitFinalize();
  EXPECT_TRUE(HashClassList().empty());
  EXPECT_EQ(FindHashClass("MD5"), nullptr);
  // Unhooked: an unload no longer reaches the list.
  AddHashClass(&TwoParts, "", "Hash");
  NotifyModuleUnload(OtherModule);
  EXPECT_EQ(FindHashClass("THash_Two_Parts"), &TwoParts);
}

}  // namespace
