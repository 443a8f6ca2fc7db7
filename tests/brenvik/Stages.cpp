#include "Stages.h"

#include <memory>

#include "HCMngr.h"

namespace BrenvikTest {

namespace {

// The program's two managers, keyed with fixed test keys; they live for the
// whole process, as the window's do.
struct TManagers {
  TCipherManager First, Second;
  TManagers() {
    LibraryStart();
    First.ChooseCipherClass(FindCipherClass("TCipher_Q128"));
    Second.ChooseCipherClass(FindCipherClass("TCipher_Blowfish"));
    First.SetMode(cmCTS);
    Second.SetMode(cmCTS);
    First.PrepareKey("first test key");
    Second.PrepareKey("second test key");
  }
};

TManagers& Managers() {
  static TManagers M;
  return M;
}

}  // namespace

TStagePair EncryptStages() {
  TManagers& M = Managers();
  return {[&M](TFileStream& S, TFileStream& D) { M.First.EncipherFile(S, D, TFileSync::Written); },
          [&M](TFileStream& S, TFileStream& D) { M.Second.EncipherFile(S, D, TFileSync::Written); }};
}

TStagePair DecryptStages() {
  TManagers& M = Managers();
  return {[&M](TFileStream& S, TFileStream& D) { M.Second.DecipherFile(S, D, TFileSync::Written); },
          [&M](TFileStream& S, TFileStream& D) { M.First.DecipherFile(S, D, TFileSync::Written); }};
}

}  // namespace BrenvikTest
