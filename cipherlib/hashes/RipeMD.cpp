#include "hashes/RipeMD.h"

#include <bit>
#include <utility>

namespace {

[[gnu::always_inline]] inline uint32_t F1(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
[[gnu::always_inline]] inline uint32_t F2(uint32_t x, uint32_t y, uint32_t z) { return ((y ^ z) & x) ^ z; }
[[gnu::always_inline]] inline uint32_t F3(uint32_t x, uint32_t y, uint32_t z) { return (x | ~y) ^ z; }
[[gnu::always_inline]] inline uint32_t F4(uint32_t x, uint32_t y, uint32_t z) { return ((x ^ y) & z) ^ y; }
[[gnu::always_inline]] inline uint32_t F5(uint32_t x, uint32_t y, uint32_t z) { return x ^ (y | ~z); }

// One step; the callers rotate the arguments instead of moving the words.
#define STEP4(f, a, b, c, d, x, s) a = std::rotl(a + f(b, c, d) + X[x] + K, s)
#define STEP5(f, a, b, c, d, e, x, s) \
  a = std::rotl(a + f(b, c, d) + X[x] + K, s) + e; \
  c = std::rotl(c, 10)

// Left line, round 1, of the four-word variants.
[[gnu::always_inline]] inline void Left4Round1(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* X) {
  constexpr uint32_t K = 0x00000000u;
  STEP4(F1, a, b, c, d, 0, 11); STEP4(F1, d, a, b, c, 1, 14);
  STEP4(F1, c, d, a, b, 2, 15); STEP4(F1, b, c, d, a, 3, 12);
  STEP4(F1, a, b, c, d, 4, 5); STEP4(F1, d, a, b, c, 5, 8);
  STEP4(F1, c, d, a, b, 6, 7); STEP4(F1, b, c, d, a, 7, 9);
  STEP4(F1, a, b, c, d, 8, 11); STEP4(F1, d, a, b, c, 9, 13);
  STEP4(F1, c, d, a, b, 10, 14); STEP4(F1, b, c, d, a, 11, 15);
  STEP4(F1, a, b, c, d, 12, 6); STEP4(F1, d, a, b, c, 13, 7);
  STEP4(F1, c, d, a, b, 14, 9); STEP4(F1, b, c, d, a, 15, 8);
}

// Left line, round 2.
[[gnu::always_inline]] inline void Left4Round2(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* X) {
  constexpr uint32_t K = 0x5A827999u;
  STEP4(F2, a, b, c, d, 7, 7); STEP4(F2, d, a, b, c, 4, 6);
  STEP4(F2, c, d, a, b, 13, 8); STEP4(F2, b, c, d, a, 1, 13);
  STEP4(F2, a, b, c, d, 10, 11); STEP4(F2, d, a, b, c, 6, 9);
  STEP4(F2, c, d, a, b, 15, 7); STEP4(F2, b, c, d, a, 3, 15);
  STEP4(F2, a, b, c, d, 12, 7); STEP4(F2, d, a, b, c, 0, 12);
  STEP4(F2, c, d, a, b, 9, 15); STEP4(F2, b, c, d, a, 5, 9);
  STEP4(F2, a, b, c, d, 2, 11); STEP4(F2, d, a, b, c, 14, 7);
  STEP4(F2, c, d, a, b, 11, 13); STEP4(F2, b, c, d, a, 8, 12);
}

// Left line, round 3.
[[gnu::always_inline]] inline void Left4Round3(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* X) {
  constexpr uint32_t K = 0x6ED9EBA1u;
  STEP4(F3, a, b, c, d, 3, 11); STEP4(F3, d, a, b, c, 10, 13);
  STEP4(F3, c, d, a, b, 14, 6); STEP4(F3, b, c, d, a, 4, 7);
  STEP4(F3, a, b, c, d, 9, 14); STEP4(F3, d, a, b, c, 15, 9);
  STEP4(F3, c, d, a, b, 8, 13); STEP4(F3, b, c, d, a, 1, 15);
  STEP4(F3, a, b, c, d, 2, 14); STEP4(F3, d, a, b, c, 7, 8);
  STEP4(F3, c, d, a, b, 0, 13); STEP4(F3, b, c, d, a, 6, 6);
  STEP4(F3, a, b, c, d, 13, 5); STEP4(F3, d, a, b, c, 11, 12);
  STEP4(F3, c, d, a, b, 5, 7); STEP4(F3, b, c, d, a, 12, 5);
}

// Left line, round 4.
[[gnu::always_inline]] inline void Left4Round4(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* X) {
  constexpr uint32_t K = 0x8F1BBCDCu;
  STEP4(F4, a, b, c, d, 1, 11); STEP4(F4, d, a, b, c, 9, 12);
  STEP4(F4, c, d, a, b, 11, 14); STEP4(F4, b, c, d, a, 10, 15);
  STEP4(F4, a, b, c, d, 0, 14); STEP4(F4, d, a, b, c, 8, 15);
  STEP4(F4, c, d, a, b, 12, 9); STEP4(F4, b, c, d, a, 4, 8);
  STEP4(F4, a, b, c, d, 13, 9); STEP4(F4, d, a, b, c, 3, 14);
  STEP4(F4, c, d, a, b, 7, 5); STEP4(F4, b, c, d, a, 15, 6);
  STEP4(F4, a, b, c, d, 14, 8); STEP4(F4, d, a, b, c, 5, 6);
  STEP4(F4, c, d, a, b, 6, 5); STEP4(F4, b, c, d, a, 2, 12);
}

// Right line, round 1, of the four-word variants.
[[gnu::always_inline]] inline void Right4Round1(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* X) {
  constexpr uint32_t K = 0x50A28BE6u;
  STEP4(F4, a, b, c, d, 5, 8); STEP4(F4, d, a, b, c, 14, 9);
  STEP4(F4, c, d, a, b, 7, 9); STEP4(F4, b, c, d, a, 0, 11);
  STEP4(F4, a, b, c, d, 9, 13); STEP4(F4, d, a, b, c, 2, 15);
  STEP4(F4, c, d, a, b, 11, 15); STEP4(F4, b, c, d, a, 4, 5);
  STEP4(F4, a, b, c, d, 13, 7); STEP4(F4, d, a, b, c, 6, 7);
  STEP4(F4, c, d, a, b, 15, 8); STEP4(F4, b, c, d, a, 8, 11);
  STEP4(F4, a, b, c, d, 1, 14); STEP4(F4, d, a, b, c, 10, 14);
  STEP4(F4, c, d, a, b, 3, 12); STEP4(F4, b, c, d, a, 12, 6);
}

// Right line, round 2.
[[gnu::always_inline]] inline void Right4Round2(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* X) {
  constexpr uint32_t K = 0x5C4DD124u;
  STEP4(F3, a, b, c, d, 6, 9); STEP4(F3, d, a, b, c, 11, 13);
  STEP4(F3, c, d, a, b, 3, 15); STEP4(F3, b, c, d, a, 7, 7);
  STEP4(F3, a, b, c, d, 0, 12); STEP4(F3, d, a, b, c, 13, 8);
  STEP4(F3, c, d, a, b, 5, 9); STEP4(F3, b, c, d, a, 10, 11);
  STEP4(F3, a, b, c, d, 14, 7); STEP4(F3, d, a, b, c, 15, 7);
  STEP4(F3, c, d, a, b, 8, 12); STEP4(F3, b, c, d, a, 12, 7);
  STEP4(F3, a, b, c, d, 4, 6); STEP4(F3, d, a, b, c, 9, 15);
  STEP4(F3, c, d, a, b, 1, 13); STEP4(F3, b, c, d, a, 2, 11);
}

// Right line, round 3.
[[gnu::always_inline]] inline void Right4Round3(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* X) {
  constexpr uint32_t K = 0x6D703EF3u;
  STEP4(F2, a, b, c, d, 15, 9); STEP4(F2, d, a, b, c, 5, 7);
  STEP4(F2, c, d, a, b, 1, 15); STEP4(F2, b, c, d, a, 3, 11);
  STEP4(F2, a, b, c, d, 7, 8); STEP4(F2, d, a, b, c, 14, 6);
  STEP4(F2, c, d, a, b, 6, 6); STEP4(F2, b, c, d, a, 9, 14);
  STEP4(F2, a, b, c, d, 11, 12); STEP4(F2, d, a, b, c, 8, 13);
  STEP4(F2, c, d, a, b, 12, 5); STEP4(F2, b, c, d, a, 2, 14);
  STEP4(F2, a, b, c, d, 10, 13); STEP4(F2, d, a, b, c, 0, 13);
  STEP4(F2, c, d, a, b, 4, 7); STEP4(F2, b, c, d, a, 13, 5);
}

// Right line, round 4.
[[gnu::always_inline]] inline void Right4Round4(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* X) {
  constexpr uint32_t K = 0x00000000u;
  STEP4(F1, a, b, c, d, 8, 15); STEP4(F1, d, a, b, c, 6, 5);
  STEP4(F1, c, d, a, b, 4, 8); STEP4(F1, b, c, d, a, 1, 11);
  STEP4(F1, a, b, c, d, 3, 14); STEP4(F1, d, a, b, c, 11, 14);
  STEP4(F1, c, d, a, b, 15, 6); STEP4(F1, b, c, d, a, 0, 14);
  STEP4(F1, a, b, c, d, 5, 6); STEP4(F1, d, a, b, c, 12, 9);
  STEP4(F1, c, d, a, b, 2, 12); STEP4(F1, b, c, d, a, 13, 9);
  STEP4(F1, a, b, c, d, 9, 12); STEP4(F1, d, a, b, c, 7, 5);
  STEP4(F1, c, d, a, b, 10, 15); STEP4(F1, b, c, d, a, 14, 8);
}

// Left line, round 1, of the five-word variants.
[[gnu::always_inline]] inline void Left5Round1(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* X) {
  constexpr uint32_t K = 0x00000000u;
  STEP5(F1, a, b, c, d, e, 0, 11); STEP5(F1, e, a, b, c, d, 1, 14);
  STEP5(F1, d, e, a, b, c, 2, 15); STEP5(F1, c, d, e, a, b, 3, 12);
  STEP5(F1, b, c, d, e, a, 4, 5); STEP5(F1, a, b, c, d, e, 5, 8);
  STEP5(F1, e, a, b, c, d, 6, 7); STEP5(F1, d, e, a, b, c, 7, 9);
  STEP5(F1, c, d, e, a, b, 8, 11); STEP5(F1, b, c, d, e, a, 9, 13);
  STEP5(F1, a, b, c, d, e, 10, 14); STEP5(F1, e, a, b, c, d, 11, 15);
  STEP5(F1, d, e, a, b, c, 12, 6); STEP5(F1, c, d, e, a, b, 13, 7);
  STEP5(F1, b, c, d, e, a, 14, 9); STEP5(F1, a, b, c, d, e, 15, 8);
}

// Left line, round 2.
[[gnu::always_inline]] inline void Left5Round2(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* X) {
  constexpr uint32_t K = 0x5A827999u;
  STEP5(F2, a, b, c, d, e, 7, 7); STEP5(F2, e, a, b, c, d, 4, 6);
  STEP5(F2, d, e, a, b, c, 13, 8); STEP5(F2, c, d, e, a, b, 1, 13);
  STEP5(F2, b, c, d, e, a, 10, 11); STEP5(F2, a, b, c, d, e, 6, 9);
  STEP5(F2, e, a, b, c, d, 15, 7); STEP5(F2, d, e, a, b, c, 3, 15);
  STEP5(F2, c, d, e, a, b, 12, 7); STEP5(F2, b, c, d, e, a, 0, 12);
  STEP5(F2, a, b, c, d, e, 9, 15); STEP5(F2, e, a, b, c, d, 5, 9);
  STEP5(F2, d, e, a, b, c, 2, 11); STEP5(F2, c, d, e, a, b, 14, 7);
  STEP5(F2, b, c, d, e, a, 11, 13); STEP5(F2, a, b, c, d, e, 8, 12);
}

// Left line, round 3.
[[gnu::always_inline]] inline void Left5Round3(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* X) {
  constexpr uint32_t K = 0x6ED9EBA1u;
  STEP5(F3, a, b, c, d, e, 3, 11); STEP5(F3, e, a, b, c, d, 10, 13);
  STEP5(F3, d, e, a, b, c, 14, 6); STEP5(F3, c, d, e, a, b, 4, 7);
  STEP5(F3, b, c, d, e, a, 9, 14); STEP5(F3, a, b, c, d, e, 15, 9);
  STEP5(F3, e, a, b, c, d, 8, 13); STEP5(F3, d, e, a, b, c, 1, 15);
  STEP5(F3, c, d, e, a, b, 2, 14); STEP5(F3, b, c, d, e, a, 7, 8);
  STEP5(F3, a, b, c, d, e, 0, 13); STEP5(F3, e, a, b, c, d, 6, 6);
  STEP5(F3, d, e, a, b, c, 13, 5); STEP5(F3, c, d, e, a, b, 11, 12);
  STEP5(F3, b, c, d, e, a, 5, 7); STEP5(F3, a, b, c, d, e, 12, 5);
}

// Left line, round 4.
[[gnu::always_inline]] inline void Left5Round4(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* X) {
  constexpr uint32_t K = 0x8F1BBCDCu;
  STEP5(F4, a, b, c, d, e, 1, 11); STEP5(F4, e, a, b, c, d, 9, 12);
  STEP5(F4, d, e, a, b, c, 11, 14); STEP5(F4, c, d, e, a, b, 10, 15);
  STEP5(F4, b, c, d, e, a, 0, 14); STEP5(F4, a, b, c, d, e, 8, 15);
  STEP5(F4, e, a, b, c, d, 12, 9); STEP5(F4, d, e, a, b, c, 4, 8);
  STEP5(F4, c, d, e, a, b, 13, 9); STEP5(F4, b, c, d, e, a, 3, 14);
  STEP5(F4, a, b, c, d, e, 7, 5); STEP5(F4, e, a, b, c, d, 15, 6);
  STEP5(F4, d, e, a, b, c, 14, 8); STEP5(F4, c, d, e, a, b, 5, 6);
  STEP5(F4, b, c, d, e, a, 6, 5); STEP5(F4, a, b, c, d, e, 2, 12);
}

// Left line, round 5.
[[gnu::always_inline]] inline void Left5Round5(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* X) {
  constexpr uint32_t K = 0xA953FD4Eu;
  STEP5(F5, a, b, c, d, e, 4, 9); STEP5(F5, e, a, b, c, d, 0, 15);
  STEP5(F5, d, e, a, b, c, 5, 5); STEP5(F5, c, d, e, a, b, 9, 11);
  STEP5(F5, b, c, d, e, a, 7, 6); STEP5(F5, a, b, c, d, e, 12, 8);
  STEP5(F5, e, a, b, c, d, 2, 13); STEP5(F5, d, e, a, b, c, 10, 12);
  STEP5(F5, c, d, e, a, b, 14, 5); STEP5(F5, b, c, d, e, a, 1, 12);
  STEP5(F5, a, b, c, d, e, 3, 13); STEP5(F5, e, a, b, c, d, 8, 14);
  STEP5(F5, d, e, a, b, c, 11, 11); STEP5(F5, c, d, e, a, b, 6, 8);
  STEP5(F5, b, c, d, e, a, 15, 5); STEP5(F5, a, b, c, d, e, 13, 6);
}

// Right line, round 1, of the five-word variants.
[[gnu::always_inline]] inline void Right5Round1(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* X) {
  constexpr uint32_t K = 0x50A28BE6u;
  STEP5(F5, a, b, c, d, e, 5, 8); STEP5(F5, e, a, b, c, d, 14, 9);
  STEP5(F5, d, e, a, b, c, 7, 9); STEP5(F5, c, d, e, a, b, 0, 11);
  STEP5(F5, b, c, d, e, a, 9, 13); STEP5(F5, a, b, c, d, e, 2, 15);
  STEP5(F5, e, a, b, c, d, 11, 15); STEP5(F5, d, e, a, b, c, 4, 5);
  STEP5(F5, c, d, e, a, b, 13, 7); STEP5(F5, b, c, d, e, a, 6, 7);
  STEP5(F5, a, b, c, d, e, 15, 8); STEP5(F5, e, a, b, c, d, 8, 11);
  STEP5(F5, d, e, a, b, c, 1, 14); STEP5(F5, c, d, e, a, b, 10, 14);
  STEP5(F5, b, c, d, e, a, 3, 12); STEP5(F5, a, b, c, d, e, 12, 6);
}

// Right line, round 2.
[[gnu::always_inline]] inline void Right5Round2(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* X) {
  constexpr uint32_t K = 0x5C4DD124u;
  STEP5(F4, a, b, c, d, e, 6, 9); STEP5(F4, e, a, b, c, d, 11, 13);
  STEP5(F4, d, e, a, b, c, 3, 15); STEP5(F4, c, d, e, a, b, 7, 7);
  STEP5(F4, b, c, d, e, a, 0, 12); STEP5(F4, a, b, c, d, e, 13, 8);
  STEP5(F4, e, a, b, c, d, 5, 9); STEP5(F4, d, e, a, b, c, 10, 11);
  STEP5(F4, c, d, e, a, b, 14, 7); STEP5(F4, b, c, d, e, a, 15, 7);
  STEP5(F4, a, b, c, d, e, 8, 12); STEP5(F4, e, a, b, c, d, 12, 7);
  STEP5(F4, d, e, a, b, c, 4, 6); STEP5(F4, c, d, e, a, b, 9, 15);
  STEP5(F4, b, c, d, e, a, 1, 13); STEP5(F4, a, b, c, d, e, 2, 11);
}

// Right line, round 3.
[[gnu::always_inline]] inline void Right5Round3(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* X) {
  constexpr uint32_t K = 0x6D703EF3u;
  STEP5(F3, a, b, c, d, e, 15, 9); STEP5(F3, e, a, b, c, d, 5, 7);
  STEP5(F3, d, e, a, b, c, 1, 15); STEP5(F3, c, d, e, a, b, 3, 11);
  STEP5(F3, b, c, d, e, a, 7, 8); STEP5(F3, a, b, c, d, e, 14, 6);
  STEP5(F3, e, a, b, c, d, 6, 6); STEP5(F3, d, e, a, b, c, 9, 14);
  STEP5(F3, c, d, e, a, b, 11, 12); STEP5(F3, b, c, d, e, a, 8, 13);
  STEP5(F3, a, b, c, d, e, 12, 5); STEP5(F3, e, a, b, c, d, 2, 14);
  STEP5(F3, d, e, a, b, c, 10, 13); STEP5(F3, c, d, e, a, b, 0, 13);
  STEP5(F3, b, c, d, e, a, 4, 7); STEP5(F3, a, b, c, d, e, 13, 5);
}

// Right line, round 4.
[[gnu::always_inline]] inline void Right5Round4(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* X) {
  constexpr uint32_t K = 0x7A6D76E9u;
  STEP5(F2, a, b, c, d, e, 8, 15); STEP5(F2, e, a, b, c, d, 6, 5);
  STEP5(F2, d, e, a, b, c, 4, 8); STEP5(F2, c, d, e, a, b, 1, 11);
  STEP5(F2, b, c, d, e, a, 3, 14); STEP5(F2, a, b, c, d, e, 11, 14);
  STEP5(F2, e, a, b, c, d, 15, 6); STEP5(F2, d, e, a, b, c, 0, 14);
  STEP5(F2, c, d, e, a, b, 5, 6); STEP5(F2, b, c, d, e, a, 12, 9);
  STEP5(F2, a, b, c, d, e, 2, 12); STEP5(F2, e, a, b, c, d, 13, 9);
  STEP5(F2, d, e, a, b, c, 9, 12); STEP5(F2, c, d, e, a, b, 7, 5);
  STEP5(F2, b, c, d, e, a, 10, 15); STEP5(F2, a, b, c, d, e, 14, 8);
}

// Right line, round 5.
[[gnu::always_inline]] inline void Right5Round5(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* X) {
  constexpr uint32_t K = 0x00000000u;
  STEP5(F1, a, b, c, d, e, 12, 8); STEP5(F1, e, a, b, c, d, 15, 5);
  STEP5(F1, d, e, a, b, c, 10, 12); STEP5(F1, c, d, e, a, b, 4, 9);
  STEP5(F1, b, c, d, e, a, 1, 12); STEP5(F1, a, b, c, d, e, 5, 5);
  STEP5(F1, e, a, b, c, d, 8, 14); STEP5(F1, d, e, a, b, c, 7, 6);
  STEP5(F1, c, d, e, a, b, 6, 8); STEP5(F1, b, c, d, e, a, 2, 13);
  STEP5(F1, a, b, c, d, e, 13, 6); STEP5(F1, e, a, b, c, d, 14, 5);
  STEP5(F1, d, e, a, b, c, 0, 15); STEP5(F1, c, d, e, a, b, 3, 13);
  STEP5(F1, b, c, d, e, a, 9, 11); STEP5(F1, a, b, c, d, e, 11, 11);
}

#undef STEP4
#undef STEP5

[[gnu::always_inline]] inline void LoadWords(uint32_t* X, const uint8_t* Block) {
  for (int I = 0; I < 16; ++I) X[I] = BlockWordLE(Block, I);
}

[[gnu::always_inline]] inline void Compress128(uint32_t* H, const uint8_t* Block) {
  uint32_t X[16];
  LoadWords(X, Block);
  uint32_t al = H[0], bl = H[1], cl = H[2], dl = H[3];
  uint32_t ar = al, br = bl, cr = cl, dr = dl;
  Left4Round1(al, bl, cl, dl, X); Right4Round1(ar, br, cr, dr, X);
  Left4Round2(al, bl, cl, dl, X); Right4Round2(ar, br, cr, dr, X);
  Left4Round3(al, bl, cl, dl, X); Right4Round3(ar, br, cr, dr, X);
  Left4Round4(al, bl, cl, dl, X); Right4Round4(ar, br, cr, dr, X);
  const uint32_t T = H[1] + cl + dr;
  H[1] = H[2] + dl + ar;
  H[2] = H[3] + al + br;
  H[3] = H[0] + bl + cr;
  H[0] = T;
}

// Sixteen steps per round do not bring five rotated words back to their
// places: each round starts one place further on.
[[gnu::always_inline]] inline void Compress160(uint32_t* H, const uint8_t* Block) {
  uint32_t X[16];
  LoadWords(X, Block);
  uint32_t al = H[0], bl = H[1], cl = H[2], dl = H[3], el = H[4];
  uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;
  Left5Round1(al, bl, cl, dl, el, X); Right5Round1(ar, br, cr, dr, er, X);
  Left5Round2(el, al, bl, cl, dl, X); Right5Round2(er, ar, br, cr, dr, X);
  Left5Round3(dl, el, al, bl, cl, X); Right5Round3(dr, er, ar, br, cr, X);
  Left5Round4(cl, dl, el, al, bl, X); Right5Round4(cr, dr, er, ar, br, X);
  Left5Round5(bl, cl, dl, el, al, X); Right5Round5(br, cr, dr, er, ar, X);
  const uint32_t T = H[1] + cl + dr;
  H[1] = H[2] + dl + er;
  H[2] = H[3] + el + ar;
  H[3] = H[4] + al + br;
  H[4] = H[0] + bl + cr;
  H[0] = T;
}

// The two lines run on separate halves of the state and trade one word
// after every round.
[[gnu::always_inline]] inline void Compress256(uint32_t* H, const uint8_t* Block) {
  uint32_t X[16];
  LoadWords(X, Block);
  uint32_t al = H[0], bl = H[1], cl = H[2], dl = H[3];
  uint32_t ar = H[4], br = H[5], cr = H[6], dr = H[7];
  Left4Round1(al, bl, cl, dl, X); Right4Round1(ar, br, cr, dr, X); std::swap(al, ar);
  Left4Round2(al, bl, cl, dl, X); Right4Round2(ar, br, cr, dr, X); std::swap(bl, br);
  Left4Round3(al, bl, cl, dl, X); Right4Round3(ar, br, cr, dr, X); std::swap(cl, cr);
  Left4Round4(al, bl, cl, dl, X); Right4Round4(ar, br, cr, dr, X); std::swap(dl, dr);
  H[0] += al; H[1] += bl; H[2] += cl; H[3] += dl;
  H[4] += ar; H[5] += br; H[6] += cr; H[7] += dr;
}

// With the arguments rotated instead of the words moved, the words traded
// after rounds 1 to 5 are a, b, c, d and e.
[[gnu::always_inline]] inline void Compress320(uint32_t* H, const uint8_t* Block) {
  uint32_t X[16];
  LoadWords(X, Block);
  uint32_t al = H[0], bl = H[1], cl = H[2], dl = H[3], el = H[4];
  uint32_t ar = H[5], br = H[6], cr = H[7], dr = H[8], er = H[9];
  Left5Round1(al, bl, cl, dl, el, X); Right5Round1(ar, br, cr, dr, er, X); std::swap(al, ar);
  Left5Round2(el, al, bl, cl, dl, X); Right5Round2(er, ar, br, cr, dr, X); std::swap(bl, br);
  Left5Round3(dl, el, al, bl, cl, X); Right5Round3(dr, er, ar, br, cr, X); std::swap(cl, cr);
  Left5Round4(cl, dl, el, al, bl, X); Right5Round4(cr, dr, er, ar, br, X); std::swap(dl, dr);
  Left5Round5(bl, cl, dl, el, al, X); Right5Round5(br, cr, dr, er, ar, X); std::swap(el, er);
  H[0] += al; H[1] += bl; H[2] += cl; H[3] += dl; H[4] += el;
  H[5] += ar; H[6] += br; H[7] += cr; H[8] += dr; H[9] += er;
}

constexpr uint32_t RipeMD256Start[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0x76543210,
                                         0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x01234567, 0x3C2D1E0F};

// Digests of the 32 self-test bytes 0x00..0x1F.
constexpr uint8_t RipeMD128Reference[16] = {
  0x42, 0xDF, 0x4C, 0x5A, 0x38, 0x44, 0xF0, 0x0F,
  0x77, 0xED, 0x84, 0xE1, 0x25, 0x23, 0x71, 0x13};
constexpr uint8_t RipeMD160Reference[20] = {
  0xE6, 0xBA, 0xBB, 0x96, 0x19, 0xD7, 0xA8, 0x12,
  0x72, 0x71, 0x1F, 0xC5, 0x46, 0xA1, 0x6B, 0x21,
  0x1D, 0xD9, 0x39, 0x57};
constexpr uint8_t RipeMD256Reference[32] = {
  0x09, 0x61, 0x10, 0x84, 0x43, 0xDB, 0x15, 0x09,
  0x5E, 0x5B, 0x77, 0xB9, 0x07, 0xA7, 0x11, 0x52,
  0x17, 0x1A, 0x1A, 0x38, 0xDE, 0x98, 0x7F, 0x48,
  0xFB, 0x69, 0x2B, 0x63, 0xE6, 0xF8, 0x36, 0x6A};
constexpr uint8_t RipeMD320Reference[40] = {
  0x16, 0x44, 0x22, 0x90, 0x6D, 0x6B, 0x60, 0x7E,
  0x56, 0x2C, 0x23, 0xDD, 0x26, 0xA5, 0x1D, 0xC2,
  0x35, 0x9A, 0x8A, 0xC9, 0xA9, 0x7E, 0x2B, 0x90,
  0x55, 0x44, 0x17, 0x97, 0x1E, 0x0B, 0x51, 0x26,
  0x59, 0x42, 0x3A, 0x62, 0x39, 0xC7, 0x29, 0x58};

}  // namespace

// ---------------------------------------------------------------- RIPEMD-128

const THashClassInfo THash_RipeMD128::ClassInfo{{"THash_RipeMD128", &THash_MD4::ClassInfo},
    &THash_RipeMD128::ClassDigestSize, &THash_RipeMD128::ClassReferenceDigest, &NewHashObject<THash_RipeMD128>};

const uint8_t* THash_RipeMD128::ClassReferenceDigest() { return RipeMD128Reference; }
void THash_RipeMD128::CompressBlock(const uint8_t* Block) { Compress128(ChainState, Block); }
void THash_RipeMD128::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  for (; Count > 0; --Count, Blocks += 64) Compress128(ChainState, Blocks);
}

