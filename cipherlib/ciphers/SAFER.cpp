#include "cipherlib/ciphers/SAFER.h"

#include <cstring>

#include "cipherlib/CipherModes.h"
#include "cipherlib/ciphers/WordOrder.h"

namespace {

// Two-point pseudo-Hadamard transform (X, Y) := (2X + Y, X + Y), both outputs
// from the inputs at once rather than one after the other. The compiler
// would derive one from the other, one more step on the path each round
// waits for; the empty asm hides their common part. Then its inverse.
[[gnu::always_inline]] inline void Pht(uint8_t& X, uint8_t& Y) {
  const uint8_t X0 = Held(X);
  X = uint8_t(2 * X + Y);
  Y = uint8_t(X0 + Y);
}
inline void Ipht(uint8_t& X, uint8_t& Y) {
  X -= Y;
  Y -= X;
}

// The block goes back as two whole words, which the mode loops load again:
// a word load cannot be served from several byte stores and would wait.
[[gnu::always_inline]] inline void StoreBlock(uint8_t* Block, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
                                              uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7) {
  StoreLE32(Block, uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16 | uint32_t(b3) << 24);
  StoreLE32(Block + 4, uint32_t(b4) | uint32_t(b5) << 8 | uint32_t(b6) << 16 | uint32_t(b7) << 24);
}

// What the block routines read: the schedule and the number of rounds.
struct TSaferKey {
  const uint8_t* S;
  int32_t Rounds;
};

// One round: key addition, exponent and logarithm, three layers of PHT,
// then the byte permutation; the output subkey follows the last round.
[[gnu::always_inline]] inline void Encrypt(TSaferKey Key, uint8_t* Block) {
  const auto [S, Rounds] = Key;
  const uint8_t* E = S + TCipher_SAFER::ExpOffset;
  const uint8_t* L = S + TCipher_SAFER::LogOffset;
  const uint8_t* K = S + TCipher_SAFER::SubkeyOffset;
  uint8_t a0 = Block[0], a1 = Block[1], a2 = Block[2], a3 = Block[3];
  uint8_t a4 = Block[4], a5 = Block[5], a6 = Block[6], a7 = Block[7];
  for (int r = 0; r < Rounds; ++r, K += 16) {
    const uint8_t *P = K, *Q = K + 8;
    // clang-format off
    a0 ^= P[0]; a1 += P[1]; a2 += P[2]; a3 ^= P[3];
    a4 ^= P[4]; a5 += P[5]; a6 += P[6]; a7 ^= P[7];
    a0 = uint8_t(E[a0] + Q[0]); a1 = L[a1] ^ Q[1]; a2 = L[a2] ^ Q[2]; a3 = uint8_t(E[a3] + Q[3]);
    a4 = uint8_t(E[a4] + Q[4]); a5 = L[a5] ^ Q[5]; a6 = L[a6] ^ Q[6]; a7 = uint8_t(E[a7] + Q[7]);
    Pht(a0, a1); Pht(a2, a3); Pht(a4, a5); Pht(a6, a7);
    Pht(a0, a2); Pht(a4, a6); Pht(a1, a3); Pht(a5, a7);
    Pht(a0, a4); Pht(a1, a5); Pht(a2, a6); Pht(a3, a7);
    const uint8_t t1 = a1, t2 = a2, t3 = a3;
    a1 = a4; a2 = t1; a3 = a5; a4 = t2; a5 = a6; a6 = t3;
    // clang-format on
  }
  StoreBlock(Block, a0 ^ K[0], uint8_t(a1 + K[1]), uint8_t(a2 + K[2]), a3 ^ K[3], a4 ^ K[4], uint8_t(a5 + K[5]),
             uint8_t(a6 + K[6]), a7 ^ K[7]);
}

[[gnu::always_inline]] inline void Decrypt(TSaferKey Key, uint8_t* Block) {
  const auto [S, Rounds] = Key;
  const uint8_t* E = S + TCipher_SAFER::ExpOffset;
  const uint8_t* L = S + TCipher_SAFER::LogOffset;
  const uint8_t* K = S + TCipher_SAFER::SubkeyOffset + 16 * Rounds;
  uint8_t a0 = Block[0] ^ K[0], a1 = uint8_t(Block[1] - K[1]), a2 = uint8_t(Block[2] - K[2]), a3 = Block[3] ^ K[3];
  uint8_t a4 = Block[4] ^ K[4], a5 = uint8_t(Block[5] - K[5]), a6 = uint8_t(Block[6] - K[6]), a7 = Block[7] ^ K[7];
  for (int r = Rounds; r > 0; --r) {
    K -= 16;
    const uint8_t *P = K, *Q = K + 8;
    const uint8_t t1 = a1, t3 = a3, t5 = a5;
    // clang-format off
    a1 = a2; a2 = a4; a3 = a6; a4 = t1; a5 = t3; a6 = t5;
    Ipht(a0, a4); Ipht(a1, a5); Ipht(a2, a6); Ipht(a3, a7);
    Ipht(a0, a2); Ipht(a4, a6); Ipht(a1, a3); Ipht(a5, a7);
    Ipht(a0, a1); Ipht(a2, a3); Ipht(a4, a5); Ipht(a6, a7);
    a0 -= Q[0]; a1 ^= Q[1]; a2 ^= Q[2]; a3 -= Q[3];
    a4 -= Q[4]; a5 ^= Q[5]; a6 ^= Q[6]; a7 -= Q[7];
    a0 = L[a0] ^ P[0]; a1 = uint8_t(E[a1] - P[1]); a2 = uint8_t(E[a2] - P[2]); a3 = L[a3] ^ P[3];
    a4 = L[a4] ^ P[4]; a5 = uint8_t(E[a5] - P[5]); a6 = uint8_t(E[a6] - P[6]); a7 = L[a7] ^ P[7];
    // clang-format on
  }
  StoreBlock(Block, a0, a1, a2, a3, a4, a5, a6, a7);
}

}  // namespace

