// Two-stage coding of one file on disk, written so that no moment of a run,
// a failure, a killed process or another user of the folder can cost the
// user a file:
// - every name is looked up once, relative to the folder held open; the
//   source is opened without following a link and must be a regular file;
// - the intermediate file and the output are new files, created exclusively
//   with mode 0600 under hidden unique names, locked while in use, and coded,
//   read back, given their mode and forced to the disk through the
//   descriptors that created them;
// - an output takes its final name by one rename, only once it is complete
//   and on disk, so an existing file of that name is replaced whole or not at
//   all;
// - a source that changed while it was coded fails its file and is kept;
// - a plain file is deleted only once its encrypted file is on disk;
// - on any failure the run's own temporary files are removed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Folders.h"
#include "findfile.h"
#include "Streams.h"

namespace Brenvik {

// One coding step: reads Source whole from its start and writes Dest whole.
// Raises on any failure. Neither step need force its output to the disk
// (TFileSync::Written): the run does that before it commits.
using TFileStage = std::function<void(TFileStream& Source, TFileStream& Dest)>;

// The name of the encrypted form of a plain file, and the name a decryption
// writes (the name without its last extension).
std::string EncryptedName(const std::string& PlainName);
std::string DecryptedName(const std::string& EncryptedName);
// Whether decrypting the file named Path would write onto itself or onto
// its folder (a bare "Encrypted" or ".Encrypted").
bool DecryptsOntoItself(const std::string& Path);

// Codes P through First and then Second into P + ".Encrypted", then deletes
// P. On failure P is untouched, the run's temporary files are gone and the
// exception passes on.
void EncryptFileSafely(const TFileRef& P, const TFileStage& First, const TFileStage& Second);

// Codes the encrypted file P through First and then Second into its
// decrypted name; P is kept. An existing file of that name is replaced only
// when Replace is set; otherwise nothing is written and the answer is false.
// On failure nothing is replaced, the run's temporary files are gone and the
// exception passes on. Id, when given, receives the identity of P as coded.
bool DecryptFileSafely(const TFileRef& P, const TFileStage& First, const TFileStage& Second, bool Replace,
                       TFileId* Id = nullptr);

// Whether the decrypted name of P exists already (as anything).
bool DecryptedFileExists(const TFileRef& P);

// Temporary files: the program's own hidden names, which no run codes.
bool IsTempFileName(const std::string& Name);
// Removes the temporary file Name of Folder when no process holds it (a
// leftover of a killed run); answers whether it did.
bool RemoveLeftover(const TFolder& Folder, const std::string& Name);
// The same for the temporary files a collector met below a folder run's
// chosen folder (full paths); a folder that cannot be reached is passed over.
void RemoveLeftovers(TFolderTree& Tree, const std::vector<std::string>& Paths);

// A folder encryption run without the window: every plain file below
// Folder (a path ending in "/"), collected and coded as the window does,
// after the leftovers of a killed run are removed. For the fault-injection
// test and the benchmark, which must time and kill the real run. Answers
// what the collector could not read.
TLeftOutList EncryptFolder(const std::string& Folder, const TFileStage& First, const TFileStage& Second);

// Points of a run at which a test may change the folder under it, as
// another user of the folder could.
enum class TRunStep { OpenSource, TempCreated, Commit, RemoveSource };
using TRunStepHook = std::function<void(TRunStep Step, const TFolder& Folder, const std::string& Name)>;
extern TRunStepHook RunStepHook;

}  // namespace Brenvik
