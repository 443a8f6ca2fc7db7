// The six text formats of byte data and their registry.
#include <array>
#include <cstring>
#include <vector>

#include "VexelConst.h"
#include "VexelUtil.h"

namespace {

// ---------------------------------------------------------------- common

// Len below 0 means: up to the first zero byte.
int32_t EffectiveLength(const void* Data, int32_t Len) {
  if (!Data) return 0;
  if (Len < 0) return static_cast<int32_t>(std::strlen(static_cast<const char*>(Data)));
  return Len;
}

std::string ReplaceD(std::string_view Fmt, int32_t Value) {
  std::string Out(Fmt);
  size_t P = Out.find("%d");
  if (P != std::string::npos) Out.replace(P, 2, std::to_string(Value));
  return Out;
}

[[noreturn]] void RaiseInvalid(const TStringFormatInfo& F) {
  throw EStringFormat(FormatMessage(VexelConst::sInvalidStringFormat, F.FormatName()));
}

// Every character of the text occurs in the whole alphabet, case exact.
bool AllInAlphabet(const char* Alphabet, const void* Data, int32_t Len) {
  bool In[256] = {};
  for (const char* A = Alphabet; *A; ++A) In[static_cast<uint8_t>(*A)] = true;
  auto* P = static_cast<const uint8_t*>(Data);
  for (int32_t I = 0; I < Len; ++I)
    if (!In[P[I]]) return false;
  return true;
}

// ---------------------------------------------------------------- copy

std::string CopyParse(const char* Text, int32_t Len) {
  Len = EffectiveLength(Text, Len);
  return Len > 0 ? std::string(Text, static_cast<size_t>(Len)) : std::string();
}

std::string CopyRender(const uint8_t* Data, int32_t Len) {
  Len = EffectiveLength(Data, Len);
  return Len > 0 ? std::string(reinterpret_cast<const char*>(Data), static_cast<size_t>(Len)) : std::string();
}

bool AcceptsAll(const void*, int32_t, bool) { return true; }

// ---------------------------------------------------------------- hexadecimal

const char HexAlphabet[] = "0123456789ABCDEFX$ abcdefhHx()[]{},;:-_/\\*+\"'\t\n\r";
const char HexLAlphabet[] = "0123456789abcdefX$ ABCDEFhHx()[]{},;:-_/\\*+\"'\t\n\r";

std::string HexRender(const char* Alphabet, const uint8_t* Data, int32_t Len) {
  Len = EffectiveLength(Data, Len);
  std::string Out;
  Out.reserve(static_cast<size_t>(Len) * 2);
  for (int32_t I = 0; I < Len; ++I) {
    Out += Alphabet[Data[I] >> 4];
    Out += Alphabet[Data[I] & 15];
  }
  return Out;
}

// Both hexadecimal formats read digits, X and $ in either case alike.
std::string HexParse(const char* Text, int32_t Len) {
  Len = EffectiveLength(Text, Len);
  if (Len <= 0) return {};
  static const char Marks[] = "0123456789abcdefx$";
  std::string Out(static_cast<size_t>(Len / 2 + 1), '\0');
  size_t Pos = 0;
  int32_t Digits = 0;
  bool PrefixSeen = false;
  for (int32_t I = 0; I < Len; ++I) {
    int32_t V = CharIndex(LowerAscii(Text[I]), Marks, 18);
    if (V < 0) continue;
    if (V >= 16) {
      // The first prefix drops everything before it; later ones are noise.
      if (!PrefixSeen) {
        PrefixSeen = true;
        Pos = 0;
        Digits = 0;
      }
      continue;
    }
    if (Digits % 2 == 0) {
      Out[Pos] = static_cast<char>(V << 4);
    } else {
      Out[Pos] = static_cast<char>(Out[Pos] | V);
      ++Pos;
    }
    ++Digits;
  }
  Out.resize(Pos);
  return Out;
}

std::string HexUpperRender(const uint8_t* Data, int32_t Len) { return HexRender(HexAlphabet, Data, Len); }
std::string HexLowerRender(const uint8_t* Data, int32_t Len) { return HexRender(HexLAlphabet, Data, Len); }
bool HexAccepts(const void* Data, int32_t Len, bool IsText) { return !IsText || AllInAlphabet(HexAlphabet, Data, Len); }
bool HexLAccepts(const void* Data, int32_t Len, bool IsText) { return !IsText || AllInAlphabet(HexLAlphabet, Data, Len); }

// ---------------------------------------------------------------- base 64

constexpr char Mime64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="
    " $()[]{},;:-_\\*\"'\t\n\r";

// The value of each character among the 64 coding characters and "=" (64);
// -1 for the others. One look-up per character instead of a search.
constexpr std::array<int8_t, 256> Mime64Values = [] {
  std::array<int8_t, 256> T{};
  T.fill(-1);
  for (int I = 0; I < 65; ++I) T[static_cast<uint8_t>(Mime64Alphabet[I])] = static_cast<int8_t>(I);
  return T;
}();

inline int32_t Mime64Value(char C) { return Mime64Values[static_cast<uint8_t>(C)]; }

std::string Mime64Render(const uint8_t* Data, int32_t Len) {
  Len = EffectiveLength(Data, Len);
  std::string Out(static_cast<size_t>((Len + 2) / 3) * 4, '=');
  char* O = Out.data();
  for (int32_t I = 0; I < Len; I += 3, O += 4) {
    int32_t Have = std::min(3, Len - I);
    uint32_t G = uint32_t(Data[I]) << 16;
    if (Have > 1) G |= uint32_t(Data[I + 1]) << 8;
    if (Have > 2) G |= Data[I + 2];
    O[0] = Mime64Alphabet[(G >> 18) & 63];
    O[1] = Mime64Alphabet[(G >> 12) & 63];
    if (Have > 1) O[2] = Mime64Alphabet[(G >> 6) & 63];
    if (Have > 2) O[3] = Mime64Alphabet[G & 63];
  }
  return Out;
}

// Separators anywhere are skipped and missing "=" padding is supplied.
std::string Mime64Parse(const char* Text, int32_t Len) {
  Len = EffectiveLength(Text, Len);
  if (Len <= 0) return {};
  std::string Copy(Text, static_cast<size_t>(Len));
  // The 65 characters by their ranges rather than the table, so that the
  // count runs on whole vectors.
  int32_t Counted = 0;
  for (char Ch : Copy) {
    const auto C = static_cast<uint8_t>(Ch);
    Counted += (uint8_t(C - 'A') < 26) | (uint8_t(C - 'a') < 26) | (uint8_t(C - '0') < 10) | (C == '+') |
               (C == '/') | (C == '=');
  }
  int64_t N = Counted;
  while (N % 4) {
    Copy += '=';
    ++N;
  }
  int64_t Remaining = N * 3 / 4;
  std::string Out(static_cast<size_t>(Remaining + 3), '\0');
  int64_t Pos = 0;
  size_t I = 0;
  while (Remaining > 0) {
    // Four coding characters in a row, not the last group: the common case.
    if (Remaining > 3 && I + 4 <= Copy.size()) {
      const int32_t A = Mime64Value(Copy[I]), B = Mime64Value(Copy[I + 1]), C = Mime64Value(Copy[I + 2]),
                    D = Mime64Value(Copy[I + 3]);
      if (((A | B | C | D) & ~63) == 0) {
        const uint32_t G = uint32_t(A) << 18 | uint32_t(B) << 12 | uint32_t(C) << 6 | uint32_t(D);
        Out[Pos] = static_cast<char>(G >> 16);
        Out[Pos + 1] = static_cast<char>(G >> 8);
        Out[Pos + 2] = static_cast<char>(G);
        Pos += 3;
        Remaining -= 3;
        I += 4;
        continue;
      }
    }
    uint32_t G = 0;
    for (int Found = 0; Found < 4 && I < Copy.size(); ++I) {
      int32_t V = Mime64Value(Copy[I]);
      if (V < 0) continue;
      ++Found;
      G <<= 6;
      if (V == 64)
        --Remaining;
      else
        G |= static_cast<uint32_t>(V);
    }
    // Pos is never negative here: it only goes below zero on the last group.
    Out[Pos] = static_cast<char>(G >> 16);
    Out[Pos + 1] = static_cast<char>(G >> 8);
    Out[Pos + 2] = static_cast<char>(G);
    Pos += Remaining > 3 ? 3 : Remaining;
    Remaining -= 3;
  }
  Out.resize(Pos > 0 ? static_cast<size_t>(Pos) : 0);
  return Out;
}

// ---------------------------------------------------------------- UU and XX

const char UUAlphabet[] =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    " \t\n\r";
const char XXAlphabet[] =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    " \"()[]'\t\n\r";
constexpr int32_t RecordBytes = 45;

std::string RecordRender(const char* Alphabet, const uint8_t* Data, int32_t Len) {
  Len = EffectiveLength(Data, Len);
  std::string Out;
  for (int32_t Start = 0; Start < Len; Start += RecordBytes) {
    int32_t Count = std::min(RecordBytes, Len - Start);
    Out += Alphabet[Count];
    for (int32_t I = 0; I < Count; I += 3) {
      const uint8_t* P = Data + Start + I;
      uint32_t G = uint32_t(P[0]) << 16;
      if (I + 1 < Count) G |= uint32_t(P[1]) << 8;
      if (I + 2 < Count) G |= P[2];
      for (int Shift = 18; Shift >= 0; Shift -= 6) Out += Alphabet[(G >> Shift) & 63];
    }
  }
  return Out;
}

std::string RecordParse(const TStringFormatInfo& F, const char* Text, int32_t Len) {
  Len = EffectiveLength(Text, Len);
  if (Len <= 0) return {};
  const char* Alphabet = F.Alphabet();
  std::string Out(static_cast<size_t>(Len), '\0');
  int32_t Pos = 0;
  int32_t I = 0;
  while (I < Len) {
    int32_t Count = CharIndex(Text[I], Alphabet, 64);
    if (Count < 0 || Count > RecordBytes) RaiseInvalid(F);
    ++I;
    while (Count > 0) {
      uint32_t G = 0;
      for (int Found = 0; Found < 4 && I < Len; ++I) {
        int32_t V = CharIndex(Text[I], Alphabet, 64);
        if (V < 0) continue;
        ++Found;
        G = G * 64 + static_cast<uint32_t>(V);
      }
      int32_t Take = Count > 3 ? 3 : Count;
      // Records that borrow characters of the next one can claim more bytes
      // than the text has room for: such a text is not valid.
      if (Pos + Take > Len) RaiseInvalid(F);
      for (int32_t K = 0; K < Take; ++K) Out[Pos + K] = static_cast<char>(G >> (16 - 8 * K));
      Pos += Take;
      Count -= 3;
    }
  }
  Out.resize(static_cast<size_t>(Pos));
  return Out;
}

bool RecordAccepts(const char* Alphabet, const void* Data, int32_t Len) {
  auto* P = static_cast<const char*>(Data);
  int32_t Whole = static_cast<int32_t>(std::strlen(Alphabet));
  int32_t Due = 0;
  for (int32_t I = 0; I < Len; ++I) {
    int32_t V = CharIndex(P[I], Alphabet, Whole);
    if (V < 0) return false;
    if (Due == 0) {
      if (V > RecordBytes) return false;
      Due = (4 * V + 2) / 3;
    } else if (V < 64) {
      --Due;
    }
  }
  return Due == 0;
}

std::string UURender(const uint8_t* Data, int32_t Len) { return RecordRender(UUAlphabet, Data, Len); }
std::string XXRender(const uint8_t* Data, int32_t Len) { return RecordRender(XXAlphabet, Data, Len); }
std::string UUParse(const char* Text, int32_t Len) { return RecordParse(TStringFormat_UU, Text, Len); }
std::string XXParse(const char* Text, int32_t Len) { return RecordParse(TStringFormat_XX, Text, Len); }
bool UUAccepts(const void* Data, int32_t Len, bool IsText) { return !IsText || RecordAccepts(UUAlphabet, Data, Len); }
bool XXAccepts(const void* Data, int32_t Len, bool IsText) { return !IsText || RecordAccepts(XXAlphabet, Data, Len); }

// ---------------------------------------------------------------- registry

std::vector<TStringFormatClass>* TextFormatList = nullptr;

TStringFormatClass FindRegistered(int32_t Id) {
  if (!TextFormatList) return nullptr;
  if (Id == -1) Id = DefaultTextFormatId;
  for (TStringFormatClass C : *TextFormatList)
    if (C->FormatId() == Id) return C;
  return nullptr;
}

}  // namespace

