// Path helpers of the file program. Paths use "/" as their separator.
#pragma once

#include <string>

namespace Brenvik {

// The text after the last "/": the file name without its folder.
std::string StripPath(const std::string& S);
// The text after the last ".", wherever it stands (also in a folder name);
// S itself when it holds no ".".
std::string GetExtension(const std::string& S);
// S without its last "." and what follows; S itself when it holds no ".".
std::string StripExtension(const std::string& S);

}  // namespace Brenvik
