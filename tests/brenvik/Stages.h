// The two stages of the file program over its two cipher managers, with
// fixed keys: the fault-injection helper and its test code files with them.
#pragma once

#include "FileRun.h"

namespace BrenvikTest {

struct TStagePair {
  Brenvik::TFileStage First, Second;
};
TStagePair EncryptStages();
TStagePair DecryptStages();

}  // namespace BrenvikTest
