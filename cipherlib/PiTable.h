// The first 1042 32-bit words of the fractional part of pi, most significant
// bit first: word 0 = 0x243F6A88. Blowfish takes its start tables from words
// 0..1041, Haval its chaining start and round constants from words 0..135.
#pragma once

#include <cstdint>

constexpr int PiWordCount = 1042;
extern const uint32_t PiWords[PiWordCount];
