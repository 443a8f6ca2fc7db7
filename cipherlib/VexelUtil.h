// Utility unit of the library: processor class, bit and byte helpers, noise,
// CRC tables, the text formats and the protection base with its pipeline.
// One header over four sources; each section below names the one that
// implements it: VexelUtil.cpp, TextFormats.cpp, Library.cpp, Protection.cpp.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "CpuForms.h"
#include "Object.h"
#include "SecureMemory.h"
#include "Streams.h"

// ---------------------------------------------------------------- helpers: VexelUtil.cpp

int32_t CpuClass();

// By the count modulo 32, as std::rotl and std::rotr count.
inline uint32_t RotateLeft32(uint32_t V, uint8_t N) { return std::rotl(V, N); }
inline uint32_t RotateRight32(uint32_t V, uint8_t N) { return std::rotr(V, N); }

// V as computed at this point: an empty asm the compiler cannot see through,
// so it keeps a partial result apart instead of reassociating it into a
// longer chain. Round functions use it to hold the order of their XORs and
// additions that makes the path each block waits on shortest.
template <class T>
[[gnu::always_inline]] inline T Held(T V) {
  __asm__("" : "+r"(V));
  return V;
}

// The byte swaps: without and with the processor's byte-swap instruction,
// with identical results. Every caller goes through SwapBytes32 and
// SwapWords32, which call the form chosen at unit start.
using TSwapBytes32 = uint32_t (*)(uint32_t);
using TSwapWords32 = void (*)(const uint32_t* Source, uint32_t* Dest, int32_t Count);
struct TSwapRoutines {
  TSwapBytes32 Bytes;
  TSwapWords32 Words;
};
extern constinit TCpuFamily<TSwapRoutines> SwapForms;
inline uint32_t SwapBytes32(uint32_t V) { return SwapForms->Bytes(V); }
inline void SwapWords32(const uint32_t* Source, uint32_t* Dest, int32_t Count) {
  SwapForms->Words(Source, Dest, Count);
}

// Inline, as ciphers call it on every block; the byte reversal is the
// compiler's, which gives the same result as either swap form.
constexpr uint32_t ReverseBits32(uint32_t V) {
  V = __builtin_bswap32(V);
  V = ((V & 0xAAAAAAAAu) >> 1) | ((V & 0x55555555u) << 1);
  V = ((V & 0xCCCCCCCCu) >> 2) | ((V & 0x33333333u) << 2);
  V = ((V & 0xF0F0F0F0u) >> 4) | ((V & 0x0F0F0F0Fu) << 4);
  return V;
}
int32_t CompareBytes(const void* A, const void* B, int32_t Count);
// Equal texts when the case of the letters A to Z is ignored.
bool SameText(std::string_view A, std::string_view B);
char LowerAscii(char C);  // A to Z become a to z; every other character stays
// S without the blanks and control characters at either end.
std::string_view TrimBlanks(std::string_view S);
void XorBuffers(const void* A, const void* B, int32_t Count, void* Dest);
uint32_t SeededNoise(uint32_t Seed, void* Buffer, int32_t Count);
uint32_t ClockSeed();
uint16_t Crc16Update(uint16_t Crc, const void* Data, int32_t Len);
uint32_t Crc32Update(uint32_t Crc, const void* Data, int32_t Len);
extern const uint16_t Crc16Table[256];
extern const uint32_t Crc32Table[256];
const uint8_t* SelfTestInput();  // 32 bytes

// The display name under which a registry lists a class: Name trimmed, or
// when that is empty the class name less a leading "T" and then less
// everything up to and including its first "_".
std::string RegisteredName(std::string_view Name, std::string_view ClassName);
// A registry line "name=text": the part before its first "=", and the part
// after it (empty when there is no "=").
std::string_view LineName(std::string_view Line);
std::string_view LineText(std::string_view Line);

// SecureFill (SecureMemory.h) overwrites memory so that the optimiser cannot drop it.

// ---------------------------------------------------------------- text formats: TextFormats.cpp

class EStringFormat : public Exception {
  using Exception::Exception;
};

// A text-format class: class-level operations only, never instantiated.
struct TStringFormatInfo : TClassInfo {
  std::string (*Parse)(const char* Text, int32_t Len);
  std::string (*Render)(const uint8_t* Data, int32_t Len);
  std::string (*FormatName)();
  int32_t (*FormatId)();
  bool (*Accepts)(const void* Data, int32_t Len, bool IsText);
  const char* (*Alphabet)();  // null for the copy format
};
using TStringFormatClass = const TStringFormatInfo*;

