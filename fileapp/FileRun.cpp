#include "FileRun.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "Common.h"
#include "Streams.h"

namespace Brenvik {

namespace {

// The folder part of a path with its "/", empty for a bare name.
std::string FolderOf(const std::string& Path) {
  const auto Pos = Path.rfind('/');
  return Pos == std::string::npos ? std::string() : Path.substr(0, Pos + 1);
}

[[noreturn]] void CannotCreate(const std::string& Name) {
  throw EFCreateError(FormatMessage("Cannot create file %s", Name));
}

void SyncPath(const std::string& Path, int Flags, const std::string& Reported) {
  const int Fd = open(Path.c_str(), Flags | O_CLOEXEC);
  if (Fd < 0) CannotCreate(Reported);
  const bool Ok = fsync(Fd) == 0;
  close(Fd);
  if (!Ok) CannotCreate(Reported);
}

void SyncFolderOf(const std::string& Path) {
  const std::string Dir = FolderOf(Path);
  SyncPath(Dir.empty() ? "." : Dir, O_RDONLY | O_DIRECTORY, Path);
}

// Gives a complete temporary file its final name, replacing any file of that
// name in one step, and makes both the data and the new name durable.
void CommitTempFile(const std::string& Temp, const std::string& Final) {
  SyncPath(Temp, O_RDONLY, Final);
  if (rename(Temp.c_str(), Final.c_str()) != 0) CannotCreate(Final);
  SyncFolderOf(Final);
}

// A new temporary file, held open while it lives.
struct TTempFile {
  std::string Name;
  int Fd;
  explicit TTempFile(const std::string& Beside) : Name(FolderOf(Beside) + ".~TempFile-XXXXXX") {
    Fd = mkostemp(Name.data(), O_CLOEXEC);  // exclusive, mode 0600
    if (Fd < 0) CannotCreate(Name);
  }
  ~TTempFile() { close(Fd); }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
};

// Runs the two stages; the second stage's output is committed under Final.
// Answers the intermediate file, which the caller deletes.
std::string RunStages(const std::string& P, const std::string& Final, const TFileStage& First,
                      const TFileStage& Second) {
  const TTempFile Intermediate(P);
  First(P, Intermediate.Name);
  const std::string Output = CreateTempFileBeside(P);
  try {
    Second(Intermediate.Name, Output);
    // The second stage read the intermediate file back from the system's
    // cache. Had the system failed to write it out, it could have dropped
    // those bytes and handed back others without an error: forcing it to the
    // disk through a handle open since before it was written hears such a
    // failure. By now its bytes are long on their way, so this costs little.
    ForceToDisk(Intermediate.Fd, Intermediate.Name);
    // The output takes the mode of its source, so a file's mode survives
    // the round trip; the intermediate file keeps 0600.
    struct stat St;
    if (stat(P.c_str(), &St) == 0) chmod(Output.c_str(), St.st_mode & 07777);
    CommitTempFile(Output, Final);
  } catch (...) {
    unlink(Output.c_str());  // a partial output is of no use
    throw;
  }
  return Intermediate.Name;
}

}  // namespace

std::string EncryptedName(const std::string& PlainName) { return PlainName + ".Encrypted"; }

std::string CreateTempFileBeside(const std::string& Beside) { return TTempFile(Beside).Name; }

void EncryptFileSafely(const std::string& P, const TFileStage& First, const TFileStage& Second) {
  const std::string Intermediate = RunStages(P, EncryptedName(P), First, Second);
  unlink(Intermediate.c_str());
  unlink(P.c_str());
  // The plain file's removal needs no sync: should it reappear after a crash,
  // the user holds both forms.
}

void DecryptFileSafely(const std::string& P, const TFileStage& First, const TFileStage& Second) {
  const std::string Intermediate = RunStages(P, StripExtension(P), First, Second);
  unlink(Intermediate.c_str());
}

}  // namespace Brenvik
