// Helpers the cipher, hash and checksum classes share: processor class, bit
// and byte helpers, noise, CRC tables, registry names, wiping memory; and the
// utility unit's start and end.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipherlib/CpuForms.h"
#include "platform/core/SecureMemory.h"

int32_t CpuClass();

// By the count modulo 32, as std::rotl and std::rotr count.
inline uint32_t RotateLeft32(uint32_t V, uint8_t N) { return std::rotl(V, N); }
inline uint32_t RotateRight32(uint32_t V, uint8_t N) { return std::rotr(V, N); }

// V as computed at this point: an empty asm the compiler cannot see through,
// so it keeps a partial result apart instead of reassociating it into a
// longer chain. Round functions use it to hold the order of their XORs and
// additions that makes the path each block waits on shortest.
template <class T>
[[gnu::always_inline]] inline T Held(T V) {
  __asm__("" : "+r"(V));
  return V;
}

// The byte swaps: without and with the processor's byte-swap instruction,
// with identical results. Every caller goes through SwapBytes32 and
// SwapWords32, which call the form chosen at unit start.
using TSwapBytes32 = uint32_t (*)(uint32_t);
using TSwapWords32 = void (*)(const uint32_t* Source, uint32_t* Dest, int32_t Count);
struct TSwapRoutines {
  TSwapBytes32 Bytes;
  TSwapWords32 Words;
};
extern constinit TCpuFamily<TSwapRoutines> SwapForms;
inline uint32_t SwapBytes32(uint32_t V) { return SwapForms->Bytes(V); }
inline void SwapWords32(const uint32_t* Source, uint32_t* Dest, int32_t Count) {
  SwapForms->Words(Source, Dest, Count);
}

// Inline, as ciphers call it on every block; the byte reversal is the
// compiler's, which gives the same result as either swap form.
constexpr uint32_t ReverseBits32(uint32_t V) {
  V = __builtin_bswap32(V);
  V = ((V & 0xAAAAAAAAu) >> 1) | ((V & 0x55555555u) << 1);
  V = ((V & 0xCCCCCCCCu) >> 2) | ((V & 0x33333333u) << 2);
  V = ((V & 0xF0F0F0F0u) >> 4) | ((V & 0x0F0F0F0Fu) << 4);
  return V;
}
int32_t CompareBytes(const void* A, const void* B, int32_t Count);
// Equal texts when the case of the letters A to Z is ignored.
bool SameText(std::string_view A, std::string_view B);
char LowerAscii(char C);  // A to Z become a to z; every other character stays
// S without the blanks and control characters at either end.
std::string_view TrimBlanks(std::string_view S);
void XorBuffers(const void* A, const void* B, int32_t Count, void* Dest);
uint32_t SeededNoise(uint32_t Seed, void* Buffer, int32_t Count);
uint32_t ClockSeed();
uint16_t Crc16Update(uint16_t Crc, const void* Data, int32_t Len);
uint32_t Crc32Update(uint32_t Crc, const void* Data, int32_t Len);
extern const uint16_t Crc16Table[256];
extern const uint32_t Crc32Table[256];
const uint8_t* SelfTestInput();  // 32 bytes

// The display name under which a registry lists a class: Name trimmed, or
// when that is empty the class name less a leading "T" and then less
// everything up to and including its first "_".
std::string RegisteredName(std::string_view Name, std::string_view ClassName);
// A registry line "name=text": the part before its first "=", and the part
// after it (empty when there is no "=").
std::string_view LineName(std::string_view Line);
std::string_view LineText(std::string_view Line);

// SecureFill (SecureMemory.h) overwrites memory so that the optimiser cannot drop it.

// Start and end of the utility unit, once per process; LibraryStart
// (Library.h) runs them first among the units and ends them last.
void UtilUnitInitialize();
void UtilUnitFinalize();
