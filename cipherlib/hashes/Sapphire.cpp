/*
 * Builds hashes of 128 to 320 bits on the Sapphire II stream cipher. StartDigest sets up a
 * reversed deck and fixed indices. Feed and FinishDigest pass every byte through Absorb, which
 * steps the deck once per byte and keeps the last plain and cipher bytes. FinishDigest then
 * absorbs 256 more bytes followed by a trailer, XOR-ing the cipher output for each trailer byte
 * into DigestArea.
 */
#include "cipherlib/hashes/Sapphire.h"

#include <cstring>

#include "cipherlib/hashes/BlockFeed.h"

namespace {

// Digests of SelfTestInput.
const uint8_t Reference320[40] = {
    0x10, 0x7C, 0x3F, 0xDA, 0xCA, 0xEC, 0x60, 0xF7, 0xFD, 0xD1, 0x14, 0x7E, 0x35, 0x50,
    0xFE, 0x37, 0x63, 0x1E, 0xC4, 0x83, 0xBD, 0x09, 0x59, 0x11, 0x43, 0x91, 0xBA, 0x2C,
    0xD2, 0x5F, 0x65, 0x9D, 0xCD, 0x26, 0x20, 0x2F, 0x08, 0x80, 0x1E, 0x5C,
};
const uint8_t Reference288[36] = {
    0x8E, 0x88, 0xE0, 0x86, 0xBC, 0x68, 0x48, 0xF1, 0xB0, 0x2E, 0xE0, 0x71, 0x0E, 0x6E, 0x79, 0xE3, 0x77, 0x66,
    0xFF, 0xB9, 0xC8, 0x85, 0x00, 0x47, 0xDE, 0x30, 0x0F, 0x59, 0xB6, 0xEC, 0xDC, 0x46, 0x73, 0xA2, 0xE4, 0x4E,
};
const uint8_t Reference256[32] = {
    0x55, 0x4B, 0xFB, 0x43, 0xC1, 0xAB, 0x3F, 0xAC, 0x80, 0x8F, 0x38, 0xA4, 0xF0, 0x16, 0x0A, 0x06,
    0x05, 0xAE, 0xF8, 0xBF, 0xDF, 0x55, 0x68, 0xD8, 0xD8, 0x66, 0xD8, 0x53, 0x4E, 0x2A, 0x80, 0x1D,
};
const uint8_t Reference224[28] = {
    0xA7, 0x06, 0x41, 0x65, 0x04, 0x83, 0xAD, 0x2D, 0x64, 0x44, 0xB7, 0x66, 0xBE, 0xFA,
    0xDF, 0x39, 0xF1, 0x87, 0xF2, 0xA8, 0xE3, 0x55, 0xB7, 0xC7, 0x23, 0x19, 0x4C, 0x46,
};
const uint8_t Reference192[24] = {
    0xAC, 0x4F, 0x92, 0x9A, 0x0F, 0x2F, 0xC7, 0x55, 0x13, 0x9C, 0x68, 0xC3,
    0x4F, 0xB9, 0x7C, 0xC0, 0x45, 0x66, 0xCD, 0xAF, 0xB1, 0x41, 0x2E, 0xEE,
};
const uint8_t Reference160[20] = {
    0xB4, 0xBD, 0x9C, 0x37, 0xF4, 0x7D, 0xFC, 0x56, 0xA6, 0xF5,
    0x0F, 0x97, 0xA3, 0x2D, 0x81, 0x8A, 0x43, 0x40, 0xD3, 0x0C,
};
const uint8_t Reference128[16] = {
    0x91, 0x5F, 0x76, 0x60, 0x18, 0xC9, 0x76, 0x0A, 0x29, 0xED, 0x2C, 0x74, 0x67, 0x4A, 0x6B, 0x11,
};

}  // namespace

const THashClassInfo THash_Sapphire320::ClassInfo = HashClassInfo<THash_Sapphire320, THash>("THash_Sapphire320");
int32_t THash_Sapphire320::ClassDigestSize() { return 40; }
const uint8_t* THash_Sapphire320::ClassReferenceDigest() { return Reference320; }

