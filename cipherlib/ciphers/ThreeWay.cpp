#include "cipherlib/ciphers/ThreeWay.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "cipherlib/CipherModes.h"
#include "cipherlib/ciphers/WordOrder.h"

namespace {

constexpr int Rounds = 11;

struct TState {
  uint32_t A0, A1, A2;
};

constexpr TState operator^(TState a, TState b) { return {a.A0 ^ b.A0, a.A1 ^ b.A1, a.A2 ^ b.A2}; }

// 12 constants from Start: shift left, reduce by 0x11011 when bit 16 is set.
constexpr std::array<uint32_t, Rounds + 1> RoundConstants(uint32_t Start) {
  std::array<uint32_t, Rounds + 1> Out{};
  for (uint32_t& C : Out) {
    C = Start;
    Start <<= 1;
    if (Start & 0x10000) Start ^= 0x11011;
  }
  return Out;
}

// The top byte moved to the bottom and the bottom byte to the top, in two
// instructions instead of three.
constexpr uint32_t OuterBytes(uint32_t V) { return __builtin_bswap32(V) & 0xFF0000FFu; }

// The linear step: every word gets the same mix of all three, rotated by 8
// and 16, plus shifted parts of its neighbours. Its mirror image (below)
// rotates the mix by 24 instead of 8.
template <int MixRotation>
constexpr TState Theta(TState a) {
  uint32_t c = a.A0 ^ a.A1 ^ a.A2;
  c = std::rotl(c, 16) ^ std::rotl(c, MixRotation);
  return {a.A0 ^ c ^ (a.A1 << 8) ^ (a.A2 >> 8) ^ OuterBytes(a.A0),
          a.A1 ^ c ^ (a.A2 << 8) ^ (a.A0 >> 8) ^ OuterBytes(a.A1),
          a.A2 ^ c ^ (a.A0 << 8) ^ (a.A1 >> 8) ^ OuterBytes(a.A2)};
}

// Bit order reversed and the outer words exchanged.
constexpr TState Mu(TState a) { return {ReverseBits32(a.A2), ReverseBits32(a.A1), ReverseBits32(a.A0)}; }

// pi_1, gamma, pi_2: the part of the round function rho after theta.
inline TState Pi1GammaPi2(TState a) {
  a.A0 = std::rotr(a.A0, 10);
  a.A2 = std::rotl(a.A2, 1);
  a = {a.A0 ^ (a.A1 | ~a.A2), a.A1 ^ (a.A2 | ~a.A0), a.A2 ^ (a.A0 | ~a.A1)};
  a.A0 = std::rotl(a.A0, 1);
  a.A2 = std::rotr(a.A2, 10);
  return a;
}

// Decryption is mu, the rounds under the inverse key, and mu again. Taking
// mu through every step instead spares the six bit reversals per block: it
// mirrors each step (word order and bit order reversed), so shifts and
// rotations change direction and gamma's inputs change places, and the key
// and constants are added mirrored.
inline TState MirroredPi1GammaPi2(TState b) {
  b.A0 = std::rotr(b.A0, 1);
  b.A2 = std::rotl(b.A2, 10);
  b = {b.A0 ^ (b.A2 | ~b.A1), b.A1 ^ (b.A0 | ~b.A2), b.A2 ^ (b.A1 | ~b.A0)};
  b.A0 = std::rotl(b.A0, 10);
  b.A2 = std::rotr(b.A2, 1);
  return b;
}

// Each round adds the key and a constant and then runs rho; theta is
// linear, so theta(a xor k) = theta(a) xor theta(k): the rounds add
// theta(key) and theta(constant) after theta, off the path each round
// waits on. The constants are the same for every key and so are computed
// here, theta included; the schedule holds them too.
template <int MixRotation, bool Mirrored>
constexpr std::array<TState, Rounds + 1> ThetaOfConstants(uint32_t Start) {
  std::array<TState, Rounds + 1> Out{};
  const std::array<uint32_t, Rounds + 1> Rc = RoundConstants(Start);
  for (int i = 0; i <= Rounds; ++i) {
    const TState Added{Rc[i] << 16, 0, Rc[i]};
    Out[i] = Theta<MixRotation>(Mirrored ? Mu(Added) : Added);
  }
  return Out;
}

constexpr std::array<TState, Rounds + 1> ThetaOfEncryptionConstants = ThetaOfConstants<8, false>(0x0B0B);
constexpr std::array<TState, Rounds + 1> ThetaOfMirroredDecryptionConstants = ThetaOfConstants<24, true>(0xB1B1);

// The round's key term as a value of its own: left to itself the compiler
// adds the constant last, on the path each round waits on.
[[gnu::always_inline]] inline TState RoundKey(TState ThetaKey, TState ThetaConstant) {
  const TState K = ThetaKey ^ ThetaConstant;
  return {Held(K.A0), Held(K.A1), Held(K.A2)};
}

// The 11 rounds and the final key addition and theta; ThetaKey is theta of
// the encryption key.
[[gnu::always_inline]] inline TState Encrypt(TState a, TState ThetaKey) {
#pragma GCC unroll 11
  for (int i = 0; i < Rounds; ++i) a = Pi1GammaPi2(Theta<8>(a) ^ RoundKey(ThetaKey, ThetaOfEncryptionConstants[i]));
  return Theta<8>(a) ^ RoundKey(ThetaKey, ThetaOfEncryptionConstants[Rounds]);
}

// ThetaKey: mirrored theta of the mirrored inverse key.
[[gnu::always_inline]] inline TState Decrypt(TState b, TState ThetaKey) {
#pragma GCC unroll 11
  for (int i = 0; i < Rounds; ++i)
    b = MirroredPi1GammaPi2(Theta<24>(b) ^ RoundKey(ThetaKey, ThetaOfMirroredDecryptionConstants[i]));
  return Theta<24>(b) ^ RoundKey(ThetaKey, ThetaOfMirroredDecryptionConstants[Rounds]);
}

inline TState Load(const uint8_t* B) { return {LoadLE32(B), LoadLE32(B + 4), LoadLE32(B + 8)}; }
inline TState Load(const uint32_t* W) { return {W[0], W[1], W[2]}; }

inline void Store(uint8_t* B, TState a) {
  StoreLE32(B, a.A0);
  StoreLE32(B + 4, a.A1);
  StoreLE32(B + 8, a.A2);
}

inline TState EncryptionKeyTheta(const uint32_t* S) { return Theta<8>(Load(S + TCipher_3Way::EncryptionKey)); }
inline TState DecryptionKeyTheta(const uint32_t* S) { return Theta<24>(Mu(Load(S + TCipher_3Way::DecryptionKey))); }

// The theta of both keys, made once per call (decryption needs the
// encryption key's too, for a partial block) and wiped when it goes.
struct TThetaKeys {
  TState E, D;
  explicit TThetaKeys(const uint32_t* S) : E(EncryptionKeyTheta(S)), D(DecryptionKeyTheta(S)) {}
  TThetaKeys(const TThetaKeys&) = default;
  ~TThetaKeys() { SecureFill(this, sizeof *this, 0); }
};

[[gnu::always_inline]] inline void EncryptBytes(const TThetaKeys& K, uint8_t* Block) {
  Store(Block, Encrypt(Load(Block), K.E));
}
[[gnu::always_inline]] inline void DecryptBytes(const TThetaKeys& K, uint8_t* Block) {
  Store(Block, Decrypt(Load(Block), K.D));
}

}  // namespace

