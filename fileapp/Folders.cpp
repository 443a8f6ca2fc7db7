#include "fileapp/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/StreamTexts.h"
#include "platform/core/Streams.h"

namespace Brenvik {

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int OpenAt(int Dir, const std::string& Name, int Flags) {
  int Fd;
  do Fd = ::openat(Dir, Name.c_str(), Flags);
  while (Fd < 0 && errno == EINTR);
  return Fd;
}

// A path too long for the system to take whole is opened one folder at a
// time.
int OpenLongFolderPath(const std::string& Path) {
  int Dir = Path[0] == '/' ? OpenAt(AT_FDCWD, "/", FolderFlags) : OpenAt(AT_FDCWD, ".", FolderFlags);
  size_t Pos = 0;
  while (Dir >= 0 && Pos < Path.size()) {
    const size_t End = std::min(Path.find('/', Pos), Path.size());
    const std::string Part = Path.substr(Pos, End - Pos);
    Pos = End + 1;
    if (Part.empty()) continue;
    const int Next = OpenAt(Dir, Part, FolderFlags);
    const int Err = errno;
    ::close(Dir);
    Dir = Next;
    errno = Err;
  }
  return Dir;
}

bool IsDotEntry(const char* Name) { return Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0)); }

[[noreturn]] void CannotOpen(const std::string& Path, int Err) {
  const char* Reason = Err == ELOOP ? "a folder on its way is a symbolic link" : std::strerror(Err);
  throw EFOpenError(FormatMessage(StreamTexts::sFOpenError, Path) + ": " + Reason);
}

}  // namespace

TFolder::TFolder(int Fd, std::string Path) : FFd(Fd), FPath(std::move(Path)) {}

TFolder::~TFolder() { ::close(FFd); }

void TFd::Reset() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

TFolderRef TryOpenFolder(const std::string& Path) {
  int Fd = OpenAt(AT_FDCWD, Path.empty() ? "." : Path, FolderFlags);
  if (Fd < 0 && errno == ENAMETOOLONG) Fd = OpenLongFolderPath(Path);
  if (Fd < 0) return nullptr;
  return std::make_shared<const TFolder>(Fd, Path);
}

TFolderRef OpenFolder(const std::string& Path) {
  TFolderRef Folder = TryOpenFolder(Path);
  if (!Folder) CannotOpen(Path, errno);
  return Folder;
}

int OpenFolderAt(int Dir, const std::string& Name) { return OpenAt(Dir, Name, FolderFlags | O_NOFOLLOW); }


TFileRef TFolderTree::Resolve(const std::string& Path) {
  const std::string& RootPath = FRoot->Path();
  if (Path.compare(0, RootPath.size(), RootPath) != 0) CannotOpen(Path, ENOENT);
  const size_t Cut = Path.rfind('/') + 1;
  const std::string FolderPath = Path.substr(0, std::max(Cut, RootPath.size()));
  if (!FLast || FolderPath != FLastPath) {
    // The files come folder by folder, depth first, so the next folder is
    // often below the last one: it is opened from there. Only the folder
    // being opened and its parent are held on the way.
    const bool Below = FLast && FolderPath.compare(0, FLastPath.size(), FLastPath) == 0;
    TFolderRef From = Below ? FLast : FRoot;
    TFd Reached;  // the folder reached so far, when below From
    for (size_t Pos = Below ? FLastPath.size() : RootPath.size(); Pos < FolderPath.size();) {
      const size_t End = FolderPath.find('/', Pos);
      const std::string Name = FolderPath.substr(Pos, End - Pos);
      const int Dir = Reached ? Reached.Get() : From->Fd();
      TFd Next(OpenFolderAt(Dir, Name));
      if (!Next) {
        const int Err = errno;
        struct stat St;
        const bool Link = ::fstatat(Dir, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(St.st_mode);
        CannotOpen(Path, Link ? ELOOP : Err);
      }
      Reached = std::move(Next);
      Pos = End + 1;
    }
    FLast = Reached ? std::make_shared<const TFolder>(Reached.Release(), FolderPath) : std::move(From);
    FLastPath = FolderPath;
  }
  return {FLast, Path.substr(FolderPath.size())};
}

TFileRef ResolveTypedFile(const std::string& Path) {
  const size_t Cut = Path.rfind('/') + 1;  // 0 for a bare name
  return {OpenFolder(Path.substr(0, Cut)), Path.substr(Cut)};
}

TFileId IdOf(int Fd) {
  struct stat St;
  if (::fstat(Fd, &St) != 0) return {};
  return {St.st_dev, St.st_ino};
}

bool NameIsFile(const TFolder& Folder, const std::string& Name, const TFileId& Id) {
  struct stat St;
  return ::fstatat(Folder.Fd(), Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && TFileId{St.st_dev, St.st_ino} == Id;
}

bool RemoveIfSame(const TFolder& Folder, const std::string& Name, const TFileId& Id) {
  return NameIsFile(Folder, Name, Id) && ::unlinkat(Folder.Fd(), Name.c_str(), 0) == 0;
}

bool ListFolder(int Folder, std::vector<TFolderEntry>& Entries) {
  // A copy of the descriptor, since the listing closes it. It shares the
  // position with the original, so the listing starts from the top. (Opening
  // "." instead would need the right to search the folder, not just to read
  // it.)
  const int Fd = ::fcntl(Folder, F_DUPFD_CLOEXEC, 0);
  DIR* D = Fd < 0 ? nullptr : ::fdopendir(Fd);
  if (!D) {
    const int Err = errno;
    if (Fd >= 0) ::close(Fd);
    errno = Err;
    return false;
  }
  ::rewinddir(D);
  errno = 0;
  while (const dirent* E = ::readdir(D)) {
    if (!IsDotEntry(E->d_name)) Entries.push_back({E->d_name, E->d_type});
    errno = 0;
  }
  const int Err = errno;
  ::closedir(D);
  errno = Err;
  return Err == 0;
}

}  // namespace Brenvik