extern const TStringFormatInfo TStringFormat;
extern const TStringFormatInfo TStringFormat_HEX;
extern const TStringFormatInfo TStringFormat_HEXL;
extern const TStringFormatInfo TStringFormat_MIME64;
extern const TStringFormatInfo TStringFormat_UU;
extern const TStringFormatInfo TStringFormat_XX;

constexpr int32_t DefaultTextFormatId = 4196;

TStringFormatClass FindTextFormat(int32_t Id);
void RegisterTextFormats(const TStringFormatClass* Classes, int32_t HighIndex);
std::string BytesToText(const void* Data, int32_t Len, int32_t FormatId);
std::string TextToBytes(const char* Text, int32_t Len, int32_t FormatId);
// The class name less everything up to and including its first "_".
std::string ShortClassName(std::string_view ClassName);
// Position of C among the first Count characters, -1 when absent; the
// two-argument form searches the whole zero-terminated table.
int32_t CharIndex(char C, const char* Chars, int32_t Count);
int32_t CharIndex(char C, const char* Alphabet);
void DropModuleTextFormats(TModuleHandle Module);

// ---------------------------------------------------------------- unit start and end: VexelUtil.cpp, Library.cpp

// Unit start and end, once per process, in the order utility, hash, cipher
// (and the reverse at the end). LibraryStart runs all three. (VexelUtil.cpp)
void UtilUnitInitialize();
void UtilUnitFinalize();
// LibraryStart runs at most once per process; the registries' look-ups call
// it, so a program or test that uses them gets a started library.
// (Library.cpp)
void LibraryStart();
void LibraryStop();

// ---------------------------------------------------------------- protection base: Protection.cpp

enum TProcessAction : uint8_t { acEncode = 0, acDecode = 1, acObscure = 2, acMeasure = 3, acErase = 4 };
using TProcessActions = uint8_t;  // bit n stands for action n
constexpr TProcessActions AllProcessActions = 0x1F;
inline bool HasAction(TProcessActions S, TProcessAction A) { return (S >> A) & 1; }

// A handler bound to an object: empty when the routine is missing; the
// object, when there is one, is checked for liveness before every call.
struct TProgressEvent {
  std::function<void(TObject* Sender, int64_t Current, int64_t Maximal)> Code;
  TObjRef<TObject> Data;
  explicit operator bool() const { return static_cast<bool>(Code); }
};

extern TProgressEvent ProgressHandler;
void ReportProgress(TObject* Sender, int64_t Current, int64_t Maximal);

class EProtection : public Exception {
  using Exception::Exception;
};

// What a file run that returns normally has done with its destination.
// Durable: forced to the disk. Written: handed to the system with every
// write error raised, but not forced to the disk; a caller that relies on
// the file forces it itself, which also hears a failure of the system's own
// later write-out.
enum class TFileSync : uint8_t { Durable, Written };

class TProtection : public TObject {
public:
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  explicit TProtection(TProtection* AProtection = nullptr);
  ~TProtection() override;

  // Counted references: a new object's count is zero; the release that
  // brings it back to zero frees the object.
  void AddRef();
  void Release();
  int32_t RefCount() const;

  void SetAttached(TProtection* P);
  TProtection* AttachedOrNil();

  TProcessActions ActionsEnabled = AllProcessActions;

  virtual void StartProcess(TProcessAction Action);
  virtual void EndProcess(TProcessAction Action);
  virtual void ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction Action);
  virtual void ProcessStream(TStream* Source, TStream* Dest, int64_t DataSize, TProcessAction Action);
  virtual void ProcessFile(const std::string& SourceName, const std::string& DestName, TProcessAction Action,
                           TFileSync Sync = TFileSync::Durable);
  // The same run over two files that are already open (for a caller that
  // opened them itself, relative to a folder or without following links):
  // Source is coded from its start into Dest from its start, and Dest is cut
  // to the bytes written.
  void ProcessFile(TFileStream& Source, TFileStream& Dest, TProcessAction Action, TFileSync Sync = TFileSync::Durable);
  virtual std::string ProcessText(const std::string& Source, TProcessAction Action, int32_t FormatId = -1);
  virtual int32_t ProcessBuffer(uint8_t* Buffer, int32_t Size, TProcessAction Action);

protected:
  TObjRef<TProtection> Attached;

private:
  // The file run over open streams; Dest is null for acMeasure and Source
  // itself for coding in place.
  void CodeFile(TFileStream& Source, TFileStream* Dest, TProcessAction Action, TFileSync Sync);
  std::atomic<int32_t> FRefCount{0};  // counted references
};

void ReleaseIfLive(const TObjRef<TProtection>& P);
void AddRefIfLive(const TObjRef<TProtection>& P);
