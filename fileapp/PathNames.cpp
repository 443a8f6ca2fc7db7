/*
 * Cuts path text at its last "/" or "." with rfind over the whole string.
 */
#include "fileapp/PathNames.h"

namespace Brenvik {

std::string StripPath(const std::string& S) {
  const auto Pos = S.rfind('/');
  return Pos == std::string::npos ? S : S.substr(Pos + 1);
}

std::string GetExtension(const std::string& S) {
  const auto Pos = S.rfind('.');
  return Pos == std::string::npos ? S : S.substr(Pos + 1);
}

// A dot in a folder name cuts there too: "x.d/f" gives "x".
std::string StripExtension(const std::string& S) {
  const auto Pos = S.rfind('.');
  return Pos == std::string::npos ? S : S.substr(0, Pos);
}

}  // namespace Brenvik
