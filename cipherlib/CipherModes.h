// The mode engine of TCipher, for the cipher sources only. It is a template
// over the block routines so that a class can have its routines inlined into
// the mode loops; blocks of 8 and 16 bytes get fixed-size XORs and copies.
#pragma once

#include <cstring>
#include <utility>

#include "Cipher.h"

namespace CipherModes {

// Block-sized steps; BS is the block size, or 0 when it is only known at run time.
template <int BS>
struct TBlock {
  int32_t B;

  int32_t Size() const { return BS ? BS : B; }

  // Dest := A xor C over one block; Dest may be A or C.
  void Xor(const uint8_t* A, const uint8_t* C, uint8_t* Dest) const {
    if constexpr (BS != 0 && BS % 8 == 0) {
      for (int I = 0; I < BS; I += 8) {
        uint64_t X, Y;
        std::memcpy(&X, A + I, 8);
        std::memcpy(&Y, C + I, 8);
        X ^= Y;
        std::memcpy(Dest + I, &X, 8);
      }
    } else {
      XorBuffers(A, C, B, Dest);
    }
  }
  void Copy(uint8_t* Dest, const uint8_t* Source) const { std::memcpy(Dest, Source, Size()); }
  // F := F without its first byte, followed by Byte.
  void ShiftIn(uint8_t* F, uint8_t Byte) const {
    std::memmove(F, F + 1, Size() - 1);
    F[Size() - 1] = Byte;
  }
};

// The five coding modes, in place over Data.
template <int BS, class Enc, class Dec>
void Code(TCipherMode Mode, bool Decrypt, uint8_t* F, uint8_t* W, TBlock<BS> K, uint8_t* Data, int32_t Size, Enc& E,
          Dec& D) {
  const int32_t B = K.Size();
  if (Mode == cmCFB || Mode == cmOFB) {
    for (int32_t I = 0; I < Size; ++I) {
      K.Copy(W, F);
      E(W);
      const uint8_t In = Data[I];
      const uint8_t Out = In ^ W[0];
      Data[I] = Out;
      K.ShiftIn(F, Mode == cmOFB ? W[0] : (Decrypt ? In : Out));
    }
    return;
  }

  const int32_t Full = Size / B;
  const int32_t Rest = Size - Full * B;
  uint8_t* P = Data;
  uint8_t* const End = Data + Full * B;
  if (Mode == cmECB) {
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
    for (; P != End; P += B) {
      K.Xor(P, F, P);
      E(P);
      if (Cts)
        K.Xor(P, F, F);
      else
        K.Copy(F, P);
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

template <int BS, class Enc, class Dec>
void Run(TCipherMode Mode, bool Decrypt, uint8_t* F, uint8_t* W, int32_t B, const uint8_t* Source, uint8_t* Dest,
         int32_t Size, Enc& E, Dec& D) {
  const TBlock<BS> K{B};
  if (Mode >= cmCTSMAC) {
    Measure(Mode, F, W, K, Source, Size, E);
    return;
  }
  if (Source != Dest) std::memcpy(Dest, Source, Size);
  Code(Mode, Decrypt, F, W, K, Dest, Size, E, D);
}

}  // namespace CipherModes

template <class Enc, class Dec>
void TCipher::RunModes(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size, Enc E, Dec D) {
  uint8_t* F = ChainValue();
  uint8_t* W = Scratch();
  switch (FBlockSize) {
    case 8:
      CipherModes::Run<8>(Mode, Decrypt, F, W, 8, Source, Dest, Size, E, D);
      break;
    case 16:
      CipherModes::Run<16>(Mode, Decrypt, F, W, 16, Source, Dest, Size, E, D);
      break;
    default:
      CipherModes::Run<0>(Mode, Decrypt, F, W, FBlockSize, Source, Dest, Size, E, D);
      break;
  }
}
