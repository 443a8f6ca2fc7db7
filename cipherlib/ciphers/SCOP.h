// SCOP, a stream cipher whose key stream is added word by word to blocks of
// 128 bytes, so that it runs through the block interface.
#pragma once

#include "cipherlib/Cipher.h"

class TCipher_SCOP : public TBlockCipher<TCipher_SCOP> {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_SCOP(TProtection* P = nullptr) : TBlockCipher(&ClassInfo, P) {}

  void Init(const void* Key, int32_t Size, const void* IV) override;
  // Also restarts the key stream from the state the key set-up left.
  void ResetChain() override;

  // Generator state: the start values and the table of key-stream words.
  // The schedule holds the live state, then the saved start state.
  struct TState {
    uint32_t I0, J0, C0, Unused;
    uint32_t T[384];
  };
  static_assert(sizeof(TState) == 1552);

  TState& LiveState() { return *reinterpret_cast<TState*>(Schedule()); }
  TState& SavedState() { return *reinterpret_cast<TState*>(Schedule() + sizeof(TState)); }

  static constexpr int KeyAreaSize = 48;
  // Stretches Size key bytes (at most 48; none counts as one zero byte) over
  // the 48-byte area X and replaces the zero bytes among its first 32.
  static void ExpandScopKey(const uint8_t* Key, int32_t Size, uint8_t X[KeyAreaSize]);
  // One step of the polynomial generator whose state lies in X[32..47].
  static void ScopGeneratorStep(uint8_t X[KeyAreaSize], uint32_t Out[4]);

  // Keys fill the key area; the schedule holds the two states.
  static constexpr TCipherGeometry Sizes{128, KeyAreaSize, 2 * int32_t(sizeof(TState))};
};
extern template class TBlockCipher<TCipher_SCOP>;
