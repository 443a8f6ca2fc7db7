#include "UserFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Object.h"

namespace UserFolders {

namespace {

std::string HomeFolder() {
  const char* H = std::getenv("HOME");
  if (H && *H) return H;
  if (const passwd* P = getpwuid(getuid()); P && P->pw_dir) return P->pw_dir;
  throw Exception("Cannot find the home folder of the current user");
}

std::string FromVariable(const char* Name, const char* Fallback) {
  const char* V = std::getenv(Name);
  if (V && V[0] == '/') return V;
  return HomeFolder() + Fallback;
}

[[noreturn]] void Fail(const std::string& What, const std::string& Path, int Err) {
  throw Exception(What + " " + Path + ": " + std::strerror(Err));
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
  struct stat St {};
  if (lstat(Path.c_str(), &St) != 0) Fail("Cannot read the folder", Path, errno);
  if (!S_ISDIR(St.st_mode)) throw Exception("Not a folder: " + Path);
  if ((St.st_mode & 07777) != 0700 && chmod(Path.c_str(), 0700) != 0)
    Fail("Cannot make the folder private", Path, errno);
}

void EnsurePrivateFile(const std::string& Path) {
  int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0) Fail("Cannot open", Path, errno);
  struct stat St {};
  int Rc = fstat(Fd, &St);
  int Err = errno;
  if (Rc == 0 && (St.st_mode & 07777) != 0600) {
    Rc = fchmod(Fd, 0600);
    Err = errno;
  }
  close(Fd);
  if (Rc != 0) Fail("Cannot make the file private", Path, Err);
}

}  // namespace UserFolders
