// Shared helpers of the hash tests: digests in hex, feeding in pieces, and
// the reader of the published vector files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Hash.h"

namespace hashtest {

using Bytes = std::string;

inline std::string Hex(const uint8_t* P, size_t N) {
  static const char* Digits = "0123456789abcdef";
  std::string S;
  for (size_t I = 0; I < N; ++I) {
    S += Digits[P[I] >> 4];
    S += Digits[P[I] & 15];
  }
  return S;
}

inline std::string DigestHex(THash& H) { return Hex(H.DigestBytes(), H.DigestSize()); }

// Start, feed Data in pieces of the given sizes (the last size repeats until
// the data is used up), finish.
inline std::string DigestInPieces(THash& H, const Bytes& Data, std::vector<size_t> Pieces = {}) {
  H.StartDigest();
  size_t Pos = 0, K = 0;
  while (Pos < Data.size()) {
    size_t N = Pieces.empty() ? Data.size() : Pieces[std::min(K++, Pieces.size() - 1)];
    N = std::min(std::max<size_t>(N, 1), Data.size() - Pos);
    H.Feed(Data.data() + Pos, static_cast<int32_t>(N));
    Pos += N;
  }
  H.FinishDigest();
  return DigestHex(H);
}

inline std::string DigestOf(THashClass C, const Bytes& Data, std::vector<size_t> Pieces = {}) {
  std::unique_ptr<THash> H(THash::Create(C));
  return DigestInPieces(*H, Data, Pieces);
}

// Deterministic test data.
inline Bytes Pattern(size_t N, uint32_t Seed = 1) {
  Bytes B(N, '\0');
  for (size_t I = 0; I < N; ++I) {
    Seed = Seed * 1103515245 + 12345;
    B[I] = static_cast<char>(Seed >> 23);
  }
  return B;
}

// One block of a vector file: "key = value" lines up to a blank line.
struct TVector {
  std::map<std::string, std::string> Fields;
  Bytes Input;  // decoded "input"
  const std::string& operator[](const std::string& K) const {
    static const std::string None;
    auto It = Fields.find(K);
    return It == Fields.end() ? None : It->second;
  }
};

// "text", repeat: N x "s", or unquoted hex bytes.
inline Bytes DecodeInput(const std::string& V) {
  if (V.rfind("repeat:", 0) == 0) {
    const size_t X = V.find(" x ");
    const size_t N = std::stoul(V.substr(7, X - 7));
    const Bytes Unit = DecodeInput(V.substr(X + 3));
    Bytes B;
    B.reserve(N * Unit.size());
    for (size_t I = 0; I < N; ++I) B += Unit;
    return B;
  }
  if (!V.empty() && V.front() == '"') return V.substr(1, V.size() - 2);
  Bytes B;
  for (size_t I = 0; I + 1 < V.size(); I += 2) B += static_cast<char>(std::stoul(V.substr(I, 2), nullptr, 16));
  return B;
}

inline std::vector<TVector> ReadVectors(const std::string& FileName) {
  std::ifstream In(std::string(VX_TEST_DATA_DIR) + "/" + FileName);
  if (!In) throw std::runtime_error("missing vector file " + FileName);
  std::vector<TVector> Out;
  TVector Cur;
  std::string Line;
  auto Flush = [&] {
    if (!Cur.Fields.empty()) {
      Cur.Input = DecodeInput(Cur["input"]);
      Out.push_back(std::move(Cur));
    }
    Cur = {};
  };
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.empty()) {
      Flush();
      continue;
    }
    if (Line[0] == '#') continue;
    const size_t Eq = Line.find(" = ");
    if (Eq != std::string::npos) Cur.Fields[Line.substr(0, Eq)] = Line.substr(Eq + 3);
  }
  Flush();
  return Out;
}

}  // namespace hashtest
