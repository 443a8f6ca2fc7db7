// Message texts of the library, exactly as the system shows them.
#pragma once

#include "platform/core/StreamTexts.h"

namespace VexelConst {
inline constexpr const char* sProtectionCircular = "Circular Protection detected, Protection Object is invalid.";
inline constexpr const char* sNotInitialized = "%s is not initialized call Init() or InitKey() before.";
inline constexpr const char* sInvalidStringFormat = "Input is not an valid %s Format.";
inline constexpr const char* sInvalidFormatInput = "Input can not be convert to %s Format.";
inline constexpr const char* sStringFormatExists = "String Format \"%d\" not exists.";
// The file runs' texts are the file streams' own.
using StreamTexts::sFOpenError;
using StreamTexts::sFReadError;
inline constexpr const char* sNoCipherObjects =
    "%s is the base of the cipher classes and cannot code; choose one of the registered cipher classes.";
}  // namespace VexelConst
