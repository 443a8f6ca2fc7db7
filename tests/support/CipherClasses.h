// The cipher classes that the generic tests run over.
#pragma once

#include <vector>

#include "cipherlib/Cipher.h"
#include "cipherlib/ciphers/SAFER.h"

namespace TestSupport {

// Every cipher class that has objects: the registered ones, in the
// registry's order, and TCipher_SAFER, whose six variants are registered
// but which is not. Taken from the registry, so that a class is checked as
// soon as it is registered.
inline std::vector<TCipherClass> EveryCipherClass() {
  LibraryStart();
  std::vector<TCipherClass> Out;
  for (const TCipherListEntry& E : CipherClassList()) Out.push_back(E.Class);
  Out.push_back(&TCipher_SAFER::ClassInfo);
  return Out;
}

}  // namespace TestSupport
