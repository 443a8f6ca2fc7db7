/*
 * Shared helpers for the cipher library: byte swapping in a native and a plain form, byte
 * comparison and XOR, ASCII-only text matching, splitting of name=value lines, a seeded noise
 * filler, a clock seed, CRC16 and CRC32 updates, and the unit's start and end. UtilUnitInitialize
 * fills the CPU class, calls SwapForms.Choose() and registers the standard text formats, so
 * CpuClass() returns 0 until it has run. UtilUnitFinalize undoes the registration and frees the
 * format list.
 */
#include "cipherlib/UtilHelpers.h"

#include <time.h>

#include <bit>
#include <chrono>
#include <cstring>

#include "platform/core/CpuId.h"
#include "platform/core/Module.h"
#include "cipherlib/TextFormats.h"
#include "cipherlib/ciphers/WordOrder.h"

namespace {
// Stays 0 until UtilUnitInitialize stores the result of DetectCpuClass.
int32_t GCpuClass = 0;
}

int32_t CpuClass() { return GCpuClass; }

// ---------------------------------------------------------------- byte order

namespace {

uint32_t SwapBytes32Plain(uint32_t V) {
  auto SwapLowBytes = [](uint32_t X) { return (X & 0xFFFF0000u) | ((X & 0xFFu) << 8) | ((X >> 8) & 0xFFu); };
  // Example: 0xAABBCCDD becomes 0xAABBDDCC after the first exchange, 0xDDCCAABB after the
  // rotation, and 0xDDCCBBAA after the second exchange.
  return SwapLowBytes(RotateLeft32(SwapLowBytes(V), 16));
}

uint32_t SwapBytes32Native(uint32_t V) { return __builtin_bswap32(V); }

// From the last word down, so that Dest may be Source.
void SwapWords32Plain(const uint32_t* Source, uint32_t* Dest, int32_t Count) {
  for (int32_t I = Count - 1; I >= 0; --I) Dest[I] = SwapBytes32Plain(Source[I]);
}

void SwapWords32Native(const uint32_t* Source, uint32_t* Dest, int32_t Count) {
  for (int32_t I = Count - 1; I >= 0; --I) Dest[I] = __builtin_bswap32(Source[I]);
}

// The plain entry, which is open to AnyProcessor, ends the list.
constexpr TCpuForm<TSwapRoutines> SwapFormList[] = {
    {"byte-swap instruction", HasByteSwapInstruction, {SwapBytes32Native, SwapWords32Native}},
    {"byte exchanges", AnyProcessor, {SwapBytes32Plain, SwapWords32Plain}},
};

}  // namespace

constinit TCpuFamily<TSwapRoutines> SwapForms(SwapFormList);

// ---------------------------------------------------------------- bytes

int32_t CompareBytes(const void* A, const void* B, int32_t Count) {
  auto* P = static_cast<const uint8_t*>(A);
  auto* Q = static_cast<const uint8_t*>(B);
  for (int32_t I = 0; I < Count; ++I)
    if (P[I] != Q[I]) return int32_t(P[I]) - int32_t(Q[I]);
  return 0;
}

char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// Letters A to Z only, so that the answer does not depend on the locale.
bool SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (LowerAscii(A[I]) != LowerAscii(B[I])) return false;
  return true;
}

