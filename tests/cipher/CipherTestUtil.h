// Shared pieces of the cipher tests: keying, single blocks, the classes the
// generic tests run over and the check of a class against its vector file.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Bytes.h"
#include "cipherlib/Cipher.h"
#include "tests/support/CipherClasses.h"
#include "tests/support/VectorFile.h"

using namespace TestSupport;

using TCipherPtr = std::unique_ptr<TCipher>;

inline TBytes Span(const uint8_t* P, int32_t N) { return TBytes(P, P + N); }

// An object of class C keyed with raw bytes, and with no initial vector
// unless one is given.
inline TCipherPtr Keyed(TCipherClass C, const TBytes& Key, const void* IV = nullptr) {
  TCipherPtr Cipher(TCipher::Create(C));
  Cipher->Init(Key.data(), static_cast<int32_t>(Key.size()), IV);
  return Cipher;
}

inline TBytes EncryptOne(TCipher& C, TBytes Block) {
  C.EncryptBlock(Block.data());
  return Block;
}

inline TBytes DecryptOne(TCipher& C, TBytes Block) {
  C.DecryptBlock(Block.data());
  return Block;
}

inline TBytes ScheduleOf(TCipher& C) { return Span(C.Schedule(), C.ScheduleSize()); }

// Everything a key set-up leaves behind.
inline void ExpectSameKey(TCipher& A, TCipher& B) {
  ASSERT_EQ(A.ScheduleSize(), B.ScheduleSize());
  EXPECT_EQ(ScheduleOf(A), ScheduleOf(B));
  EXPECT_EQ(Span(A.InitVector(), A.BlockSize()), Span(B.InitVector(), B.BlockSize()));
  EXPECT_EQ(A.Initialized(), B.Initialized());
}

inline std::string ClassCaseName(const ::testing::TestParamInfo<TCipherClass>& Info) {
  return ShortClassName(Info.param->ClassName);
}

// Failure messages name the class, not its address.
inline void PrintTo(TCipherClass C, std::ostream* Out) {
  if (C)
    *Out << C->ClassName;
  else
    *Out << "no class";
}
