#include "SecureMemory.h"

#include <cstring>

void SecureFill(void* Buffer, size_t Count, uint8_t Value) {
  if (!Buffer || !Count) return;
  std::memset(Buffer, Value, Count);
  // The compiler must assume the barrier reads the memory, so the store stays.
  __asm__ __volatile__("" : : "r"(Buffer) : "memory");
}
