/*
 * Tests the library's text formats: the registry that maps a format id to a format class, the
 * BytesToText and TextToBytes conversions that look a format up by id, and each class's own
 * Render, Parse and Accepts. The helpers Text and Parse pass a std::string's data and size to the
 * conversions, and ErrorOf turns an EStringFormat into its message so that refusals compare as
 * text. Two tests change the registry: one registers classes of module 42 and then unloads that
 * module, the other finalizes and reinitializes the unit, and each restores the formats it
 * removed. The last two tests compare MIME Base 64 against a slow model on random and hand-built
 * texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "cipherlib/Library.h"
#include "platform/core/Module.h"
#include "cipherlib/TextFormats.h"
#include "cipherlib/UtilHelpers.h"

namespace {
// Each int is cast to char, so bytes such as 0xA0 or 0 can be written as a list; Bytes({0x1F,
// 0xA0}) is a two-character string.
std::string Bytes(std::initializer_list<int> L) {
  std::string S;
  for (int B : L) S += static_cast<char>(B);
  return S;
}

// The size is narrowed to int32_t, the length type the conversions take, and the id picks the
// format through the registry.
std::string Text(const std::string& S, int32_t Id) { return BytesToText(S.data(), int32_t(S.size()), Id); }
std::string Parse(const std::string& S, int32_t Id) { return TextToBytes(S.data(), int32_t(S.size()), Id); }

// Only EStringFormat is caught, so any other exception still fails the test. "no error" is
// returned when Run finishes normally and differs from every message the tests expect.
std::string ErrorOf(const std::function<void()>& Run) {
  try {
    Run();
  } catch (const EStringFormat& E) {
    return E.what();
  }
  return "no error";
}

const int32_t AllIds[] = {1, 16, 1016, 4196, 21845, 22616};
}  // namespace

TEST(TextFormats, RegistryHoldsTheSixInOrder) {
  const TStringFormatClass Want[] = {&TStringFormat,        &TStringFormat_HEX, &TStringFormat_HEXL,
                                     &TStringFormat_MIME64, &TStringFormat_UU,  &TStringFormat_XX};
  const char* Names[] = {"copy Input to Output", "Hexadecimal", "Hexadecimal lowercase",
                         "MIME Base 64",         "UU Coding",   "XX Coding"};
  for (int I = 0; I < 6; ++I) {
    EXPECT_EQ(FindTextFormat(AllIds[I]), Want[I]);
    EXPECT_EQ(Want[I]->FormatId(), AllIds[I]);
    EXPECT_EQ(Want[I]->FormatName(), Names[I]);
  }
  // -1 is not one of the six ids but finds MIME64 as the default, while 0 and 7 find nothing.
  EXPECT_EQ(FindTextFormat(-1), &TStringFormat_MIME64);
  EXPECT_EQ(FindTextFormat(0), nullptr);
  EXPECT_EQ(FindTextFormat(7), nullptr);
  EXPECT_EQ(TStringFormat.Alphabet(), nullptr);
  // XX derives from UU and MIME64 from HEX, so a class's parent does not follow its name.
  EXPECT_TRUE(TStringFormat_XX.InheritsFrom(&TStringFormat_UU));
  EXPECT_TRUE(TStringFormat_MIME64.InheritsFrom(&TStringFormat_HEX));
}

TEST(TextFormats, AlphabetSizes) {
  // clang-format off
  struct Case { TStringFormatClass F; size_t Len; };
  // strlen measures the alphabets, so each must end in a zero byte and hold no zero byte inside.
  // They are longer than their digits: in MIME64, '=' sits at index 64 of 85.
  const Case Cases[] = {{&TStringFormat_HEX, 48}, {&TStringFormat_HEXL, 48}, {&TStringFormat_MIME64, 85},
                        {&TStringFormat_UU, 68}, {&TStringFormat_XX, 74}};
  // clang-format on
  for (const Case& C : Cases) EXPECT_EQ(std::strlen(C.F->Alphabet()), C.Len) << C.F->ClassName;
}

TEST(TextFormats, RoundTripEveryFormatAndLength) {
  for (int32_t Id : AllIds) {
    // Lengths 0 to 200 cover every remainder of three-byte groups and several UU and XX records of
    // 45 bytes.
    for (int Len = 0; Len <= 200; ++Len) {
      std::string Data(static_cast<size_t>(Len), '\0');
      for (int I = 0; I < Len; ++I) Data[I] = static_cast<char>(I * 131 + Len + 1);
      std::string T = Text(Data, Id);
      ASSERT_EQ(Parse(T, Id), Data) << "format " << Id << " length " << Len;
    }
  }
}

TEST(TextFormats, ConversionEdges) {
  EXPECT_EQ(ErrorOf([] { Text("a", 7); }), "String Format \"7\" not exists.");
  EXPECT_EQ(ErrorOf([] { Parse("a", 7); }), "String Format \"7\" not exists.");
  // Id 0 with data gives "" instead of throwing, while id 7 throws. With null data or length 0, ""
  // comes back before any look-up, so even id 7 raises nothing.
  EXPECT_EQ(BytesToText("abc", 3, 0), "");
  EXPECT_EQ(BytesToText(nullptr, 3, 7), "") << "no data: no look-up";
  EXPECT_EQ(BytesToText("abc", 0, 7), "");
  // "6162" is just "ab": the zero byte ends the input and "cd" is never read.
  EXPECT_EQ(BytesToText("ab\0cd", -1, 16), "6162") << "a negative length stops at the first zero byte";
  EXPECT_EQ(TStringFormat_HEX.Render(reinterpret_cast<const uint8_t*>("ab"), -1), "6162");
  EXPECT_EQ(TStringFormat_MIME64.Parse(nullptr, 4), "");
}

TEST(TextFormats, Hexadecimal) {
  const std::string Two = Bytes({0x1F, 0xA0});
  EXPECT_EQ(Text(Two, 16), "1FA0");
  EXPECT_EQ(Text(Two, 1016), "1fa0");
  for (int32_t Id : {16, 1016}) {
    EXPECT_EQ(Parse("1FA0", Id), Two);
    EXPECT_EQ(Parse("1fa0", Id), Two);
  }
  // clang-format off
  struct Case { const char* In; std::string Out; };
  // The cases show that hex parsing skips "$", "0x"/"0X", a trailing "h", brackets, commas and
  // blanks. A lone trailing digit is dropped, so "ABC" gives one byte. Digits cut apart by a
  // separator give nothing, as "1$2" shows. The 99 ahead of "0X12" is not kept.
  const Case Cases[] = {
      {"ABC", Bytes({0xAB})},
      {"1$2", ""},
      {"$12$34", Bytes({0x12, 0x34})},
      {"0x1F", Bytes({0x1F})},
      {"$1F", Bytes({0x1F})},
      {"1F", Bytes({0x1F})},
      {"1Fh", Bytes({0x1F})},
      {"[12, 34] (56)", Bytes({0x12, 0x34, 0x56})},
      {"99 0X12", Bytes({0x12})},
  };
  // clang-format on
  for (const Case& C : Cases) EXPECT_EQ(Parse(C.In, 16), C.Out) << C.In;
  // A non-hex letter is refused with the format's name in the message. Both hex ids accept either
  // case, but '.' is refused even by the lowercase one.
  EXPECT_EQ(ErrorOf([] { Parse("12G4", 16); }), "Input is not an valid Hexadecimal Format.");
  EXPECT_EQ(ErrorOf([] { Parse("ab", 16); }), "no error");
  EXPECT_EQ(ErrorOf([] { Parse("AB", 1016); }), "no error");
  EXPECT_EQ(ErrorOf([] { Parse("1.2", 1016); }), "Input is not an valid Hexadecimal lowercase Format.");
}

TEST(TextFormats, Base64) {
  struct Case {
    std::string In, Out;
  };
  const Case Renders[] = {{"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {"foobar", "Zm9vYmFy"}};
  for (const Case& C : Renders) {
    EXPECT_EQ(Text(C.In, 4196), C.Out);
    EXPECT_EQ(Parse(C.Out, 4196), C.In);
  }
  const std::string Long = "The quick brown fox jumps over the lazy dog";
  const std::string Plain = Text(Long, 4196);
  std::string Broken;
  // "\r\n" follows every tenth character (I % 10 == 9), as wrapped text would, after indices 9,
  // 19, 29 and so on.
  for (size_t I = 0; I < Plain.size(); ++I) Broken += Plain[I] + std::string(I % 10 == 9 ? "\r\n" : "");
  // Line breaks, surrounding blanks, braces with " - " in the middle, and a missing pad must each
  // parse back to the same 43 bytes.
  const std::string Variants[] = {Broken, " " + Plain + " ", "{" + Plain.substr(0, 20) + " - " + Plain.substr(20) + "}",
                                  Plain.substr(0, Plain.size() - 1) /* its one "=" missing */};
  for (const std::string& V : Variants) EXPECT_EQ(Parse(V, 4196), Long) << V;
  // Unpadded text still parses, and a text of only "=" gives no bytes.
  EXPECT_EQ(Parse("YQ", 4196), "a");
  EXPECT_EQ(Parse("YWI", 4196), "ab");
  EXPECT_EQ(Parse("====", 4196), "");
  // '#' and '.' are neither coding characters nor separators, so TextToBytes refuses them.
  EXPECT_EQ(ErrorOf([] { Parse("YW#I", 4196); }), "Input is not an valid MIME Base 64 Format.");
  EXPECT_EQ(ErrorOf([] { Parse("YW.I", 4196); }), "Input is not an valid MIME Base 64 Format.");
}