// The six descendants share these with TCipher_SAFER.
template <>
struct TBlockRoutines<TCipher_SAFER> : TBlockRoutineDefaults {
  static TSaferKey Key(TCipher_SAFER& C) { return {C.Schedule(), C.RoundCount()}; }
  static constexpr auto Encrypt = ::Encrypt, Decrypt = ::Decrypt;
};
template class TBlockCipher<TCipher_SAFER>;

const TCipherClassInfo TCipher_SAFER::ClassInfo{{"TCipher_SAFER", &TCipher::ClassInfo, MainModule},
                                                GeometryOf<TCipher_SAFER>,
                                                KnownAnswerOf<TCipher_SAFER>,
                                                NewCipher<TCipher_SAFER>};
const TCipherClassInfo TCipher_SAFER_K40::ClassInfo{{"TCipher_SAFER_K40", &TCipher_SAFER::ClassInfo, MainModule},
                                                    GeometryOf<TCipher_SAFER_K40>,
                                                    KnownAnswerOf<TCipher_SAFER_K40>,
                                                    NewCipher<TCipher_SAFER_K40>};
const TCipherClassInfo TCipher_SAFER_SK40::ClassInfo{{"TCipher_SAFER_SK40", &TCipher_SAFER_K40::ClassInfo, MainModule},
                                                     GeometryOf<TCipher_SAFER_SK40>,
                                                     KnownAnswerOf<TCipher_SAFER_SK40>,
                                                     NewCipher<TCipher_SAFER_SK40>};
const TCipherClassInfo TCipher_SAFER_K64::ClassInfo{{"TCipher_SAFER_K64", &TCipher_SAFER::ClassInfo, MainModule},
                                                    GeometryOf<TCipher_SAFER_K64>,
                                                    KnownAnswerOf<TCipher_SAFER_K64>,
                                                    NewCipher<TCipher_SAFER_K64>};
const TCipherClassInfo TCipher_SAFER_SK64::ClassInfo{{"TCipher_SAFER_SK64", &TCipher_SAFER_K64::ClassInfo, MainModule},
                                                     GeometryOf<TCipher_SAFER_SK64>,
                                                     KnownAnswerOf<TCipher_SAFER_SK64>,
                                                     NewCipher<TCipher_SAFER_SK64>};
const TCipherClassInfo TCipher_SAFER_K128::ClassInfo{{"TCipher_SAFER_K128", &TCipher_SAFER::ClassInfo, MainModule},
                                                     GeometryOf<TCipher_SAFER_K128>,
                                                     KnownAnswerOf<TCipher_SAFER_K128>,
                                                     NewCipher<TCipher_SAFER_K128>};
