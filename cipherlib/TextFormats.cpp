// The six text formats of byte data and their registry.
#include "cipherlib/TextFormats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "cipherlib/Library.h"
#include "cipherlib/UtilHelpers.h"
#include "cipherlib/VexelConst.h"
#include "cipherlib/ciphers/WordOrder.h"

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
bool HexLAccepts(const void* Data, int32_t Len, bool IsText) {
  return !IsText || AllInAlphabet(HexLAlphabet, Data, Len);
}

// ---------------------------------------------------------------- base 64

constexpr char Mime64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="
    " $()[]{},;:-_\\*\"'\t\n\r";

bool Mime64Accepts(const void* Data, int32_t Len, bool IsText) {
  return !IsText || AllInAlphabet(Mime64Alphabet, Data, Len);
}

// Each pair of characters for the 12 bits it stands for, the first character
// in the low byte: a group of three bytes is written as two pairs.
constexpr std::array<uint16_t, 4096> Mime64Pairs = [] {
  std::array<uint16_t, 4096> T{};
  for (int I = 0; I < 4096; ++I)
    T[I] = static_cast<uint16_t>(uint8_t(Mime64Alphabet[I >> 6]) | uint8_t(Mime64Alphabet[I & 63]) << 8);
  return T;
}();

std::string Mime64Render(const uint8_t* Data, int32_t Len) {
  Len = EffectiveLength(Data, Len);
  const auto Size = static_cast<size_t>(Len);
  std::string Out((Size + 2) / 3 * 4, '=');
  auto* O = reinterpret_cast<uint8_t*>(Out.data());
  size_t I = 0;
  // Two groups at a time: one word read (two bytes beyond them), one written.
  for (; I + 8 <= Size; I += 6, O += 8) {
    const uint64_t G = LoadBE64(Data + I);
    StoreLE64(O, uint64_t(Mime64Pairs[G >> 52]) | uint64_t(Mime64Pairs[(G >> 40) & 4095]) << 16 |
                     uint64_t(Mime64Pairs[(G >> 28) & 4095]) << 32 | uint64_t(Mime64Pairs[(G >> 16) & 4095]) << 48);
  }
  // The rest; a last group of 1 or 2 bytes is filled with zero bits, and
  // "=" stands for its characters beyond them.
  for (; I < Size; I += 3, O += 4) {
    const size_t Have = std::min<size_t>(3, Size - I);
    uint32_t G = uint32_t(Data[I]) << 16;
    if (Have > 1) G |= uint32_t(Data[I + 1]) << 8;
    if (Have > 2) G |= Data[I + 2];
    O[0] = Mime64Alphabet[G >> 18];
    O[1] = Mime64Alphabet[(G >> 12) & 63];
    if (Have > 1) O[2] = Mime64Alphabet[(G >> 6) & 63];
    if (Have > 2) O[3] = Mime64Alphabet[G & 63];
  }
  return Out;
}

// Each character's class: its value for the 64 coding characters, else one of these.
constexpr uint8_t Pad = 64;       // "="
constexpr uint8_t Skip = 65;      // a separator
constexpr uint8_t Invalid = 255;  // outside the whole alphabet

constexpr std::array<uint8_t, 256> Mime64Classes = [] {
  std::array<uint8_t, 256> T{};
  T.fill(Invalid);
  for (uint8_t I = 0; I < 64; ++I) T[static_cast<uint8_t>(Mime64Alphabet[I])] = I;
  T['='] = Pad;
  for (const char* S = Mime64Alphabet + 65; *S; ++S) T[static_cast<uint8_t>(*S)] = Skip;
  return T;
}();

// For each of the four places of a group, each character's bits already
// where they belong among the group's 3 bytes, the first byte lowest: the OR
// of four entries is the group, stored as it is. Any character other than a
// coding one sets the top byte instead, so one test of the OR finds it.
constexpr uint32_t NotAllCoding = 0xFF000000u;

