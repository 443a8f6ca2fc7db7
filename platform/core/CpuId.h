// Processor class: on x86 the family field of the identification signature,
// elsewhere 6 (a processor with a byte-swap instruction).
#pragma once

#include <cstdint>

int32_t DetectCpuClass();

// Whether the processor has the SHA instructions (and the SSE4.1 and SSSE3
// they are used with); false off x86.
bool ProcessorHasShaInstructions();

// Whether the processor has the bit-field extraction instruction (BMI1);
// false off x86.
bool ProcessorHasBitFieldExtract();
