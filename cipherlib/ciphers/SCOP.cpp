#include "cipherlib/ciphers/SCOP.h"

#include <cstring>

#include "cipherlib/CipherModes.h"
#include "cipherlib/ciphers/WordOrder.h"

namespace {

// a*h^4 + b*h^3 + c*h^2 + d*h + 1, modulo 2^32.
inline uint32_t Polynomial(uint32_t H, uint8_t A, uint8_t B, uint8_t C, uint8_t D) {
  return 1 + H * (D + H * (C + H * (B + H * uint32_t(A))));
}

}  // namespace

const TCipherClassInfo TCipher_SCOP::ClassInfo{{"TCipher_SCOP", &TCipher::ClassInfo, MainModule},
                                               GeometryOf<TCipher_SCOP>,
                                               KnownAnswerOf<TCipher_SCOP>,
                                               NewCipher<TCipher_SCOP>};

void TCipher_SCOP::ExpandScopKey(const uint8_t* Key, int32_t Size, uint8_t X[KeyAreaSize]) {
  std::memset(X, 0, KeyAreaSize);
  if (Size > KeyAreaSize) Size = KeyAreaSize;
  if (Size > 0)
    std::memcpy(X, Key, size_t(Size));
  else
    Size = 1;  // an empty key counts as one zero byte: the stretching needs one to start from
  // A short recurrence run once per key; the empty asm keeps GCC from
  // vectorising it, whose vector form draws a false overflow warning.
  for (int n = Size; n < KeyAreaSize; ++n) {
    X[n] = uint8_t(X[n - Size] + X[n - Size + 1]);
    __asm__("" : : "r"(X) : "memory");
  }
  uint8_t Counter = 1;
  for (int n = 0; n < 32; ++n)
    if (X[n] == 0) X[n] = Counter++;
}

void TCipher_SCOP::ScopGeneratorStep(uint8_t X[KeyAreaSize], uint32_t Out[4]) {
  uint32_t A[4], B[4];
  for (int k = 0; k < 4; ++k) {
    const uint32_t S = LoadLE32(X + 32 + 4 * k);
    const uint8_t* P = X + 8 * k;
    const uint32_t Va = Polynomial(S >> 16, P[0], P[1], P[2], P[3]);
    const uint32_t Vb = Polynomial(S & 0xFFFF, P[4], P[9], P[14], P[19]);
    Out[k] = Va << 16 | (Vb & 0xFFFF);
    A[k] = Va >> 16;
    B[k] = Vb >> 16;
  }
  for (int k = 0; k < 4; ++k) StoreLE32(X + 32 + 4 * k, A[k] | B[(k + 3) & 3] << 16);
}

void TCipher_SCOP::Init(const void* Key, int32_t Size, const void* IV) {
  StartKeySetup(Size);
  uint8_t X[KeyAreaSize];
  uint32_t G[384], Out[4];
  ExpandScopKey(static_cast<const uint8_t*>(Key), Size, X);
  for (int n = 0; n < 8; ++n) ScopGeneratorStep(X, Out);
  uint32_t* Next = G;
  for (int Group = 0; Group < 12; ++Group) {
    for (int n = 0; n < 8; ++n, Next += 4) ScopGeneratorStep(X, Next);
    ScopGeneratorStep(X, Out);
  }
  ScopGeneratorStep(X, Out);
  const uint32_t T = Out[3];
  G[T & 127] |= 1;
  TState& Live = LiveState();
  Live.I0 = T >> 24;
  Live.J0 = (T >> 16) & 0xFF;
  Live.C0 = T >> 8;
  std::memcpy(Live.T, G, sizeof G);
  SecureFill(X, sizeof X, 0);
  SecureFill(G, sizeof G, 0);
  SecureFill(Out, sizeof Out, 0);
  FinishKeySetup(IV);
  SavedState() = Live;
}

void TCipher_SCOP::ResetChain() {
  TCipher::ResetChain();
  LiveState() = SavedState();
}

namespace {

// Every block starts from the same start values; only the table carries on.
template <bool Decrypt>
void CodeBlock(TCipher_SCOP::TState* S, uint8_t* Block) {
  uint32_t* T = S->T;
  uint32_t i = S->I0, j = S->J0, c = S->C0;
  for (int n = 0; n < 32; ++n) {
    const uint32_t x = T[128 + j];
    j = (j + c) & 0xFF;
    const uint32_t y = T[i];
    const uint32_t z = T[128 + j];
    i = (i + 1) & 0xFF;
    c = y + z;
    T[128 + j] = c;
    j = (j + z) & 0xFF;
    uint8_t* W = Block + 4 * n;
    StoreLE32(W, Decrypt ? LoadLE32(W) - (x + z) : LoadLE32(W) + (x + z));
  }
}

}  // namespace

// The routines run on the generator's live state. Blocks of 128 bytes have
// no engine of their own: they take the one that goes by the object's block
// size.
template <>
struct TBlockRoutines<TCipher_SCOP> : TBlockRoutineDefaults {
  static TCipher_SCOP::TState* Key(TCipher_SCOP& C) { return &C.LiveState(); }
  static constexpr auto Encrypt = CodeBlock<false>, Decrypt = CodeBlock<true>;
};
template class TBlockCipher<TCipher_SCOP>;