constexpr std::array<std::array<uint32_t, 256>, 4> Mime64Places = [] {
  std::array<std::array<uint32_t, 256>, 4> T{};
  for (int K = 0; K < 4; ++K)
    for (int C = 0; C < 256; ++C) {
      const uint32_t V = Mime64Classes[C];
      const uint32_t G = V << (18 - 6 * K);
      T[K][C] = V < 64 ? (G >> 16 | (G & 0xFF00) | (G & 255) << 16) : NotAllCoding;
    }
  return T;
}();

// Reads from I on until four characters were coding characters or "=", or
// the text is used up, skipping the others; a character outside the whole
// alphabet raises when Strict names the format. Returns how many were found;
// G holds their values (a "=" counting as 0), Pads how many were "=".
int ReadGroup(const uint8_t* Text, size_t Len, size_t& I, const TStringFormatInfo* Strict, uint32_t& G, int& Pads) {
  G = 0;
  Pads = 0;
  int Found = 0;
  for (; Found < 4 && I < Len; ++I) {
    uint32_t V = Mime64Classes[Text[I]];
    if (V == Invalid && Strict) RaiseInvalid(*Strict);
    if (V == Pad) {
      ++Pads;
      V = 0;
    } else if (V >= 64) {
      continue;
    }
    G = G << 6 | V;
    ++Found;
  }
  return Found;
}

void PutGroup(char* O, uint32_t G) {
  O[0] = static_cast<char>(G >> 16);
  O[1] = static_cast<char>(G >> 8);
  O[2] = static_cast<char>(G);
}

// Separators anywhere are skipped and missing "=" padding is supplied. The
// rules count the coding characters and "=" of the whole text first and then
// take groups of four against that count. Until the first "=" every group of
// four coding characters decodes the standard way, whatever the count, so the
// text is read in one pass up to the group that holds a "=" or the end; the
// rules proper take over there, with the count of the rest alone.
// Strict (the format named): a character outside the whole alphabet raises,
// as Accepts would have refused the text.
std::string Mime64Decode(const char* Text, size_t Len, const TStringFormatInfo* Strict) {
  // Never more than 3 bytes for each 4 characters, padding included; one
  // more because runs of coding characters are stored 4 bytes at a time.
  std::string Out((Len + 3) / 4 * 3 + 1, '\0');
  char* O = Out.data();
  const auto* T = reinterpret_cast<const uint8_t*>(Text);
  int64_t Pos = 0;
  size_t I = 0;
  uint32_t G;
  int Pads;
  for (;;) {
    // Runs of coding characters, four at a time.
    for (; I + 4 <= Len; I += 4, Pos += 3) {
      const uint32_t W =
          Mime64Places[0][T[I]] | Mime64Places[1][T[I + 1]] | Mime64Places[2][T[I + 2]] | Mime64Places[3][T[I + 3]];
      if (W & NotAllCoding) break;
      StoreLE32(reinterpret_cast<uint8_t*>(O + Pos), W);
    }
    // Separators within a group change nothing; a "=" or the end of the
    // text hands the group over to the rules.
    const size_t Start = I;
    if (ReadGroup(T, Len, I, Strict, G, Pads) < 4 || Pads > 0) {
      I = Start;
      break;
    }
    PutGroup(O + Pos, G);
    Pos += 3;
  }

  int64_t Counted = 0;
  for (size_t K = I; K < Len; ++K) {
    const uint8_t V = Mime64Classes[T[K]];
    if (V == Invalid && Strict) RaiseInvalid(*Strict);
    Counted += V <= Pad;
  }
  // The count made a multiple of 4 by the "=" the text leaves out; 3 bytes to 4.
  int64_t Remaining = (Counted + 3) / 4 * 3;
  while (Remaining > 0) {
    const int Found = ReadGroup(T, Len, I, nullptr, G, Pads);
    G <<= 6 * (4 - Found);  // the "=" left out end the group
    Remaining -= Pads + (4 - Found);
    // Pos is never negative here: it only goes below zero on the last group.
    PutGroup(O + Pos, G);
    Pos += Remaining > 3 ? 3 : Remaining;
    Remaining -= 3;
  }
  Out.resize(Pos > 0 ? static_cast<size_t>(Pos) : 0);
  return Out;
}