std::string_view TrimBlanks(std::string_view S) {
  // Every control byte counts as blank. Bytes 0x80 and above do not, because of the unsigned cast.
  auto IsBlank = [](char C) { return static_cast<unsigned char>(C) <= ' '; };
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

std::string RegisteredName(std::string_view Name, std::string_view ClassName) {
  const std::string_view Trimmed = TrimBlanks(Name);
  if (!Trimmed.empty()) return std::string(Trimmed);
  // A blank Name falls back to the class name without its leading 'T'. For example,
  // "TCipher_Blowfish" becomes "Cipher_Blowfish" before it is passed to ShortClassName.
  if (!ClassName.empty() && ClassName.front() == 'T') ClassName.remove_prefix(1);
  return ShortClassName(ClassName);
}

// For "Mode=CBC" this gives "Mode". With no '=' it gives the whole line, while LineText gives an
// empty view.
std::string_view LineName(std::string_view Line) { return Line.substr(0, Line.find('=')); }

std::string_view LineText(std::string_view Line) {
  const size_t Eq = Line.find('=');
  return Eq == std::string_view::npos ? std::string_view() : Line.substr(Eq + 1);
}

// From the end down: the odd bytes first, then whole words.
void XorBuffers(const void* A, const void* B, int32_t Count, void* Dest) {
  if (Count <= 0) return;
  auto* P = static_cast<const uint8_t*>(A);
  auto* Q = static_cast<const uint8_t*>(B);
  auto* D = static_cast<uint8_t*>(Dest);
  // Example: a Count of 10 gives Words = 2. Bytes 9 and 8 go first, then the words at offsets 4
  // and 0. memcpy keeps the word loads free of alignment demands.
  int32_t Words = Count / 4;
  for (int32_t I = Count - 1; I >= Words * 4; --I) D[I] = P[I] ^ Q[I];
  for (int32_t W = Words - 1; W >= 0; --W) {
    uint32_t X, Y;
    std::memcpy(&X, P + 4 * W, 4);
    std::memcpy(&Y, Q + 4 * W, 4);
    X ^= Y;
    std::memcpy(D + 4 * W, &X, 4);
  }
}

uint32_t SeededNoise(uint32_t Seed, void* Buffer, int32_t Count) {
  if (!Buffer || Count <= 0) return Seed;
  auto* P = static_cast<uint8_t*>(Buffer);
  for (int32_t I = 0; I < Count; ++I) {
    Seed ^= P[I];  // stirs only the low byte
    // Linear congruential step. Only the top byte of each new seed becomes output, and returning
    // the seed lets a later call continue the sequence.
    Seed = Seed * 134775813u + 1u;
    P[I] = static_cast<uint8_t>(Seed >> 24);
  }
  return Seed;
}

uint32_t ClockSeed() {
  using namespace std::chrono;
  auto SinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // Milliseconds of the day, from 0 to 86399999, mixed with both halves of the monotonic
  // nanosecond counter.
  auto MsOfDay = static_cast<uint32_t>(SinceEpoch % 86400000);
  timespec Ts{};
  clock_gettime(CLOCK_MONOTONIC, &Ts);
  uint64_t Counter = uint64_t(Ts.tv_sec) * 1000000000u + uint64_t(Ts.tv_nsec);
  return MsOfDay ^ static_cast<uint32_t>(Counter) ^ static_cast<uint32_t>(Counter >> 32);
}

// ---------------------------------------------------------------- CRC

#include "cipherlib/CrcTables.inc"

uint16_t Crc16Update(uint16_t Crc, const void* Data, int32_t Len) {
  if (!Data || Len <= 0) return Crc;
  auto* P = static_cast<const uint8_t*>(Data);
  // Low byte first, with no initial or final inversion; the caller supplies the running value.
  for (int32_t I = 0; I < Len; ++I) Crc = static_cast<uint16_t>((Crc >> 8) ^ Crc16Table[(Crc ^ P[I]) & 0xFF]);
  return Crc;
}

namespace {
// Crc32Table and seven tables derived from it: Slice[K][B] is the CRC
// change of byte B followed by K zero bytes. Eight bytes then take eight
// independent look-ups instead of a chain of eight.
struct TCrc32Slices {
  uint32_t T[8][256];
  TCrc32Slices() {
    for (int B = 0; B < 256; ++B) T[0][B] = Crc32Table[B];
    for (int K = 1; K < 8; ++K)
      for (int B = 0; B < 256; ++B) T[K][B] = (T[K - 1][B] >> 8) ^ Crc32Table[T[K - 1][B] & 0xFF];
  }
};
}  // namespace

uint32_t Crc32Update(uint32_t Crc, const void* Data, int32_t Len) {
  if (!Data || Len <= 0) return Crc;
  // Built on the first call only; the language makes that construction happen once even across
  // threads.
  static const TCrc32Slices Slices;
  const auto& T = Slices.T;
  auto* P = static_cast<const uint8_t*>(Data);
  for (; Len >= 8; P += 8, Len -= 8) {
    const uint32_t Lo = LoadLE32(P) ^ Crc, Hi = LoadLE32(P + 4);
    // Byte 0 of the eight is followed by seven more, so it takes T[7], and the last byte takes
    // T[0]. Example: a Len of 13 runs one pass here and five byte steps at the tail.
    Crc = T[7][Lo & 0xFF] ^ T[6][(Lo >> 8) & 0xFF] ^ T[5][(Lo >> 16) & 0xFF] ^ T[4][Lo >> 24] ^ T[3][Hi & 0xFF] ^
          T[2][(Hi >> 8) & 0xFF] ^ T[1][(Hi >> 16) & 0xFF] ^ T[0][Hi >> 24];
  }
  for (int32_t I = 0; I < Len; ++I) Crc = (Crc >> 8) ^ Crc32Table[(Crc ^ P[I]) & 0xFF];
  return Crc;
}

// A fixed 32-byte input holding the values 0 to 31 in order.
const uint8_t* SelfTestInput() {
  // clang-format off
  static const uint8_t Input[32] = {
      0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
      0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
  // clang-format on
  return Input;
}

// ---------------------------------------------------------------- unit start and end

void RegisterStandardTextFormats();  // TextFormats.cpp
void FreeTextFormatList();           // TextFormats.cpp

namespace {
bool UtilStarted = false;
}

void UtilUnitInitialize() {
  // Repeated calls do nothing until UtilUnitFinalize clears the flag.
  if (UtilStarted) return;
  UtilStarted = true;
  AddModuleUnloadProc(DropModuleTextFormats);
  // The class is stored before SwapForms.Choose() and the format registration run.
  GCpuClass = DetectCpuClass();
  SwapForms.Choose();
  RegisterStandardTextFormats();
}

void UtilUnitFinalize() {
  if (!UtilStarted) return;
  UtilStarted = false;
  // The unload hook is removed before the list it works on is freed.
  RemoveModuleUnloadProc(DropModuleTextFormats);
  FreeTextFormatList();
}
