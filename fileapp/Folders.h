// Folders held open by descriptor. The file program looks every name up
// once, relative to a folder it holds: a folder renamed or swapped for a
// link after it was opened cannot redirect a run, and no path length limits
// what can be reached.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Brenvik {

class TFolder {
public:
  // Takes over Fd, a folder opened for reading. Path ends with "/" (or is
  // empty for the current folder) and names the folder in messages.
  TFolder(int Fd, std::string Path);
  ~TFolder();
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;

  int Fd() const { return FFd; }
  const std::string& Path() const { return FPath; }

private:
  int FFd;
  std::string FPath;
};
using TFolderRef = std::shared_ptr<const TFolder>;

// A descriptor that is closed when it goes: a folder held only while a walk
// passes through it.
class TFd {
public:
  explicit TFd(int Fd = -1) : FFd(Fd) {}
  ~TFd() { Reset(); }
  TFd(TFd&& Other) noexcept : FFd(std::exchange(Other.FFd, -1)) {}
  TFd& operator=(TFd&& Other) noexcept {
    if (this != &Other) {
      Reset();
      FFd = std::exchange(Other.FFd, -1);
    }
    return *this;
  }
  int Get() const { return FFd; }
  explicit operator bool() const { return FFd >= 0; }
  // Hands the descriptor over to a new owner.
  int Release() { return std::exchange(FFd, -1); }

private:
  void Reset();
  int FFd;
};

// The folder a user named, Path ending with "/" (links in it are followed:
// the user chose it). Raises EFOpenError with the system's reason.
TFolderRef OpenFolder(const std::string& Path);
// The same without raising: null when it cannot be opened (errno tells why).
TFolderRef TryOpenFolder(const std::string& Path);
// Opens the folder Name of the open folder Dir for reading, never through a
// link; -1 with errno when it cannot.
int OpenFolderAt(int Dir, const std::string& Name);

// One file: the folder it is in, and its name there.
struct TFileRef {
  TFolderRef Folder;
  std::string Name;
  std::string Path() const { return Folder->Path() + Name; }
};

// Finds the files of a folder run below the chosen folder, opening each
// folder on the way without following links, so that a sub-folder swapped
// for a link after collection is refused instead of followed.
class TFolderTree {
public:
  explicit TFolderTree(TFolderRef Root) : FRoot(std::move(Root)) {}
  const TFolderRef& Root() const { return FRoot; }
  // Path starts with the root's path. Raises EFOpenError naming Path and the
  // reason when a folder on the way cannot be opened.
  TFileRef Resolve(const std::string& Path);

private:
  TFolderRef FRoot;
  // The files of one folder come one after another: its handle is kept.
  std::string FLastPath;
  TFolderRef FLast;
};

// A file named by the user: its folder is opened by its path.
TFileRef ResolveTypedFile(const std::string& Path);

// Device and inode: which file a name or a descriptor leads to.
struct TFileId {
  dev_t Dev = 0;
  ino_t Ino = 0;
  bool operator==(const TFileId&) const = default;
};
TFileId IdOf(int Fd);
// Whether Name in Folder is, without following a link, the file Id.
bool NameIsFile(const TFolder& Folder, const std::string& Name, const TFileId& Id);
// Removes Name from Folder only while it is the file Id; answers whether it
// did.
bool RemoveIfSame(const TFolder& Folder, const std::string& Name, const TFileId& Id);

struct TFolderEntry {
  std::string Name;
  unsigned char Type;  // as the listing gives it; DT_UNKNOWN on some file systems
};
// The entries of an open folder but "." and "..", in the order the file
// system gives them; false with errno when they cannot all be read.
bool ListFolder(int Folder, std::vector<TFolderEntry>& Entries);

}  // namespace Brenvik
