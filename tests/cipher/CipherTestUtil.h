// Shared pieces of the cipher tests: test data and keying.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../ciphers/VectorFile.h"
#include "Cipher.h"

inline TBytes Pattern(size_t N, uint8_t Seed = 1) {
  TBytes Out(N);
  for (size_t I = 0; I < N; ++I) Out[I] = static_cast<uint8_t>(Seed + I * 37 + (I >> 8));
  return Out;
}

inline TBytes Span(const uint8_t* P, int32_t N) { return TBytes(P, P + N); }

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