TEST(TextFormats, UUAndXXRecords) {
  // One record is a count character followed by four characters for each three bytes, with no line
  // end. One byte still takes a full group.
  EXPECT_EQ(Text("abc", 21845), "#86)C");
  EXPECT_EQ(Text("abc", 22616), "1MK7X");
  EXPECT_EQ(Text("a", 21845), "!80``");
  // 46 bytes make a full record of 45 (count 'M', 1+60 characters) and a record of 1 byte (count
  // '!' at index 61, 5 characters), 66 in all.
  const std::string D46(46, 'z');
  const std::string UU46 = Text(D46, 21845);
  ASSERT_EQ(UU46.size(), 66u);
  EXPECT_EQ(UU46[0], 'M');
  EXPECT_EQ(UU46[61], '!');
  EXPECT_EQ(Parse(UU46, 21845), D46);
  EXPECT_EQ(Parse(Text(D46, 22616), 22616), D46);
  // XX writes the count 45 as 'h'.
  EXPECT_EQ(Text(std::string(45, 'z'), 22616)[0], 'h');

  // Shapes that do not add up are refused, for either format.
  const char* Refused[] = {"#86)C\r\n", " #86)C", "#86)", "N" /* count 46 */, "#86)C~"};
  // These are refused: a trailing line end, a leading blank, a short group, a count of 46 above
  // the 45 a record holds, and one extra character. A blank inside a record is skipped.
  for (const char* T : Refused)
    EXPECT_EQ(ErrorOf([T] { Parse(T, 21845); }), "Input is not an valid UU Coding Format.") << T;
  EXPECT_EQ(ErrorOf([] { Parse("1MK7X\n", 22616); }), "Input is not an valid XX Coding Format.");
  EXPECT_EQ(Parse("#86 )C", 21845), "abc") << "a blank inside a record is skipped";
}

