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

#include "cipherlib/Cipher.h"
#include "cipherlib/UtilHelpers.h"

namespace CipherModes {

// The block size a class of block size BS runs on: the sizes that have an
// engine of their own keep it, the others take the one that goes by the
// object's block size. (RunModes<0> chooses among the same at run time.)
constexpr int EngineBlockSize(int BS) { return BS == 8 || BS == 12 || BS == 16 ? BS : 0; }

// In place of the routines for two blocks at once when a class has none.
struct TNoPairs {
  void operator()(uint8_t*) const {}
};
template <class Pair>
constexpr bool HasPairs = !std::is_same_v<Pair, TNoPairs>;

// Block-sized steps; BS is the block size, or 0 when it is only known at run time.
template <int BS>
struct TBlockSteps {
  int32_t Bytes;

  int32_t Size() const { return BS ? BS : Bytes; }

  // Dest := Left xor Right over one block; Dest may be either of them. Fixed
  // sizes go by 32-bit words, the width most block routines load and store,
  // so that a load after a block routine's stores is served from them.
  void Xor(const uint8_t* Left, const uint8_t* Right, uint8_t* Dest) const {
    if constexpr (BS != 0 && BS % 4 == 0) {
      for (int I = 0; I < BS; I += 4) {
        uint32_t X, Y;
        std::memcpy(&X, Left + I, 4);
        std::memcpy(&Y, Right + I, 4);
        X ^= Y;
        std::memcpy(Dest + I, &X, 4);
      }
    } else {
      XorBuffers(Left, Right, Bytes, Dest);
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
  // Register := Register without its first byte, followed by Byte.
  void ShiftIn(uint8_t* Register, uint8_t Byte) const {
    if constexpr (BS != 0 && BS % 8 == 0 && std::endian::native == std::endian::little) {
      // Word by word, so that a block held in local storage stays in registers.
      uint64_t Word[BS / 8];
      std::memcpy(Word, Register, BS);
      for (int I = 0; I < BS / 8 - 1; ++I) Word[I] = (Word[I] >> 8) | (Word[I + 1] << 56);
      Word[BS / 8 - 1] = (Word[BS / 8 - 1] >> 8) | (uint64_t(Byte) << 56);
      std::memcpy(Register, Word, BS);
    } else {
      std::memmove(Register, Register + 1, Size() - 1);
      Register[Size() - 1] = Byte;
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

// The areas of the cipher a mode works on.
struct TCipherAreas {
  uint8_t* ChainValue;  // the chain register, which carries on between calls
  uint8_t* Scratch;     // the work block
};

// cmCFB and cmOFB: one block encryption of the register per data byte; the
// register takes in the ciphertext byte (CFB) or the key-stream byte (OFB).
template <int BS, class Enc>
[[gnu::always_inline]] inline void CodeByteFeedback(bool OutputFeedback, bool Decrypting, TCipherAreas Areas,
                                                    TBlockSteps<BS> Step, uint8_t* Data, int32_t Size, Enc& Encrypt) {
  TWorkSpace<BS> Work{};
  uint8_t* const Register = Work.Local ? Work.Chain : Areas.ChainValue;
  uint8_t* const KeyStream = Work.Local ? Work.Block : Areas.Scratch;
  if (Work.Local) Step.Copy(Register, Areas.ChainValue);
  for (int32_t I = 0; I < Size; ++I) {
    Step.Copy(KeyStream, Register);
    Encrypt(KeyStream);
    const uint8_t In = Data[I];
    const uint8_t Out = In ^ KeyStream[0];
    Data[I] = Out;
    Step.ShiftIn(Register, OutputFeedback ? KeyStream[0] : (Decrypting ? In : Out));
  }
  if (Work.Local && Size > 0) {
    Step.Copy(Areas.Scratch, KeyStream);
    Step.Copy(Areas.ChainValue, Register);
  }
}

// cmECB: every whole block alone, two at a time where the class can.
template <int BS, class Enc, class Dec, class Enc2, class Dec2>
[[gnu::always_inline]] inline void CodeEcb(bool Decrypting, TCipherAreas Areas, TBlockSteps<BS> Step, uint8_t* Data,
                                           int32_t Size, Enc& Encrypt, Dec& Decrypt, Enc2& EncryptPair,
                                           Dec2& DecryptPair) {
  const int32_t BlockBytes = Step.Size();
  const int32_t Rest = Size % BlockBytes;
  uint8_t* Block = Data;
  uint8_t* const End = Data + (Size - Rest);
  if constexpr (HasPairs<Enc2> && HasPairs<Dec2>) {
    if (Decrypting)
      for (; End - Block >= 2 * BlockBytes; Block += 2 * BlockBytes) DecryptPair(Block);
    else
      for (; End - Block >= 2 * BlockBytes; Block += 2 * BlockBytes) EncryptPair(Block);
  }
  if (Decrypting)
    for (; Block != End; Block += BlockBytes) Decrypt(Block);
  else
    for (; Block != End; Block += BlockBytes) Encrypt(Block);
  if (Rest) {
    // The partial block runs through Encrypt in both directions, so
    // decryption does not restore it; Scratch keeps its other bytes from
    // earlier work.
    std::memcpy(Areas.Scratch, Block, Rest);
    Encrypt(Areas.Scratch);
    std::memcpy(Block, Areas.Scratch, Rest);
  }
}

// CBC or CTS encryption of the whole blocks from Block to End with the
// chain value Chain. Each block waits on the one before it, so the chain
// stays in words held in general registers and moves word by word: the
// compiler would otherwise join the words into vector operations, or into
// wider words put together through memory, at every block. TWord is the
// width the block routine loads and stores. Work is where Encrypt codes a
// block; it is local, so with Encrypt inlined it lives in registers too.
template <int BS, class TWord, class Enc>
[[gnu::always_inline]] inline void EncryptChained(bool Cts, uint8_t* Chain, uint8_t* Work, uint8_t* Block,
                                                  const uint8_t* End, Enc& Encrypt) {
  constexpr int WordBytes = sizeof(TWord), Words = BS / WordBytes;
  static_assert(BS % WordBytes == 0);
  TWord ChainWord[Words];
  for (int I = 0; I < Words; ++I) std::memcpy(&ChainWord[I], Chain + WordBytes * I, WordBytes);
  for (; Block != End; Block += BS) {
    for (int I = 0; I < Words; ++I) {
      TWord X;
      std::memcpy(&X, Block + WordBytes * I, WordBytes);
      X = Held(X) ^ ChainWord[I];
      std::memcpy(Work + WordBytes * I, &X, WordBytes);
    }
    Encrypt(Work);
    for (int I = 0; I < Words; ++I) {
      TWord X;
      std::memcpy(&X, Work + WordBytes * I, WordBytes);
      std::memcpy(Block + WordBytes * I, &X, WordBytes);
      ChainWord[I] = Held(Cts ? X ^ ChainWord[I] : X);
    }
  }
  for (int I = 0; I < Words; ++I) std::memcpy(Chain + WordBytes * I, &ChainWord[I], WordBytes);
}

// The same with the block size known only at run time: the chain value
// stays in the cipher's register.
template <int BS, class Enc>
[[gnu::always_inline]] inline void EncryptChainedInPlace(bool Cts, uint8_t* ChainValue, TBlockSteps<BS> Step,
                                                         uint8_t* Block, const uint8_t* End, Enc& Encrypt) {
  for (; Block != End; Block += Step.Size()) {
    Step.Xor(Block, ChainValue, Block);
    Encrypt(Block);
    if (Cts)
      Step.Xor(Block, ChainValue, ChainValue);
    else
      Step.Copy(ChainValue, Block);
  }
}

// CBC or CTS decryption of the whole blocks from Block to End, with the
// chain value in Work.Chain; Work.Prev ends as the chain value before the
// last block.
template <int BS, class Dec, class Dec2>
[[gnu::always_inline]] inline void DecryptChained(bool Cts, TWorkSpace<BS>& Work, TBlockSteps<BS> Step, uint8_t* Block,
                                                  const uint8_t* End, Dec& Decrypt, Dec2& DecryptPair) {
  uint8_t* const Chain = Work.Chain;
  if constexpr (HasPairs<Dec2>) {
    for (; End - Block >= 2 * BS; Block += 2 * BS) {
      uint8_t In[2 * BS], Out[2 * BS];
      Step.Copy(In, Block);
      Step.Copy(In + BS, Block + BS);
      Step.Copy(Out, Block);
      Step.Copy(Out + BS, Block + BS);
      DecryptPair(Out);
      Step.Xor(Out, Chain, Block);
      if (Cts)
        Step.Xor(In, Chain, Chain);
      else
        Step.Copy(Chain, In);
      Step.Xor(Out + BS, Chain, Block + BS);
      Step.Copy(Work.Prev, Chain);
      if (Cts)
        Step.Xor(In + BS, Chain, Chain);
      else
        Step.Copy(Chain, In + BS);
    }
  }
  for (; Block != End; Block += BS) {
    Step.Copy(Work.In, Block);
    Step.Copy(Work.Block, Block);
    Decrypt(Work.Block);
    Step.Xor(Work.Block, Chain, Block);
    Step.Copy(Work.Prev, Chain);
    if (Cts)
      Step.Xor(Work.In, Chain, Chain);
    else
      Step.Copy(Chain, Work.In);
  }
}

// The same with the block size known only at run time: the chain value
// lives alternately in ChainValue and Scratch and ends in ChainValue.
template <int BS, class Dec>
[[gnu::always_inline]] inline void DecryptChainedInPlace(bool Cts, TCipherAreas Areas, TBlockSteps<BS> Step,
                                                         uint8_t* Block, const uint8_t* End, Dec& Decrypt) {
  uint8_t* Current = Areas.ChainValue;
  uint8_t* Next = Areas.Scratch;
  for (; Block != End; Block += Step.Size()) {
    if (Cts)
      Step.Xor(Block, Current, Next);
    else
      Step.Copy(Next, Block);
    Decrypt(Block);
    Step.Xor(Block, Current, Block);
    std::swap(Current, Next);
  }
  if (Current != Areas.ChainValue) Step.Copy(Areas.ChainValue, Current);
}

// cmCTS and cmCBC. A final partial block is coded as key stream, not by
// stealing, in both directions.
template <int BS, class TWord, class Enc, class Dec, class Dec2>
[[gnu::always_inline]] inline void CodeChained(bool Cts, bool Decrypting, TCipherAreas Areas, TBlockSteps<BS> Step,
                                               uint8_t* Data, int32_t Size, Enc& Encrypt, Dec& Decrypt,
                                               Dec2& DecryptPair) {
  const int32_t FullBlocks = Size / Step.Size();
  const int32_t Rest = Size - FullBlocks * Step.Size();
  uint8_t* const End = Data + FullBlocks * Step.Size();
  TWorkSpace<BS> Work{};
  if constexpr (TWorkSpace<BS>::Local) {
    Step.Copy(Work.Chain, Areas.ChainValue);
    if (Decrypting)
      DecryptChained(Cts, Work, Step, Data, End, Decrypt, DecryptPair);
    else
      EncryptChained<BS, TWord>(Cts, Work.Chain, Work.Block, Data, End, Encrypt);
    Step.Copy(Areas.ChainValue, Work.Chain);
    // Scratch ends as the alternating form leaves it: the last chain value
    // for an odd number of blocks, the one before it for an even number.
    if (Decrypting && FullBlocks > 0) Step.Copy(Areas.Scratch, FullBlocks % 2 ? Work.Chain : Work.Prev);
  } else {
    if (Decrypting)
      DecryptChainedInPlace(Cts, Areas, Step, Data, End, Decrypt);
    else
      EncryptChainedInPlace(Cts, Areas.ChainValue, Step, Data, End, Encrypt);
  }
  if (Rest) {
    // The Rest bytes after the last whole block take the key stream E(F).
    Step.Copy(Areas.Scratch, Areas.ChainValue);
    Encrypt(Areas.Scratch);
    for (int32_t I = 0; I < Rest; ++I) End[I] ^= Areas.Scratch[I];
    Step.Xor(Areas.Scratch, Areas.ChainValue, Areas.ChainValue);
  }
}

// The five coding modes, in place over Data. EncryptPair and DecryptPair,
// when given, code two consecutive blocks at once; the modes whose blocks do
// not wait on each other (ECB, CBC and CTS decryption) use them.
template <int BS, class TWord, class Enc, class Dec, class Enc2, class Dec2>
void Code(TCipherMode Mode, bool Decrypting, TCipherAreas Areas, TBlockSteps<BS> Step, uint8_t* Data, int32_t Size,
          Enc& Encrypt, Dec& Decrypt, Enc2& EncryptPair, Dec2& DecryptPair) {
  switch (Mode) {
    case cmCFB:
    case cmOFB: CodeByteFeedback(Mode == cmOFB, Decrypting, Areas, Step, Data, Size, Encrypt); return;
    case cmECB: CodeEcb(Decrypting, Areas, Step, Data, Size, Encrypt, Decrypt, EncryptPair, DecryptPair); return;
    default:
      CodeChained<BS, TWord>(Mode == cmCTS, Decrypting, Areas, Step, Data, Size, Encrypt, Decrypt, DecryptPair);
      return;
  }
}

// The three check-value modes: Data is only read; the value ends in the
// chain register.
template <int BS, class Enc>
void Measure(TCipherMode Mode, TCipherAreas Areas, TBlockSteps<BS> Step, const uint8_t* Data, int32_t Size,
             Enc& Encrypt) {
  uint8_t* const ChainValue = Areas.ChainValue;
  uint8_t* const Scratch = Areas.Scratch;
  if (Mode == cmCFBMAC) {
    for (int32_t I = 0; I < Size; ++I) {
      Step.Copy(Scratch, ChainValue);
      Encrypt(Scratch);
      Step.ShiftIn(ChainValue, Data[I] ^ Scratch[0]);
    }
    return;
  }
  const int32_t FullBlocks = Size / Step.Size();
  const uint8_t* Block = Data;
  for (const uint8_t* End = Data + FullBlocks * Step.Size(); Block != End; Block += Step.Size()) {
    Step.Xor(Block, ChainValue, Scratch);
    Encrypt(Scratch);
    if (Mode == cmCTSMAC)
      Step.Xor(Scratch, ChainValue, ChainValue);
    else
      Step.Copy(ChainValue, Scratch);
  }
  if (Size - FullBlocks * Step.Size()) {
    Step.Copy(Scratch, ChainValue);
    Encrypt(Scratch);
    Step.Xor(Scratch, ChainValue, ChainValue);
  }
}

template <int BS, class TWord, class Enc, class Dec, class Enc2, class Dec2>
void Run(TCipherMode Mode, bool Decrypting, TCipherAreas Areas, int32_t BlockBytes, const uint8_t* Source,
         uint8_t* Dest, int32_t Size, Enc& Encrypt, Dec& Decrypt, Enc2& EncryptPair, Dec2& DecryptPair) {
  const TBlockSteps<BS> Step{BlockBytes};
  if (Mode >= cmCTSMAC) {
    Measure(Mode, Areas, Step, Source, Size, Encrypt);
    return;
  }
  if (Source != Dest) std::memcpy(Dest, Source, Size);
  Code<BS, TWord>(Mode, Decrypting, Areas, Step, Dest, Size, Encrypt, Decrypt, EncryptPair, DecryptPair);
}

}  // namespace CipherModes

template <int BS, class TWord, class Enc, class Dec>
void TCipher::RunModes(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size, Enc E, Dec D) {
  RunModes<BS, TWord>(Decrypt, Source, Dest, Size, E, D, CipherModes::TNoPairs{}, CipherModes::TNoPairs{});
}

template <int BS, class TWord, class Enc, class Dec, class Enc2, class Dec2>
void TCipher::RunModes(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size, Enc E, Dec D, Enc2 E2,
                       Dec2 D2) {
  const CipherModes::TCipherAreas Areas{ChainValue(), Scratch()};
  if constexpr (BS != 0) {
    assert(FBlockSize == BS);
    CipherModes::Run<BS, TWord>(Mode, Decrypt, Areas, BS, Source, Dest, Size, E, D, E2, D2);
  } else {
    switch (FBlockSize) {
      case 8: CipherModes::Run<8, TWord>(Mode, Decrypt, Areas, 8, Source, Dest, Size, E, D, E2, D2); break;
      case 12: CipherModes::Run<12, TWord>(Mode, Decrypt, Areas, 12, Source, Dest, Size, E, D, E2, D2); break;
      case 16: CipherModes::Run<16, TWord>(Mode, Decrypt, Areas, 16, Source, Dest, Size, E, D, E2, D2); break;
      default: CipherModes::Run<0, TWord>(Mode, Decrypt, Areas, FBlockSize, Source, Dest, Size, E, D, E2, D2); break;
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
  constexpr int BS = CipherModes::EngineBlockSize(TSelf::Sizes.BlockSize);
  const auto K = R::Key(Self());
  // clang-format off
  const auto E = [K](uint8_t* B) __attribute__((always_inline)) { R::Encrypt(K, B); };
  const auto D = [K](uint8_t* B) __attribute__((always_inline)) { R::Decrypt(K, B); };
  if constexpr (std::is_null_pointer_v<decltype(R::EncryptPair)>)
    this->template RunModes<BS, typename R::TWord>(Decrypt, Source, Dest, Size, E, D);
  else
    this->template RunModes<BS, typename R::TWord>(
        Decrypt, Source, Dest, Size, E, D, [K](uint8_t* B) __attribute__((always_inline)) { R::EncryptPair(K, B); },
        [K](uint8_t* B) __attribute__((always_inline)) { R::DecryptPair(K, B); });
  // clang-format on
}
