// Who may use a coded file: its owner, group, permission bits and access
// ACL. An output gives nobody access that its source did not give them.
#pragma once

#include <sys/stat.h>

#include <string>

namespace Brenvik {

// Whether the owner, group and permission bits of Out let nobody do what
// those of Source do not let them do: for every user, by whether they own
// either file and are in either file's group. The user who runs the
// program, who made Out, may own it.
bool GrantsNoMoreThan(const struct stat& Out, const struct stat& Source);

// Gives the new file open at OutFd the access of the source open at
// SourceFd (Source is its state when it was opened): its group (and owner,
// when root runs this), its permission bits without set-id bits, and its
// access ACL, so that a default ACL the output took from its folder is
// gone. Where the group cannot be given, the group's entry gives nothing.
// Where the file system keeps no modes, owners or ACLs, the output keeps
// the access it has when that gives nobody more than the source. Answers
// why the output's access could not be made right, or "" when it is.
std::string GiveAccessOf(int SourceFd, const struct stat& Source, int OutFd);

}  // namespace Brenvik
