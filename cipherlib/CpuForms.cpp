#include "CpuForms.h"

#include "CpuId.h"
#include "VexelUtil.h"

bool HasByteSwapInstruction() { return CpuClass() > 3; }
bool HasShaInstructions() { return HasByteSwapInstruction() && ProcessorHasShaInstructions(); }
bool HasBitFieldExtract() { return HasByteSwapInstruction() && ProcessorHasBitFieldExtract(); }
