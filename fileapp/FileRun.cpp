#include "fileapp/FileRun.h"

#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "fileapp/Access.h"
#include "fileapp/PathNames.h"
#include "platform/core/StreamTexts.h"
#include "fileapp/findfile.h"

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
  throw EFCreateError(FormatMessage(StreamTexts::sFCreateError, Path) + Why);
}

[[noreturn]] void CannotOpen(const std::string& Path, const std::string& Why) {
  throw EFOpenError(FormatMessage(StreamTexts::sFOpenError, Path) + Why);
}

[[noreturn]] void Changed(const std::string& Path) {
  throw EStreamError("File " + Path + " changed while it was being coded; it is kept as it is.");
}

// The run cannot tell that a save made while it codes Path would show in
// the file's change time.
[[noreturn]] void ClockUnsure(const std::string& Path, const std::string& Why) {
  throw EStreamError("File " + Path + " cannot be coded now: " + Why +
                     ", so a later save might not show; it is kept as it is.");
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

// Where a file system does not tell letter case apart (exFAT, FAT, a
// case-folding folder), an output's name can lead to an existing file
// spelled otherwise ("report.ENCRYPTED" for "report.Encrypted"), which is
// another document: it is never replaced. Found is what Name led to; the
// folder is read only then, so the common case costs nothing.
void RefuseOtherSpelling(const TFolder& Folder, const std::string& Name, const struct stat& Found,
                         const std::string& Shown) {
  std::vector<TFolderEntry> Entries;
  if (!ListFolder(Folder.Fd(), Entries))
    CannotCreate(Shown, ": its folder cannot be read to check its spelling" + Reason(errno));
  for (const TFolderEntry& E : Entries)
    if (E.Name == Name) return;
  // The system may still hold the name from a look-up made before the file
  // it led to went (under its own spelling): opening asks the file system.
  if (S_ISREG(Found.st_mode)) {
    const TFd Fd(::openat(Folder.Fd(), Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!Fd && errno == ENOENT) return;
  }
  for (const TFolderEntry& E : Entries) {
    struct stat St;
    if (::strcasecmp(E.Name.c_str(), Name.c_str()) == 0 ||
        (::fstatat(Folder.Fd(), E.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && St.st_dev == Found.st_dev &&
         St.st_ino == Found.st_ino))
      CannotCreate(Shown, ": this file system takes it for the existing " + E.Name + ", which is kept");
  }
  CannotCreate(Shown, ": this file system takes it for an existing file spelled otherwise, which is kept");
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
  ~TTempFile() { Discard(); }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  TFileStream& Stream() { return *FStream; }
  const std::string& TempName() const { return Name; }

  // The file for reading back what was written to it, through a descriptor
  // opened since: a file system may serve reads through the writing one from
  // what it knew when that was opened (fusefat hands back zeros). It is
  // opened through the process's own link to the open file, never by its
  // name; where that link is missing, the writing descriptor serves.
  TFileStream& ReadBack() {
    const int Fd = ::open(("/proc/self/fd/" + std::to_string(FStream->Handle())).c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd >= 0 && IdOf(Fd) == Id)
      FReadBack = std::make_unique<TFileStream>(Fd, Shown);
    else if (Fd >= 0)
      ::close(Fd);
    return FReadBack ? *FReadBack : *FStream;
  }

  // Empties the file, then removes it, unless it has taken its final name.
  // A folder may refuse removals (an append-only one): what stays then
  // holds nothing of the user's, and the answer names it for the user, as
  // "; the temporary file X could not be removed: reason"; otherwise it is
  // empty. Only the first call acts.
  std::string Discard() {
    if (Committed || Discarded) return "";
    Discarded = true;
    const int Emptied = ::ftruncate(FStream->Handle(), 0) == 0 ? 0 : errno;
    // A name that no longer leads to this file is someone else's.
    if (!NameIsFile(*Folder, Name, Id) || ::unlinkat(Folder->Fd(), Name.c_str(), 0) == 0) return "";
    std::string Note = "; the temporary file " + Folder->Path() + Name + " could not be removed" + Reason(errno);
    if (Emptied != 0) Note += ", nor emptied" + Reason(Emptied);
    return Note;
  }

  // Waits until the file system's clock has moved past Time, reading that
  // clock from this file's change time, which touching it sets to now.
  // Raises, naming Source, where it cannot tell that the clock has passed:
  // the clock cannot be read, or it stays behind Time (it was set back).
  void AwaitClockPast(const timespec& Time, const std::string& Source) {
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool Wrote = false;
    for (;;) {
      struct stat Now;
      if (::fstat(FStream->Handle(), &Now) != 0) ClockUnreadable(Source, errno);
      if (Later(Now.st_ctim, Time)) break;
      if (std::chrono::steady_clock::now() >= GiveUp)
        ClockUnsure(Source, "its change time lies ahead of the file system's clock");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      Wrote |= Touch(Source);
    }
    if (Wrote) FStream->SetSize(0);  // the first stage finds the file as it was made
  }

  // Gives the file the name Final in its folder by one rename, then the
  // access that the source (open at SourceFd) calls for, and makes the new
  // name durable. Without Replace an existing file of that name stays and
  // the answer is false. A folder of that name fails the file, and so does
  // a file that the name leads to under another spelling.
  bool Commit(const std::string& Final, bool Replace, int SourceFd, const struct stat& Source) {
    const int Dir = Folder->Fd();
    struct stat St;
    if (Replace && ::fstatat(Dir, Final.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(St.st_mode))
      RefuseOtherSpelling(*Folder, Final, St, Shown);
    const int Done = Replace ? RunCalls.Rename(Dir, Name.c_str(), Dir, Final.c_str(), 0) : RenameIfFree(Final);
    if (Done != 0) {
      const int Err = errno;
      if ((Err == EEXIST || Err == EISDIR) && ::fstatat(Dir, Final.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(St.st_mode))
        CannotCreate(Shown, FolderInTheWay);
      if (!Replace && Err == EEXIST) return false;
      CannotCreate(Shown, Reason(Err));
    }
    Named(Final, SourceFd, Source);
    return true;
  }

  // Gives the file the name Final in place of the file Agreed there, only
  // while that name still leads to that very file, unchanged. The two files
  // trade names in one step, so the name never goes missing, and what was
  // traded out is checked before it goes: any other file gets its name
  // back, and the answer is false. Where the file system cannot trade names,
  // the file is checked just before one rename replaces it. With the agreed
  // file gone, nothing is replaced.
  bool CommitOver(const std::string& Final, const TFileState& Agreed, int SourceFd, const struct stat& Source) {
    const int Dir = Folder->Fd();
    // A descriptor that needs no right to read the file, only to look at it.
    TFd Old(::openat(Dir, Final.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!Old && errno == ENOENT) return Commit(Final, false, SourceFd, Source);
    if (!Old) CannotCreate(Shown, Reason(errno));
    if (!IsAgreed(Old.Get(), Agreed, false)) return false;
    struct stat St;
    if (::fstat(Old.Get(), &St) == 0) RefuseOtherSpelling(*Folder, Final, St, Shown);
    if (RunCalls.Rename(Dir, Name.c_str(), Dir, Final.c_str(), RENAME_EXCHANGE) == 0) {
      if (!NameIsFile(*Folder, Name, Agreed.Id) || !IsAgreed(Old.Get(), Agreed, true)) return TradeBack(Final);
      RemoveIfSame(*Folder, Name, Agreed.Id);
    } else if (errno == ENOENT) {
      return Commit(Final, false, SourceFd, Source);
    } else if ((errno != EINVAL && errno != ENOSYS) || RunCalls.Rename(Dir, Name.c_str(), Dir, Final.c_str(), 0) != 0) {
      CannotCreate(Shown, Reason(errno));
    }
    Named(Final, SourceFd, Source);
    return true;
  }

  static constexpr char FolderInTheWay[] = ": a folder of that name is in the way";

private:
  // Renames the file to Final only while no file has that name; 0, or -1
  // with errno (EEXIST when one has).
  int RenameIfFree(const std::string& Final) {
    const int Dir = Folder->Fd();
    if (RunCalls.Rename(Dir, Name.c_str(), Dir, Final.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: a new link fails on an existing name.
    if (::linkat(Dir, Name.c_str(), Dir, Final.c_str(), 0) == 0) {
      ::unlinkat(Dir, Name.c_str(), 0);
      return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return -1;
    // Nor links (exFAT, FAT): the name is looked at just before the rename.
    // A file made in between would be replaced; nothing closes that gap
    // there.
    struct stat St;
    if (::fstatat(Dir, Final.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0) return errno = EEXIST, -1;
    if (errno != ENOENT) return -1;
    return RunCalls.Rename(Dir, Name.c_str(), Dir, Final.c_str(), 0);
  }

  [[noreturn]] static void ClockUnreadable(const std::string& Source, int Err) {
    ClockUnsure(Source, "the file system's clock could not be read (" + std::string(std::strerror(Err)) + ")");
  }

  // Sets the file's change time to now: through its times, or where they
  // cannot be set, by writing a byte into it. Answers whether it wrote.
  bool Touch(const std::string& Source) {
    const int Fd = FStream->Handle();
    if (RunCalls.SetTimes(Fd, nullptr) == 0) return false;
    if (::pwrite(Fd, "", 1, 0) != 1) ClockUnreadable(Source, errno);
    return true;
  }

  // The file has its name: it is the user's now.
  void Named(const std::string& Final, int SourceFd, const struct stat& Source) {
    Committed = true;
    // Someone who can write to the folder may have put another file under
    // the temporary name: then that, not this file, now has the final name.
    if (!NameIsFile(*Folder, Final, Id)) CannotCreate(Shown, ": the folder was changed during the run");
    TakeOwnerAndMode(SourceFd, Source);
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

  // Whoever could read the source may read the output, and nobody else:
  // it gets the source's group (a member of it may give it), its owner when
  // root codes it, its permission bits and its ACL.
  // Until it has its name the file stays 0600 and the runner's: only such a
  // file is a leftover that a later run may sweep. The folder's sync after
  // this records the change with the name on common file systems; where it
  // does not, a crash can leave the file more private, never more open.
  void TakeOwnerAndMode(int SourceFd, const struct stat& Source) {
    const std::string Failure = GiveAccessOf(SourceFd, Source, FStream->Handle());
    if (!Failure.empty())
      throw EStreamError("File " + Shown + " was written, but its permissions could not be set: " + Failure);
  }

  TFolderRef Folder;
  std::string Shown;
  std::string Name;
  TFileId Id;
  std::unique_ptr<TFileStream> FStream;
  std::unique_ptr<TFileStream> FReadBack;
  bool Committed = false;
  bool Discarded = false;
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
  throw EReadError(FormatMessage(StreamTexts::sFReadError, Path) + Reason(errno));
}

// A file the run has just removed one link of, as it was right after: the
// removal moved its change time to now, but not its content. Another link
// of it, met in that state, need not wait for that change time to pass.
thread_local std::optional<struct stat> OwnRemoval;

void RememberOwnRemoval(const TSource& S) {
  struct stat Now;
  if (::fstat(S.Stream->Handle(), &Now) == 0 && Now.st_nlink > 0)
    OwnRemoval = Now;
  else
    OwnRemoval.reset();
}

// The time the file system's clock must have passed before the source is
// read, so that a save made while it is coded shows: its change time.
// Every save moves the modification time as well, so where the change time
// is only the run's own removal of another link, the modification time
// will do (unless it lies ahead, as a file given a time to come has it).
const timespec& MustPass(const struct stat& Source) {
  const bool Own = OwnRemoval && TFileState::Of(*OwnRemoval) == TFileState::Of(Source);
  return Own && !Later(Source.st_mtim, Source.st_ctim) ? Source.st_mtim : Source.st_ctim;
}

// The output's name as its file system answers it, before any coding: a
// name too long for it fails the file (the limit may count characters, not
// bytes), and so does one that leads to a file spelled otherwise.
void CheckOutputName(const TFolder& Folder, const std::string& Name, const std::string& Shown) {
  struct stat St;
  if (::fstatat(Folder.Fd(), Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0)
    RefuseOtherSpelling(Folder, Name, St, Shown);
  else if (errno == ENAMETOOLONG)
    CannotCreate(Shown, Reason(errno));
}

// Runs both stages from the open source into a new output and commits it
// under FinalName in the source's folder: over the file Agreed only, when
// given, else over any file when Replace is set.
bool CodeInto(const TFileRef& P, const TSource& Src, const std::string& FinalName, const TFileStage& First,
              const TFileStage& Second, bool Replace, const TFileState* Agreed = nullptr) {
  const std::string Final = P.Folder->Path() + FinalName;
  CheckOutputName(*P.Folder, FinalName, Final);
  TTempFile Intermediate(P.Folder, Final);
  std::optional<TTempFile> Output;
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
  try {
    // Timestamps move in ticks, coarse on some file systems: a write within
    // the tick of the source's last change would keep its change time, and
    // a save made while the file is coded would be lost unseen. Coding
    // starts only once that tick is over; only a file written just now
    // waits.
    Intermediate.AwaitClockPast(MustPass(Src.Before), P.Path());
    // Only now, with the source's state taken and its tick over: a write
    // through a map that comes later faults at a later time, and shows.
    WriteOutPages(Src, P.Path());
    Run(First, *Src.Stream, Intermediate.Stream());
    Output.emplace(P.Folder, Final);
    Run(Second, Intermediate.ReadBack(), Output->Stream());
    // The second stage read the intermediate file back from the system's
    // cache. Had the system failed to write part of it out, it could have
    // dropped those bytes and handed back others without an error. Forcing
    // it through the descriptor open since before it was written hears such
    // a failure; emptied first, it has nothing left to write, since its
    // bytes are of no further use.
    Intermediate.Stream().SetSize(0);
    ForceToDisk(Intermediate.Stream().Handle(), Final);
    RequireUnchanged(P, Src);
    if (RunCalls.SyncFile(Output->Stream().Handle()) != 0 && errno != EINVAL) CannotCreate(Final, Reason(errno));
    Step(TRunStep::Commit, *P.Folder, Output->TempName());
    const int SourceFd = Src.Stream->Handle();
    return Agreed ? Output->CommitOver(FinalName, *Agreed, SourceFd, Src.Before)
                  : Output->Commit(FinalName, Replace, SourceFd, Src.Before);
  } catch (Exception& E) {
    // A temporary file that stays is the user's to remove: the failure
    // names it.
    E.Message += Intermediate.Discard();
    if (Output) E.Message += Output->Discard();
    throw;
  }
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

namespace {
constexpr char EncryptedExtension[] = "Encrypted";
}  // namespace

std::string EncryptedName(const std::string& PlainName) { return PlainName + "." + EncryptedExtension; }

std::string DecryptedName(const std::string& EncryptedName) { return StripExtension(EncryptedName); }

bool IsEncryptedName(const std::string& Path) { return GetExtension(Path) == EncryptedExtension; }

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
  RememberOwnRemoval(Src);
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

namespace {

// Whether files made in Folder show the mode and owner a run gives its
// temporary files, told by making one. Where they do not (exFAT, FAT), no
// user can be told from another by their files there. A folder the runner
// cannot write to counts as keeping them: nothing can be removed there.
bool KeepsPrivateFiles(const TFolder& Folder) {
  const std::string Probe = RandomName();
  const TFd Fd(::openat(Folder.Fd(), Probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!Fd) return true;
  (void)::fchmod(Fd.Get(), 0600);  // not the umask's choice
  struct stat St;
  const bool Keeps = ::fstat(Fd.Get(), &St) != 0 || (St.st_uid == ::geteuid() && (St.st_mode & 07777) == 0600);
  RemoveIfSame(Folder, Probe, IdOf(Fd.Get()));
  return Keeps;
}

}  // namespace

bool IsTempFileName(const std::string& Name) {
  if (Name.size() != TempPrefixLength + TempNameLetters || Name.compare(0, TempPrefixLength, TempPrefix) != 0)
    return false;
  for (size_t I = TempPrefixLength; I < Name.size(); ++I)
    if (std::string_view(TempLetters).find(Name[I]) == std::string_view::npos) return false;
  return true;
}

bool RemoveLeftover(const TFolder& Folder, const std::string& Name) {
  if (!IsTempFileName(Name)) return false;
  const TFd Fd(::openat(Folder.Fd(), Name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat St;
  if (!Fd || ::fstat(Fd.Get(), &St) != 0 || !S_ISREG(St.st_mode)) return false;
  // Only what this user's runs make, and only when no run still using it
  // holds its lock. Where the file system shows neither the mode nor the
  // owner a run gives its files, any file of the name's form is one.
  const bool Ours = (St.st_uid == ::geteuid() && (St.st_mode & 07777) == 0600) || !KeepsPrivateFiles(Folder);
  if (!Ours || RunCalls.Lock(Fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  // Emptied first: whatever else still leads to it (another link) loses the
  // decrypted data with it.
  (void)::ftruncate(Fd.Get(), 0);
  return RemoveIfSame(Folder, Name, IdOf(Fd.Get()));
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
    if (!IsEncryptedName(P)) Plain.push_back(P);
  const TRunFiles RunFiles = RunFilesOf(Plain, [&](const std::string& P) { return Tree.Resolve(P); });
  for (const std::string& P : Plain) EncryptFileSafely(Tree.Resolve(P), First, Second, &RunFiles);
  return Finder.LeftOut();
}

}  // namespace Brenvik
