/*
 * Checks the small helpers of the cipher library against fixed values worked out by hand. The
 * checks cover rotations, byte swaps, bit reversal, byte comparison, XOR, seeded noise, the CRC
 * registers and tables, the self-test input, the clock seed, the processor class and secure fill.
 * The byte-swap tests are parameterised over SwapForms through TCpuFormTest, and Routines() gives
 * the form under test, so each processor form is checked on its own next to SwapBytes32.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/CpuFormTest.h"
#include "platform/core/CpuId.h"
#include "cipherlib/VexelUtil.h"

TEST(Helpers, Rotates) {
  // clang-format off
  struct Case { uint32_t V; uint8_t N; uint32_t Left, Right; };
  // clang-format on
  const Case Cases[] = {
      {0x80000001u, 1, 0x00000003u, 0xC0000000u},  {0x80000001u, 33, 0x00000003u, 0xC0000000u},  // count modulo 32
      {0x12345678u, 32, 0x12345678u, 0x12345678u}, {0x12345678u, 0, 0x12345678u, 0x12345678u},
      {0x12345678u, 8, 0x34567812u, 0x78123456u},  {0x12345678u, 255, 0x091A2B3Cu, 0x2468ACF0u},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(RotateLeft32(C.V, C.N), C.Left) << C.V << " by " << int(C.N);
    EXPECT_EQ(RotateRight32(C.V, C.N), C.Right) << C.V << " by " << int(C.N);
  }
}

class SwapForm : public TCpuFormTest<TSwapRoutines> {};

TEST_P(SwapForm, SwapEveryWord) {
  const uint32_t Values[] = {0x11223344u, 0, 0xFFFFFFFFu, 0x80000001u, 0xA1B2C3D4u};
  const uint32_t Swapped[] = {0x44332211u, 0, 0xFFFFFFFFu, 0x01000080u, 0xD4C3B2A1u};
  for (int I = 0; I < 5; ++I) {
    EXPECT_EQ(Routines().Bytes(Values[I]), Swapped[I]);
    EXPECT_EQ(SwapBytes32(Values[I]), Swapped[I]);
  }
  uint32_t W[5];
  std::memcpy(W, Values, sizeof W);
  Routines().Words(W, W, 5);  // in place
  EXPECT_EQ(0, std::memcmp(W, Swapped, sizeof W));
  uint32_t Out[5] = {1, 2, 3, 4, 5};
  // Counts of zero and below must write nothing. Then a count of 2 writes Out[0] and Out[1] and
  // leaves Out[2] at 3.
  Routines().Words(Values, Out, 0);
  Routines().Words(Values, Out, -3);
  EXPECT_EQ(Out[0], 1u);
  Routines().Words(Values, Out, 2);
  EXPECT_EQ(Out[1], 0u);
  EXPECT_EQ(Out[2], 3u);
}

TEST_P(SwapForm, SwapWordsRunsFromTheLastWordDown) {
  // With the destination one word behind the source, the downward order
  // swaps every source word once before it is overwritten.
  uint32_t W[4] = {0x01020304u, 0x05060708u, 0x090A0B0Cu, 0};
  // Trace: W[3] gets swap(W[2]), then W[2] gets swap(W[1]), then W[1] gets swap(W[0]). An upward
  // order would overwrite W[1] before swapping it.
  Routines().Words(W, W + 1, 3);
  EXPECT_EQ(W[1], 0x04030201u);
  EXPECT_EQ(W[2], 0x08070605u);
  EXPECT_EQ(W[3], 0x0C0B0A09u);
}

INSTANTIATE_CPU_FORMS(SwapForm, SwapForms);

TEST(Helpers, ReverseBits) {
  // clang-format off
  struct Case { uint32_t V, R; };
  const Case Cases[] = {{1, 0x80000000u}, {0x12345678u, 0x1E6A2C48u}, {0, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu},
                        {0x80000000u, 1}, {0x0000000Fu, 0xF0000000u}};
  // clang-format on
  for (const Case& C : Cases) {
    EXPECT_EQ(ReverseBits32(C.V), C.R);
    // Reversing twice must give the value back, so each case also checks the other way.
    EXPECT_EQ(ReverseBits32(C.R), C.V);
  }
}

TEST(Helpers, CompareBytes) {
  const uint8_t FF = 0xFF, Zero = 0;
  EXPECT_EQ(CompareBytes("abc", "abc", 3), 0);
  EXPECT_EQ(CompareBytes("abc", "xyz", 0), 0);
  // The result is the difference of the first pair of bytes that differ, taken as unsigned: 0xFF
  // minus 0 is 255, and 'b' minus 'c' is -1.
  EXPECT_EQ(CompareBytes(&FF, &Zero, 1), 255);
  EXPECT_EQ(CompareBytes(&Zero, &FF, 1), -255);
  EXPECT_EQ(CompareBytes("ab", "ac", 2), -1);
  EXPECT_EQ(CompareBytes("abX", "abc", 2), 0);  // only Count bytes
}

TEST(Helpers, XorBuffers) {
  for (int Count : {0, 1, 3, 4, 5, 7, 8, 13}) {
    // Two extra bytes follow each buffer, and D starts as 0xEE, so any write past Count shows up.
    // The counts lie on both sides of 4 and 8.
    std::vector<uint8_t> A(Count + 2), B(Count + 2), D(Count + 2, 0xEE);
    for (int I = 0; I < Count + 2; ++I) {
      A[I] = uint8_t(I * 37 + 1);
      B[I] = uint8_t(I * 11 + 5);
    }
    XorBuffers(A.data(), B.data(), Count, D.data());
    for (int I = 0; I < Count; ++I) EXPECT_EQ(D[I], A[I] ^ B[I]) << Count;
    EXPECT_EQ(D[Count], 0xEE) << "wrote beyond the count";
    std::vector<uint8_t> InPlace = A;
    XorBuffers(InPlace.data(), B.data(), Count, InPlace.data());
    for (int I = 0; I < Count; ++I) EXPECT_EQ(InPlace[I], D[I]);
  }
}

TEST(Helpers, SeededNoise) {
  uint8_t Two[2] = {0, 0};
  EXPECT_EQ(SeededNoise(0, Two, 2), 0x08088406u);
  // The first two bytes written are the same for 2 and 4 bytes, so byte i does not depend on the
  // length.
  EXPECT_EQ(Two[0], 0x00);
  EXPECT_EQ(Two[1], 0x08);
  uint8_t Four[4] = {0, 0, 0, 0};
  EXPECT_EQ(SeededNoise(0, Four, 4), 0x33DC589Cu);
  const uint8_t Want[4] = {0x00, 0x08, 0xDC, 0x33};
  EXPECT_EQ(0, std::memcmp(Four, Want, 4));
  uint8_t Kept[2] = {7, 9};
  // A zero count or a null buffer gives the seed back and leaves the buffer alone.
  EXPECT_EQ(SeededNoise(1234, Kept, 0), 1234u);
  EXPECT_EQ(SeededNoise(1234, nullptr, 2), 1234u);
  EXPECT_EQ(Kept[0], 7);
  // The buffer's contents stir the noise.
  uint8_t X[4] = {0, 0, 0, 0}, Y[4] = {0, 1, 0, 0};
  EXPECT_NE(SeededNoise(5, X, 4), SeededNoise(5, Y, 4));
}

TEST(Helpers, CrcCheckValues) {
  const char* Digits = "123456789";
  EXPECT_EQ(Crc32Update(0xFFFFFFFFu, Digits, 9) ^ 0xFFFFFFFFu, 0xCBF43926u);
  EXPECT_EQ(Crc16Update(0, Digits, 9), 0xBB3D);
  // Feeding in pieces gives the same register.
  EXPECT_EQ(Crc32Update(Crc32Update(0xFFFFFFFFu, Digits, 4), Digits + 4, 5), Crc32Update(0xFFFFFFFFu, Digits, 9));
  EXPECT_EQ(Crc16Update(0x1234, Digits, 0), 0x1234);
  EXPECT_EQ(Crc16Update(0x1234, nullptr, 5), 0x1234);
  // A negative count leaves the register as it was.
  EXPECT_EQ(Crc32Update(0x12345678u, Digits, -1), 0x12345678u);
  // Entry i is the register after byte i was shifted into a zero register.
  for (int I = 0; I < 256; ++I) {
    uint32_t C = uint32_t(I);
    // Works out each table entry one bit at a time, shifting right and XORing the constant when
    // the low bit is set, and compares it with the table.
    for (int B = 0; B < 8; ++B) C = (C & 1) ? (C >> 1) ^ 0xEDB88320u : C >> 1;
    ASSERT_EQ(Crc32Table[I], C) << I;
    uint16_t S = uint16_t(I);
    for (int B = 0; B < 8; ++B) S = (S & 1) ? uint16_t((S >> 1) ^ 0xA001) : uint16_t(S >> 1);
    ASSERT_EQ(Crc16Table[I], S) << I;
  }
}

TEST(Helpers, SelfTestInputIsTheFirst32ByteValues) {
  const uint8_t* P = SelfTestInput();
  for (int I = 0; I < 32; ++I) EXPECT_EQ(P[I], I);
  // The same pointer on every call: the input is a single fixed array.
  EXPECT_EQ(P, SelfTestInput());
}

TEST(Helpers, ClockSeedVaries) {
  // Built from the time of day and a nanosecond counter: two reads a moment
  // apart differ.
  uint32_t A = ClockSeed();
  uint32_t B = A;
  // Reads up to 1000 more times until the value changes, so a coarse clock does not fail the test.
  for (int I = 0; I < 1000 && B == A; ++I) B = ClockSeed();
  EXPECT_NE(A, B);
}

TEST(Helpers, CpuClassIsSetAtStart) {
  LibraryStart();
#if defined(__x86_64__)
  EXPECT_GE(CpuClass(), 5);  // every x86-64 processor reports family 6 or 15 (or more)
#else
  EXPECT_EQ(CpuClass(), 6);
#endif
  // After LibraryStart, the stored class matches a fresh detection.
  EXPECT_EQ(CpuClass(), DetectCpuClass());
}

TEST(Helpers, SecureFillWritesTheValue) {
  uint8_t B[7] = {1, 2, 3, 4, 5, 6, 7};
  SecureFill(B + 1, 5, 0xAA);
  const uint8_t Want[7] = {1, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 7};
  EXPECT_EQ(0, std::memcmp(B, Want, 7));
}

// Short and long fills, and the small areas filled in 16-byte pieces: every
// byte of the range and none beside it.
TEST(Helpers, SecureFillCoversExactlyItsRange) {
  for (size_t N : {1, 15, 16, 17, 31, 32, 40, 156, 255, 256, 257, 1000}) {
    std::vector<uint8_t> B(N + 2, 0x11);
    SecureFill(B.data() + 1, N, 0xC3);
    EXPECT_EQ(B.front(), 0x11) << N;
    EXPECT_EQ(B.back(), 0x11) << N;
    // Counts the fill value only between the two guard bytes, so a fill that fell short or was
    // misplaced fails here.
    EXPECT_EQ(std::count(B.begin() + 1, B.end() - 1, 0xC3), std::ptrdiff_t(N)) << N;
  }
}