VX_SIZED_HASH_CLASS_INFO(Sapphire, 288, THash_Sapphire320)
VX_SIZED_HASH_CLASS_INFO(Sapphire, 256, THash_Sapphire320)
VX_SIZED_HASH_CLASS_INFO(Sapphire, 224, THash_Sapphire320)
VX_SIZED_HASH_CLASS_INFO(Sapphire, 192, THash_Sapphire320)
VX_SIZED_HASH_CLASS_INFO(Sapphire, 160, THash_Sapphire320)
VX_SIZED_HASH_CLASS_INFO(Sapphire, 128, THash_Sapphire320)

THash_Sapphire320::~THash_Sapphire320() { WipeDigest(DigestArea, sizeof DigestArea); }

void THash_Sapphire320::StartDigest() {
  std::memset(DigestArea, 0, sizeof(DigestArea));
  ByteCount = 0;
  RotorIndex = 1;
  RatchetIndex = 3;
  AvalancheIndex = 5;
  LastPlainByte = 7;
  LastCipherByte = 11;
  for (int I = 0; I < 256; ++I) CardDeck[I] = static_cast<uint8_t>(255 - I);
  ApplyProtectionHook(true);
}

// Steps the cipher once per byte. The index fields are bytes, so every sum
// wraps at 256; they are kept in locals because stores into the deck could
// otherwise be taken to change them.
void THash_Sapphire320::Absorb(const uint8_t* P, int32_t N) {
  uint8_t* D = CardDeck;
  uint8_t Rotor = RotorIndex, Ratchet = RatchetIndex, Avalanche = AvalancheIndex;
  uint8_t Plain = LastPlainByte, Cipher = LastCipherByte;
  for (int32_t I = 0; I < N; ++I) {
    const uint8_t B = P[I];
    // From the start state, Rotor 1 with D[1] = 254 moves Ratchet from 3 to 257, which wraps to 1.
    Ratchet = static_cast<uint8_t>(Ratchet + D[Rotor]);
    ++Rotor;
    // In this order: a position named twice keeps the later value.
    const uint8_t S = D[Cipher];
    D[Cipher] = D[Ratchet];
    D[Ratchet] = D[Plain];
    D[Plain] = D[Rotor];
    D[Rotor] = S;
    // S is the card that has just moved to the rotor position; it drives the avalanche index.
    Avalanche = static_cast<uint8_t>(Avalanche + D[S]);
    const uint8_t Inner = static_cast<uint8_t>(D[Plain] + D[Cipher] + D[Avalanche]);
    // The output byte, which becomes the next step's cipher index; Plain follows the input byte.
    Cipher = B ^ D[static_cast<uint8_t>(D[Ratchet] + D[Rotor])] ^ D[D[Inner]];
    Plain = B;
  }
  RotorIndex = Rotor;
  RatchetIndex = Ratchet;
  AvalancheIndex = Avalanche;
  LastPlainByte = Plain;
  LastCipherByte = Cipher;
}

void THash_Sapphire320::Feed(const void* Data, int32_t Size) {
  // Null data, or a size of zero or below, changes nothing, not even the count.
  if (!Data || Size <= 0) return;
  // The count is 32 bits wide and wraps after 4 GiB of input.
  ByteCount += static_cast<uint32_t>(Size);
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  Absorb(P, Size);
}

void THash_Sapphire320::FinishDigest() {
  const int32_t N = DigestSize();
  // For N = 40 the first byte is 40 ^ 255 = 215 and the next is 215 ^ 254 = 41; each is counted
  // and absorbed one at a time.
  uint8_t X = static_cast<uint8_t>(N);
  for (int I = 255; I >= 0; --I) {
    X ^= static_cast<uint8_t>(I);
    ++ByteCount;
    Absorb(&X, 1);
  }
  // Nine fixed bytes, then PutBitLength's value from byte 9, then zeros. N must stay within 40,
  // the size of R and DigestArea.
  uint8_t R[40] = {0x80, 2, 0, static_cast<uint8_t>(N), 1, 3, 5, 7, 11};
  PutBitLength(R + 9, ByteCount);
  // Each trailer byte is counted and absorbed, and the cipher output it yields is XORed into a
  // digest byte that StartDigest zeroed.
  for (int32_t I = 0; I < N; ++I) {
    ++ByteCount;
    Absorb(&R[I], 1);
    DigestArea[I] ^= LastCipherByte;
  }
  ApplyProtectionHook(false);
}
