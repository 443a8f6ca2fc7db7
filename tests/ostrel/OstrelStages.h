// Ostrel's two stages as the library codes them, apart from the window and
// its managers: what the window tests compare with and the benchmark pastes.
// Free of the test framework, so that the benchmark can use it too.
#pragma once

#include <memory>
#include <string>

#include "cipherlib/Cipher.h"

namespace OstrelStages {

// One stage: the named cipher in CTS mode, keyed with Key's text.
inline std::string Stage(const char* CipherName, const std::string& Key, const std::string& In, TProcessAction Action) {
  std::unique_ptr<TCipher> C(TCipher::Create(FindCipherClass(CipherName)));
  C->Mode = cmCTS;
  C->InitKey(Key, nullptr);
  return C->ProcessText(In, Action);
}

// An encryption: Blowfish with the first key, then Q128 with the second.
inline std::string Encrypted(const std::string& Plain, const std::string& Key1, const std::string& Key2) {
  return Stage("TCipher_Q128", Key2, Stage("TCipher_Blowfish", Key1, Plain, acEncode), acEncode);
}

}  // namespace OstrelStages
