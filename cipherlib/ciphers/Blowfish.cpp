#include "cipherlib/ciphers/Blowfish.h"

#include <bit>
#include <cstring>

#include "cipherlib/CipherModes.h"
#include "cipherlib/PiTable.h"

// Schedule layout: S-boxes S0..S3 (256 words each), then the P-array (18 words).
namespace {

constexpr int SBoxWords = 4 * 256;
constexpr int PWords = 18;

// H ^= Subkey, kept apart from the round's look-ups: the compiler would
// otherwise fold it into the chain of operations each round waits for.
[[gnu::always_inline]] inline void MixKey(uint32_t& H, uint32_t Subkey) { H = Held(H ^ Subkey); }

// Bits 16 to 23 of X as an index: a shift and a zero-extension, or with the
// bit-field extraction instruction (BMI1) one instruction of one cycle. Its
// look-up is the first addition's late operand, so that cycle is one less
// on the path from a round's new half to the next round.
template <bool BitField>
[[gnu::always_inline]] inline uint64_t SecondByte(uint32_t X) {
#if defined(__x86_64__)
  if constexpr (BitField) {
    uint64_t B;
    __asm__("bextr %2, %q1, %0" : "=r"(B) : "r"(X), "r"(uint64_t{0x810}));
    return B;
  }
#endif
  return (X >> 16) & 255;
}

// Each S-box is its own base pointer, so that its offset goes into the
// load's address instead of an addition on the way to it.
template <bool BitField>
[[gnu::always_inline]] inline uint32_t Round(const uint32_t* S, uint32_t X) {
  const uint32_t *S1 = S + 256, *S2 = S + 512, *S3 = S + 768;
  return ((S[X >> 24] + S1[SecondByte<BitField>(X)]) ^ S2[(X >> 8) & 255]) + S3[X & 255];
}

// Each step below does one published round; L and R trade roles between
// steps instead of being swapped.
template <bool BitField = false>
[[gnu::always_inline]] inline void EncryptWords(const uint32_t* K, uint32_t& L, uint32_t& R) {
  const uint32_t* P = K + SBoxWords;
  uint32_t A = L ^ P[0], B = R;
  for (int I = 1; I < 17; I += 2) {
    MixKey(B, P[I]);
    B ^= Round<BitField>(K, A);
    MixKey(A, P[I + 1]);
    A ^= Round<BitField>(K, B);
  }
  L = B ^ P[17];
  R = A;
}

template <bool BitField = false>
[[gnu::always_inline]] inline void DecryptWords(const uint32_t* K, uint32_t& L, uint32_t& R) {
  const uint32_t* P = K + SBoxWords;
  uint32_t A = L ^ P[17], B = R;
  for (int I = 16; I > 0; I -= 2) {
    MixKey(B, P[I]);
    B ^= Round<BitField>(K, A);
    MixKey(A, P[I - 1]);
    A ^= Round<BitField>(K, B);
  }
  L = B ^ P[0];
  R = A;
}

// The two byte-reversal forms.
uint32_t SwapByInstruction(uint32_t V) { return __builtin_bswap32(V); }

uint32_t ExchangeLowBytes(uint32_t V) { return (V & 0xFFFF0000u) | ((V & 0xFF) << 8) | ((V >> 8) & 0xFF); }
uint32_t SwapByExchange(uint32_t V) { return ExchangeLowBytes(RotateLeft32(ExchangeLowBytes(V), 16)); }

// Blocks are two big-endian words.
template <uint32_t (*Swap)(uint32_t)>
inline uint32_t LoadBig(const uint8_t* P) {
  uint32_t V;
  std::memcpy(&V, P, 4);
  if constexpr (std::endian::native == std::endian::little) V = Swap(V);
  return V;
}

template <uint32_t (*Swap)(uint32_t)>
inline void StoreBig(uint8_t* P, uint32_t V) {
  if constexpr (std::endian::native == std::endian::little) V = Swap(V);
  std::memcpy(P, &V, 4);
}

template <uint32_t (*Swap)(uint32_t), bool BitField>
[[gnu::always_inline]] inline void EncryptBytes(const uint32_t* K, uint8_t* Block) {
  uint32_t L = LoadBig<Swap>(Block), R = LoadBig<Swap>(Block + 4);
  EncryptWords<BitField>(K, L, R);
  StoreBig<Swap>(Block, L);
  StoreBig<Swap>(Block + 4, R);
}

template <uint32_t (*Swap)(uint32_t), bool BitField>
[[gnu::always_inline]] inline void DecryptBytes(const uint32_t* K, uint8_t* Block) {
  uint32_t L = LoadBig<Swap>(Block), R = LoadBig<Swap>(Block + 4);
  DecryptWords<BitField>(K, L, R);
  StoreBig<Swap>(Block, L);
  StoreBig<Swap>(Block + 4, R);
}

// CBC or CTS encryption of whole blocks with the chain value at Chain. The
// chain stays in the words the rounds work on, so the byte reversals of the
// block's loads and stores are off the path each block waits on.
template <uint32_t (*Swap)(uint32_t), bool BitField, bool Cts>
void EncryptChained(const uint32_t* K, uint8_t* Chain, const uint8_t* Source, uint8_t* Dest, int32_t Size) {
  if (Size <= 0) return;
  uint32_t CL = LoadBig<Swap>(Chain), CR = LoadBig<Swap>(Chain + 4);
  for (int32_t I = 0; I < Size; I += 8) {
    uint32_t L = LoadBig<Swap>(Source + I) ^ CL, R = LoadBig<Swap>(Source + I + 4) ^ CR;
    EncryptWords<BitField>(K, L, R);
    StoreBig<Swap>(Dest + I, L);
    StoreBig<Swap>(Dest + I + 4, R);
    CL = Cts ? CL ^ L : L;
    CR = Cts ? CR ^ R : R;
  }
  StoreBig<Swap>(Chain, CL);
  StoreBig<Swap>(Chain + 4, CR);
}

}  // namespace

