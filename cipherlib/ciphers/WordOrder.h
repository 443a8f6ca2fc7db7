// Loading and storing words in a fixed byte order, whatever the host's.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace WordOrderDetail {
inline uint32_t Swap(uint32_t V) { return __builtin_bswap32(V); }
inline uint64_t Swap(uint64_t V) { return __builtin_bswap64(V); }
}  // namespace WordOrderDetail

inline uint32_t LoadLE32(const uint8_t* P) {
  uint32_t V;
  std::memcpy(&V, P, 4);
  if constexpr (std::endian::native == std::endian::big) V = WordOrderDetail::Swap(V);
  return V;
}

inline void StoreLE32(uint8_t* P, uint32_t V) {
  if constexpr (std::endian::native == std::endian::big) V = WordOrderDetail::Swap(V);
  std::memcpy(P, &V, 4);
}

inline uint64_t LoadLE64(const uint8_t* P) {
  uint64_t V;
  std::memcpy(&V, P, 8);
  if constexpr (std::endian::native == std::endian::big) V = WordOrderDetail::Swap(V);
  return V;
}

inline void StoreLE64(uint8_t* P, uint64_t V) {
  if constexpr (std::endian::native == std::endian::big) V = WordOrderDetail::Swap(V);
  std::memcpy(P, &V, 8);
}

inline uint64_t LoadBE64(const uint8_t* P) {
  uint64_t V;
  std::memcpy(&V, P, 8);
  if constexpr (std::endian::native == std::endian::little) V = WordOrderDetail::Swap(V);
  return V;
}

inline uint16_t LoadBE16(const uint8_t* P) { return uint16_t(P[0] << 8 | P[1]); }

inline void StoreBE16(uint8_t* P, uint16_t V) {
  P[0] = uint8_t(V >> 8);
  P[1] = uint8_t(V);
}