const TCipherClassInfo TCipher_SAFER_SK128::ClassInfo{
    {"TCipher_SAFER_SK128", &TCipher_SAFER_K128::ClassInfo, MainModule},
    GeometryOf<TCipher_SAFER_SK128>,
    KnownAnswerOf<TCipher_SAFER_SK128>,
    NewCipher<TCipher_SAFER_SK128>};

void TCipher_SAFER::Init(const void* Key, int32_t Size, const void* IV) { SaferKeySetup(Key, Size, 4, IV); }
void TCipher_SAFER_K40::Init(const void* Key, int32_t Size, const void* IV) { SaferKeySetup(Key, Size, 1, IV); }
void TCipher_SAFER_SK40::Init(const void* Key, int32_t Size, const void* IV) { SaferKeySetup(Key, Size, 5, IV); }
void TCipher_SAFER_K64::Init(const void* Key, int32_t Size, const void* IV) { SaferKeySetup(Key, Size, 2, IV); }
void TCipher_SAFER_SK64::Init(const void* Key, int32_t Size, const void* IV) { SaferKeySetup(Key, Size, 6, IV); }
void TCipher_SAFER_K128::Init(const void* Key, int32_t Size, const void* IV) { SaferKeySetup(Key, Size, 3, IV); }
void TCipher_SAFER_SK128::Init(const void* Key, int32_t Size, const void* IV) { SaferKeySetup(Key, Size, 7, IV); }

void TCipher_SAFER::SaferKeySetup(const void* Key, int32_t Size, uint8_t Variant, const void* IV) {
  StartKeySetup(Size);
  if (Variant == 0)
    Variant = Size <= 5 ? 1 : Size <= 8 ? 2 : 3;
  else if (Variant == 4)
    Variant = Size <= 5 ? 5 : Size <= 8 ? 6 : 7;
  FSaferVariant = Variant;
  ChooseRounds(FRoundCount);
  BuildSaferTables();
  ExpandSaferKey(static_cast<const uint8_t*>(Key), Size);
  FinishKeySetup(IV);
}

void TCipher_SAFER::ChooseRounds(int32_t N) {
  if (N < 4 || N > 13) {
    switch (FSaferVariant) {
      case 1:
      case 5: N = 5; break;
      case 2:
      case 6: N = 6; break;
      default: N = 10; break;
    }
  }
  FRoundCount = N;
}

// The exponent and logarithm tables are the same for every key: they are
// made once at compile time by the recurrence and copied into the schedule
// at each set-up, which gives the same bytes for less work than making them
// again. So are the key schedule's bias bytes E[E[18b + i + 1]] and
// E[E[18b + i + 10]].
struct TSaferConstants {
  uint8_t E[256], L[256];  // as in the schedule, in this order
  uint8_t Bias[14][16];    // row b: the eight bytes for K(2b), then for K(2b+1)
};

constexpr TSaferConstants MakeSaferConstants() {
  TSaferConstants C{};
  uint32_t V = 1;
  for (int x = 0; x < 256; ++x) {
    C.E[x] = uint8_t(V);  // 45^128 = 256 is stored as 0
    C.L[V & 0xFF] = uint8_t(x);
    V = V * 45 % 257;
  }
  for (int b = 1; b <= 13; ++b)
    for (int i = 0; i < 8; ++i) {
      C.Bias[b][i] = C.E[C.E[18 * b + i + 1]];
      C.Bias[b][8 + i] = C.E[C.E[18 * b + i + 10]];
    }
  return C;
}

constinit const TSaferConstants SaferConstants = MakeSaferConstants();
static_assert(TCipher_SAFER::LogOffset == TCipher_SAFER::ExpOffset + 256);

// Sixteen bytes at once (plain SSE2 on x86-64, which every such processor has).
typedef uint8_t TLaneBytes __attribute__((vector_size(16)));
typedef uint8_t TEightBytes __attribute__((vector_size(8)));

void TCipher_SAFER::BuildSaferTables() { std::memcpy(Schedule() + ExpOffset, SaferConstants.E, 512); }

