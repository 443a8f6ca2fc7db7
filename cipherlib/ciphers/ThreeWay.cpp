#include "ciphers/ThreeWay.h"

#include <cstring>

#include "CipherModes.h"
#include "ciphers/WordOrder.h"

namespace {

constexpr int Rounds = 11;

struct TState {
  uint32_t A0, A1, A2;
};

// The linear step: every word gets the same mix of all three, rotated by 8
// and 16, plus shifted parts of its neighbours.
inline TState Theta(TState a) {
  uint32_t c = a.A0 ^ a.A1 ^ a.A2;
  c = RotateLeft32(c, 16) ^ RotateLeft32(c, 8);
  return {a.A0 ^ c ^ (a.A1 << 8) ^ (a.A0 >> 24) ^ (a.A2 >> 8) ^ (a.A0 << 24),
          a.A1 ^ c ^ (a.A2 << 8) ^ (a.A1 >> 24) ^ (a.A0 >> 8) ^ (a.A1 << 24),
          a.A2 ^ c ^ (a.A0 << 8) ^ (a.A2 >> 24) ^ (a.A1 >> 8) ^ (a.A2 << 24)};
}

// Bit order reversed and the outer words exchanged.
inline TState Mu(TState a) { return {ReverseBits32(a.A2), ReverseBits32(a.A1), ReverseBits32(a.A0)}; }

// theta, pi_1, gamma, pi_2.
inline TState Rho(TState a) {
  a = Theta(a);
  a.A0 = RotateRight32(a.A0, 10);
  a.A2 = RotateLeft32(a.A2, 1);
  a = {a.A0 ^ (a.A1 | ~a.A2), a.A1 ^ (a.A2 | ~a.A0), a.A2 ^ (a.A0 | ~a.A1)};
  a.A0 = RotateLeft32(a.A0, 1);
  a.A2 = RotateRight32(a.A2, 10);
  return a;
}

// The 11 rounds and the final key addition and theta under the key K and
// the round constants Rc that follow it in the schedule.
inline TState Rounds11(TState a, const uint32_t* K) {
  const uint32_t* Rc = K + 3;
  for (int i = 0; i < Rounds; ++i) {
    a.A0 ^= K[0] ^ (Rc[i] << 16);
    a.A1 ^= K[1];
    a.A2 ^= K[2] ^ Rc[i];
    a = Rho(a);
  }
  a.A0 ^= K[0] ^ (Rc[Rounds] << 16);
  a.A1 ^= K[1];
  a.A2 ^= K[2] ^ Rc[Rounds];
  return Theta(a);
}

inline TState Load(const uint8_t* B) { return {LoadLE32(B), LoadLE32(B + 4), LoadLE32(B + 8)}; }

inline void Store(uint8_t* B, TState a) {
  StoreLE32(B, a.A0);
  StoreLE32(B + 4, a.A1);
  StoreLE32(B + 8, a.A2);
}

inline void Encrypt(const uint32_t* S, uint8_t* Block) {
  Store(Block, Rounds11(Load(Block), S + TCipher_3Way::EncryptionKey));
}

inline void Decrypt(const uint32_t* S, uint8_t* Block) {
  Store(Block, Mu(Rounds11(Mu(Load(Block)), S + TCipher_3Way::DecryptionKey)));
}

// 12 constants from Start: shift left, reduce by 0x11011 when bit 16 is set.
void RoundConstants(uint32_t Start, uint32_t* Out) {
  for (int i = 0; i <= Rounds; ++i) {
    Out[i] = Start;
    Start <<= 1;
    if (Start & 0x10000) Start ^= 0x11011;
  }
}

TCipherGeometry Geometry() { return {12, 12, 120}; }

}  // namespace

const TCipherClassInfo TCipher_3Way::ClassInfo{
    {"TCipher_3Way", &TCipher::ClassInfo, MainModule}, Geometry, KnownAnswerOf<TCipher_3Way>, NewCipher<TCipher_3Way>};

void TCipher_3Way::EncryptBlock(uint8_t* Block) { Encrypt(ScheduleWords(), Block); }
void TCipher_3Way::DecryptBlock(uint8_t* Block) { Decrypt(ScheduleWords(), Block); }

void TCipher_3Way::CodeBuffer(bool Decrypting, const uint8_t* Source, uint8_t* Dest, int32_t Size) {
  const uint32_t* S = ScheduleWords();
  RunModes(
      Decrypting, Source, Dest, Size, [S](uint8_t* B) { Encrypt(S, B); }, [S](uint8_t* B) { Decrypt(S, B); });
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
  TState Inverse = Mu(Theta(K));
  S[DecryptionKey] = Inverse.A0;
  S[DecryptionKey + 1] = Inverse.A1;
  S[DecryptionKey + 2] = Inverse.A2;
  RoundConstants(0x0B0B, S + EncryptionConstants);
  RoundConstants(0xB1B1, S + DecryptionConstants);
  SecureFill(Bytes, sizeof Bytes, 0);
  SecureFill(&K, sizeof K, 0);
  SecureFill(&Inverse, sizeof Inverse, 0);
  FinishKeySetup(IV);
}