TEST(TextFormats, OverlongRecordsNeverWriteBeyondTheirRoom) {
  // Short records pass the check but their groups borrow characters of the
  // following records, which then read as large counts.
  std::string T;
  // Sixty characters of "!__" pass the shape check in Accepts, but both TextToBytes and the
  // class's own Parse must throw.
  for (int I = 0; I < 20; ++I) T += "!__";
  EXPECT_TRUE(TStringFormat_UU.Accepts(T.data(), int32_t(T.size()), true));
  EXPECT_EQ(ErrorOf([&] { Parse(T, 21845); }), "Input is not an valid UU Coding Format.");
  EXPECT_THROW(TStringFormat_UU.Parse(T.data(), int32_t(T.size())), EStringFormat);

  // A last record of 45 bytes, a count that passes, with no characters left
  // for them: only the room check stops it before it writes past the text.
  const struct {
    TStringFormatClass Format;
    const char* Text;
    const char* Error;
  } Cases[] = {{&TStringFormat_UU, "!AB!CM", "Input is not an valid UU Coding Format."},
               {&TStringFormat_XX, "-VW-Xh", "Input is not an valid XX Coding Format."}};
  for (const auto& C : Cases) {
    const std::string Text = C.Text;
    // Accepts passes each text, so only the conversion's own checks refuse it, through TextToBytes
    // and through Parse alike.
    EXPECT_TRUE(C.Format->Accepts(Text.data(), int32_t(Text.size()), true)) << Text;
    EXPECT_EQ(ErrorOf([&] { Parse(Text, C.Format->FormatId()); }), C.Error) << Text;
    EXPECT_EQ(ErrorOf([&] { C.Format->Parse(Text.data(), int32_t(Text.size())); }), C.Error) << Text;
  }
}