// Descriptors: name, parent, module, then the class operations. A class
// inherits an operation by naming its parent's routine.
const TStringFormatInfo TStringFormat{
    {"TStringFormat", nullptr}, CopyParse, CopyRender,
    [] { return std::string("copy Input to Output"); }, [] { return int32_t(1); }, AcceptsAll,
    [] { return static_cast<const char*>(nullptr); }};
const TStringFormatInfo TStringFormat_HEX{
    {"TStringFormat_HEX", &TStringFormat}, HexParse, HexUpperRender,
    [] { return std::string("Hexadecimal"); }, [] { return int32_t(16); }, HexAccepts,
    [] { return HexAlphabet; }};
const TStringFormatInfo TStringFormat_HEXL{
    {"TStringFormat_HEXL", &TStringFormat_HEX}, HexParse, HexLowerRender,
    [] { return std::string("Hexadecimal lowercase"); }, [] { return int32_t(1016); }, HexLAccepts,
    [] { return HexLAlphabet; }};
const TStringFormatInfo TStringFormat_MIME64{
    {"TStringFormat_MIME64", &TStringFormat_HEX}, Mime64Parse, Mime64Render,
    [] { return std::string("MIME Base 64"); }, [] { return int32_t(4196); },
    [](const void* Data, int32_t Len, bool IsText) { return !IsText || AllInAlphabet(Mime64Alphabet, Data, Len); },
    [] { return Mime64Alphabet; }};
