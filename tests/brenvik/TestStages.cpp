#include "tests/brenvik/TestStages.h"

#include "cipherlib/HCMngr.h"

namespace BrenvikTest {

namespace {

// The program's two managers, keyed with fixed test keys; they live for the
// whole process, as the window's do.
struct TManagers {
  TCipherManager First, Second;
  TManagers() {
    Brenvik::ChooseStageCiphers(First, Second);
    First.PrepareKey("first test key");
    Second.PrepareKey("second test key");
  }
};

TManagers& Managers() {
  static TManagers M;
  return M;
}

}  // namespace

Brenvik::TStagePair EncryptStages() { return Brenvik::EncryptionStages(Managers().First, Managers().Second); }

Brenvik::TStagePair DecryptStages() { return Brenvik::DecryptionStages(Managers().First, Managers().Second); }

}  // namespace BrenvikTest
