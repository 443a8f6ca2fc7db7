// Shared pieces of the hash tests: digests of a class, as bytes or as
// lower-case hex (as the digest files write them), fed whole or in pieces,
// and the classes the generic tests run over.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/Bytes.h"
#include "cipherlib/Hash.h"
#include "tests/support/VectorFile.h"

using namespace TestSupport;

namespace hashtest {

using Bytes = std::string;

inline std::string DigestHex(THash& H) { return ToLowerHex(H.DigestBytes(), size_t(H.DigestSize())); }

// Start, feed Data in pieces of the given sizes (the last size repeats until
// the data is used up; none: one piece), finish; the digest in hex.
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

// The digest of Data by a new object of class C, in hex.
inline std::string DigestHex(THashClass C, const Bytes& Data, std::vector<size_t> Pieces = {}) {
  std::unique_ptr<THash> H(THash::Create(C));
  return DigestInPieces(*H, Data, Pieces);
}

// The same as raw bytes.
inline std::string DigestOf(THashClass C, const Bytes& Data) {
  std::unique_ptr<THash> H(THash::Create(C));
  H->StartDigest();
  H->Feed(Data.data(), static_cast<int32_t>(Data.size()));
  H->FinishDigest();
  return std::string(reinterpret_cast<const char*>(H->DigestBytes()), size_t(H->DigestSize()));
}

// What an object's digest area holds now.
inline std::string DigestNow(THash& H) {
  return std::string(reinterpret_cast<const char*>(H.DigestBytes()), size_t(H.DigestSize()));
}

// Codes a copy of Data through the pipeline in one buffer run.
inline Bytes Coded(THash& H, Bytes Data, TProcessAction Action) {
  H.ProcessBuffer(reinterpret_cast<uint8_t*>(Data.data()), static_cast<int32_t>(Data.size()), Action);
  return Data;
}

// Every registered hash class, in the registry's order: a class is checked
// as soon as it is registered.
inline std::vector<THashClass> EveryHashClass() {
  LibraryStart();
  std::vector<THashClass> Out;
  for (const THashListEntry& E : HashClassList()) Out.push_back(E.Class);
  return Out;
}

// Every length up to three blocks of 128 bytes, then random lengths up to
// 20000; each with a cut into random pieces, for the oracle tests.
template <class TCheck>
void OverRandomInputs(TCheck&& Check) {
  std::mt19937 Rng(20240601);
  std::vector<size_t> Lengths;
  for (size_t N = 0; N <= 3 * 128 + 1; ++N) Lengths.push_back(N);
  for (int I = 0; I < 40; ++I) Lengths.push_back(std::uniform_int_distribution<size_t>(0, 20000)(Rng));
  for (size_t N : Lengths) {
    Bytes Data(N, '\0');
    for (char& C : Data) C = static_cast<char>(Rng());
    std::vector<size_t> Pieces;
    for (int K = 0; K < 8; ++K) Pieces.push_back(std::uniform_int_distribution<size_t>(1, 300)(Rng));
    Check(Data, Pieces);
  }
}

inline bool IsRegistered(const std::string& ClassName) {
  for (THashClass C : EveryHashClass())
    if (C->ClassName == ClassName) return true;
  return false;
}

inline std::string ClassCaseName(const ::testing::TestParamInfo<THashClass>& Info) {
  return ShortClassName(Info.param->ClassName);
}

}  // namespace hashtest

// Failure messages name the class, not its address.
inline void PrintTo(THashClass C, std::ostream* Out) {
  if (C)
    *Out << C->ClassName;
  else
    *Out << "no class";
}
