// The per-user folders of the settings and the key file, kept private.
#pragma once

#include <string>

namespace UserFolders {

// $XDG_CONFIG_HOME or ~/.config; $XDG_DATA_HOME or ~/.local/share. A
// relative value of the variable is ignored, as the base-directory rules say.
std::string ConfigHome();
std::string DataHome();

// Creates the folder (and the folders above it) when missing and makes it
// 0700; raises Exception when that fails.
void EnsurePrivateFolder(const std::string& Path);
// Creates the file empty when missing and makes it 0600; refuses a link.
void EnsurePrivateFile(const std::string& Path);

}  // namespace UserFolders
