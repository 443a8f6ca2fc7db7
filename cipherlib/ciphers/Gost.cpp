#include "cipherlib/ciphers/Gost.h"

#include <bit>
#include <cstring>
#include <utility>

#include "cipherlib/CipherModes.h"
#include "cipherlib/ciphers/WordOrder.h"

namespace {

// S1 to S8; S1 substitutes bits 0 to 3 of a word, S8 bits 28 to 31.
// clang-format off
constexpr uint8_t SBoxes[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};
// clang-format on

// One table per byte of the word: two S-boxes and the rotation by 11 at once.
struct TGostTables {
  uint32_t T[4][256];
};

constexpr TGostTables BuildTables() {
  TGostTables R{};
  for (int j = 0; j < 4; ++j)
    for (int b = 0; b < 256; ++b) {
      const uint32_t V = SBoxes[2 * j][b & 15] | uint32_t(SBoxes[2 * j + 1][b >> 4]) << 4;
      R.T[j][b] = std::rotl(V << 8 * j, 11);
    }
  return R;
}

constinit const TGostTables Tables = BuildTables();

// H ^= f(X). Two look-ups are joined, and a third with H, which is ready
// long before; the look-up behind a shift and a mask comes last, so each
// round waits for one XOR after its last load instead of a chain of four.
// The empty asm keeps the compiler from rejoining them. X is widened so
// that the index taken from bits 8 to 15 needs no extra zero extension.
[[gnu::always_inline]] inline void Round(uint32_t& H, uint64_t X) {
  const uint32_t A = Held(Tables.T[0][X & 0xFF] ^ Tables.T[1][(X >> 8) & 0xFF]);
  const uint32_t B = Held(H ^ Tables.T[3][X >> 24]);
  H = (A ^ Tables.T[2][(X >> 16) & 0xFF]) ^ B;
}

// The subkeys of the 32 rounds: K0..K7 three times, then K7..K0, and for
// decryption K0..K7 once, then K7..K0 three times.
constexpr int Order(bool Decrypt, int R) {
  const bool Up = Decrypt ? R < 8 : R < 24;
  return Up ? R % 8 : 7 - R % 8;
}

// Round R over Blocks blocks side by side: a block's rounds wait on each
// other, so a second block fills the time a lone one leaves idle.
template <bool Decrypt, int Blocks, int R>
[[gnu::always_inline]] inline void Step(uint32_t* N1, uint32_t* N2, const uint8_t* K) {
  const uint32_t Subkey = LoadLE32(K + 4 * Order(Decrypt, R));
  for (int b = 0; b < Blocks; ++b) {
    if (R % 2)
      Round(N1[b], N2[b] + Subkey);
    else
      Round(N2[b], N1[b] + Subkey);
  }
}

// The rounds alternate between the halves instead of exchanging them, so
// the output is N2 then N1; every subkey index is a constant.
template <bool Decrypt, int Blocks, size_t... R>
[[gnu::always_inline]] inline void Rounds(uint32_t* N1, uint32_t* N2, const uint8_t* K, std::index_sequence<R...>) {
  (Step<Decrypt, Blocks, R>(N1, N2, K), ...);
}

template <bool Decrypt, int Blocks>
[[gnu::always_inline]] inline void Code(const uint8_t* K, const uint8_t* Source, uint8_t* Dest) {
  uint32_t N1[Blocks], N2[Blocks];
  for (int b = 0; b < Blocks; ++b) {
    N1[b] = LoadLE32(Source + 8 * b);
    N2[b] = LoadLE32(Source + 8 * b + 4);
  }
  Rounds<Decrypt, Blocks>(N1, N2, K, std::make_index_sequence<32>());
  for (int b = 0; b < Blocks; ++b) {
    StoreLE32(Dest + 8 * b, N2[b]);
    StoreLE32(Dest + 8 * b + 4, N1[b]);
  }
}

// One block, and two side by side, in place.
template <bool Decrypt, int Blocks>
[[gnu::always_inline]] inline void CodeInPlace(const uint8_t* K, uint8_t* Block) {
  Code<Decrypt, Blocks>(K, Block, Block);
}

}  // namespace

// Inlined into the modes: in CBC and CTS encryption the block then stays in
// registers from one block to the next.
template <>
struct TBlockRoutines<TCipher_Gost> : TBlockRoutineDefaults {
  static const uint8_t* Key(TCipher_Gost& C) { return C.Schedule(); }
  static constexpr auto Encrypt = CodeInPlace<false, 1>, Decrypt = CodeInPlace<true, 1>;
  static constexpr auto EncryptPair = CodeInPlace<false, 2>, DecryptPair = CodeInPlace<true, 2>;
};
template class TBlockCipher<TCipher_Gost>;

const TCipherClassInfo TCipher_Gost::ClassInfo{{"TCipher_Gost", &TCipher::ClassInfo, MainModule},
                                               GeometryOf<TCipher_Gost>,
                                               KnownAnswerOf<TCipher_Gost>,
                                               NewCipher<TCipher_Gost>};

void TCipher_Gost::Init(const void* Key, int32_t Size, const void* IV) {
  StartKeySetup(Size);
  // Missing bytes stay zero. A full key is copied in a fixed size, which
  // the compiler does without a library call.
  if (Size == Sizes.MaxKeySize)
    std::memcpy(Schedule(), Key, Sizes.MaxKeySize);
  else if (Size > 0)
    std::memcpy(Schedule(), Key, size_t(Size));
  FinishKeySetup(IV);
}
