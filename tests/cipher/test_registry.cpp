/*
 * Tests the cipher class registry, an ordered list of entries that each pair a class with a
 * "Name=Description" line and can be searched by full class name, short class name or display
 * name. The fixture calls LibraryStart before each test, then tests re-register entries, add a
 * local plug-in class and drop it by its module handle. Tests that change the list put it back
 * before they end: Q128's line is restored to "Q128=", and the plug-in is dropped through
 * DropModuleCipherClasses, so later tests see the same seventeen entries.
 */
#include <algorithm>

#include "tests/cipher/CipherTestUtil.h"
#include "cipherlib/ciphers/Blowfish.h"
#include "cipherlib/ciphers/Q128.h"
#include "cipherlib/ciphers/SAFER.h"
#include "cipherlib/ciphers/TEA.h"

namespace {

// A class of another module, to register and drop in the tests.
constexpr TModuleHandle PlugInModule = 77;
// A minimal cipher whose ClassInfo carries module handle 77. Only that handle lets
// DropModuleCipherClasses remove it while the built-in classes stay.
class TCipher_Plug_In : public TCipher {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_Plug_In(TProtection* P = nullptr) : TCipher(&ClassInfo, P) {}
};
TCipherGeometry PlugInGeometry() { return {8, 8, 8}; }
// The first group holds the class name, the parent class and the owning module. The other members
// give the geometry, the known-answer check and the factory used by TCipher::Create.
const TCipherClassInfo TCipher_Plug_In::ClassInfo = {{"TCipher_Plug_In", &TCipher::ClassInfo, PlugInModule},
                                                     PlugInGeometry,
                                                     KnownAnswerOf<TCipher_Plug_In>,
                                                     NewCipher<TCipher_Plug_In>};

const TCipherClass Blowfish = &TCipher_Blowfish::ClassInfo;
const TCipherClass Q128 = &TCipher_Q128::ClassInfo;
const TCipherClass PlugIn = &TCipher_Plug_In::ClassInfo;

class Registry : public ::testing::Test {
protected:
  void SetUp() override { LibraryStart(); }
  // Linear search by class pointer. It returns the list size when the class is absent, so LineOf's
  // at() then throws std::out_of_range rather than reading past the end.
  static size_t IndexOf(TCipherClass C) {
    const auto& L = CipherClassList();
    return std::find_if(L.begin(), L.end(), [C](const TCipherListEntry& E) { return E.Class == C; }) - L.begin();
  }
  static const std::string& LineOf(TCipherClass C) { return CipherClassList().at(IndexOf(C)).Line; }
};

// The list must match the table entry for entry, both the exact line text and the class name.
// Blowfish must be the default class.
TEST_F(Registry, HoldsTheClassesInOrder) {
  const struct {
    const char* Line;
    const char* Class;
  } Want[] = {
      {"3Way=", "TCipher_3Way"},
      {"Blowfish=", "TCipher_Blowfish"},
      {"Gost=", "TCipher_Gost"},
      {"IDEA=free for non-commercial", "TCipher_IDEA"},
      {"Q128=", "TCipher_Q128"},
      {"SAFER-K40=", "TCipher_SAFER_K40"},
      {"SAFER-SK40=Keyscheduling", "TCipher_SAFER_SK40"},
      {"SAFER-K64=", "TCipher_SAFER_K64"},
      {"SAFER-SK64=Keyscheduling", "TCipher_SAFER_SK64"},
      {"SAFER-K128=", "TCipher_SAFER_K128"},
      {"SAFER-SK128=Keyscheduling", "TCipher_SAFER_SK128"},
      {"SCOP=", "TCipher_SCOP"},
      {"Shark=", "TCipher_Shark"},
      {"Square=", "TCipher_Square"},
      {"TEA=", "TCipher_TEA"},
      {"TEA extended=", "TCipher_TEAN"},
      {"Twofish=", "TCipher_Twofish"},
  };
  const auto& List = CipherClassList();
  ASSERT_EQ(List.size(), std::size(Want));
  for (size_t i = 0; i < List.size(); ++i) {
    EXPECT_EQ(List[i].Line, Want[i].Line) << i;
    EXPECT_EQ(List[i].Class->ClassName, Want[i].Class) << i;
  }
  EXPECT_EQ(DefaultCipherClass(), Blowfish);
  // A second start adds nothing.
  CipherUnitInitialize();
  EXPECT_EQ(CipherClassList().size(), std::size(Want));
  // Finalize leaves the count unchanged as well.
  CipherUnitFinalize();
  EXPECT_EQ(CipherClassList().size(), std::size(Want));
}

// The table shows that lookup ignores case. It accepts the full class name, the display name from
// the line, the short class name, or that name behind a single prefix ending in an underscore
// ("x_Q128", "Cipher_Q128"). It rejects two such prefixes ("a_b_Q128"), truncated or extended
// names and the empty string.
TEST_F(Registry, FindsByClassNameShortNameAndDisplayName) {
  const TCipherClass TEA = &TCipher_TEA::ClassInfo, TEAN = &TCipher_TEAN::ClassInfo;
  const TCipherClass K40 = &TCipher_SAFER_K40::ClassInfo;
  const struct {
    const char* Name;
    TCipherClass Expected;
  } Cases[] = {
      {"TCipher_Q128", Q128},
      {"Q128", Q128},
      {"q128", Q128},
      {"Cipher_Q128", Q128},
      {"x_Q128", Q128},
      {"BLOWFISH", Blowfish},
      {"TCipher_Blowfish", Blowfish},
      {"TEA extended", TEAN},
      {"TEAN", TEAN},
      {"tea extended", TEAN},
      {"TEA", TEA},
      {"TCipher_TEAN", TEAN},
      {"TCipher_SAFER_K40", K40},
      {"SAFER-K40", K40},
      {"safer-sk128", &TCipher_SAFER_SK128::ClassInfo},
      {"SAFER_K40", nullptr},
      {"SAFER", nullptr},  // the family class is not registered
      {"", nullptr},
      {"Q128_", nullptr},
      {"TCipher_Q12", nullptr},
      {"Nothing", nullptr},
      {"a_b_Q128", nullptr},
  };
  for (const auto& C : Cases) EXPECT_EQ(FindCipherClass(C.Name), C.Expected) << '"' << C.Name << '"';
}

// Re-registering keeps the position and the count. The name is trimmed of surrounding whitespace
// ("  Quick\t" becomes "Quick"), but the description is stored as given, trailing space included.
// A null class is refused and adds nothing.
TEST_F(Registry, ReRegisteringReplacesTheLineInPlace) {
  const size_t Position = IndexOf(Q128), Count = CipherClassList().size();
  EXPECT_TRUE(AddCipherClass(Q128, "  Quick\t", "a description "));
  EXPECT_EQ(IndexOf(Q128), Position);
  EXPECT_EQ(CipherClassList().size(), Count);
  EXPECT_EQ(LineOf(Q128), "Quick=a description ");
  EXPECT_EQ(CipherDisplayName(Q128), "Quick");
  EXPECT_EQ(CipherDescription(Q128), "a description ");
  EXPECT_EQ(FindCipherClass("quick"), Q128);
  // A blank name is derived from the class name.
  EXPECT_TRUE(AddCipherClass(Q128, " \r\n", ""));
  // The derived name also restores Q128's line as listed in HoldsTheClassesInOrder.
  EXPECT_EQ(LineOf(Q128), "Q128=");
  EXPECT_FALSE(AddCipherClass(nullptr, "None", ""));
  EXPECT_EQ(CipherClassList().size(), Count);
}

// The display name is the text before '=' in a class's line. Without a line it is the class name
// minus "TCipher_", and TCipher itself has no such prefix, so it stays "TCipher". An unregistered
// class has an empty description.
TEST_F(Registry, DisplayNames) {
  EXPECT_EQ(CipherDisplayName(&TCipher_SAFER_SK64::ClassInfo), "SAFER-SK64");
  EXPECT_EQ(CipherDisplayName(&TCipher_TEAN::ClassInfo), "TEA extended");
  EXPECT_EQ(CipherDisplayName(Blowfish), "Blowfish");
  // A class without a line shows its short class name.
  EXPECT_EQ(CipherDisplayName(&TCipher_SAFER::ClassInfo), "SAFER");
  EXPECT_EQ(CipherDisplayName(PlugIn), "Plug_In");
  EXPECT_EQ(CipherDisplayName(&TCipher::ClassInfo), "TCipher");
  EXPECT_EQ(CipherDescription(PlugIn), "");
}

TEST_F(Registry, ModuleUnloadDropsThatModulesClasses) {
  const size_t Count = CipherClassList().size();
  ASSERT_TRUE(AddCipherClass(PlugIn, "", "from a module"));
  EXPECT_EQ(LineOf(PlugIn), "Plug_In=from a module");
  // A new class is appended, so its index equals the old count.
  EXPECT_EQ(IndexOf(PlugIn), Count);
  // Its short class name holds an underscore: the full class name finds it,
  // the short name does not.
  EXPECT_EQ(FindCipherClass("TCipher_Plug_In"), PlugIn);
  EXPECT_EQ(FindCipherClass("Plug_In"), nullptr);
  // Re-registering under a name without an underscore makes the class findable by display name, in
  // any case.
  ASSERT_TRUE(AddCipherClass(PlugIn, "PlugIn", ""));
  EXPECT_EQ(FindCipherClass("plugin"), PlugIn);
  DropModuleCipherClasses(PlugInModule);
  EXPECT_EQ(CipherClassList().size(), Count);
  EXPECT_EQ(FindCipherClass("PlugIn"), nullptr);
  // Only classes of module 77 go; Q128 is still found.
  EXPECT_EQ(FindCipherClass("Q128"), Q128);
}

// Both entries answer to "Blowfish", and lookup returns the one earlier in the list. The drop at
// the end keeps the list unchanged for other tests.
TEST_F(Registry, EarlierClassWinsASharedName) {
  ASSERT_TRUE(AddCipherClass(PlugIn, "Blowfish", ""));
  EXPECT_EQ(FindCipherClass("Blowfish"), Blowfish);
  DropModuleCipherClasses(PlugInModule);
}

}  // namespace
