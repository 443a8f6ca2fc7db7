// The mode engine of TCipher, for the cipher sources only. It is a template
// over the block routines so that a class can have its routines inlined into
// the mode loops; blocks of 8, 12 and 16 bytes get fixed-size XORs and copies.
// TBlockCipher's members, which hand it a class's routines, are here too.
#pragma once

#include <bit>
#include <cassert>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Cipher.h"

namespace CipherModes {

// In place of the routines for two blocks at once when a class has none.
struct TNoPairs {
  void operator()(uint8_t*) const {}
};
template <class Pair>
constexpr bool HasPairs = !std::is_same_v<Pair, TNoPairs>;

// Block-sized steps; BS is the block size, or 0 when it is only known at run time.
template <int BS>
struct TBlock {
  int32_t B;

  int32_t Size() const { return BS ? BS : B; }

  // Dest := A xor C over one block; Dest may be A or C. Fixed sizes go by
  // 32-bit words, the width most block routines load and store, so that a
  // load after a block routine's stores is served from them.
  void Xor(const uint8_t* A, const uint8_t* C, uint8_t* Dest) const {
    if constexpr (BS != 0 && BS % 4 == 0) {
      for (int I = 0; I < BS; I += 4) {
        uint32_t X, Y;
        std::memcpy(&X, A + I, 4);
        std::memcpy(&Y, C + I, 4);
        X ^= Y;
        std::memcpy(Dest + I, &X, 4);
      }
    } else {
      XorBuffers(A, C, B, Dest);
    }
  }
  void Copy(uint8_t* Dest, const uint8_t* Source) const {
    if constexpr (BS != 0 && BS % 4 == 0) {
      for (int I = 0; I < BS; I += 4) {
        uint32_t X;
        std::memcpy(&X, Source + I, 4);
        std::memcpy(Dest + I, &X, 4);
      }
    } else {
      std::memcpy(Dest, Source, Size());
    }
  }
  // F := F without its first byte, followed by Byte.
  void ShiftIn(uint8_t* F, uint8_t Byte) const {
    if constexpr (BS != 0 && BS % 8 == 0 && std::endian::native == std::endian::little) {
      // Word by word, so that a block held in local storage stays in registers.
      uint64_t Word[BS / 8];
      std::memcpy(Word, F, BS);
      for (int I = 0; I < BS / 8 - 1; ++I) Word[I] = (Word[I] >> 8) | (Word[I + 1] << 56);
      Word[BS / 8 - 1] = (Word[BS / 8 - 1] >> 8) | (uint64_t(Byte) << 56);
      std::memcpy(F, Word, BS);
    } else {
      std::memmove(F, F + 1, Size() - 1);
      F[Size() - 1] = Byte;
    }
  }
};

// Where a run keeps its chain value and the block being coded. With a fixed
// block size both live in local storage, which the compiler keeps in
// registers when the block routine is inlined, so the serial chain of
// CBC-style encryption does not go through memory between blocks; the
// cipher's own areas are brought up to date at the end of the call.
template <int BS>
struct TWorkSpace {
  static constexpr bool Local = BS != 0;
  uint8_t Chain[Local ? BS : 1];
  uint8_t Block[Local ? BS : 1];
  uint8_t In[Local ? BS : 1];    // the cipher block being decrypted
  uint8_t Prev[Local ? BS : 1];  // the chain value before the last block
};

// CBC or CTS encryption of the whole blocks from P to End with the chain
// value C. Each block waits on the one before it, so the chain stays in
// words held in general registers and moves word by word: the compiler
// would otherwise join the words into vector operations, or into wider
// words put together through memory, at every block. TWord is the width the
// block routine loads and stores. Block is where E codes a block; it is
// local, so with E inlined it lives in registers too.
template <int BS, class TWord, class Enc>
[[gnu::always_inline]] inline void EncryptChained(bool Cts, uint8_t* C, uint8_t* Block, uint8_t* P, const uint8_t* End,
                                                  Enc& E) {
  constexpr int W = sizeof(TWord), N = BS / W;
  static_assert(BS % W == 0);
  TWord Chain[N];
  for (int I = 0; I < N; ++I) std::memcpy(&Chain[I], C + W * I, W);
  for (; P != End; P += BS) {
    for (int I = 0; I < N; ++I) {
      TWord X;
      std::memcpy(&X, P + W * I, W);
      X = Held(X) ^ Chain[I];
      std::memcpy(Block + W * I, &X, W);
    }
    E(Block);
    for (int I = 0; I < N; ++I) {
      TWord X;
      std::memcpy(&X, Block + W * I, W);
      std::memcpy(P + W * I, &X, W);
      Chain[I] = Held(Cts ? X ^ Chain[I] : X);
    }
  }
  for (int I = 0; I < N; ++I) std::memcpy(C + W * I, &Chain[I], W);
}

// The five coding modes, in place over Data. E2 and D2, when given, code
// two consecutive blocks at once; the modes whose blocks do not wait on
// each other (ECB, CBC and CTS decryption) use them.
template <int BS, class TWord, class Enc, class Dec, class Enc2, class Dec2>
void Code(TCipherMode Mode, bool Decrypt, uint8_t* F, uint8_t* W, TBlock<BS> K, uint8_t* Data, int32_t Size, Enc& E,
          Dec& D, Enc2& E2, Dec2& D2) {
  const int32_t B = K.Size();
  TWorkSpace<BS> L{};
  uint8_t* const C = L.Local ? L.Chain : F;  // the running chain value
  if (L.Local) K.Copy(C, F);

  if (Mode == cmCFB || Mode == cmOFB) {
    uint8_t* const X = L.Local ? L.Block : W;
    for (int32_t I = 0; I < Size; ++I) {
      K.Copy(X, C);
      E(X);
      const uint8_t In = Data[I];
      const uint8_t Out = In ^ X[0];
      Data[I] = Out;
      K.ShiftIn(C, Mode == cmOFB ? X[0] : (Decrypt ? In : Out));
    }
    if (L.Local && Size > 0) {
      K.Copy(W, X);
      K.Copy(F, C);
    }
    return;
  }

  const int32_t Full = Size / B;
  const int32_t Rest = Size - Full * B;
  uint8_t* P = Data;
  uint8_t* const End = Data + Full * B;
  if (Mode == cmECB) {
    if constexpr (HasPairs<Enc2> && HasPairs<Dec2>) {
      if (Decrypt)
        for (; End - P >= 2 * B; P += 2 * B) D2(P);
      else
        for (; End - P >= 2 * B; P += 2 * B) E2(P);
    }
    if (Decrypt)
      for (; P != End; P += B) D(P);
    else
      for (; P != End; P += B) E(P);
    if (Rest) {
      // The partial block runs through E in both directions, so decryption
      // does not restore it; W keeps its other bytes from earlier work.
      std::memcpy(W, P, Rest);
      E(W);
      std::memcpy(P, W, Rest);
    }
    return;
  }

  // cmCTS and cmCBC.
  const bool Cts = Mode == cmCTS;
  if (!Decrypt) {
    if constexpr (TWorkSpace<BS>::Local) {
      EncryptChained<BS, TWord>(Cts, C, L.Block, P, End, E);
      P = End;
    } else {
      for (; P != End; P += B) {
        K.Xor(P, F, P);
        E(P);
        if (Cts)
          K.Xor(P, F, F);
        else
          K.Copy(F, P);
      }
    }
  } else if (L.Local) {
    if constexpr (BS != 0 && HasPairs<Dec2>) {
      for (; End - P >= 2 * B; P += 2 * B) {
        uint8_t In[2 * BS], Out[2 * BS];
        K.Copy(In, P);
        K.Copy(In + B, P + B);
        K.Copy(Out, P);
        K.Copy(Out + B, P + B);
        D2(Out);
        K.Xor(Out, C, P);
        if (Cts)
          K.Xor(In, C, C);
        else
          K.Copy(C, In);
        K.Xor(Out + B, C, P + B);
        K.Copy(L.Prev, C);
        if (Cts)
          K.Xor(In + B, C, C);
        else
          K.Copy(C, In + B);
      }
    }
    for (; P != End; P += B) {
      K.Copy(L.In, P);
      K.Copy(L.Block, P);
      D(L.Block);
      K.Xor(L.Block, C, P);
      K.Copy(L.Prev, C);
      if (Cts)
        K.Xor(L.In, C, C);
      else
        K.Copy(C, L.In);
    }
  } else {
    // The chain value lives alternately in F and W and ends in F.
    uint8_t* Cur = F;
    uint8_t* Next = W;
    for (; P != End; P += B) {
      if (Cts)
        K.Xor(P, Cur, Next);
      else
        K.Copy(Next, P);
      D(P);
      K.Xor(P, Cur, P);
      std::swap(Cur, Next);
    }
    if (Cur != F) K.Copy(F, Cur);
  }
  if (L.Local) {
    K.Copy(F, C);
    // W ends as the alternating form leaves it: the last chain value for an
    // odd number of blocks, the one before it for an even number.
    if (Decrypt && Full > 0) K.Copy(W, Full % 2 ? C : L.Prev);
  }
  if (Rest) {
    // A final partial block is coded as key stream, not by stealing.
    K.Copy(W, F);
    E(W);
    for (int32_t I = 0; I < Rest; ++I) P[I] ^= W[I];
    K.Xor(W, F, F);
  }
}

// The three check-value modes: Data is only read; the value ends in F.
template <int BS, class Enc>
void Measure(TCipherMode Mode, uint8_t* F, uint8_t* W, TBlock<BS> K, const uint8_t* Data, int32_t Size, Enc& E) {
  const int32_t B = K.Size();
  if (Mode == cmCFBMAC) {
    for (int32_t I = 0; I < Size; ++I) {
      K.Copy(W, F);
      E(W);
      K.ShiftIn(F, Data[I] ^ W[0]);
    }
    return;
  }
  const int32_t Full = Size / B;
  const uint8_t* P = Data;
  for (const uint8_t* End = Data + Full * B; P != End; P += B) {
    K.Xor(P, F, W);
    E(W);
    if (Mode == cmCTSMAC)
      K.Xor(W, F, F);
    else
      K.Copy(F, W);
  }
  if (Size - Full * B) {
    K.Copy(W, F);
    E(W);
    K.Xor(W, F, F);
  }
}

template <int BS, class TWord, class Enc, class Dec, class Enc2, class Dec2>
void Run(TCipherMode Mode, bool Decrypt, uint8_t* F, uint8_t* W, int32_t B, const uint8_t* Source, uint8_t* Dest,
         int32_t Size, Enc& E, Dec& D, Enc2& E2, Dec2& D2) {
  const TBlock<BS> K{B};
  if (Mode >= cmCTSMAC) {
    Measure(Mode, F, W, K, Source, Size, E);
    return;
  }
  if (Source != Dest) std::memcpy(Dest, Source, Size);
  Code<BS, TWord>(Mode, Decrypt, F, W, K, Dest, Size, E, D, E2, D2);
}

}  // namespace CipherModes

