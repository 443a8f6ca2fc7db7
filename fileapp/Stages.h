// The program's two cipher stages over its two cipher managers: the first
// key keys the Q128 stage, the second the Blowfish stage. Encryption codes
// through the first stage and then the second; decryption undoes them the
// other way round. Each stage codes one open file into another and leaves
// forcing the output to the disk to the run.
#pragma once

#include "fileapp/FileRun.h"

class TCipherManager;

namespace Brenvik {

struct TStagePair {
  TFileStage First, Second;
};

TStagePair EncryptionStages(TCipherManager& Key1Stage, TCipherManager& Key2Stage);
TStagePair DecryptionStages(TCipherManager& Key1Stage, TCipherManager& Key2Stage);

// Gives two managers the ciphers and mode that the main window's form data
// gives its own, for runs without the window.
void ChooseStageCiphers(TCipherManager& Key1Stage, TCipherManager& Key2Stage);

}  // namespace Brenvik
