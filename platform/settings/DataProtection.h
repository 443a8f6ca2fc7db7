// Per-user data protection: seals a value so that only the current user can
// read it back. The secret is a 32-byte master key in the user's data folder
// ($XDG_DATA_HOME/Tessaro/protection.key, mode 0600), made on first use. A
// key file that others may read is made private again when it is used.
#pragma once

#include <string>

#include "platform/core/Object.h"

namespace DataProtection {

class EDataProtection : public Exception {
  using Exception::Exception;
};

// The first bytes of every sealed value; they name the sealing format.
inline constexpr std::string_view SealPrefix = "VXS1";

std::string MasterKeyPath();

// Sealed form: prefix, nonce, authenticated cipher text. A new nonce each
// time, so sealing the same text twice gives different bytes.
std::string Seal(const std::string& Plain);
// Raises EDataProtection when the value was sealed under another master key,
// was altered, or is not a sealed value at all.
std::string Unseal(const std::string& Sealed);
bool LooksSealed(const std::string& Value);

}  // namespace DataProtection
