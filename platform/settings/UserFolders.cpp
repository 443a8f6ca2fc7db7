/*
 * Finds the per-user config and data folders from the XDG variables or the home folder. It creates
 * or checks the settings folder and file so that group and others keep no permission bits, while
 * the owner's bits stay. File checks go through a descriptor opened with O_NOFOLLOW;
 * EnsurePrivateFile and PrivateFileExists both end in MakeFilePrivate, which closes it.
 */
#include "platform/settings/UserFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/Object.h"

namespace UserFolders {

namespace {

// The group and other permission bits.
constexpr mode_t OthersBits = 077;

std::string HomeFolder() {
  const char* H = std::getenv("HOME");
  if (H && *H) return H;
  // An unset or empty HOME falls back to the password database.
  if (const passwd* P = getpwuid(getuid()); P && P->pw_dir) return P->pw_dir;
  throw Exception("Cannot find the home folder of the current user");
}

std::string FromVariable(const char* Name, const char* Fallback) {
  const char* V = std::getenv(Name);
  // Only an absolute value is taken; an unset, empty or relative one gives the home folder plus
  // Fallback.
  if (V && V[0] == '/') return V;
  return HomeFolder() + Fallback;
}

[[noreturn]] void Fail(const std::string& What, const std::string& Path, int Err) {
  throw Exception(What + " " + Path + ": " + std::strerror(Err));
}

std::string FolderOf(const std::string& Path) { return Path.substr(0, Path.rfind('/')); }

void MakeFolderPrivate(const std::string& Path) {
  struct stat St {};
  if (lstat(Path.c_str(), &St) != 0) Fail("Cannot read the folder", Path, errno);
  // lstat makes a link to a folder fail as ENOTDIR.
  if (!S_ISDIR(St.st_mode)) Fail("Cannot use the folder", Path, ENOTDIR);
  // Only the owner's bits are kept, so a read-only folder stays read-only; a folder that is
  // already private is left alone.
  if ((St.st_mode & OthersBits) != 0 && chmod(Path.c_str(), St.st_mode & 0700) != 0)
    Fail("Cannot make the folder private", Path, errno);
}

// Through the descriptor, so the file checked is the file changed.
void MakeFilePrivate(int Fd, const std::string& Path) {
  struct stat St {};
  int Err = 0;
  if (fstat(Fd, &St) != 0)
    Err = errno;
  else if (!S_ISREG(St.st_mode))
    Err = S_ISDIR(St.st_mode) ? EISDIR : EINVAL;
  else if ((St.st_mode & OthersBits) != 0 && fchmod(Fd, St.st_mode & 0700) != 0)
    Err = errno;
  // Closed before any raise, so neither path leaks the descriptor.
  close(Fd);
  // EINVAL marks a non-regular file such as a FIFO; a folder reports EISDIR.
  if (Err == EINVAL) throw Exception("Cannot open " + Path + ": it is not a regular file");
  if (Err != 0) Fail("Cannot open", Path, Err);
}

}  // namespace

std::string ConfigHome() { return FromVariable("XDG_CONFIG_HOME", "/.config"); }
std::string DataHome() { return FromVariable("XDG_DATA_HOME", "/.local/share"); }

void EnsurePrivateFolder(const std::string& Path) {
  // Missing folders above it are made as well, also private.
  for (size_t P = 1; P <= Path.size(); ++P) {
    if (P != Path.size() && Path[P] != '/') continue;
    std::string Part = Path.substr(0, P);
    if (mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) Fail("Cannot create the folder", Part, errno);
  }
  MakeFolderPrivate(Path);
}

void EnsurePrivateFile(const std::string& Path) {
  // O_NONBLOCK keeps a FIFO under that name from blocking the open.
  int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (Fd < 0) Fail("Cannot open", Path, errno);
  MakeFilePrivate(Fd, Path);
}

bool PrivateFileExists(const std::string& Path) {
  int Fd = open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) {
    // Only a missing file gives false; any other failure raises.
    if (errno == ENOENT) return false;
    Fail("Cannot open", Path, errno);
  }
  MakeFilePrivate(Fd, Path);
  MakeFolderPrivate(FolderOf(Path));
  return true;
}

}  // namespace UserFolders
