// The per-user folders of the settings and the key file, kept private.
//
// Private means that the group and others have no rights; what the owner
// may do is the owner's choice, so a folder or file the user has made
// read-only stays so.
#pragma once

#include <string>

namespace UserFolders {

// $XDG_CONFIG_HOME or ~/.config; $XDG_DATA_HOME or ~/.local/share. A
// relative value of the variable is ignored, as the base-directory rules say.
std::string ConfigHome();
std::string DataHome();

// Creates the folder (and the folders above it, 0700) when missing and
// makes it private; raises Exception naming the folder and the reason.
void EnsurePrivateFolder(const std::string& Path);
// Creates the file empty (0600) when missing and makes it private; refuses
// a link and anything that is not a regular file.
void EnsurePrivateFile(const std::string& Path);
// For a read: false when the file is missing. A file that is there must be
// a regular file; it and its folder are made private, nothing is created
// and nothing needs write access.
bool PrivateFileExists(const std::string& Path);

}  // namespace UserFolders
