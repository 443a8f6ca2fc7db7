// Test data as bytes: one deterministic pattern, and hex in both directions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

using TBytes = std::vector<uint8_t>;

// N bytes that look random and are the same in every run; another seed
// gives other bytes.
TBytes Pattern(size_t N, uint32_t Seed = 1);
// The same bytes as a string, for the interfaces that take text.
std::string PatternText(size_t N, uint32_t Seed = 1);

// The bytes of a hex text (either case; an odd last digit is ignored).
TBytes Hex(const std::string& Text);
// Upper-case hex, as the cipher vector files write it, and lower-case, as
// the digest files do.
std::string ToHex(const void* Data, size_t Size);
std::string ToHex(const TBytes& Bytes);
std::string ToLowerHex(const void* Data, size_t Size);

// The bytes reversed inside every 4-byte group (a shorter tail stays): the
// vector files write some ciphers' words most significant byte first.
inline TBytes SwapGroups(TBytes B) {
  for (size_t i = 0; i + 3 < B.size(); i += 4) {
    std::swap(B[i], B[i + 3]);
    std::swap(B[i + 1], B[i + 2]);
  }
  return B;
}

inline TBytes BytesOf(const std::string& Text) { return TBytes(Text.begin(), Text.end()); }
inline std::string TextOf(const TBytes& Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

}  // namespace TestSupport