// ---------------------------------------------------------------- RIPEMD-160

const THashClassInfo THash_RipeMD160::ClassInfo{{"THash_RipeMD160", &THash_MD4::ClassInfo},
    &THash_RipeMD160::ClassDigestSize, &THash_RipeMD160::ClassReferenceDigest, &NewHashObject<THash_RipeMD160>};

int32_t THash_RipeMD160::ClassDigestSize() { return 20; }
const uint8_t* THash_RipeMD160::ClassReferenceDigest() { return RipeMD160Reference; }
void THash_RipeMD160::CompressBlock(const uint8_t* Block) { Compress160(ChainState, Block); }
void THash_RipeMD160::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  for (; Count > 0; --Count, Blocks += 64) Compress160(ChainState, Blocks);
}

// ---------------------------------------------------------------- RIPEMD-256

const THashClassInfo THash_RipeMD256::ClassInfo{{"THash_RipeMD256", &THash_MD4::ClassInfo},
    &THash_RipeMD256::ClassDigestSize, &THash_RipeMD256::ClassReferenceDigest, &NewHashObject<THash_RipeMD256>};

int32_t THash_RipeMD256::ClassDigestSize() { return 32; }
const uint8_t* THash_RipeMD256::ClassReferenceDigest() { return RipeMD256Reference; }
void THash_RipeMD256::StartDigest() { LoadStartState(RipeMD256Start); }
void THash_RipeMD256::CompressBlock(const uint8_t* Block) { Compress256(ChainState, Block); }
void THash_RipeMD256::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  for (; Count > 0; --Count, Blocks += 64) Compress256(ChainState, Blocks);
}

// ---------------------------------------------------------------- RIPEMD-320

const THashClassInfo THash_RipeMD320::ClassInfo{{"THash_RipeMD320", &THash_MD4::ClassInfo},
    &THash_RipeMD320::ClassDigestSize, &THash_RipeMD320::ClassReferenceDigest, &NewHashObject<THash_RipeMD320>};

int32_t THash_RipeMD320::ClassDigestSize() { return 40; }
const uint8_t* THash_RipeMD320::ClassReferenceDigest() { return RipeMD320Reference; }
void THash_RipeMD320::CompressBlock(const uint8_t* Block) { Compress320(ChainState, Block); }
void THash_RipeMD320::CompressBlocks(const uint8_t* Blocks, size_t Count) {
  for (; Count > 0; --Count, Blocks += 64) Compress320(ChainState, Blocks);
}
