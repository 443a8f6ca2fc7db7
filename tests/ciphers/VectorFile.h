// Reads the published-vector files: blocks of "name = value" lines separated
// by blank lines, "#" lines being comments.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using TVector = std::map<std::string, std::string>;
using TBytes = std::vector<uint8_t>;

inline std::vector<TVector> ReadVectors(const std::string& FileName) {
  // Paths are taken relative to VX_TEST_DATA_DIR; a file that fails to open throws
  // std::runtime_error instead of giving an empty list.
  std::ifstream In(std::string(VX_TEST_DATA_DIR) + "/" + FileName);
  if (!In) throw std::runtime_error("cannot open " + FileName);
  std::vector<TVector> Result;
  TVector Current;
  std::string Line;
  // Trims spaces, tabs and carriage returns, so CRLF files parse too; a line that is all blanks
  // becomes empty.
  auto Trim = [](std::string S) {
    const auto B = S.find_first_not_of(" \t\r");
    const auto E = S.find_last_not_of(" \t\r");
    return B == std::string::npos ? std::string() : S.substr(B, E - B + 1);
  };
  while (std::getline(In, Line)) {
    Line = Trim(Line);
    if (Line.empty()) {
      // A run of several blank lines closes at most one block, so empty vectors are never added.
      if (!Current.empty()) Result.push_back(Current);
      Current.clear();
      continue;
    }
    if (Line[0] == '#') continue;
    const auto Eq = Line.find('=');
    if (Eq == std::string::npos) continue;
    // The line is split at its first '=', so a value may itself contain '='; a repeated name in a
    // block keeps its last value.
    Current[Trim(Line.substr(0, Eq))] = Trim(Line.substr(Eq + 1));
  }
  // The last block counts even when the file ends without a blank line.
  if (!Current.empty()) Result.push_back(Current);
  return Result;
}

// Only the vectors whose "algorithm" is Name.
inline std::vector<TVector> ReadVectors(const std::string& FileName, const std::string& Name) {
  std::vector<TVector> All = ReadVectors(FileName), Result;
  for (auto& V : All)
    if (V["algorithm"] == Name) Result.push_back(V);
  return Result;
}

inline TBytes Hex(const std::string& Text) {
  TBytes R;
  // Reads two characters at a time, so an odd final character is dropped; "ABC" gives the single
  // byte 0xAB.
  for (size_t i = 0; i + 1 < Text.size(); i += 2) R.push_back(uint8_t(std::stoul(Text.substr(i, 2), nullptr, 16)));
  return R;
}

inline std::string ToHex(const uint8_t* P, size_t N) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string R;
  for (size_t i = 0; i < N; ++i) {
    // Uppercase digits, high nibble first, so 0x0A becomes "0A".
    R += Digits[P[i] >> 4];
    R += Digits[P[i] & 15];
  }
  return R;
}
inline std::string ToHex(const TBytes& B) { return ToHex(B.data(), B.size()); }

// Reverses the bytes inside every 4-byte group: the files write some ciphers'
// words most significant byte first.
inline TBytes SwapGroups(TBytes B) {
  // Trailing bytes that do not fill a group of 4 are left as they are: 00 01 02 03 04 becomes 03
  // 02 01 00 04.
  for (size_t i = 0; i + 3 < B.size(); i += 4) {
    std::swap(B[i], B[i + 3]);
    std::swap(B[i + 1], B[i + 2]);
  }
  return B;
}
