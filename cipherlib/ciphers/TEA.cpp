/*
 * TEA and TEAN share one key setup, which copies the raw key into the schedule and clamps the
 * cycle count. They also share one block wrapper, CodeBlock, which loads the four little-endian
 * key words and the cycle count for each block and runs the routine it was instantiated with. The
 * two ciphers differ only in those routines: TEAN's TBlockRoutines inherits TEA's Key and replaces
 * Encrypt and Decrypt.
 */
#include "cipherlib/ciphers/TEA.h"

#include <cstring>

#include "cipherlib/CipherModes.h"
#include "cipherlib/ciphers/WordOrder.h"

namespace {

using TWordRoutine = TCipher_TEA::TWordRoutine;

// What the block routines read: the schedule and the number of cycles.
struct TTeaKey {
  const uint8_t* Schedule;
  int32_t Cycles;
};

// Key words and block halves are little-endian.
template <TWordRoutine Routine>
[[gnu::always_inline]] inline void CodeBlock(TTeaKey Key, uint8_t* Block) {
  uint32_t K[4], Y = LoadLE32(Block), Z = LoadLE32(Block + 4);
  for (int i = 0; i < 4; ++i) K[i] = LoadLE32(Key.Schedule + 4 * i);
  Routine(Y, Z, K, Key.Cycles);
  StoreLE32(Block, Y);
  StoreLE32(Block + 4, Z);
}

}  // namespace

const TCipherClassInfo TCipher_TEA::ClassInfo{{"TCipher_TEA", &TCipher::ClassInfo, MainModule},
                                              GeometryOf<TCipher_TEA>,
                                              KnownAnswerOf<TCipher_TEA>,
                                              NewCipher<TCipher_TEA>};
const TCipherClassInfo TCipher_TEAN::ClassInfo{{"TCipher_TEAN", &TCipher_TEA::ClassInfo, MainModule},
                                               GeometryOf<TCipher_TEAN>,
                                               KnownAnswerOf<TCipher_TEAN>,
                                               NewCipher<TCipher_TEAN>};

void TCipher_TEA::Init(const void* Key, int32_t Size, const void* IV) {
  StartKeySetup(Size);
  if (Size > 0) std::memcpy(Schedule(), Key, size_t(Size));  // missing bytes stay zero
  // The stored count is clamped again here, so a count never set, still 0, runs 16 cycles, and one
  // set to 40 runs 32.
  ClampRounds(FRoundCount);
  FinishKeySetup(IV);
}

void TCipher_TEA::ClampRounds(int32_t N) { FRoundCount = N < 16 ? 16 : N > 32 ? 32 : N; }

void TCipher_TEA::EncryptWords(uint32_t& Y, uint32_t& Z, const uint32_t K[4], int32_t Cycles) {
  uint32_t y = Y, z = Z, Sum = 0;
  for (int32_t n = 0; n < Cycles; ++n) {
    Sum += Delta;
    y += ((z << 4) + K[0]) ^ (z + Sum) ^ ((z >> 5) + K[1]);
    z += ((y << 4) + K[2]) ^ (y + Sum) ^ ((y >> 5) + K[3]);
  }
  Y = y;
  Z = z;
}

void TCipher_TEA::DecryptWords(uint32_t& Y, uint32_t& Z, const uint32_t K[4], int32_t Cycles) {
  // Sum starts where encryption's Sum ended, Cycles times Delta modulo 2^32 (0xC6EF3720 for 32
  // cycles), and steps back, so each pass undoes one encryption pass, z before y.
  uint32_t y = Y, z = Z, Sum = uint32_t(Cycles) * Delta;
  for (int32_t n = 0; n < Cycles; ++n) {
    z -= ((y << 4) + K[2]) ^ (y + Sum) ^ ((y >> 5) + K[3]);
    y -= ((z << 4) + K[0]) ^ (z + Sum) ^ ((z >> 5) + K[1]);
    Sum -= Delta;
  }
  Y = y;
  Z = z;
}

void TCipher_TEAN::EncryptWords(uint32_t& Y, uint32_t& Z, const uint32_t K[4], int32_t Cycles) {
  uint32_t y = Y, z = Z, Sum = 0;
  for (int32_t n = 0; n < Cycles; ++n) {
    // The key word for y is chosen by the low two bits of Sum before Delta is added, and the one
    // for z by bits 11 and 12 after it. Decryption subtracts Delta between its two halves, so each
    // half sees the same Sum as here.
    y += (((z << 4) ^ (z >> 5)) + z) ^ (Sum + K[Sum & 3]);
    Sum += Delta;
    z += (((y << 4) ^ (y >> 5)) + y) ^ (Sum + K[(Sum >> 11) & 3]);
  }
  Y = y;
  Z = z;
}

void TCipher_TEAN::DecryptWords(uint32_t& Y, uint32_t& Z, const uint32_t K[4], int32_t Cycles) {
  uint32_t y = Y, z = Z, Sum = uint32_t(Cycles) * Delta;
  for (int32_t n = 0; n < Cycles; ++n) {
    z -= (((y << 4) ^ (y >> 5)) + y) ^ (Sum + K[(Sum >> 11) & 3]);
    Sum -= Delta;
    y -= (((z << 4) ^ (z >> 5)) + z) ^ (Sum + K[Sum & 3]);
  }
  Y = y;
  Z = z;
}

template <>
struct TBlockRoutines<TCipher_TEA> : TBlockRoutineDefaults {
  // The key passed to every CodeBlock call is the schedule pointer and the clamped cycle count.
  static TTeaKey Key(TCipher_TEA& C) { return {C.Schedule(), C.RoundCount()}; }
  static constexpr auto Encrypt = CodeBlock<TCipher_TEA::EncryptWords>;
  static constexpr auto Decrypt = CodeBlock<TCipher_TEA::DecryptWords>;
};
template class TBlockCipher<TCipher_TEA>;

// The key set-up and the key of TCipher_TEA, its own round functions.
template <>
struct TBlockRoutines<TCipher_TEAN> : TBlockRoutines<TCipher_TEA> {
  static constexpr auto Encrypt = CodeBlock<TCipher_TEAN::EncryptWords>;
  static constexpr auto Decrypt = CodeBlock<TCipher_TEAN::DecryptWords>;
};
template class TBlockCipher<TCipher_TEAN, TCipher_TEA>;
