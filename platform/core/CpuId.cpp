/*
 * Reports processor traits from the x86 identification instruction: the base family field as a
 * class number and whether the SHA and bit-field extraction instruction sets are present. On other
 * targets each function returns a fixed answer without querying anything.
 */
#include "platform/core/CpuId.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

int32_t DetectCpuClass() {
#if defined(__x86_64__) || defined(__i386__)
  // Every x86-64 processor has the identification instruction; only the
  // base family field (bits 8 to 11 of the signature) is used.
  unsigned Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
  // A signature of 0x906EA gives (0x906EA >> 8) & 0xF = 6. When leaf 1 cannot be queried, the
  // function falls back to returning 4.
  if (__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx)) return static_cast<int32_t>((Eax >> 8) & 0xF);
  return 4;
#else
  return 6;
#endif
}

bool ProcessorHasShaInstructions() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
  if (!__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx)) return false;
  const bool Ssse3 = Ecx & (1u << 9), Sse41 = Ecx & (1u << 19);
  // Leaf 7 subleaf 0 overwrites all four registers, so the leaf-1 ECX bits were saved into Ssse3
  // and Sse41 first.
  if (!__get_cpuid_count(7, 0, &Eax, &Ebx, &Ecx, &Edx)) return false;
  return Ssse3 && Sse41 && (Ebx & (1u << 29));
#else
  return false;
#endif
}

bool ProcessorHasBitFieldExtract() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
  if (!__get_cpuid_count(7, 0, &Eax, &Ebx, &Ecx, &Edx)) return false;
  // Leaf 7 subleaf 0, EBX bit 3.
  return Ebx & (1u << 3);
#else
  return false;
#endif
}