TEST(TextFormats, ShortClassNameAndCharIndex) {
  // The cases show the name losing its leading part up to the first underscore: "THash_RipeMD_256"
  // keeps the later one. A name with no underscore comes back unchanged.
  EXPECT_EQ(ShortClassName(TStringFormat_MIME64.ClassName), "MIME64");
  EXPECT_EQ(ShortClassName("TObject"), "TObject");
  EXPECT_EQ(ShortClassName("THash_RipeMD_256"), "RipeMD_256");
  EXPECT_EQ(ShortClassName(""), "");
  // Only the first Len characters are searched: 'c' is found at 2 of 6 but not within 2, and
  // length 0 finds nothing. With no length given, the whole zero-terminated alphabet is searched.
  EXPECT_EQ(CharIndex('c', "abcabc", 6), 2);
  EXPECT_EQ(CharIndex('c', "abcabc", 2), -1);
  EXPECT_EQ(CharIndex('a', "abc", 0), -1);
  EXPECT_EQ(CharIndex('=', TStringFormat_MIME64.Alphabet()), 64);
  EXPECT_EQ(CharIndex('\r', TStringFormat_XX.Alphabet()), 73);
}

namespace {
// clang-format off
const TStringFormatInfo TStringFormat_HEX2{
    {"TStringFormat_HEX2", &TStringFormat_HEX, 42}, TStringFormat_HEX.Parse,
    [](const uint8_t*, int32_t) { return std::string("replaced"); }, [] { return ShortClassName("TStringFormat_HEX2"); },
    [] { return int32_t(16); }, TStringFormat_HEX.Accepts, TStringFormat_HEX.Alphabet};
// It claims id -1, yet after registration -1 still finds MIME64.
const TStringFormatInfo TStringFormat_None{
    {"TStringFormat_None", &TStringFormat, 42}, TStringFormat.Parse, TStringFormat.Render,
    [] { return std::string("None"); }, [] { return int32_t(-1); }, TStringFormat.Accepts, TStringFormat.Alphabet};
// Id 77 is used by none of the six built-in formats, so finding it proves the class was added.
const TStringFormatInfo TStringFormat_Extra{
    {"TStringFormat_Extra", &TStringFormat, 42}, TStringFormat.Parse, TStringFormat.Render,
    [] { return std::string("Extra"); }, [] { return int32_t(77); }, TStringFormat.Accepts, TStringFormat.Alphabet};
// clang-format on
}  // namespace

