// Two-stage coding of one file on disk, written so that no moment of a run,
// a failure, a killed process or another user of the folder can cost the
// user a file:
// - every name is looked up once, relative to the folder held open; the
//   source is opened without following a link and must be a regular file;
// - the intermediate file and the output are new files, created exclusively
//   with mode 0600 under hidden unique names, locked while in use, and coded
//   and forced to the disk through the descriptors that created them (the
//   intermediate file is read back through a second descriptor of the very
//   file, never by its name);
// - an output takes its final name by one rename, only once it is complete
//   and on disk, so an existing file of that name is replaced whole or not at
//   all;
// - once named, an output gets its source's permission bits, ACL and group
//   (and owner, when root runs it), or loses the group's access where the
//   group cannot be given; where the file system keeps no modes or owners,
//   the access it gives will do when that lets nobody new in;
// - an existing file is replaced only under the name as spelled, never
//   where the file system takes the name for one spelled otherwise;
// - a source that changed while it was coded fails its file and is kept; a
//   source changed within the file system's current clock tick waits for
//   the next, and its pages written through a map are written out first, so
//   that a later write shows in its change time; it fails its file where
//   the run cannot tell that the tick has passed;
// - a plain file is deleted only once its encrypted file is on disk;
// - a decryption replaces only the plain file the user agreed to replace,
//   and only as it was then; no output replaces a file of the run's own
//   work list;
// - on any failure the run's own temporary files are emptied and removed;
//   one that its folder does not let go of is named in the failure.
#pragma once

#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "fileapp/Folders.h"
#include "fileapp/findfile.h"
#include "platform/core/Streams.h"

namespace Brenvik {

// The encrypted file was made and is on disk, but the run did not remove the
// plain file: it could not, or someone else had removed, renamed or
// replaced it first. The file counts as encrypted.
class EPlainFileKept : public EStreamError {
  using EStreamError::EStreamError;
};
// An output took its name, but its folder could not be forced to the disk:
// after a system crash that name may be gone again.
class EFileNotDurable : public EStreamError {
  using EStreamError::EStreamError;
};

// One coding step: reads Source whole from its start and writes Dest whole.
// Raises on any failure. Neither step need force its output to the disk
// (TFileSync::Written): the run does that before it commits.
using TFileStage = std::function<void(TFileStream& Source, TFileStream& Dest)>;

// The name of the encrypted form of a plain file, and the name a decryption
// writes (the name without its last extension).
std::string EncryptedName(const std::string& PlainName);
std::string DecryptedName(const std::string& EncryptedName);
// Whether Path is taken for an encrypted file: its last extension is
// "Encrypted" (so is a name without a dot that reads "Encrypted").
bool IsEncryptedName(const std::string& Path);
// Why decrypting the file named Path would write onto itself or onto a
// folder ("Encrypted", ".Encrypted", "..Encrypted", "...Encrypted"), as in
// "its decrypted name would be ..."; empty when it would not.
std::string DecryptOntoItselfReason(const std::string& Path);
bool DecryptsOntoItself(const std::string& Path);

// A file's identity and what a change to it moves: its size and its
// modification and change times.
struct TFileState {
  TFileId Id;
  off_t Size = 0;
  timespec Modified{}, Changed{};
  static TFileState Of(const struct stat& St) { return {{St.st_dev, St.st_ino}, St.st_size, St.st_mtim, St.st_ctim}; }
  bool operator==(const TFileState& Other) const;
};

// The files of a run's work list, by identity: no output of the run replaces
// one of them (as a.Encrypted.Encrypted, decrypted, would replace
// a.Encrypted).
class TRunFiles {
public:
  // Adds the file P names, when there is one.
  void Add(const TFileRef& P);
  bool Contains(const TFileId& Id) const { return Ids.count(Id) != 0; }

private:
  struct THash {
    size_t operator()(const TFileId& Id) const noexcept { return std::hash<ino_t>()(Id.Ino) ^ Id.Dev; }
  };
  std::unordered_set<TFileId, THash> Ids;
};

// The run files of the work list Paths, each found by Locate; a file that
// cannot be reached is left out.
TRunFiles RunFilesOf(const std::vector<std::string>& Paths, const std::function<TFileRef(const std::string&)>& Locate);

// Codes P through First and then Second into P + ".Encrypted", then deletes
// P. On failure P is untouched, the run's temporary files are gone and the
// exception passes on; EPlainFileKept when the encrypted file was made but P
// not deleted. An encrypted file of one of RunFiles is not replaced: that
// fails the file.
void EncryptFileSafely(const TFileRef& P, const TFileStage& First, const TFileStage& Second,
                       const TRunFiles* RunFiles = nullptr);

// Codes the encrypted file P through First and then Second into its
// decrypted name; P is kept. An existing file of that name is replaced only
// when it is Agreed, the plain file the user agreed to replace, still as it
// was then; another one fails the file and is kept. Without Agreed nothing
// is replaced: an existing file stays, nothing is written and the answer is
// false. On failure nothing is replaced, the run's temporary files are gone
// and the exception passes on; EFileNotDurable when the plain file was
// replaced but the replacement may not survive a crash. Id, when given,
// receives the identity of P as coded.
bool DecryptFileSafely(const TFileRef& P, const TFileStage& First, const TFileStage& Second, const TFileState* Agreed,
                       TFileId* Id = nullptr);

// The file under the decrypted name of P, which a decryption would replace;
// none when there is none (a folder in the way is no such file: it fails
// the file).
std::optional<TFileState> PlainFileOf(const TFileRef& P);

// Temporary files: the program's own hidden names (a prefix and 12 letters
// or digits), which no run codes. Any other name is the user's.
bool IsTempFileName(const std::string& Name);
// Removes the temporary file Name of Folder when it is one the running user
// could have made (owned by them, mode 0600, or of any owner and mode where
// the file system shows neither) and no process holds it (a leftover of a
// killed run), emptying it first; answers whether it did. Where the file
// system offers no locks nothing is removed: a run there cannot tell a
// leftover from a file in use.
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

// The system calls of a run that a test makes fail, or records to check
// their order. The outputs are forced through SyncFile before Rename gives
// them their names, and their folder through SyncFolder after it. SetTimes
// touches the intermediate file to read the file system's clock from it.
struct TRunCalls {
  int (*Lock)(int Fd, int Operation) = ::flock;
  int (*SyncFile)(int Fd) = ::fsync;
  int (*Rename)(int FromDir, const char* From, int ToDir, const char* To, unsigned Flags) = ::renameat2;
  int (*SyncFolder)(int Fd) = ::fsync;
  int (*SetTimes)(int Fd, const timespec Times[2]) = ::futimens;
};
extern TRunCalls RunCalls;

}  // namespace Brenvik