template <int BS, class TWord, class Enc, class Dec>
void TCipher::RunModes(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size, Enc E, Dec D) {
  RunModes<BS, TWord>(Decrypt, Source, Dest, Size, E, D, CipherModes::TNoPairs{}, CipherModes::TNoPairs{});
}

template <int BS, class TWord, class Enc, class Dec, class Enc2, class Dec2>
void TCipher::RunModes(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size, Enc E, Dec D, Enc2 E2,
                       Dec2 D2) {
  uint8_t* F = ChainValue();
  uint8_t* W = Scratch();
  if constexpr (BS != 0) {
    assert(FBlockSize == BS);
    CipherModes::Run<BS, TWord>(Mode, Decrypt, F, W, BS, Source, Dest, Size, E, D, E2, D2);
  } else {
    switch (FBlockSize) {
      case 8: CipherModes::Run<8, TWord>(Mode, Decrypt, F, W, 8, Source, Dest, Size, E, D, E2, D2); break;
      case 12: CipherModes::Run<12, TWord>(Mode, Decrypt, F, W, 12, Source, Dest, Size, E, D, E2, D2); break;
      case 16: CipherModes::Run<16, TWord>(Mode, Decrypt, F, W, 16, Source, Dest, Size, E, D, E2, D2); break;
      default: CipherModes::Run<0, TWord>(Mode, Decrypt, F, W, FBlockSize, Source, Dest, Size, E, D, E2, D2); break;
    }
  }
}

