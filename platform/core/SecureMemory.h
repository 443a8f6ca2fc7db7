// Wiping of memory that held secrets or user data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Overwrites memory so that the optimiser cannot drop it. Inline, as it runs
// on small areas at every key set-up.
inline void SecureFill(void* Buffer, size_t Count, uint8_t Value) {
  if (!Buffer || !Count) return;
  std::memset(Buffer, Value, Count);
  // The compiler must assume the barrier reads the memory, so the store stays.
  __asm__ __volatile__("" : : "r"(Buffer) : "memory");
}
