/*
 * Helpers for the hash tests: hex text of bytes, one-shot digests by a new object of a hash class,
 * vectors read from a data file, and repeatable noise bytes. ReadVectors walks the file line by
 * line and keeps the latest algorithm and input lines. Each matching digest line then yields one
 * vector.
 */
#include "HashTest.h"

#include <fstream>
#include <memory>
#include <stdexcept>

namespace hashtest {

std::string Hex(const uint8_t* Data, size_t Len) {
  static const char Digits[] = "0123456789abcdef";
  std::string S;
  for (size_t I = 0; I < Len; ++I) {
    // High nibble first, so byte 0xA5 gives "a5".
    S += Digits[Data[I] >> 4];
    S += Digits[Data[I] & 15];
  }
  return S;
}

std::string DigestOf(THashClass C, const std::string& Data) {
  std::unique_ptr<THash> H(THash::Create(C));
  H->StartDigest();
  H->Feed(Data.data(), static_cast<int32_t>(Data.size()));
  H->FinishDigest();
  // The digest is copied out before H is destroyed with the object.
  return std::string(reinterpret_cast<const char*>(H->DigestBytes()), H->DigestSize());
}

std::string DigestHex(THashClass C, const std::string& Data) {
  std::string D = DigestOf(C, Data);
  return Hex(reinterpret_cast<const uint8_t*>(D.data()), D.size());
}

namespace {
std::string Value(const std::string& Line) {
  size_t P = Line.find(" = ");
  return P == std::string::npos ? std::string() : Line.substr(P + 3);
}

std::string Quoted(const std::string& S, int Line) {
  size_t A = S.find('"'), B = S.rfind('"');
  // A equal to B means only one quote mark, so there is no quoted span.
  if (A == std::string::npos || B == A) throw std::runtime_error("bad input at line " + std::to_string(Line));
  return S.substr(A + 1, B - A - 1);
}

// "text" or repeat: N x "text"
std::string ParseInput(const std::string& V, int Line) {
  if (V.rfind("repeat:", 0) == 0) {
    // stoul skips spaces and stops at the first non-digit: "repeat: 3 x \"ab\"" gives 3, so the
    // input is "ababab".
    size_t N = std::stoul(V.substr(7));
    std::string Unit = Quoted(V, Line), Out;
    Out.reserve(N * Unit.size());
    for (size_t I = 0; I < N; ++I) Out += Unit;
    return Out;
  }
  return Quoted(V, Line);
}
}  // namespace

std::vector<TVector> ReadVectors(const std::string& File, const std::string& Algorithm) {
  std::ifstream In(std::string(VX_TEST_DATA_DIR) + "/" + File);
  if (!In) throw std::runtime_error("cannot read " + File);
  std::vector<TVector> Out;
  std::string Line, Alg, Input;
  int N = 0;
  while (std::getline(In, Line)) {
    ++N;
    if (Line.rfind("algorithm = ", 0) == 0) Alg = Value(Line);
    else if (Line.rfind("input = ", 0) == 0) Input = ParseInput(Value(Line), N);
    else if (Line.rfind("digest = ", 0) == 0 && Alg == Algorithm) Out.push_back({Input, Value(Line), N});
  }
  return Out;
}

std::string Noise(size_t Len, uint32_t Seed) {
  std::string S(Len, '\0');
  for (size_t I = 0; I < Len; ++I) {
    // Linear congruential step; only the top byte is kept, and the same seed always gives the same
    // bytes.
    Seed = Seed * 1664525u + 1013904223u;
    S[I] = static_cast<char>(Seed >> 24);
  }
  return S;
}

}  // namespace hashtest