const TStringFormatInfo TStringFormat_UU{
    {"TStringFormat_UU", &TStringFormat}, UUParse, UURender,
    [] { return std::string("UU Coding"); }, [] { return int32_t(21845); }, UUAccepts,
    [] { return UUAlphabet; }};
const TStringFormatInfo TStringFormat_XX{
    {"TStringFormat_XX", &TStringFormat_UU}, XXParse, XXRender,
    [] { return std::string("XX Coding"); }, [] { return int32_t(22616); }, XXAccepts,
    [] { return XXAlphabet; }};

int32_t CharIndex(char C, const char* Chars, int32_t Count) {
  if (!Chars) return -1;
  for (int32_t I = 0; I < Count; ++I)
    if (Chars[I] == C) return I;
  return -1;
}

int32_t CharIndex(char C, const char* Alphabet) {
  return Alphabet ? CharIndex(C, Alphabet, static_cast<int32_t>(std::strlen(Alphabet))) : -1;
}

std::string ShortClassName(std::string_view ClassName) {
  size_t P = ClassName.find('_');
  return std::string(P == std::string_view::npos ? ClassName : ClassName.substr(P + 1));
}

TStringFormatClass FindTextFormat(int32_t Id) {
  LibraryStart();
  return FindRegistered(Id);
}

