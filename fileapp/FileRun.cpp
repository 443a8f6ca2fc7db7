#include "FileRun.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>

#include "Common.h"
#include "findfile.h"

namespace Brenvik {

TRunStepHook RunStepHook;
TRunCalls RunCalls;

namespace {

constexpr char TempPrefix[] = ".~TempFile-";
constexpr size_t TempPrefixLength = sizeof TempPrefix - 1;
constexpr size_t TempNameLetters = 12;
constexpr char TempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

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

[[noreturn]] void PlainChanged(const std::string& Plain, const std::string& Encrypted) {
  throw EStreamError("File " + Plain + " changed after the run asked whether to replace it; it is kept as it is, and " +
                     Encrypted + " was not decrypted.");
}

// Whether the file open as Fd is still the one the user agreed to replace.
// Trading names moves its change time, so after a trade only its size and
// modification time tell.
bool IsAgreed(int Fd, const TFileState& Agreed, bool Traded) {
  struct stat St;
  if (::fstat(Fd, &St) != 0) return false;
  TFileState Now = TFileState::Of(St);
  if (Traded) Now.Changed = Agreed.Changed;
  return Now == Agreed;
}

std::string RandomName() {
  unsigned char Bytes[TempNameLetters];
  if (getrandom(Bytes, sizeof Bytes, 0) != static_cast<ssize_t>(sizeof Bytes))
    for (auto& B : Bytes) B = static_cast<unsigned char>(std::rand());
  std::string Name = TempPrefix;
  for (unsigned char B : Bytes) Name += TempLetters[B % (sizeof TempLetters - 1)];
  return Name;
}

// A file system without a lock service (a network file system, say). There
// a run codes without locking its temporary files: no sweep can lock them
// either, and a sweep removes only what it has locked.
bool LocksUnavailable(int Err) { return Err == ENOLCK || Err == EOPNOTSUPP; }

bool Later(const timespec& A, const timespec& B) {
  return A.tv_sec != B.tv_sec ? A.tv_sec > B.tv_sec : A.tv_nsec > B.tv_nsec;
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
      if (RunCalls.Lock(Fd, LOCK_EX | LOCK_NB) != 0 && !LocksUnavailable(errno)) {
        const int Err = errno;
        if (Err != EWOULDBLOCK) RemoveIfSame(*Folder, Name, Id);
        ::close(Fd);
        if (Err == EWOULDBLOCK) continue;
        CannotCreate(Shown, Reason(Err));
      }
      if (!NameIsFile(*Folder, Name, Id)) {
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
  const std::string& TempName() const { return Name; }

  // Waits until the file system's clock has moved past Time, reading that
  // clock from this file's change time, which touching it sets to now.
  // Where the clock stays behind (it was set back), the run goes on after a
  // while: a write then sets a change time other than Time anyway.
  void AwaitClockPast(const timespec& Time) {
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    struct stat Now;
    while (::fstat(FStream->Handle(), &Now) == 0 && !Later(Now.st_ctim, Time) &&
           std::chrono::steady_clock::now() < GiveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (::futimens(FStream->Handle(), nullptr) != 0) return;
    }
  }

  // Gives the file the name Final in its folder by one rename, then the
  // owner and mode that Source calls for, and makes the new name durable.
  // Without Replace an existing file of that name stays and the answer is
  // false. A folder of that name fails the file.
  bool Commit(const std::string& Final, bool Replace, const struct stat& Source) {
    const int Dir = Folder->Fd();
    int Done = RunCalls.Rename(Dir, Name.c_str(), Dir, Final.c_str(), Replace ? 0 : RENAME_NOREPLACE);
    if (Done != 0 && !Replace && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the flag: a new link fails on an existing name.
      Done = ::linkat(Dir, Name.c_str(), Dir, Final.c_str(), 0);
      if (Done == 0) ::unlinkat(Dir, Name.c_str(), 0);
    }
    if (Done != 0) {
      const int Err = errno;
      struct stat St;
      if ((Err == EEXIST || Err == EISDIR) && ::fstatat(Dir, Final.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(St.st_mode))
        CannotCreate(Shown, FolderInTheWay);
      if (!Replace && Err == EEXIST) return false;
      CannotCreate(Shown, Reason(Err));
    }
    Named(Final, Source);
    return true;
  }

  // Gives the file the name Final in place of the file Agreed there, only
  // while that name still leads to that very file, unchanged. The two files
  // trade names in one step, so the name never goes missing, and what was
  // traded out is checked before it goes: any other file gets its name
  // back, and the answer is false. Where the file system cannot trade names,
  // the file is checked just before one rename replaces it. With the agreed
  // file gone, nothing is replaced.
  bool CommitOver(const std::string& Final, const TFileState& Agreed, const struct stat& Source) {
    const int Dir = Folder->Fd();
    // A descriptor that needs no right to read the file, only to look at it.
    TFd Old(::openat(Dir, Final.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!Old && errno == ENOENT) return Commit(Final, false, Source);
    if (!Old) CannotCreate(Shown, Reason(errno));
    if (!IsAgreed(Old.Get(), Agreed, false)) return false;
    if (RunCalls.Rename(Dir, Name.c_str(), Dir, Final.c_str(), RENAME_EXCHANGE) == 0) {
      if (!NameIsFile(*Folder, Name, Agreed.Id) || !IsAgreed(Old.Get(), Agreed, true)) return TradeBack(Final);
      RemoveIfSame(*Folder, Name, Agreed.Id);
    } else if (errno == ENOENT) {
      return Commit(Final, false, Source);
    } else if ((errno != EINVAL && errno != ENOSYS) || RunCalls.Rename(Dir, Name.c_str(), Dir, Final.c_str(), 0) != 0) {
      CannotCreate(Shown, Reason(errno));
    }
    Named(Final, Source);
    return true;
  }

  static constexpr char FolderInTheWay[] = ": a folder of that name is in the way";

private:
  // The file has its name: it is the user's now.
  void Named(const std::string& Final, const struct stat& Source) {
    Committed = true;
    // Someone who can write to the folder may have put another file under
    // the temporary name: then that, not this file, now has the final name.
    if (!NameIsFile(*Folder, Final, Id)) CannotCreate(Shown, ": the folder was changed during the run");
    TakeOwnerAndMode(Source);
    if (RunCalls.SyncFolder(Folder->Fd()) != 0 && errno != EINVAL) throw EFileNotDurable(std::strerror(errno));
  }

  // A file other than the agreed one was traded out of the name Final: it
  // gets it back, and this file its temporary name.
  bool TradeBack(const std::string& Final) {
    const int Dir = Folder->Fd();
    if (RunCalls.Rename(Dir, Name.c_str(), Dir, Final.c_str(), RENAME_EXCHANGE) != 0 || !NameIsFile(*Folder, Name, Id))
      CannotCreate(Shown, ": the folder was changed during the run");
    return false;
  }

  // Whoever could read the source may read the output: it gets the source's
  // group (a member of it may give it), and its owner when root codes it.
  // Where the group cannot be given, its members lose their access rather
  // than the runner's own group gaining it. Only the permission bits:
  // set-id bits of a file someone else left must not reach a file owned by
  // whoever codes it.
  // Until it has its name the file stays 0600 and the runner's: only such a
  // file is a leftover that a later run may sweep. The folder's sync after
  // this records the change with the name on common file systems; where it
  // does not, a crash can leave the file more private, never more open.
  void TakeOwnerAndMode(const struct stat& Source) {
    const int Fd = FStream->Handle();
    mode_t Mode = Source.st_mode & 0777;
    const uid_t Owner = ::geteuid() == 0 ? Source.st_uid : static_cast<uid_t>(-1);
    if (::fchown(Fd, Owner, Source.st_gid) != 0) Mode &= ~static_cast<mode_t>(070);
    if (::fchmod(Fd, Mode) != 0)
      throw EStreamError("File " + Shown +
                         " was written, but its permissions could not be set: " + std::strerror(errno));
  }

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

// Whether the source is still the file it was when it was opened: a write
// into it changes its change time even when its size stays (once the clock
// has moved past the change time seen at opening: see CodeInto).
bool Unchanged(const TSource& S) {
  struct stat Now;
  return ::fstat(S.Stream->Handle(), &Now) == 0 && TFileState::Of(Now) == TFileState::Of(S.Before);
}

// What became of the source since it was opened: its name leads nowhere
// (removed or renamed, by another run, say), or to another file, or the file
// itself changed. Removing or renaming a file moves its change time too, so
// the name is looked at first.
enum class TFate { Same, Gone, Replaced, Changed };

TFate FateOf(const TFileRef& P, const TSource& S) {
  struct stat St;
  if (::fstatat(P.Folder->Fd(), P.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? TFate::Gone : TFate::Changed;
  if (!(TFileId{St.st_dev, St.st_ino} == S.Id())) return TFate::Replaced;
  return Unchanged(S) ? TFate::Same : TFate::Changed;
}

// Fails a source that is no longer what was opened, before anything was
// written for it.
void RequireUnchanged(const TFileRef& P, const TSource& S) {
  if (Unchanged(S)) return;
  switch (FateOf(P, S)) {
    case TFate::Gone:
      throw EStreamError("File " + P.Path() + " was removed or renamed by someone else while it was being coded.");
    case TFate::Replaced:
      throw EStreamError("File " + P.Path() +
                         " was replaced by someone else while it was being coded; the file now under its name is "
                         "kept as it is.");
    default: Changed(P.Path());
  }
}

// A program that maps the source shared writes into its pages without a
// system call, and only the first write into a clean page moves the file's
// times. Written out, the pages are clean again, so that any later write
// through a map shows. Only that matters here, not the disk; a memory file
// system has no pages to write out, and there such a write stays unseen.
void WriteOutPages(const TSource& S, const std::string& Path) {
  const int Fd = S.Stream->Handle();
  constexpr unsigned Wait = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  if (::sync_file_range(Fd, 0, 0, Wait) == 0) return;
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    if (::fdatasync(Fd) == 0 || errno == EINVAL || errno == EROFS) return;
  }
  throw EReadError(FormatMessage("Cannot read file %s", Path) + Reason(errno));
}

void RequireNameFits(const TFolder& Folder, const std::string& Name, const std::string& Shown) {
  const long Max = ::fpathconf(Folder.Fd(), _PC_NAME_MAX);
  if (Max > 0 && Name.size() > static_cast<size_t>(Max)) CannotCreate(Shown, Reason(ENAMETOOLONG));
}

// Runs both stages from the open source into a new output and commits it
// under FinalName in the source's folder: over the file Agreed only, when
// given, else over any file when Replace is set.
bool CodeInto(const TFileRef& P, const TSource& Src, const std::string& FinalName, const TFileStage& First,
              const TFileStage& Second, bool Replace, const TFileState* Agreed = nullptr) {
  const std::string Final = P.Folder->Path() + FinalName;
  RequireNameFits(*P.Folder, FinalName, Final);
  TTempFile Intermediate(P.Folder, Final);
  // Timestamps move in ticks, coarse on some file systems: a write within
  // the tick of the source's last change would keep its change time, and a
  // save made while the file is coded would be lost unseen. Coding starts
  // only once that tick is over; only a file written just now waits.
  Intermediate.AwaitClockPast(Src.Before.st_ctim);
  // Only now, with the source's state taken and its tick over: a write
  // through a map that comes later faults at a later time, and shows.
  WriteOutPages(Src, P.Path());
  // A stage that fails because the source changed under it (it shrank, say)
  // fails for that reason.
  const auto Run = [&](const TFileStage& Stage, TFileStream& From, TFileStream& To) {
    try {
      Stage(From, To);
    } catch (const EStreamError&) {
      RequireUnchanged(P, Src);
      throw;
    }
  };
  Run(First, *Src.Stream, Intermediate.Stream());
  TTempFile Output(P.Folder, Final);
  Run(Second, Intermediate.Stream(), Output.Stream());
  // The second stage read the intermediate file back from the system's
  // cache. Had the system failed to write part of it out, it could have
  // dropped those bytes and handed back others without an error. Forcing it
  // through the descriptor open since before it was written hears such a
  // failure; emptied first, it has nothing left to write, since its bytes
  // are of no further use.
  Intermediate.Stream().SetSize(0);
  ForceToDisk(Intermediate.Stream().Handle(), Final);
  RequireUnchanged(P, Src);
  if (RunCalls.SyncFile(Output.Stream().Handle()) != 0 && errno != EINVAL) CannotCreate(Final, Reason(errno));
  Step(TRunStep::Commit, *P.Folder, Output.TempName());
  return Agreed ? Output.CommitOver(FinalName, *Agreed, Src.Before) : Output.Commit(FinalName, Replace, Src.Before);
}

// Fails a file whose output would replace a file of the run's own work list.
void RefuseRunFile(const TFileRef& P, const std::string& OutName, const TRunFiles* RunFiles, const char* Coded) {
  struct stat St;
  if (RunFiles && ::fstatat(P.Folder->Fd(), OutName.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 &&
      RunFiles->Contains({St.st_dev, St.st_ino}))
    CannotCreate(P.Folder->Path() + OutName, std::string(": it is itself to be ") + Coded + " in this run");
}

}  // namespace

bool TFileState::operator==(const TFileState& Other) const {
  const auto Same = [](const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; };
  return Id == Other.Id && Size == Other.Size && Same(Modified, Other.Modified) && Same(Changed, Other.Changed);
}

void TRunFiles::Add(const TFileRef& P) {
  struct stat St;
  if (::fstatat(P.Folder->Fd(), P.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0) Ids.insert({St.st_dev, St.st_ino});
}

std::string EncryptedName(const std::string& PlainName) { return PlainName + ".Encrypted"; }

std::string DecryptedName(const std::string& EncryptedName) { return StripExtension(EncryptedName); }

std::string DecryptOntoItselfReason(const std::string& Path) {
  const std::string Name = StripPath(Path), Plain = DecryptedName(Name);
  if (Plain == Name) return "its decrypted name would be the encrypted file itself";
  if (Plain.empty() || Plain == ".") return "its decrypted name would be the folder it is in";
  if (Plain == "..") return "its decrypted name would be the folder above it";
  return "";
}

bool DecryptsOntoItself(const std::string& Path) { return !DecryptOntoItselfReason(Path).empty(); }

void EncryptFileSafely(const TFileRef& P, const TFileStage& First, const TFileStage& Second,
                       const TRunFiles* RunFiles) {
  RefuseRunFile(P, EncryptedName(P.Name), RunFiles, "encrypted");
  const TSource Src = OpenSource(P);
  const std::string Encrypted = P.Folder->Path() + EncryptedName(P.Name);
  try {
    CodeInto(P, Src, EncryptedName(P.Name), First, Second, true);
  } catch (const EFileNotDurable& E) {
    throw EFileNotDurable("File " + P.Path() + " was encrypted into " + Encrypted +
                          ", but the folder could not be forced to the disk: " + E.what() + ". " + P.Path() +
                          " is kept.");
  }
  // The plain file goes only while its name still leads to the file that was
  // coded, and that file is unchanged. Should it reappear after a crash, the
  // user holds both forms, so its removal needs no sync.
  Step(TRunStep::RemoveSource, *P.Folder, P.Name);
  const std::string Written = "File " + P.Path() + " was encrypted into " + Encrypted + ", but someone else ";
  switch (FateOf(P, Src)) {
    case TFate::Same: break;
    case TFate::Gone: throw EPlainFileKept(Written + "removed or renamed the plain file meanwhile.");
    case TFate::Replaced:
      throw EPlainFileKept(Written + "put another file under its name meanwhile; that file is kept as it is.");
    case TFate::Changed: Changed(P.Path());
  }
  if (::unlinkat(P.Folder->Fd(), P.Name.c_str(), 0) != 0)
    throw EPlainFileKept("File " + P.Path() + " was encrypted into " + Encrypted +
                         ", but the plain file could not be removed: " + std::strerror(errno));
}

bool DecryptFileSafely(const TFileRef& P, const TFileStage& First, const TFileStage& Second, const TFileState* Agreed,
                       TFileId* Id) {
  const std::string OntoItself = DecryptOntoItselfReason(P.Name);
  if (!OntoItself.empty()) CannotCreate(P.Path(), ": " + OntoItself);
  const std::string Plain = P.Folder->Path() + DecryptedName(P.Name);
  // What is under the plain name now tells early whether the file can be
  // written; the commit checks again.
  struct stat St;
  if (::fstatat(P.Folder->Fd(), DecryptedName(P.Name).c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(St.st_mode)) CannotCreate(Plain, TTempFile::FolderInTheWay);
    if (!Agreed) return false;
    if (!(TFileState::Of(St) == *Agreed)) PlainChanged(Plain, P.Path());
  }
  const TSource Src = OpenSource(P);
  try {
    if (!CodeInto(P, Src, DecryptedName(P.Name), First, Second, false, Agreed)) {
      if (Agreed) PlainChanged(Plain, P.Path());
      return false;
    }
  } catch (const EFileNotDurable& E) {
    throw EFileNotDurable("File " + P.Path() + " was decrypted into " + Plain +
                          ", but the folder could not be forced to the disk: " + E.what() +
                          ". After a system crash the decrypted file may be missing: keep " + P.Path() + ".");
  }
  if (Id) *Id = Src.Id();
  return true;
}

std::optional<TFileState> PlainFileOf(const TFileRef& P) {
  struct stat St;
  if (::fstatat(P.Folder->Fd(), DecryptedName(P.Name).c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(St.st_mode))
    return std::nullopt;
  return TFileState::Of(St);
}

bool IsTempFileName(const std::string& Name) {
  if (Name.size() != TempPrefixLength + TempNameLetters || Name.compare(0, TempPrefixLength, TempPrefix) != 0)
    return false;
  for (size_t I = TempPrefixLength; I < Name.size(); ++I)
    if (std::string_view(TempLetters).find(Name[I]) == std::string_view::npos) return false;
  return true;
}

bool RemoveLeftover(const TFolder& Folder, const std::string& Name) {
  if (!IsTempFileName(Name)) return false;
  const int Fd = ::openat(Folder.Fd(), Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) return false;
  struct stat St;
  // Only what this user's runs make, and only when no run still using it
  // holds its lock.
  const bool Free = ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_uid == ::geteuid() &&
                    (St.st_mode & 07777) == 0600 && RunCalls.Lock(Fd, LOCK_EX | LOCK_NB) == 0;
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

TRunFiles RunFilesOf(const std::vector<std::string>& Paths, const std::function<TFileRef(const std::string&)>& Locate) {
  TRunFiles Files;
  for (const std::string& P : Paths) {
    try {
      Files.Add(Locate(P));
    } catch (const EStreamError&) {
      // a file that cannot be reached fails when the run reaches it
    }
  }
  return Files;
}

TLeftOutList EncryptFolder(const std::string& Folder, const TFileStage& First, const TFileStage& Second) {
  TFolderTree Tree(OpenFolder(Folder));
  TFindFile Finder;
  Finder.FindFiles(Tree.Root(), "*.*");
  RemoveLeftovers(Tree, Finder.Leftovers());
  std::vector<std::string> Plain;
  for (const std::string& P : Finder.FoundList())
    if (GetExtension(P) != "Encrypted") Plain.push_back(P);
  const TRunFiles RunFiles = RunFilesOf(Plain, [&](const std::string& P) { return Tree.Resolve(P); });
  for (const std::string& P : Plain) EncryptFileSafely(Tree.Resolve(P), First, Second, &RunFiles);
  return Finder.LeftOut();
}

}  // namespace Brenvik
