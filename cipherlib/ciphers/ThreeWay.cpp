#include "ciphers/ThreeWay.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "CipherModes.h"
#include "ciphers/WordOrder.h"

namespace {

constexpr int Rounds = 11;

struct TState {
  uint32_t A0, A1, A2;
};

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

// The constants are the same for every key, so the rounds take them as
// immediates; the schedule holds them too.
constexpr std::array<uint32_t, Rounds + 1> EncryptionRoundConstants = RoundConstants(0x0B0B);
constexpr std::array<uint32_t, Rounds + 1> DecryptionRoundConstants = RoundConstants(0xB1B1);

// The linear step: every word gets the same mix of all three, rotated by 8
// and 16, plus shifted parts of its neighbours. Its mirror image (below)
// rotates the mix by 24 instead of 8.
template <int MixRotation>
inline TState Theta(TState a) {
  uint32_t c = a.A0 ^ a.A1 ^ a.A2;
  c = RotateLeft32(c, 16) ^ RotateLeft32(c, MixRotation);
  return {a.A0 ^ c ^ (a.A1 << 8) ^ (a.A0 >> 24) ^ (a.A2 >> 8) ^ (a.A0 << 24),
          a.A1 ^ c ^ (a.A2 << 8) ^ (a.A1 >> 24) ^ (a.A0 >> 8) ^ (a.A1 << 24),
          a.A2 ^ c ^ (a.A0 << 8) ^ (a.A2 >> 24) ^ (a.A1 >> 8) ^ (a.A2 << 24)};
}

// Bit order reversed and the outer words exchanged.
inline TState Mu(TState a) { return {ReverseBits32(a.A2), ReverseBits32(a.A1), ReverseBits32(a.A0)}; }

// theta, pi_1, gamma, pi_2.
inline TState Rho(TState a) {
  a = Theta<8>(a);
  a.A0 = RotateRight32(a.A0, 10);
  a.A2 = RotateLeft32(a.A2, 1);
  a = {a.A0 ^ (a.A1 | ~a.A2), a.A1 ^ (a.A2 | ~a.A0), a.A2 ^ (a.A0 | ~a.A1)};
  a.A0 = RotateLeft32(a.A0, 1);
  a.A2 = RotateRight32(a.A2, 10);
  return a;
}

// The 11 rounds and the final key addition and theta under the key K.
inline TState Encrypt(TState a, const uint32_t* K) {
#pragma GCC unroll 12
  for (int i = 0; i <= Rounds; ++i) {
    const uint32_t Rc = EncryptionRoundConstants[i];
    a.A0 ^= K[0] ^ (Rc << 16);
    a.A1 ^= K[1];
    a.A2 ^= K[2] ^ Rc;
    if (i < Rounds) a = Rho(a);
  }
  return Theta<8>(a);
}

// Decryption is mu, the rounds under the inverse key, and mu again. Taking
// mu through every step instead spares the six bit reversals per block: it
// mirrors each step (word order and bit order reversed), so shifts and
// rotations change direction and gamma's inputs change places; the key
// and constants are added mirrored. K is the mirrored inverse key.
inline TState MirroredRho(TState b) {
  b = Theta<24>(b);
  b.A0 = RotateRight32(b.A0, 1);
  b.A2 = RotateLeft32(b.A2, 10);
  b = {b.A0 ^ (b.A2 | ~b.A1), b.A1 ^ (b.A0 | ~b.A2), b.A2 ^ (b.A1 | ~b.A0)};
  b.A0 = RotateLeft32(b.A0, 10);
  b.A2 = RotateRight32(b.A2, 1);
  return b;
}

inline TState Decrypt(TState b, TState K) {
#pragma GCC unroll 12
  for (int i = 0; i <= Rounds; ++i) {
    const uint32_t Rc = ReverseBits32(DecryptionRoundConstants[i]);
    b.A0 ^= K.A0 ^ Rc;
    b.A1 ^= K.A1;
    b.A2 ^= K.A2 ^ (Rc >> 16);
    if (i < Rounds) b = MirroredRho(b);
  }
  return Theta<24>(b);
}

inline TState Load(const uint8_t* B) { return {LoadLE32(B), LoadLE32(B + 4), LoadLE32(B + 8)}; }
inline TState Load(const uint32_t* W) { return {W[0], W[1], W[2]}; }

inline void Store(uint8_t* B, TState a) {
  StoreLE32(B, a.A0);
  StoreLE32(B + 4, a.A1);
  StoreLE32(B + 8, a.A2);
}

inline void Encrypt(const uint32_t* S, uint8_t* Block) {
  Store(Block, Encrypt(Load(Block), S + TCipher_3Way::EncryptionKey));
}

inline TState MirroredInverseKey(const uint32_t* S) { return Mu(Load(S + TCipher_3Way::DecryptionKey)); }

inline void Decrypt(TState MirroredKey, uint8_t* Block) { Store(Block, Decrypt(Load(Block), MirroredKey)); }

TCipherGeometry Geometry() { return {12, 12, 120}; }

}  // namespace

const TCipherClassInfo TCipher_3Way::ClassInfo{
    {"TCipher_3Way", &TCipher::ClassInfo, MainModule}, Geometry, KnownAnswerOf<TCipher_3Way>, NewCipher<TCipher_3Way>};

void TCipher_3Way::EncryptBlock(uint8_t* Block) { Encrypt(ScheduleWords(), Block); }
void TCipher_3Way::DecryptBlock(uint8_t* Block) { Decrypt(MirroredInverseKey(ScheduleWords()), Block); }

void TCipher_3Way::CodeBuffer(bool Decrypting, const uint8_t* Source, uint8_t* Dest, int32_t Size) {
  const uint32_t* S = ScheduleWords();
  const TState K = Decrypting ? MirroredInverseKey(S) : TState{};
  RunModes(
      Decrypting, Source, Dest, Size, [S](uint8_t* B) { Encrypt(S, B); }, [K](uint8_t* B) { Decrypt(K, B); });
}

void TCipher_3Way::Init(const void* Key, int32_t Size, const void* IV) {
  StartKeySetup(Size);
  uint8_t Bytes[12] = {};
  if (Size > 0) std::memcpy(Bytes, Key, size_t(Size));
  uint32_t* S = ScheduleWords();
  TState K = Load(Bytes);
  S[EncryptionKey] = K.A0;
  S[EncryptionKey + 1] = K.A1;
  S[EncryptionKey + 2] = K.A2;
  TState Inverse = Mu(Theta<8>(K));
  S[DecryptionKey] = Inverse.A0;
  S[DecryptionKey + 1] = Inverse.A1;
  S[DecryptionKey + 2] = Inverse.A2;
  std::copy(EncryptionRoundConstants.begin(), EncryptionRoundConstants.end(), S + TCipher_3Way::EncryptionConstants);
  std::copy(DecryptionRoundConstants.begin(), DecryptionRoundConstants.end(), S + TCipher_3Way::DecryptionConstants);
  SecureFill(Bytes, sizeof Bytes, 0);
  SecureFill(&K, sizeof K, 0);
  SecureFill(&Inverse, sizeof Inverse, 0);
  FinishKeySetup(IV);
}
