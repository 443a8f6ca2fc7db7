/*
 * Square blocks are coded by loading the 16 bytes as four little-endian words, running the shared
 * word routines over the encryption or decryption part of the schedule, and storing the words back
 * in the same order. TBlockRoutines hands both CodeBlock variants to the generic block-cipher
 * template, which is instantiated here. Init builds both parts of the schedule from one
 * zero-padded key and wipes its local copies.
 */
#include "cipherlib/ciphers/Square.h"

#include <cstring>

#include "cipherlib/CipherModes.h"
#include "cipherlib/SquareTables.h"
#include "cipherlib/ciphers/WordOrder.h"

namespace {

template <bool Decrypt>
[[gnu::always_inline]] inline void CodeBlock(const uint32_t* S, uint8_t* Block) {
  uint32_t W[4];
  for (int i = 0; i < 4; ++i) W[i] = LoadLE32(Block + 4 * i);
  if (Decrypt)
    SquareDecryptWords(W, S + TCipher_Square::DecryptionKeys);
  else
    SquareEncryptWords(W, S + TCipher_Square::EncryptionKeys);
  for (int i = 0; i < 4; ++i) StoreLE32(Block + 4 * i, W[i]);
}

}  // namespace

template <>
struct TBlockRoutines<TCipher_Square> : TBlockRoutineDefaults {
  static constexpr auto Encrypt = CodeBlock<false>, Decrypt = CodeBlock<true>;
};
template class TBlockCipher<TCipher_Square>;

const TCipherClassInfo TCipher_Square::ClassInfo{{"TCipher_Square", &TCipher::ClassInfo, MainModule},
                                                 GeometryOf<TCipher_Square>,
                                                 KnownAnswerOf<TCipher_Square>,
                                                 NewCipher<TCipher_Square>};

void TCipher_Square::Init(const void* Key, int32_t Size, const void* IV) {
  StartKeySetup(Size);
  uint8_t Bytes[Sizes.MaxKeySize] = {};
  if (Size > 0) std::memcpy(Bytes, Key, size_t(Size));
  uint32_t K[4];
  for (int i = 0; i < 4; ++i) K[i] = LoadLE32(Bytes + 4 * i);
  uint32_t* S = ScheduleWords();
  // One call fills both parts, at the same word offsets that CodeBlock later adds to S.
  SquareKeySchedule(K, S + EncryptionKeys, S + DecryptionKeys);
  SecureFill(Bytes, sizeof Bytes, 0);
  SecureFill(K, sizeof K, 0);
  FinishKeySetup(IV);
}