TEST(TextFormats, ReRegistrationAndModuleUnload) {
  const TStringFormatClass New[] = {&TStringFormat_HEX2, nullptr, &TStringFormat_None, &TStringFormat_Extra};
  RegisterTextFormats(New, 3);
  // HEX2 replaces HEX for id 16, so Text now runs HEX2's Render.
  EXPECT_EQ(FindTextFormat(16), &TStringFormat_HEX2);
  EXPECT_EQ(Text("ab", 16), "replaced");
  EXPECT_EQ(FindTextFormat(77), &TStringFormat_Extra);
  EXPECT_EQ(FindTextFormat(-1), &TStringFormat_MIME64);

  // Module 42 goes away: its classes leave the registry.
  NotifyModuleUnload(42);
  EXPECT_EQ(FindTextFormat(16), nullptr);
  EXPECT_EQ(FindTextFormat(77), nullptr);
  EXPECT_EQ(FindTextFormat(1016), &TStringFormat_HEXL);
  const TStringFormatClass Back[] = {&TStringFormat_HEX};
  RegisterTextFormats(Back, 0);
  EXPECT_EQ(FindTextFormat(16), &TStringFormat_HEX);
}

TEST(TextFormats, UnitEndForgetsTheRegistry) {
  // After LibraryStart, UtilUnitFinalize empties the registry: even -1 loses its default and
  // throws. UtilUnitInitialize brings the formats back.
  LibraryStart();
  UtilUnitFinalize();
  EXPECT_EQ(FindTextFormat(4196), nullptr);
  EXPECT_EQ(ErrorOf([] { Text("a", -1); }), "String Format \"-1\" not exists.");
  NotifyModuleUnload(MainModule);  // unhooked: nothing to drop, nothing breaks
  UtilUnitInitialize();
  EXPECT_EQ(FindTextFormat(-1), &TStringFormat_MIME64);
  EXPECT_EQ(Text("a", 16), "61");
}

namespace {
// Base 64 read and written the slow, literal way: a copy of the text, the
// count, the "=" appended, then group after group. Every quicker road of the
// library must agree with it on any text.
const std::string B64Coding = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
// With B64Coding, these make up everything ModelMime64Accepts lets through; any other character
// makes TextToBytes refuse.
const std::string B64Separators = " $()[]{},;:-_\\*\"'\t\n\r";

// The model counts coding characters (with '='), pads to a multiple of four, and expects N*3/4
// bytes, less one for each '=' read. For "YQ": N=2 becomes 4, so Remaining is 3; the two '=' cut
// it to 1, three bytes are written, Pos moves 1, and the result is "a".
std::string ModelMime64Parse(std::string Copy) {
  int64_t N = 0;
  for (char C : Copy) N += B64Coding.find(C) != std::string::npos;
  for (; N % 4; ++N) Copy += '=';
  int64_t Remaining = N * 3 / 4, Pos = 0;
  // Three bytes of room are added because every group writes three bytes, even when fewer of them
  // count.
  std::string Out(static_cast<size_t>(Remaining + 3), '\0');
  size_t I = 0;
  while (Remaining > 0) {
    uint32_t G = 0;
    for (int Found = 0; Found < 4 && I < Copy.size(); ++I) {
      const size_t V = B64Coding.find(Copy[I]);
      if (V == std::string::npos) continue;
      ++Found;
      G <<= 6;
      if (V == 64)
        --Remaining;
      else
        G |= static_cast<uint32_t>(V);
    }
    for (int K = 0; K < 3; ++K) Out[static_cast<size_t>(Pos + K)] = static_cast<char>(G >> (16 - 8 * K));
    Pos += std::min<int64_t>(3, Remaining);
    Remaining -= 3;
  }
  // Extra '=' can drive Pos below zero. For "====", Remaining goes from 3 to -1 and Pos becomes
  // -1, so the result is empty.
  Out.resize(static_cast<size_t>(std::max<int64_t>(Pos, 0)));
  return Out;
}

bool ModelMime64Accepts(const std::string& T) {
  for (char C : T)
    if (B64Coding.find(C) == std::string::npos && B64Separators.find(C) == std::string::npos) return false;
  return true;
}

// Three bytes become 24 bits. The group writes one more character than it has bytes, then '=' to
// fill four: a single byte gives two characters and "==".
std::string ModelMime64Render(const std::string& Data) {
  std::string Out;
  for (size_t I = 0; I < Data.size(); I += 3) {
    uint32_t G = 0;
    for (size_t K = 0; K < 3; ++K) G = G << 8 | (I + K < Data.size() ? uint8_t(Data[I + K]) : 0u);
    const size_t Chars = std::min<size_t>(Data.size() - I, 3) + 1;
    for (size_t K = 0; K < 4; ++K) Out += K < Chars ? B64Coding[(G >> (18 - 6 * K)) & 63] : '=';
  }
  return Out;
}

// Parse alone skips what the alphabet lacks; TextToBytes refuses it.
void ExpectMime64AsModel(const std::string& T) {
  // Parse is compared on every text, the empty one included; TextToBytes is compared only on texts
  // that are not empty.
  const std::string Want = ModelMime64Parse(T);
  ASSERT_EQ(TStringFormat_MIME64.Parse(T.data(), int32_t(T.size())), Want) << "[" << T << "]";
  if (T.empty()) return;
  if (ModelMime64Accepts(T))
    ASSERT_EQ(Parse(T, 4196), Want) << "[" << T << "]";
  else
    ASSERT_EQ(ErrorOf([&] { Parse(T, 4196); }), "Input is not an valid MIME Base 64 Format.") << "[" << T << "]";
}
}  // namespace

