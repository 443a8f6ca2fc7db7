// Wiping of memory that held secrets or user data.
#pragma once

#include <cstddef>
#include <cstdint>

// Overwrites memory so that the optimiser cannot drop it.
void SecureFill(void* Buffer, size_t Count, uint8_t Value);
