// Two-stage coding of one file on disk, written so that no moment of a run,
// a failure or a killed process can cost the user a file:
// - every intermediate and output is a new file, created exclusively with
//   mode 0600 under a hidden unique name in the coded file's folder;
// - an output takes its final name by a rename, only once it is complete
//   and on disk, so an existing file of that name is replaced whole or not
//   at all;
// - a plain file is deleted only once its encrypted file is on disk.
#pragma once

#include <functional>
#include <string>

namespace Brenvik {

// One coding step: reads Source whole and writes Dest whole. Raises on any
// failure. The first step of a run need not force its output to the disk
// (TFileSync::Written): the run does that before it commits the second
// step's output.
using TFileStage = std::function<void(const std::string& Source, const std::string& Dest)>;

// The name of the encrypted form of a plain file.
std::string EncryptedName(const std::string& PlainName);

// Codes P through First and then Second into P + ".Encrypted", then deletes
// the intermediate file and P. On failure P is untouched and the exception
// passes on; the intermediate file stays.
void EncryptFileSafely(const std::string& P, const TFileStage& First, const TFileStage& Second);

// Codes the encrypted file P through First and then Second into P without
// its last extension. P is kept. On failure nothing is replaced and the
// exception passes on; the intermediate file stays.
void DecryptFileSafely(const std::string& P, const TFileStage& First, const TFileStage& Second);

// Creates a new empty file with mode 0600 under a hidden unique name in the
// folder of Beside and answers its path.
std::string CreateTempFileBeside(const std::string& Beside);

}  // namespace Brenvik