void TCipher_SAFER::ExpandSaferKey(const uint8_t* Key, int32_t Size) {
  uint8_t* K = Schedule() + SubkeyOffset;
  const bool Strong = FSaferVariant >= 5;
  uint8_t A[9] = {}, B[9] = {};
  for (int i = 0; i < Size && i < 8; ++i) A[i] = Key[i];
  if (FSaferVariant == 1 || FSaferVariant == 5) {
    // Five key bytes stretched to nine.
    A[5] = A[0] ^ A[2] ^ 0x81;
    A[6] = A[0] ^ A[3] ^ A[4] ^ 0x42;
    A[7] = A[1] ^ A[2] ^ A[4] ^ 0x24;
    A[8] = A[1] ^ A[3] ^ 0x18;
    for (int i = 0; i < 9; ++i) B[i] = A[i];
  } else {
    if (Size > 8)
      for (int i = 0; i < Size - 8 && i < 8; ++i) B[i] = Key[8 + i];
    else
      for (int i = 0; i < 9; ++i) B[i] = A[i];
    A[8] = B[8] = 0;
    for (int i = 0; i < 8; ++i) {
      A[8] ^= A[i];
      B[8] ^= B[i];
    }
  }
  for (int i = 0; i < 8; ++i) K[i] = B[i];
  if (Strong)
    ExpandStrongKey(K, A, B);
  else
    ExpandPlainKey(K, A, B);
  SecureFill(A, sizeof A, 0);
  SecureFill(B, sizeof B, 0);
}

// The variants without the strong schedule take every subkey from bytes 0-7
// of the registers: A and B side by side in one sixteen-byte lane, rotated
// together, so that each round's two subkeys, K(2b) and K(2b+1), which lie
// next to each other, are one addition of the round's sixteen bias bytes.
void TCipher_SAFER::ExpandPlainKey(uint8_t* K, const uint8_t* A, const uint8_t* B) const {
  uint8_t Both[16];
  for (int i = 0; i < 8; ++i) {
    Both[i] = uint8_t((A[i] << 5) | (A[i] >> 3));
    Both[8 + i] = B[i];
  }
  TLaneBytes R;
  std::memcpy(&R, Both, 16);
  for (int b = 1; b <= FRoundCount; ++b) {
    R = (R << 6) | (R >> 2);
    TLaneBytes Bias;
    std::memcpy(&Bias, SaferConstants.Bias[b], 16);
    const TLaneBytes Pair = R + Bias;
    std::memcpy(K + 8 * (2 * b - 1), &Pair, 16);  // K(2b), then K(2b+1)
  }
  SecureFill(Both, sizeof Both, 0);
  SecureFill(&R, sizeof R, 0);
}

void TCipher_SAFER::ExpandStrongKey(uint8_t* K, const uint8_t* A, const uint8_t* B) const {
  // The two registers as sixteen-byte lanes holding bytes 0-8 and then 0-6
  // again, so that the strong variants' index (i + j) mod 9, i < 8, j < 9, is
  // a plain offset j; the rotations then act on all bytes at once.
  uint8_t LA[16], LB[16];
  for (int i = 0; i < 16; ++i) {
    LA[i] = A[i % 9];
    LB[i] = B[i % 9];
  }
  TLaneBytes RA, RB;
  std::memcpy(&RA, LA, 16);
  std::memcpy(&RB, LB, 16);
  RA = (RA << 5) | (RA >> 3);
  for (int b = 1; b <= FRoundCount; ++b) {
    RA = (RA << 6) | (RA >> 2);
    RB = (RB << 6) | (RB >> 2);
    std::memcpy(LA, &RA, 16);
    std::memcpy(LB, &RB, 16);
    TEightBytes Even, Odd, BiasEven, BiasOdd;
    std::memcpy(&Even, LA + (2 * b - 1) % 9, 8);
    std::memcpy(&Odd, LB + (2 * b) % 9, 8);
    std::memcpy(&BiasEven, SaferConstants.Bias[b], 8);
    std::memcpy(&BiasOdd, SaferConstants.Bias[b] + 8, 8);
    Even += BiasEven;
    Odd += BiasOdd;
    std::memcpy(K + 8 * (2 * b - 1), &Even, 8);  // K(2b)
    std::memcpy(K + 8 * (2 * b), &Odd, 8);       // K(2b+1)
  }
  SecureFill(LA, sizeof LA, 0);
  SecureFill(LB, sizeof LB, 0);
  SecureFill(&RA, sizeof RA, 0);
  SecureFill(&RB, sizeof RB, 0);
}
