/*
 * Makes repeatable pseudo-random test bytes from a seed, and converts between bytes and hex text
 * in either direction.
 */
#include "tests/support/Bytes.h"

namespace TestSupport {

TBytes Pattern(size_t N, uint32_t Seed) {
  TBytes Out(N);
  uint32_t X = Seed * 2654435761u + 12345u;
  // The top byte of a linear congruential sequence, whose low bits would
  // repeat too soon.
  for (uint8_t& B : Out) B = static_cast<uint8_t>((X = X * 1664525u + 1013904223u) >> 24);
  return Out;
}

std::string PatternText(size_t N, uint32_t Seed) { return TextOf(Pattern(N, Seed)); }

TBytes Hex(const std::string& Text) {
  TBytes Out;
  // A lone last digit is skipped, because each step needs I + 1 inside the text.
  for (size_t I = 0; I + 1 < Text.size(); I += 2)
    Out.push_back(static_cast<uint8_t>(std::stoul(Text.substr(I, 2), nullptr, 16)));
  return Out;
}

static std::string HexWith(const char* Digits, const void* Data, size_t Size) {
  const auto* P = static_cast<const uint8_t*>(Data);
  std::string Out;
  Out.reserve(2 * Size);
  for (size_t I = 0; I < Size; ++I) {
    // The high nibble comes first, so the byte 0xA5 becomes "A5", or "a5" with the lower-case
    // digits.
    Out += Digits[P[I] >> 4];
    Out += Digits[P[I] & 15];
  }
  return Out;
}

std::string ToHex(const void* Data, size_t Size) { return HexWith("0123456789ABCDEF", Data, Size); }
std::string ToHex(const TBytes& Bytes) { return ToHex(Bytes.data(), Bytes.size()); }
std::string ToLowerHex(const void* Data, size_t Size) { return HexWith("0123456789abcdef", Data, Size); }

}  // namespace TestSupport
