// The six text formats of byte data and their registry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

class EStringFormat : public Exception {
  using Exception::Exception;
};

// A text-format class: class-level operations only, never instantiated.
struct TStringFormatInfo : TClassInfo {
  std::string (*Parse)(const char* Text, int32_t Len);
  std::string (*Render)(const uint8_t* Data, int32_t Len);
  std::string (*FormatName)();
  int32_t (*FormatId)();
  bool (*Accepts)(const void* Data, int32_t Len, bool IsText);
  const char* (*Alphabet)();  // null for the copy format
};
using TStringFormatClass = const TStringFormatInfo*;

extern const TStringFormatInfo TStringFormat;
extern const TStringFormatInfo TStringFormat_HEX;
extern const TStringFormatInfo TStringFormat_HEXL;
extern const TStringFormatInfo TStringFormat_MIME64;
extern const TStringFormatInfo TStringFormat_UU;
extern const TStringFormatInfo TStringFormat_XX;

constexpr int32_t DefaultTextFormatId = 4196;

TStringFormatClass FindTextFormat(int32_t Id);
void RegisterTextFormats(const TStringFormatClass* Classes, int32_t HighIndex);
std::string BytesToText(const void* Data, int32_t Len, int32_t FormatId);
std::string TextToBytes(const char* Text, int32_t Len, int32_t FormatId);
// The class name less everything up to and including its first "_".
std::string ShortClassName(std::string_view ClassName);
// Position of C among the first Count characters, -1 when absent; the
// two-argument form searches the whole zero-terminated table.
int32_t CharIndex(char C, const char* Chars, int32_t Count);
int32_t CharIndex(char C, const char* Alphabet);
void DropModuleTextFormats(TModuleHandle Module);
