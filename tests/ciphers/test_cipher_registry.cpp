/*
 * Checks the cipher registry after LibraryStart: its list of seventeen entries in order, with a
 * line text and a class for each, then lookup by several name forms, and the display names.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "Cipher.h"
#include "ciphers/SAFER.h"
#include "ciphers/TEA.h"

namespace {

class CipherRegistry : public ::testing::Test {
protected:
  // Runs before each test so that the registry is populated before CipherClassList or
  // FindCipherClass is called.
  void SetUp() override { LibraryStart(); }
};

}  // namespace

TEST_F(CipherRegistry, HoldsTheSeventeenClassesInOrder) {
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
  // A size mismatch stops the test here, before the loop indexes Want out of range.
  ASSERT_EQ(List.size(), std::size(Want));
  for (size_t i = 0; i < List.size(); ++i) {
    // Each Line is a display name followed by '=' and an optional note, which may be empty.
    EXPECT_EQ(List[i].Line, Want[i].Line) << i;
    EXPECT_EQ(List[i].Class->ClassName, Want[i].Class) << i;
    // Every registered class makes objects of itself.
    std::unique_ptr<TCipher> C(TCipher::Create(List[i].Class));
    ASSERT_TRUE(C) << Want[i].Class;
    EXPECT_EQ(C->ClassType(), List[i].Class);
  }
}

TEST_F(CipherRegistry, FindsByClassNameShortNameAndDisplayName) {
  // Lookup ignores case and accepts the class name, the display name and, for TEAN, the short
  // name. The underscore form "SAFER_K40" is not accepted, and the SAFER family class is not
  // found.
  struct { const char* Name; TCipherClass Class; } Cases[] = {
      {"TEA extended", &TCipher_TEAN::ClassInfo},
      {"TEAN", &TCipher_TEAN::ClassInfo},
      {"tea extended", &TCipher_TEAN::ClassInfo},
      {"TEA", &TCipher_TEA::ClassInfo},
      {"TCipher_TEAN", &TCipher_TEAN::ClassInfo},
      {"TCipher_SAFER_K40", &TCipher_SAFER_K40::ClassInfo},
      {"SAFER-K40", &TCipher_SAFER_K40::ClassInfo},
      {"safer-sk128", &TCipher_SAFER_SK128::ClassInfo},
      {"SAFER_K40", nullptr},
      {"SAFER", nullptr},  // the family class is not registered
      {"", nullptr},
  };
  for (auto c : Cases) EXPECT_EQ(FindCipherClass(c.Name), c.Class) << c.Name;
}

TEST_F(CipherRegistry, DisplayNames) {
  EXPECT_EQ(CipherDisplayName(&TCipher_SAFER_SK64::ClassInfo), "SAFER-SK64");
  EXPECT_EQ(CipherDisplayName(&TCipher_TEAN::ClassInfo), "TEA extended");
  // The family class has a display name even though it is not in the list.
  EXPECT_EQ(CipherDisplayName(&TCipher_SAFER::ClassInfo), "SAFER");
}
