// Helpers shared by the cipher tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Cipher.h"
#include "VectorFile.h"

using TCipherPtr = std::unique_ptr<TCipher>;

inline TCipherPtr MakeCipher(TCipherClass C, const TBytes& Key) {
  TCipherPtr P(TCipher::Create(C));
  P->Init(Key.data(), int32_t(Key.size()), nullptr);
  return P;
}

inline TBytes EncryptOne(TCipher& C, TBytes Block) {
  C.EncryptBlock(Block.data());
  return Block;
}

inline TBytes DecryptOne(TCipher& C, TBytes Block) {
  C.DecryptBlock(Block.data());
  return Block;
}

// Runs every vector of File named Algorithm through the class's block
// routines; Order maps the file's bytes to the class's (identity when null).
inline void ExpectPublishedVectors(TCipherClass C, const std::string& File, const std::string& Algorithm,
                                   std::function<TBytes(TBytes)> Order = nullptr) {
  if (!Order) Order = [](TBytes B) { return B; };
  const auto Vectors = ReadVectors(File, Algorithm);
  ASSERT_FALSE(Vectors.empty()) << Algorithm;
  for (auto V : Vectors) {
    const TBytes Key = Order(Hex(V["key"])), Plain = Order(Hex(V["plain"])), Cipher = Order(Hex(V["cipher"]));
    auto P = MakeCipher(C, Key);
    EXPECT_EQ(ToHex(EncryptOne(*P, Plain)), ToHex(Cipher)) << Algorithm << " key " << V["key"];
    EXPECT_EQ(ToHex(DecryptOne(*P, Cipher)), ToHex(Plain)) << Algorithm << " key " << V["key"];
  }
}
