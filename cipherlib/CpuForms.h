// Processor-specific forms of the library's hot routines.
//
// A family (the byte swaps, the SHA schedule, the SHA-1 and Tiger blocks,
// the Blowfish block routines) has a few forms with identical results. Each
// form is one constant table of the family's routines, with a name and a
// test of whether this processor can run it; the family lists them best
// first, and the last one runs on every processor. The library's start
// takes, once, the first form the processor can run, so that no call tests
// the processor: a caller pays one indirect call per batch of blocks.
// Tests reach every form through Forms() and call its routines directly.
#pragma once

#include <cstddef>
#include <span>

// The availability tests of the forms, from the processor class (CpuClass,
// so false before the library starts) and the processor's features.
constexpr bool AnyProcessor() { return true; }
bool HasByteSwapInstruction();  // every class above 3
bool HasShaInstructions();
bool HasBitFieldExtract();

template <class TRoutines>
struct TCpuForm {
  const char* Name;
  bool (*Available)();  // can this processor run it; asked at the start only
  TRoutines Routines;
};

template <class TRoutines>
class TCpuFamily {
public:
  using TForm = TCpuForm<TRoutines>;

  // Until the start chooses, the last form: the one every processor runs.
  template <size_t N>
  constexpr explicit TCpuFamily(const TForm (&AForms)[N])
      : FForms(AForms), FChosen(&AForms[N - 1]), FRoutines(AForms[N - 1].Routines) {}

  // The chosen form's routines, copied here so that a call is one load.
  const TRoutines& operator*() const { return FRoutines; }
  const TRoutines* operator->() const { return &FRoutines; }

  const TForm& Chosen() const { return *FChosen; }
  std::span<const TForm> Forms() const { return FForms; }

  // The first form this processor can run. Called by the unit starts.
  void Choose() {
    for (const TForm& F : FForms)
      if (F.Available()) {
        FChosen = &F;
        break;
      }
    FRoutines = FChosen->Routines;
  }

private:
  std::span<const TForm> FForms;
  const TForm* FChosen;
  TRoutines FRoutines;
};