std::string Mime64Parse(const char* Text, int32_t Len) {
  Len = EffectiveLength(Text, Len);
  return Len > 0 ? Mime64Decode(Text, static_cast<size_t>(Len), nullptr) : std::string();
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
const TStringFormatInfo TStringFormat{{"TStringFormat", nullptr},
                                      CopyParse,
                                      CopyRender,
                                      [] { return std::string("copy Input to Output"); },
                                      [] { return int32_t(1); },
                                      AcceptsAll,
                                      [] { return static_cast<const char*>(nullptr); }};
const TStringFormatInfo TStringFormat_HEX{{"TStringFormat_HEX", &TStringFormat},
                                          HexParse,
                                          HexUpperRender,
                                          [] { return std::string("Hexadecimal"); },
                                          [] { return int32_t(16); },
                                          HexAccepts,
                                          [] { return HexAlphabet; }};
const TStringFormatInfo TStringFormat_HEXL{{"TStringFormat_HEXL", &TStringFormat_HEX},
                                           HexParse,
                                           HexLowerRender,
                                           [] { return std::string("Hexadecimal lowercase"); },
                                           [] { return int32_t(1016); },
                                           HexLAccepts,
                                           [] { return HexLAlphabet; }};
const TStringFormatInfo TStringFormat_MIME64{{"TStringFormat_MIME64", &TStringFormat_HEX},
                                             Mime64Parse,
                                             Mime64Render,
                                             [] { return std::string("MIME Base 64"); },
                                             [] { return int32_t(4196); },
                                             Mime64Accepts,
                                             [] { return Mime64Alphabet; }};
const TStringFormatInfo TStringFormat_UU{{"TStringFormat_UU", &TStringFormat},
                                         UUParse,
                                         UURender,
                                         [] { return std::string("UU Coding"); },
                                         [] { return int32_t(21845); },
                                         UUAccepts,
                                         [] { return UUAlphabet; }};
const TStringFormatInfo TStringFormat_XX{{"TStringFormat_XX", &TStringFormat_UU},
                                         XXParse,
                                         XXRender,
                                         [] { return std::string("XX Coding"); },
                                         [] { return int32_t(22616); },
                                         XXAccepts,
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
    if ((*TextFormatList)[I]->Module == Module)
      TextFormatList->erase(TextFormatList->begin() + static_cast<ptrdiff_t>(I));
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
// The format a conversion goes through; none when there is nothing to convert.
TStringFormatClass FormatFor(const void* Data, int32_t& Len, int32_t FormatId) {
  if (!Data || FormatId == 0) return nullptr;
  Len = EffectiveLength(Data, Len);
  if (Len == 0) return nullptr;
  TStringFormatClass F = FindTextFormat(FormatId);
  if (!F) throw EStringFormat(ReplaceD(VexelConst::sStringFormatExists, FormatId));
  return F;
}

[[noreturn]] void Refuse(TStringFormatClass F, bool IsText) {
  if (IsText) RaiseInvalid(*F);
  throw EStringFormat(FormatMessage(VexelConst::sInvalidFormatInput, F->FormatName()));
}
}  // namespace

std::string BytesToText(const void* Data, int32_t Len, int32_t FormatId) {
  TStringFormatClass F = FormatFor(Data, Len, FormatId);
  if (!F) return {};
  if (!F->Accepts(Data, Len, false)) Refuse(F, false);
  return F->Render(static_cast<const uint8_t*>(Data), Len);
}

std::string TextToBytes(const char* Text, int32_t Len, int32_t FormatId) {
  TStringFormatClass F = FormatFor(Text, Len, FormatId);
  if (!F) return {};
  // Base 64 checks its alphabet while it decodes rather than in a pass of its own.
  if (F->Parse == Mime64Parse && F->Accepts == Mime64Accepts) return Mime64Decode(Text, static_cast<size_t>(Len), F);
  if (!F->Accepts(Text, Len, true)) Refuse(F, true);
  return F->Parse(Text, Len);
}
