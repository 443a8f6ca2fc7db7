#include "FileRun.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "Common.h"
#include "findfile.h"

namespace Brenvik {

TRunStepHook RunStepHook;

namespace {

constexpr char TempPrefix[] = ".~TempFile-";

void Step(TRunStep S, const TFolder& Folder, const std::string& Name) {
  if (RunStepHook) RunStepHook(S, Folder, Name);
}

std::string Reason(int Err) { return std::string(": ") + std::strerror(Err); }

[[noreturn]] void CannotCreate(const std::string& Path, const std::string& Why) {
  throw EFCreateError(FormatMessage("Cannot create file %s", Path) + Why);
}

[[noreturn]] void CannotOpen(const std::string& Path, const std::string& Why) {
  throw EFOpenError(FormatMessage("Cannot open file %s", Path) + Why);
}

[[noreturn]] void Changed(const std::string& Path) {
  throw EStreamError("File " + Path + " changed while it was being coded; it is kept as it is.");
}

std::string RandomName() {
  static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char Bytes[12];
  if (getrandom(Bytes, sizeof Bytes, 0) != static_cast<ssize_t>(sizeof Bytes))
    for (auto& B : Bytes) B = static_cast<unsigned char>(std::rand());
  std::string Name = TempPrefix;
  for (unsigned char B : Bytes) Name += Letters[B % (sizeof Letters - 1)];
  return Name;
}

// A new temporary file beside the file being coded, held open and locked
// from its creation to its commit or removal. Messages name Shown, the
// user's file that it becomes.
class TTempFile {
public:
  TTempFile(TFolderRef AFolder, std::string AShown) : Folder(std::move(AFolder)), Shown(std::move(AShown)) {
    for (int Try = 0; Try < 100 && !FStream; ++Try) {
      Name = RandomName();
      const int Fd = ::openat(Folder->Fd(), Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (Fd < 0 && errno == EEXIST) continue;
      if (Fd < 0) CannotCreate(Shown, Reason(errno));
      // A folder run removes an unlocked temporary file as a leftover: one
      // that another run locked or removed first is left to it.
      Id = IdOf(Fd);
      if (::flock(Fd, LOCK_EX | LOCK_NB) != 0 || !NameIsFile(*Folder, Name, Id)) {
        ::close(Fd);
        continue;
      }
      FStream = std::make_unique<TFileStream>(Fd, Shown);
    }
    if (!FStream) CannotCreate(Shown, ": no free temporary name");
    Step(TRunStep::TempCreated, *Folder, Name);
  }
  ~TTempFile() {
    if (!Committed) RemoveIfSame(*Folder, Name, Id);
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  TFileStream& Stream() { return *FStream; }

  // Gives the file the name Final in its folder by one rename and makes the
  // new name durable. Without Replace an existing file of that name stays
  // and the answer is false.
  bool Commit(const std::string& Final, bool Replace) {
    const int Dir = Folder->Fd();
    Step(TRunStep::Commit, *Folder, Name);
    int Done = Replace ? ::renameat(Dir, Name.c_str(), Dir, Final.c_str())
                       : ::renameat2(Dir, Name.c_str(), Dir, Final.c_str(), RENAME_NOREPLACE);
    if (Done != 0 && !Replace && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the flag: a new link fails on an existing name.
      Done = ::linkat(Dir, Name.c_str(), Dir, Final.c_str(), 0);
      if (Done == 0) ::unlinkat(Dir, Name.c_str(), 0);
    }
    if (Done != 0) {
      if (!Replace && errno == EEXIST) return false;
      CannotCreate(Shown, Reason(errno));
    }
    Committed = true;
    // Someone who can write to the folder may have put another file under
    // the temporary name: then that, not this file, now has the final name.
    if (!NameIsFile(*Folder, Final, Id)) CannotCreate(Shown, ": the folder was changed during the run");
    SyncFolder(*Folder, Shown);
    return true;
  }

private:
  TFolderRef Folder;
  std::string Shown;
  std::string Name;
  TFileId Id;
  std::unique_ptr<TFileStream> FStream;
  bool Committed = false;
};

// The file being coded, opened once: never through a link, never waiting on
// a FIFO, and only when it is a regular file.
struct TSource {
  std::unique_ptr<TFileStream> Stream;
  struct stat Before;
  TFileId Id() const { return {Before.st_dev, Before.st_ino}; }
};

TSource OpenSource(const TFileRef& P) {
  Step(TRunStep::OpenSource, *P.Folder, P.Name);
  const int Fd = ::openat(P.Folder->Fd(), P.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) CannotOpen(P.Path(), errno == ELOOP ? ": it is a symbolic link, which is not coded" : Reason(errno));
  TSource S{std::make_unique<TFileStream>(Fd, P.Path()), {}};
  if (::fstat(Fd, &S.Before) != 0) CannotOpen(P.Path(), Reason(errno));
  if (!S_ISREG(S.Before.st_mode)) CannotOpen(P.Path(), ": it is not a regular file");
  const int Flags = ::fcntl(Fd, F_GETFL);
  if (Flags < 0 || ::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK) != 0) CannotOpen(P.Path(), Reason(errno));
  return S;
}

bool SameTime(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }

// Whether the source is still the file it was when it was opened: a write
// into it changes its change time even when its size stays.
bool Unchanged(const TSource& S) {
  struct stat Now;
  const struct stat& Was = S.Before;
  return ::fstat(S.Stream->Handle(), &Now) == 0 && Now.st_dev == Was.st_dev && Now.st_ino == Was.st_ino &&
         Now.st_size == Was.st_size && SameTime(Now.st_mtim, Was.st_mtim) && SameTime(Now.st_ctim, Was.st_ctim);
}

void RequireNameFits(const TFolder& Folder, const std::string& Name, const std::string& Shown) {
  const long Max = ::fpathconf(Folder.Fd(), _PC_NAME_MAX);
  if (Max > 0 && Name.size() > static_cast<size_t>(Max)) CannotCreate(Shown, Reason(ENAMETOOLONG));
}

// Runs both stages from the open source into a new output and commits it
// under FinalName in the source's folder.
bool CodeInto(const TFileRef& P, const TSource& Src, const std::string& FinalName, const TFileStage& First,
              const TFileStage& Second, bool Replace) {
  const std::string Final = P.Folder->Path() + FinalName;
  RequireNameFits(*P.Folder, FinalName, Final);
  TTempFile Intermediate(P.Folder, Final);
  First(*Src.Stream, Intermediate.Stream());
  TTempFile Output(P.Folder, Final);
  Second(Intermediate.Stream(), Output.Stream());
  // The second stage read the intermediate file back from the system's
  // cache. Had the system failed to write part of it out, it could have
  // dropped those bytes and handed back others without an error. Forcing it
  // through the descriptor open since before it was written hears such a
  // failure; emptied first, it has nothing left to write, since its bytes
  // are of no further use.
  Intermediate.Stream().SetSize(0);
  ForceToDisk(Intermediate.Stream().Handle(), Final);
  if (!Unchanged(Src)) Changed(P.Path());
  // Only the permission bits: set-id bits of a file someone else left must
  // not reach a file owned by whoever codes it. The mode is set before the
  // data is forced, so one forcing makes both durable.
  if (::fchmod(Output.Stream().Handle(), Src.Before.st_mode & 0777) != 0) CannotCreate(Final, Reason(errno));
  ForceToDisk(Output.Stream().Handle(), Final);
  return Output.Commit(FinalName, Replace);
}

}  // namespace

std::string EncryptedName(const std::string& PlainName) { return PlainName + ".Encrypted"; }

std::string DecryptedName(const std::string& EncryptedName) { return StripExtension(EncryptedName); }

bool DecryptsOntoItself(const std::string& Path) {
  const std::string Name = StripPath(Path), Plain = DecryptedName(Name);
  return Plain.empty() || Plain == Name;
}

void EncryptFileSafely(const TFileRef& P, const TFileStage& First, const TFileStage& Second) {
  const TSource Src = OpenSource(P);
  CodeInto(P, Src, EncryptedName(P.Name), First, Second, true);
  // The plain file goes only while its name still leads to the file that was
  // coded, and that file is unchanged. Should it reappear after a crash, the
  // user holds both forms, so its removal needs no sync.
  Step(TRunStep::RemoveSource, *P.Folder, P.Name);
  if (!Unchanged(Src) || !RemoveIfSame(*P.Folder, P.Name, Src.Id())) Changed(P.Path());
}

bool DecryptFileSafely(const TFileRef& P, const TFileStage& First, const TFileStage& Second, bool Replace,
                       TFileId* Id) {
  if (DecryptsOntoItself(P.Name)) CannotCreate(P.Path(), ": the decrypted file would be the encrypted file itself");
  if (!Replace && DecryptedFileExists(P)) return false;
  const TSource Src = OpenSource(P);
  if (!CodeInto(P, Src, DecryptedName(P.Name), First, Second, Replace)) return false;
  if (Id) *Id = Src.Id();
  return true;
}

bool DecryptedFileExists(const TFileRef& P) {
  struct stat St;
  return ::fstatat(P.Folder->Fd(), DecryptedName(P.Name).c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsTempFileName(const std::string& Name) { return Name.rfind(TempPrefix, 0) == 0; }

bool RemoveLeftover(const TFolder& Folder, const std::string& Name) {
  if (!IsTempFileName(Name)) return false;
  const int Fd = ::openat(Folder.Fd(), Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) return false;
  struct stat St;
  // A run that is still using it holds its lock.
  const bool Free = ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && ::flock(Fd, LOCK_EX | LOCK_NB) == 0;
  const bool Removed = Free && RemoveIfSame(Folder, Name, IdOf(Fd));
  ::close(Fd);
  return Removed;
}

void RemoveLeftovers(TFolderTree& Tree, const std::vector<std::string>& Paths) {
  for (const std::string& P : Paths) {
    try {
      const TFileRef L = Tree.Resolve(P);
      RemoveLeftover(*L.Folder, L.Name);
    } catch (const EStreamError&) {
      // a folder that cannot be reached holds nothing to remove
    }
  }
}

TLeftOutList EncryptFolder(const std::string& Folder, const TFileStage& First, const TFileStage& Second) {
  TFolderTree Tree(OpenFolder(Folder));
  TFindFile Finder;
  Finder.FindFiles(Tree.Root(), "*.*");
  RemoveLeftovers(Tree, Finder.Leftovers());
  for (const std::string& P : Finder.FoundList())
    if (GetExtension(P) != "Encrypted") EncryptFileSafely(Tree.Resolve(P), First, Second);
  return Finder.LeftOut();
}

}  // namespace Brenvik
