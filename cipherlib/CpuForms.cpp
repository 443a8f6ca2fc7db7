#include "CpuForms.h"

#include "CpuId.h"
#include "UtilHelpers.h"

bool HasByteSwapInstruction() { return CpuClass() > 3; }
bool HasShaInstructions() { return HasByteSwapInstruction() && ProcessorHasShaInstructions(); }
bool HasBitFieldExtract() { return HasByteSwapInstruction() && ProcessorHasBitFieldExtract(); }
