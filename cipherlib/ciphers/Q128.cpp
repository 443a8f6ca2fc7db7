#include "cipherlib/ciphers/Q128.h"

#include <cstring>

#include "cipherlib/CipherModes.h"
#include "cipherlib/ciphers/WordOrder.h"

namespace {

// Blocks and keys are four little-endian words.
//
// T[i] = P0[i] | P1[i] << 10 | P2[i] << 20 | (P3[i] & 3) << 30 for four
// permutations P0..P3 of 0..1023. P0 makes every entry distinct, and since
// each bit of a permutation of 0..1023 is set in exactly half of its values,
// every bit of T is set in exactly 512 entries.
//
// The permutations come, in the order P0..P3, from Fisher-Yates shuffles of
// 0..1023 (i from 1023 down to 1, swap P[i] with P[j], j = (high 32 bits of
// the next number * (i + 1)) >> 32) driven by one SplitMix64 generator
// (state += 0x9E3779B97F4A7C15, then the two multiply-xorshift steps) with
// the fixed seed 0x51313238 ("Q128" in ASCII). Built at compile time.
constexpr uint64_t TableSeed = 0x51313238;

struct TSplitMix64 {
  uint64_t State;
  constexpr uint64_t Next() {
    uint64_t Z = (State += 0x9E3779B97F4A7C15ull);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
  }
};

constexpr std::array<uint32_t, 1024> BuildTable() {
  TSplitMix64 Generator{TableSeed};
  std::array<uint32_t, 1024> T{};
  const int Shifts[4] = {0, 10, 20, 30};
  for (int Part = 0; Part < 4; ++Part) {
    std::array<uint32_t, 1024> P{};
    for (uint32_t I = 0; I < 1024; ++I) P[I] = I;
    for (uint32_t I = 1023; I > 0; --I) {
      const uint32_t J = static_cast<uint32_t>(((Generator.Next() >> 32) * (I + 1)) >> 32);
      const uint32_t V = P[I];
      P[I] = P[J];
      P[J] = V;
    }
    for (int I = 0; I < 1024; ++I) T[I] |= (Part == 3 ? P[I] & 3 : P[I]) << Shifts[Part];
  }
  return T;
}

constexpr int Rounds = 16;

}  // namespace

constinit const std::array<uint32_t, 1024> Q128Table = BuildTable();

namespace {

inline uint32_t T(uint32_t X) { return Q128Table[X & 1023]; }

[[gnu::always_inline]] inline void EncryptBytes(const uint32_t* K, uint8_t* Block) {
  uint32_t W0 = LoadLE32(Block), W1 = LoadLE32(Block + 4), W2 = LoadLE32(Block + 8), W3 = LoadLE32(Block + 12);
  for (const uint32_t* End = K + 4 * Rounds; K != End; K += 4) {
    W1 ^= T(W0) + K[0];
    W0 = RotateLeft32(W0, 10);
    W2 ^= T(W1) + K[1];
    W1 = RotateLeft32(W1, 10);
    W3 ^= T(W2) + K[2];
    W2 = RotateLeft32(W2, 10);
    W0 ^= T(W3) + K[3];
    W3 = RotateLeft32(W3, 10);
  }
  StoreLE32(Block, W0);
  StoreLE32(Block + 4, W1);
  StoreLE32(Block + 8, W2);
  StoreLE32(Block + 12, W3);
}

[[gnu::always_inline]] inline void DecryptBytes(const uint32_t* K, uint8_t* Block) {
  uint32_t W0 = LoadLE32(Block), W1 = LoadLE32(Block + 4), W2 = LoadLE32(Block + 8), W3 = LoadLE32(Block + 12);
  for (const uint32_t* R = K + 4 * (Rounds - 1);; R -= 4) {
    W3 = RotateRight32(W3, 10);
    W0 ^= T(W3) + R[3];
    W2 = RotateRight32(W2, 10);
    W3 ^= T(W2) + R[2];
    W1 = RotateRight32(W1, 10);
    W2 ^= T(W1) + R[1];
    W0 = RotateRight32(W0, 10);
    W1 ^= T(W0) + R[0];
    if (R == K) break;
  }
  StoreLE32(Block, W0);
  StoreLE32(Block + 4, W1);
  StoreLE32(Block + 8, W2);
  StoreLE32(Block + 12, W3);
}

}  // namespace

static_assert(TCipher_Q128::Sizes.ScheduleSize == 4 * 4 * Rounds, "four round-key words a round");

template <>
struct TBlockRoutines<TCipher_Q128> : TBlockRoutineDefaults {
  static constexpr auto Encrypt = EncryptBytes, Decrypt = DecryptBytes;
};
template class TBlockCipher<TCipher_Q128>;

const TCipherClassInfo TCipher_Q128::ClassInfo = {{"TCipher_Q128", &TCipher::ClassInfo, MainModule},
                                                  GeometryOf<TCipher_Q128>,
                                                  KnownAnswerOf<TCipher_Q128>,
                                                  NewCipher<TCipher_Q128>};

void TCipher_Q128::Init(const void* Key, int32_t Size, const void* IV) {
  StartKeySetup(Size);
  // A short key is followed by zero bytes.
  uint8_t Bytes[Sizes.MaxKeySize] = {};
  if (Size > 0) std::memcpy(Bytes, Key, Size);
  uint32_t X[4] = {LoadLE32(Bytes), LoadLE32(Bytes + 4), LoadLE32(Bytes + 8), LoadLE32(Bytes + 12)};
  SecureFill(Bytes, sizeof Bytes, 0);

  // Three passes only mix; each later pass yields the four words of a round.
  uint32_t* K = ScheduleWords();
  for (int Pass = 0; Pass < 3 + Rounds; ++Pass) {
    X[1] ^= T(X[0]);
    X[0] = RotateRight32(X[0], 10);
    X[2] ^= T(X[1]);
    X[1] = RotateRight32(X[1], 10);
    X[3] ^= T(X[2]);
    X[2] = RotateRight32(X[2], 10);
    X[0] ^= T(X[3]);
    X[3] = RotateRight32(X[3], 10);
    if (Pass >= 3) std::memcpy(K + 4 * (Pass - 3), X, sizeof X);
  }
  SecureFill(X, sizeof X, 0);
  FinishKeySetup(IV);
}
