// Message texts of the file streams, exactly as the system shows them; each
// takes the file name for its %s.
#pragma once

namespace StreamTexts {
inline constexpr const char* sFOpenError = "Cannot open file %s";
inline constexpr const char* sFCreateError = "Cannot create file %s";
inline constexpr const char* sFReadError = "Cannot read file %s";
inline constexpr const char* sFWriteError = "Cannot write file %s";
}  // namespace StreamTexts