template <>
struct TBlockRoutines<TCipher_3Way> : TBlockRoutineDefaults {
  static TThetaKeys Key(TCipher_3Way& C) { return TThetaKeys(C.ScheduleWords()); }
  static constexpr auto Encrypt = EncryptBytes, Decrypt = DecryptBytes;
};
template class TBlockCipher<TCipher_3Way>;

const TCipherClassInfo TCipher_3Way::ClassInfo{{"TCipher_3Way", &TCipher::ClassInfo, MainModule},
                                               GeometryOf<TCipher_3Way>,
                                               KnownAnswerOf<TCipher_3Way>,
                                               NewCipher<TCipher_3Way>};

void TCipher_3Way::Init(const void* Key, int32_t Size, const void* IV) {
  StartKeySetup(Size);
  uint32_t* S = ScheduleWords();
  // A full key is read in place; a short one is first padded with zero
  // bytes in a buffer that is wiped afterwards.
  uint8_t Padded[Sizes.MaxKeySize] = {};
  const uint8_t* Bytes = static_cast<const uint8_t*>(Key);
  if (Size < Sizes.MaxKeySize) {
    if (Size > 0) std::memcpy(Padded, Key, size_t(Size));
    Bytes = Padded;
  }
  TState K = Load(Bytes);
  SecureFill(Padded, sizeof Padded, 0);
  S[EncryptionKey] = K.A0;
  S[EncryptionKey + 1] = K.A1;
  S[EncryptionKey + 2] = K.A2;
  TState Inverse = Mu(Theta<8>(K));
  S[DecryptionKey] = Inverse.A0;
  S[DecryptionKey + 1] = Inverse.A1;
  S[DecryptionKey + 2] = Inverse.A2;
  static constexpr std::array<uint32_t, Rounds + 1> E = RoundConstants(0x0B0B), D = RoundConstants(0xB1B1);
  std::copy(E.begin(), E.end(), S + EncryptionConstants);
  std::copy(D.begin(), D.end(), S + DecryptionConstants);
  SecureFill(&K, sizeof K, 0);
  SecureFill(&Inverse, sizeof Inverse, 0);
  FinishKeySetup(IV);
}
