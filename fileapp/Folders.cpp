#include "Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Streams.h"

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

[[noreturn]] void CannotOpen(const std::string& Path, int Err) {
  const char* Reason = Err == ELOOP ? "a folder on its way is a symbolic link" : std::strerror(Err);
  throw EFOpenError(FormatMessage("Cannot open file %s", Path) + ": " + Reason);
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

}  // namespace Brenvik
