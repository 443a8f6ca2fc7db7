/*
 * Availability tests for the processor forms; the SHA and bit-field tests also require a processor
 * class above 3.
 */
#include "cipherlib/CpuForms.h"

#include "platform/core/CpuId.h"
#include "cipherlib/UtilHelpers.h"

bool HasByteSwapInstruction() { return CpuClass() > 3; }
bool HasShaInstructions() { return HasByteSwapInstruction() && ProcessorHasShaInstructions(); }
bool HasBitFieldExtract() { return HasByteSwapInstruction() && ProcessorHasBitFieldExtract(); }
