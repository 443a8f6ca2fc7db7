// Processor class: on x86 the family field of the identification signature,
// elsewhere 6 (a processor with a byte-swap instruction).
#pragma once

#include <cstdint>

int32_t DetectProcessorClass();