// The mode runs of one form, with its block routines inlined.
struct TBlowfishRuns {
  template <uint32_t (*Swap)(uint32_t), bool BitField>
  static void CodeWith(TCipher_Blowfish* C, bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) {
    const uint32_t* K = C->ScheduleWords();
    if (!Decrypt && (C->Mode == cmCBC || C->Mode == cmCTS)) {
      const int32_t Whole = Size & ~7;
      // One loop for each mode: the mode's test would take the register
      // that the chain's second word needs.
      if (C->Mode == cmCTS)
        EncryptChained<Swap, BitField, true>(K, C->ChainValue(), Source, Dest, Whole);
      else
        EncryptChained<Swap, BitField, false>(K, C->ChainValue(), Source, Dest, Whole);
      Source += Whole;
      Dest += Whole;
      Size -= Whole;
      if (Size == 0) return;
    }
    // clang-format off
    C->template RunModes<8>(
        Decrypt, Source, Dest, Size, [K](uint8_t* B) __attribute__((always_inline)) { EncryptBytes<Swap, BitField>(K, B); },
        [K](uint8_t* B) __attribute__((always_inline)) { DecryptBytes<Swap, BitField>(K, B); });
    // clang-format on
  }

  template <uint32_t (*Swap)(uint32_t), bool BitField = false>
  static constexpr TBlowfishRoutines Make() {
    return {EncryptBytes<Swap, BitField>, DecryptBytes<Swap, BitField>, CodeWith<Swap, BitField>};
  }
};

namespace {
constexpr TCpuForm<TBlowfishRoutines> BlowfishFormList[] = {
    {"bit-field extraction", HasBitFieldExtract, TBlowfishRuns::Make<SwapByInstruction, true>()},
    {"byte-swap instruction", HasByteSwapInstruction, TBlowfishRuns::Make<SwapByInstruction>()},
    {"byte exchanges", AnyProcessor, TBlowfishRuns::Make<SwapByExchange>()},
};

}  // namespace

// The routines and their mode runs are written for blocks of two words.
static_assert(TCipher_Blowfish::Sizes.BlockSize == 8);
static_assert(TCipher_Blowfish::Sizes.ScheduleSize == (SBoxWords + PWords) * 4);

constinit TCpuFamily<TBlowfishRoutines> BlowfishForms(BlowfishFormList);

const TCipherClassInfo TCipher_Blowfish::ClassInfo = {{"TCipher_Blowfish", &TCipher::ClassInfo, MainModule},
                                                      GeometryOf<TCipher_Blowfish>,
                                                      KnownAnswerOf<TCipher_Blowfish>,
                                                      NewCipher<TCipher_Blowfish>};

void TCipher_Blowfish::EncryptBlock(uint8_t* Block) { BlowfishForms->Encrypt(ScheduleWords(), Block); }
void TCipher_Blowfish::DecryptBlock(uint8_t* Block) { BlowfishForms->Decrypt(ScheduleWords(), Block); }

void TCipher_Blowfish::CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) {
  BlowfishForms->Code(this, Decrypt, Source, Dest, Size);
}

void TCipher_Blowfish::Init(const void* Key, int32_t Size, const void* IV) {
  StartKeySetup(Size);
  uint32_t* K = ScheduleWords();
  uint32_t* P = K + SBoxWords;
  std::memcpy(P, PiWords, PWords * 4);
  std::memcpy(K, PiWords + PWords, SBoxWords * 4);

  // An empty key acts as one zero byte, which leaves the P-array as it is.
  static const uint8_t ZeroKey = 0;
  const uint8_t* Bytes = Size > 0 ? static_cast<const uint8_t*>(Key) : &ZeroKey;
  if (Size == 0) Size = 1;
  // Key bytes are taken cyclically, four to a word, most significant first.
  for (int32_t I = 0, J = 0; I < PWords; ++I, J = (J + 4) % Size) {
    uint32_t W = 0;
    for (int32_t N = 0; N < 4; ++N) W = (W << 8) | Bytes[(J + N) % Size];
    P[I] ^= W;
  }

  // Each encryption replaces two more table words, P-array first.
  uint32_t Work[2] = {0, 0};
  for (int I = 0; I < PWords; I += 2) {
    EncryptWords(K, Work[0], Work[1]);
    P[I] = Work[0];
    P[I + 1] = Work[1];
  }
  for (int I = 0; I < SBoxWords; I += 2) {
    EncryptWords(K, Work[0], Work[1]);
    K[I] = Work[0];
    K[I + 1] = Work[1];
  }
  SecureFill(Work, sizeof Work, 0);
  FinishKeySetup(IV);
}
