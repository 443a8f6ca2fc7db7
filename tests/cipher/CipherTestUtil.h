// Shared pieces of the cipher tests: hex, the vector-file reader and keying.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Cipher.h"

using TBytes = std::vector<uint8_t>;

inline TBytes Hex(const std::string& S) {
  TBytes Out;
  for (size_t I = 0; I + 1 < S.size(); I += 2) Out.push_back(static_cast<uint8_t>(std::stoi(S.substr(I, 2), nullptr, 16)));
  return Out;
}

inline TBytes Pattern(size_t N, uint8_t Seed = 1) {
  TBytes Out(N);
  for (size_t I = 0; I < N; ++I) Out[I] = static_cast<uint8_t>(Seed + I * 37 + (I >> 8));
  return Out;
}

inline TBytes Span(const uint8_t* P, int32_t N) { return TBytes(P, P + N); }

// Blocks of "name = value" lines separated by blank lines; '#' starts a comment line.
using TVector = std::map<std::string, std::string>;
inline std::vector<TVector> ReadVectors(const std::string& FileName) {
  std::ifstream In(std::string(VX_TEST_DATA_DIR) + "/" + FileName);
  EXPECT_TRUE(In.good()) << FileName;
  std::vector<TVector> Out;
  TVector Current;
  std::string Line;
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.empty()) {
      if (!Current.empty()) Out.push_back(std::move(Current));
      Current.clear();
      continue;
    }
    if (Line[0] == '#') continue;
    const size_t Eq = Line.find(" = ");
    if (Eq != std::string::npos) Current[Line.substr(0, Eq)] = Line.substr(Eq + 3);
  }
  if (!Current.empty()) Out.push_back(std::move(Current));
  return Out;
}

// An object of class C keyed with raw bytes and no initial vector.
inline std::unique_ptr<TCipher> Keyed(TCipherClass C, const TBytes& Key) {
  std::unique_ptr<TCipher> Cipher(TCipher::Create(C));
  Cipher->Init(Key.data(), static_cast<int32_t>(Key.size()), nullptr);
  return Cipher;
}

// Everything a key set-up leaves behind.
inline void ExpectSameKey(TCipher& A, TCipher& B) {
  ASSERT_EQ(A.ScheduleSize(), B.ScheduleSize());
  EXPECT_EQ(Span(A.Schedule(), A.ScheduleSize()), Span(B.Schedule(), B.ScheduleSize()));
  EXPECT_EQ(Span(A.InitVector(), A.BlockSize()), Span(B.InitVector(), B.BlockSize()));
  EXPECT_EQ(A.Initialized(), B.Initialized());
}
