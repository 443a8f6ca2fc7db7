/*
 * Wraps each cipher manager's whole-file encipher or decipher call as a run stage; decryption
 * takes the managers in reverse order, so the second key's stage is undone first.
 */
#include "fileapp/Stages.h"

#include "cipherlib/HCMngr.h"

namespace Brenvik {

namespace {

TFileStage Encipher(TCipherManager& M) {
  // The lambda holds M by reference, so the manager must outlive every stage made from it.
  return [&M](TFileStream& Source, TFileStream& Dest) { M.EncipherFile(Source, Dest, TFileSync::Written); };
}

TFileStage Decipher(TCipherManager& M) {
  return [&M](TFileStream& Source, TFileStream& Dest) { M.DecipherFile(Source, Dest, TFileSync::Written); };
}

}  // namespace

TStagePair EncryptionStages(TCipherManager& Key1Stage, TCipherManager& Key2Stage) {
  return {Encipher(Key1Stage), Encipher(Key2Stage)};
}

TStagePair DecryptionStages(TCipherManager& Key1Stage, TCipherManager& Key2Stage) {
  return {Decipher(Key2Stage), Decipher(Key1Stage)};
}

void ChooseStageCiphers(TCipherManager& Key1Stage, TCipherManager& Key2Stage) {
  Key1Stage.SetAlgorithm("TCipher_Q128");
  Key2Stage.SetAlgorithm("TCipher_Blowfish");
  Key1Stage.SetMode(cmCTS);
  Key2Stage.SetMode(cmCTS);
}

}  // namespace Brenvik
