// Helpers shared by the hash tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Hash.h"

namespace hashtest {

std::string Hex(const uint8_t* Data, size_t Len);

// Digest of Data by a new object of class C, as lower-case hex.
std::string DigestHex(THashClass C, const std::string& Data);

// Raw digest bytes.
std::string DigestOf(THashClass C, const std::string& Data);

struct TVector {
  std::string Input;
  std::string Digest;  // lower-case hex
  int Line;
};

// The vectors of one algorithm from a file in the test data folder.
std::vector<TVector> ReadVectors(const std::string& File, const std::string& Algorithm);

// Deterministic pseudo-random bytes.
std::string Noise(size_t Len, uint32_t Seed);

}  // namespace hashtest
