// Start and end of the library's units.
//
// Scheme: LibraryStart runs the units once per process, in the order utility,
// hash, cipher; the registries' look-ups (text formats, hashes, ciphers) call
// it first, so every program and test that touches a registry finds a started
// library without doing anything. LibraryStop runs the ends in reverse order,
// once, either when a program calls it or at process exit.
#include "cipherlib/Library.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "cipherlib/Cipher.h"
#include "cipherlib/Hash.h"
#include "cipherlib/UtilHelpers.h"

namespace {
std::atomic<bool> Done{false};
bool Begun = false;  // also true while the units are starting
bool Stopped = false;
std::recursive_mutex StartLock;  // a unit's start may look up a registry
}  // namespace

void LibraryStart() {
  if (Done.load(std::memory_order_acquire)) return;
  std::lock_guard G(StartLock);
  if (Begun) return;
  Begun = true;
  UtilUnitInitialize();
  HashUnitInitialize();
  CipherUnitInitialize();
  std::atexit(LibraryStop);
  Done.store(true, std::memory_order_release);
}

void LibraryStop() {
  std::lock_guard G(StartLock);
  if (!Begun || Stopped) return;
  Stopped = true;
  CipherUnitFinalize();
  HashUnitFinalize();
  UtilUnitFinalize();
}