// ---------------------------------------------------------------- TBlockCipher

template <class TSelf, class TParent>
void TBlockCipher<TSelf, TParent>::EncryptBlock(uint8_t* Block) {
  using R = TBlockRoutines<TSelf>;
  R::Encrypt(R::Key(Self()), Block);
}

template <class TSelf, class TParent>
void TBlockCipher<TSelf, TParent>::DecryptBlock(uint8_t* Block) {
  using R = TBlockRoutines<TSelf>;
  R::Decrypt(R::Key(Self()), Block);
}

template <class TSelf, class TParent>
void TBlockCipher<TSelf, TParent>::CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) {
  using R = TBlockRoutines<TSelf>;
  const auto K = R::Key(Self());
  // clang-format off
  const auto E = [K](uint8_t* B) __attribute__((always_inline)) { R::Encrypt(K, B); };
  const auto D = [K](uint8_t* B) __attribute__((always_inline)) { R::Decrypt(K, B); };
  if constexpr (std::is_null_pointer_v<decltype(R::EncryptPair)>)
    this->template RunModes<R::BlockSize, typename R::TWord>(Decrypt, Source, Dest, Size, E, D);
  else
    this->template RunModes<R::BlockSize, typename R::TWord>(
        Decrypt, Source, Dest, Size, E, D, [K](uint8_t* B) __attribute__((always_inline)) { R::EncryptPair(K, B); },
        [K](uint8_t* B) __attribute__((always_inline)) { R::DecryptPair(K, B); });
  // clang-format on
}
