// The stages the fault-injection helper and its test code files with.
#pragma once

#include "FileRun.h"

namespace BrenvikTest {

struct TStagePair {
  Brenvik::TFileStage First, Second;
};
TStagePair EncryptStages();
TStagePair DecryptStages();

}  // namespace BrenvikTest