TEST(TextFormats, Base64AgreesWithTheRulesOnRandomTexts) {
  // A fixed seed makes a failing round repeat exactly.
  std::mt19937 R(4196);
  // The explicit length 16 keeps the literal's own characters, and the zero byte is appended after
  // it.
  const std::string Odd = std::string("#.!%&<>?@^`|~\x7f\x80\xff", 16) + '\0';
  for (int Round = 0; Round < 20000; ++Round) {
    // Mostly coding characters, with "=", separators and, in some rounds,
    // characters outside the alphabet strewn at the rates of the round.
    const int Pads = Round % 5, Seps = Round % 7 * 8, Bad = Round % 3 == 0 ? 2 : 0;
    // Every fiftieth round takes a longer text, up to 399 characters.
    const size_t Len = Round % 50 == 0 ? R() % 400 : R() % 40;
    std::string T;
    for (size_t K = 0; K < Len; ++K) {
      const int X = static_cast<int>(R() % 100);
      if (X < Pads)
        T += '=';
      else if (X < Pads + Seps)
        T += B64Separators[R() % B64Separators.size()];
      else if (X < Pads + Seps + Bad)
        T += Odd[R() % Odd.size()];
      else
        T += B64Coding[R() % 64];
    }
    ExpectMime64AsModel(T);
  }
}

TEST(TextFormats, Base64AroundGroupsAndWords) {
  // Texts of every length around the four characters and eight bytes the
  // library takes at a time, each with one odd character put at every place.
  std::mt19937 R(64);
  for (size_t Len = 0; Len <= 40; ++Len) {
    std::string Data(Len, '\0');
    for (char& C : Data) C = static_cast<char>(R());
    const std::string Text = BytesToText(Data.data(), int32_t(Len), 4196);
    ASSERT_EQ(Text, ModelMime64Render(Data)) << "length " << Len;
    if (Len == 0) continue;
    ExpectMime64AsModel(Text);
    // With no '=', find returns npos and substr keeps the whole text.
    ExpectMime64AsModel(Text.substr(0, Text.find('=')));  // padding left out
    // At runs up to the size itself, so each piece is also put at the end.
    for (size_t At = 0; At <= Text.size(); ++At)
      for (const char* Put : {"\r\n", " ", "=", "#", "==", "A"})
        ExpectMime64AsModel(Text.substr(0, At) + Put + Text.substr(At));
  }
  // Padding in the middle: the rules stop early or trim what came before.
  for (const char* T : {"AAAA====", "AAAA=AAA", "YQ==YWI=", "=YWJj", "YW=Jj ZA", "AAAAAAAA=", "====AAAA#"})
    ExpectMime64AsModel(T);
}