void RegisterTextFormats(const TStringFormatClass* Classes, int32_t HighIndex) {
  LibraryStart();
  if (!Classes) return;
  if (!TextFormatList) TextFormatList = new std::vector<TStringFormatClass>;
  for (int32_t I = 0; I <= HighIndex; ++I) {
    TStringFormatClass C = Classes[I];
    if (!C || C->FormatId() == -1) continue;
    TStringFormatClass Old = FindRegistered(C->FormatId());
    if (Old) {
      for (TStringFormatClass& Slot : *TextFormatList)
        if (Slot == Old) Slot = C;
    } else {
      TextFormatList->push_back(C);
    }
  }
}

void DropModuleTextFormats(TModuleHandle Module) {
  if (!TextFormatList) return;
  for (size_t I = TextFormatList->size(); I-- > 0;)
    if ((*TextFormatList)[I]->Module == Module) TextFormatList->erase(TextFormatList->begin() + static_cast<ptrdiff_t>(I));
}

void RegisterStandardTextFormats() {
  static const TStringFormatClass Six[] = {&TStringFormat,        &TStringFormat_HEX, &TStringFormat_HEXL,
                                           &TStringFormat_MIME64, &TStringFormat_UU,  &TStringFormat_XX};
  RegisterTextFormats(Six, 5);
}

void FreeTextFormatList() {
  delete TextFormatList;
  TextFormatList = nullptr;
}

namespace {
template <class Fn>
std::string Convert(const void* Data, int32_t Len, int32_t FormatId, bool IsText, Fn Run) {
  if (!Data || FormatId == 0) return {};
  Len = EffectiveLength(Data, Len);
  if (Len == 0) return {};
  TStringFormatClass F = FindTextFormat(FormatId);
  if (!F) throw EStringFormat(ReplaceD(VexelConst::sStringFormatExists, FormatId));
  if (!F->Accepts(Data, Len, IsText))
    throw EStringFormat(FormatMessage(IsText ? VexelConst::sInvalidStringFormat : VexelConst::sInvalidFormatInput,
                                      F->FormatName()));
  return Run(F, Len);
}
}  // namespace

std::string BytesToText(const void* Data, int32_t Len, int32_t FormatId) {
  return Convert(Data, Len, FormatId, false, [Data](TStringFormatClass F, int32_t N) {
    return F->Render(static_cast<const uint8_t*>(Data), N);
  });
}

std::string TextToBytes(const char* Text, int32_t Len, int32_t FormatId) {
  return Convert(Text, Len, FormatId, true, [Text](TStringFormatClass F, int32_t N) { return F->Parse(Text, N); });
}
