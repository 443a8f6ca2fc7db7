// Loading and storing words in a fixed byte order, whatever the host's; the
// one place where the library reads and writes little-endian words.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace WordOrderDetail {
inline uint32_t Swap(uint32_t V) { return __builtin_bswap32(V); }
inline uint64_t Swap(uint64_t V) { return __builtin_bswap64(V); }

// memcpy reads the word byte by byte, so P needs no alignment; the swap is dropped at compile time
// when the host already uses Order.
template <class TWord, std::endian Order>
inline TWord Load(const uint8_t* P) {
  TWord V;
  std::memcpy(&V, P, sizeof V);
  if constexpr (std::endian::native != Order) V = Swap(V);
  return V;
}

// Swaps before copying out, the mirror of Load, so a Store followed by a Load in the same order
// returns the value unchanged.
template <class TWord, std::endian Order>
inline void Store(uint8_t* P, TWord V) {
  if constexpr (std::endian::native != Order) V = Swap(V);
  std::memcpy(P, &V, sizeof V);
}
}  // namespace WordOrderDetail

inline uint32_t LoadLE32(const uint8_t* P) { return WordOrderDetail::Load<uint32_t, std::endian::little>(P); }
inline void StoreLE32(uint8_t* P, uint32_t V) { WordOrderDetail::Store<uint32_t, std::endian::little>(P, V); }
inline uint64_t LoadLE64(const uint8_t* P) { return WordOrderDetail::Load<uint64_t, std::endian::little>(P); }
inline void StoreLE64(uint8_t* P, uint64_t V) { WordOrderDetail::Store<uint64_t, std::endian::little>(P, V); }
inline uint64_t LoadBE64(const uint8_t* P) { return WordOrderDetail::Load<uint64_t, std::endian::big>(P); }

// Built from the bytes with shifts, so host order never matters: bytes 0x12, 0x34 give 0x1234.
inline uint16_t LoadBE16(const uint8_t* P) { return uint16_t(P[0] << 8 | P[1]); }

// Writes the high byte first, so LoadBE16 reads back the same value.
inline void StoreBE16(uint8_t* P, uint16_t V) {
  P[0] = uint8_t(V >> 8);
  P[1] = uint8_t(V);
}
