#include "cipherlib/ciphers/IDEA.h"

#include "cipherlib/CipherModes.h"
#include "cipherlib/ciphers/WordOrder.h"

namespace {

// The schedule's storage is 32-bit words; the subkeys are read and written as
// 16-bit values, through a type that is allowed to alias them.
using TSubkey = uint16_t __attribute__((may_alias));

const TSubkey* SubkeysOf(const uint8_t* Schedule) { return reinterpret_cast<const TSubkey*>(Schedule); }

// Flattened, so that the rounds and their multiplications are inlined into
// the mode loops.
[[gnu::always_inline, gnu::flatten]] inline void Encrypt(const TSubkey* Z, uint8_t* Block) {
  TCipher_IDEA::IdeaCipher(Block, Z);
}
[[gnu::always_inline, gnu::flatten]] inline void Decrypt(const TSubkey* Z, uint8_t* Block) {
  TCipher_IDEA::IdeaCipher(Block, Z + TCipher_IDEA::SubkeyCount);
}

}  // namespace

template <>
struct TBlockRoutines<TCipher_IDEA> : TBlockRoutineDefaults {
  static const TSubkey* Key(TCipher_IDEA& C) { return SubkeysOf(C.Schedule()); }
  static constexpr auto Encrypt = ::Encrypt, Decrypt = ::Decrypt;
};
template class TBlockCipher<TCipher_IDEA>;

const TCipherClassInfo TCipher_IDEA::ClassInfo{{"TCipher_IDEA", &TCipher::ClassInfo, MainModule},
                                               GeometryOf<TCipher_IDEA>,
                                               KnownAnswerOf<TCipher_IDEA>,
                                               NewCipher<TCipher_IDEA>};

uint16_t TCipher_IDEA::IdeaMultiply(uint16_t A, uint16_t B) {
  if (A == 0) return uint16_t(1 - B);
  if (B == 0) return uint16_t(1 - A);
  // 2^16 = -1 modulo 65537, so the high half is subtracted from the low one.
  const uint32_t P = uint32_t(A) * B;
  const uint16_t Lo = uint16_t(P), Hi = uint16_t(P >> 16);
  return uint16_t(Lo - Hi + (Lo < Hi));
}

uint16_t TCipher_IDEA::IdeaInverse(uint16_t X) {
  if (X <= 1) return X;
  int32_t R0 = 65537, R1 = X, T0 = 0, T1 = 1;
  while (R1 != 0) {
    const int32_t Q = R0 / R1;
    const int32_t R = R0 - Q * R1, T = T0 - Q * T1;
    R0 = R1;
    R1 = R;
    T0 = T1;
    T1 = T;
  }
  return uint16_t(T0 < 0 ? T0 + 65537 : T0);
}

void TCipher_IDEA::IdeaCipher(uint8_t* Block, const uint16_t* Subkeys) {
  const TSubkey* S = Subkeys;
  uint16_t X1 = LoadBE16(Block), X2 = LoadBE16(Block + 2), X3 = LoadBE16(Block + 4), X4 = LoadBE16(Block + 6);
  for (int r = 0; r < 8; ++r, S += 6) {
    X1 = IdeaMultiply(X1, S[0]);
    X2 = uint16_t(X2 + S[1]);
    X3 = uint16_t(X3 + S[2]);
    X4 = IdeaMultiply(X4, S[3]);
    uint16_t T = IdeaMultiply(X1 ^ X3, S[4]);
    const uint16_t U = IdeaMultiply(uint16_t(T + (X2 ^ X4)), S[5]);
    T = uint16_t(T + U);
    X1 ^= U;
    X4 ^= T;
    const uint16_t OldX2 = X2;
    X2 = X3 ^ U;
    X3 = OldX2 ^ T;
  }
  StoreBE16(Block, IdeaMultiply(X1, S[0]));
  StoreBE16(Block + 2, uint16_t(X3 + S[1]));
  StoreBE16(Block + 4, uint16_t(X2 + S[2]));
  StoreBE16(Block + 6, IdeaMultiply(X4, S[3]));
}

void TCipher_IDEA::Init(const void* Key, int32_t Size, const void* IV) {
  StartKeySetup(Size);
  uint8_t KeyBytes[Sizes.MaxKeySize] = {};
  for (int32_t i = 0; i < Size; ++i) KeyBytes[i] = static_cast<const uint8_t*>(Key)[i];

  // Z[n-1] holds subkey Zn; every group of eight is the key rotated left by 25 bits.
  TSubkey* Z = reinterpret_cast<TSubkey*>(Schedule());
  for (int i = 0; i < 8; ++i) Z[i] = LoadBE16(KeyBytes + 2 * i);
  for (int i = 8; i < SubkeyCount; ++i) {
    const TSubkey* Prev = Z + 8 * (i / 8 - 1);
    const int j = i % 8;
    Z[i] = uint16_t(Prev[(j + 1) % 8] << 9 | Prev[(j + 2) % 8] >> 7);
  }

  // Decryption subkeys in their order of use: the encryption rounds run
  // backwards with inverted and negated subkeys.
  TSubkey* D = Z + SubkeyCount;
  auto Neg = [](uint16_t V) { return uint16_t(-V); };
  D[0] = IdeaInverse(Z[48]);
  D[1] = Neg(Z[49]);
  D[2] = Neg(Z[50]);
  D[3] = IdeaInverse(Z[51]);
  D[4] = Z[46];
  D[5] = Z[47];
  for (int r = 2; r <= 8; ++r) {
    const int e = 10 - r;  // encryption round, its subkeys Z(6e-5) to Z(6e)
    TSubkey* Out = D + 6 * (r - 1);
    Out[0] = IdeaInverse(Z[6 * e - 6]);
    Out[1] = Neg(Z[6 * e - 4]);
    Out[2] = Neg(Z[6 * e - 5]);
    Out[3] = IdeaInverse(Z[6 * e - 3]);
    Out[4] = Z[6 * e - 8];  // the multiplicative-additive pair of round e - 1
    Out[5] = Z[6 * e - 7];
  }
  TSubkey* Out = D + 48;
  Out[0] = IdeaInverse(Z[0]);
  Out[1] = Neg(Z[1]);
  Out[2] = Neg(Z[2]);
  Out[3] = IdeaInverse(Z[3]);

  SecureFill(KeyBytes, sizeof KeyBytes, 0);
  FinishKeySetup(IV);
}
