// Wiping of memory that held secrets or user data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Overwrites memory so that the optimiser cannot drop it. Inline, as it runs
// on small areas at every key set-up.
inline void SecureFill(void* Buffer, size_t Count, uint8_t Value) {
  if (!Buffer || !Count) return;
  if (Count >= 16 && Count <= 256) {
    // A cipher's state at each key set-up: 16-byte stores in place of a
    // library call per pass, the last one overlapping the one before. The
    // empty asm keeps the compiler from turning the loop back into a fill
    // instruction, which starts slowly.
    typedef uint8_t TPiece __attribute__((vector_size(16), aligned(1), may_alias));
    uint8_t* const P = static_cast<uint8_t*>(Buffer);
    const TPiece V = TPiece{} + Value;
    for (size_t I = 0; I + 16 < Count; I += 16) {
      *reinterpret_cast<TPiece*>(P + I) = V;
      __asm__ __volatile__("");
    }
    *reinterpret_cast<TPiece*>(P + Count - 16) = V;
  } else {
    std::memset(Buffer, Value, Count);
  }
  // The compiler must assume the barrier reads the memory, so the store stays.
  __asm__ __volatile__("" : : "r"(Buffer) : "memory");
}
