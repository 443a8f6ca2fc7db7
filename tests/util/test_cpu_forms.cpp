#include <gtest/gtest.h>

#include <cstring>

#include "cipherlib/CpuForms.h"
#include "platform/core/CpuId.h"
#include "cipherlib/Library.h"
#include "cipherlib/UtilHelpers.h"
#include "cipherlib/ciphers/Blowfish.h"
#include "cipherlib/hashes/SHA.h"
#include "cipherlib/hashes/SnefruTiger.h"

namespace {

bool Yes() { return true; }
bool No() { return false; }

constexpr TCpuForm<int> Fixture[] = {{"missing", No, 1}, {"first present", Yes, 2}, {"also present", Yes, 3}};

TEST(CpuForms, ChooseTakesTheFirstFormTheProcessorRuns) {
  TCpuFamily<int> Family(Fixture);
  EXPECT_STREQ(Family.Chosen().Name, "also present");  // before the start: the last, which runs anywhere
  EXPECT_EQ(*Family, 3);
  Family.Choose();
  EXPECT_STREQ(Family.Chosen().Name, "first present");
  EXPECT_EQ(*Family, 2);
  EXPECT_EQ(Family.Forms().size(), 3u);
}

// The chosen form, by name, and that the routines callers use are its own.
template <class TRoutines>
void ExpectChosen(const TCpuFamily<TRoutines>& Family, const char* Name) {
  EXPECT_TRUE(Family.Forms().back().Available()) << Name;
  EXPECT_STREQ(Family.Chosen().Name, Name);
  EXPECT_EQ(0, std::memcmp(&*Family, &Family.Chosen().Routines, sizeof(TRoutines))) << Name;
}

// The start chooses by the processor class and features: the byte-swap
// instruction above class 3, and the SHA instructions or the bit-field
// extraction only beside it.
TEST(CpuForms, StartChoosesEachFamilysFormByTheProcessor) {
  LibraryStart();
  const bool Swap = CpuClass() > 3;
  const char* SwapForm = Swap ? "byte-swap instruction" : "byte exchanges";
  ExpectChosen(SwapForms, SwapForm);
  ExpectChosen(ExpandScheduleForms, SwapForm);
  ExpectChosen(Sha1BlockForms, Swap && ProcessorHasShaInstructions() ? "SHA instructions" : "straight-line steps");
  ExpectChosen(TigerBlockForms, Swap && ProcessorHasBitFieldExtract() ? "bit-field extraction" : "shifts");
  ExpectChosen(BlowfishForms, Swap && ProcessorHasBitFieldExtract() ? "bit-field extraction" : SwapForm);
}

}  // namespace
