// The program's two stages keyed with fixed test keys: the fault-injection
// helper and its test code files with them.
#pragma once

#include "fileapp/Stages.h"

namespace BrenvikTest {

Brenvik::TStagePair EncryptStages();
Brenvik::TStagePair DecryptStages();

}  // namespace BrenvikTest
