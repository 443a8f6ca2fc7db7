/*
 * Makes and removes the scratch folders, small mounts, loop devices and child processes the tests
 * need, directly through Linux system calls. TTempFolder makes a unique folder with mkdtemp and
 * removes it through RemoveTree. RemoveTree tries remove_all first and falls back to a walk over
 * folder descriptors for trees too deep or too long for paths. The *At helpers work relative to an
 * open folder descriptor, which is how MakeNestedFolders and VisitNestedFolders reach levels past
 * the path limit. InChild forks, runs Prepare and then Body under an alarm, and carries Body's
 * text back over a pipe; AsOrdinaryUser uses it to leave root.
 */
#include "tests/support/TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/loop.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace TestSupport {

namespace {

// A memory file system when there is one: the file runs sync every file
// they write, which costs nothing there.
std::string TempBase() {
  // The memory file system is used only when this process may write there.
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path().string();
}

// Gives the folder and everything below it to the fixed ids 65534. lchown changes links
// themselves, not their targets. Then it drops supplementary groups, the group, and last the user:
// once setuid has given up root, the other two calls would fail. It stops at the first failure,
// and it runs only in a forked child, since it cannot be undone.
bool BecomeOwnerOf(const std::string& Folder) {
  const uid_t Nobody = 65534;
  const gid_t NoGroup = 65534;
  if (lchown(Folder.c_str(), Nobody, NoGroup) != 0) return false;
  for (const auto& E : std::filesystem::recursive_directory_iterator(Folder))
    if (lchown(E.path().c_str(), Nobody, NoGroup) != 0) return false;
  return setgroups(0, nullptr) == 0 && setgid(NoGroup) == 0 && setuid(Nobody) == 0;
}

}  // namespace

TTempFolder::TTempFolder(TPlace Place) {
  // OnDisk forces the system temporary folder even where a memory file system exists.
  const std::string Base = Place == OnDisk ? std::filesystem::temp_directory_path().string() : TempBase();
  std::string Template = Base + "/vxtest-XXXXXX";
  // mkdtemp replaces the X's inside the buffer, which is why Template's own data is passed and
  // then used as the path.
  if (!mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
  // The trailing "/" lets operator/ add a name directly.
  FPath = Template + "/";
}

TTempFolder::~TTempFolder() { RemoveTree(FPath); }

// Folder is a member and is built before this body runs, so the mount point lands inside a fresh
// folder.
TTestDisk::TTestDisk() { MakeFolder(Folder / "disk"); }

TTestDisk::~TTestDisk() {
  // MNT_DETACH unmounts even while files on the disk are still open.
  if (Mounted) umount2((Folder / "disk").c_str(), MNT_DETACH);
}

TSmallDisk::TSmallDisk(const std::string& Size) {
  // A failed mount (for example, without the rights) leaves Mounted false, so the test can skip.
  Mounted = mount("tmpfs", (Folder / "disk").c_str(), "tmpfs", 0, ("size=" + Size).c_str()) == 0;
}

TLoopDevice::TLoopDevice(const std::string& Backing) {
  const int Control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  const int File = open(Backing.c_str(), O_RDWR | O_CLOEXEC);
  // Another process may take the free device first: then the next one.
  for (int Try = 0; Control >= 0 && File >= 0 && FFd < 0 && Try < 8; ++Try) {
    const int N = ioctl(Control, LOOP_CTL_GET_FREE);
    if (N < 0) break;
    const std::string Name = "/dev/loop" + std::to_string(N);
    const int Device = open(Name.c_str(), O_RDWR | O_CLOEXEC);
    if (Device < 0) break;
    loop_config Config{};
    Config.fd = static_cast<__u32>(File);
    // With auto-clear, the device detaches once FFd, its last descriptor, closes.
    Config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (ioctl(Device, LOOP_CONFIGURE, &Config) == 0) {
      FFd = Device;
      FPath = Name;
    } else {
      close(Device);
      if (errno != EBUSY) break;
    }
  }
  // The configured device keeps its own reference to the backing file, so this descriptor can go.
  if (File >= 0) close(File);
  if (Control >= 0) close(Control);
}

TLoopDevice::~TLoopDevice() {
  if (FFd >= 0) close(FFd);
}

// Before is taken in the initializer, while the old working folder is still current.
TWorkingFolder::TWorkingFolder(const std::string& Folder) : Before(std::filesystem::current_path().string()) {
  std::filesystem::current_path(Folder);
}

TWorkingFolder::~TWorkingFolder() {
  // The non-throwing overload keeps the destructor from raising if the old folder has vanished.
  std::error_code Ignored;
  std::filesystem::current_path(Before, Ignored);
}

TTempHome::TTempHome() {
  setenv("XDG_CONFIG_HOME", (*this / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (*this / "data").c_str(), 1);
}

TTempHome::~TTempHome() {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
}

// A failed open leaves the stream failed as well, so this single check covers both opening and
// writing.
void WriteFile(const std::string& Name, const std::string& Data) {
  std::ofstream F(Name, std::ios::binary | std::ios::trunc);
  F.write(Data.data(), static_cast<std::streamsize>(Data.size()));
  if (!F) throw std::runtime_error("cannot write " + Name);
}

std::string ReadFile(const std::string& Name) {
  std::ifstream F(Name, std::ios::binary);
  if (!F) throw std::runtime_error("cannot read " + Name);
  std::ostringstream S;
  S << F.rdbuf();
  return S.str();
}

// lstat, so a dangling link still counts as existing.
bool FileExists(const std::string& Name) {
  struct stat St;
  return lstat(Name.c_str(), &St) == 0;
}

void MakeFolder(const std::string& Name) { std::filesystem::create_directories(Name); }

namespace {

// Removes what remove_all cannot: a tree deeper than the open-file limit or
// with paths longer than the system takes. Goes down to a folder without
// sub-folders, empties and removes it, and starts again from its parent.
void RemoveDeepTree(const std::string& Name) {
  // One descriptor is open at a time; Way holds only names. Trace for Name/x/y/f: descend to x,
  // then y; unlink f; go up to x and remove y; scan x, which is now empty; go up to Name and
  // remove x; Way is empty, so stop and rmdir Name.
  const int Flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int Dir = open(Name.c_str(), Flags);
  std::vector<std::string> Way;  // the folders gone down into
  while (Dir >= 0) {
    std::string Sub;
    for (const std::string& N : FolderNamesAt(Dir)) {
      struct stat St;
      // A link to a folder is unlinked, not entered; O_NOFOLLOW in Flags keeps openat from
      // following one as well.
      if (fstatat(Dir, N.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode))
        Sub = N;
      else
        unlinkat(Dir, N.c_str(), 0);
    }
    // Only the last folder found is entered. Its siblings are met again when the walk comes back
    // up and scans this folder anew.
    if (!Sub.empty()) {
      const int Next = openat(Dir, Sub.c_str(), Flags);
      close(Dir);
      Dir = Next;
      Way.push_back(Sub);
      continue;
    }
    if (Way.empty()) break;
    const int Up = openat(Dir, "..", Flags);
    close(Dir);
    Dir = Up;
    // A folder that stays would be gone down into for ever.
    if (Dir >= 0 && unlinkat(Dir, Way.back().c_str(), AT_REMOVEDIR) != 0) break;
    Way.pop_back();
  }
  if (Dir >= 0) close(Dir);
  rmdir(Name.c_str());
}

}  // namespace

// remove_all reports through Ec instead of throwing. The lstat then shows whether anything is left
// for the deep walk.
void RemoveTree(const std::string& Name) {
  std::error_code Ec;
  std::filesystem::remove_all(Name, Ec);
  struct stat St;
  if (lstat(Name.c_str(), &St) == 0) RemoveDeepTree(Name);
}

// Each level is made and opened relative to the previous descriptor, so no long path is ever
// passed to the system. The returned Path may still be longer than the system accepts. AtLevel's
// descriptor is closed at the next level, so the callback must not keep it.
std::string MakeNestedFolders(const std::string& Root, size_t Depth, const std::string& Name,
                              const std::function<void(size_t Level, int Folder)>& AtLevel) {
  int Dir = open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string Path = Root;
  for (size_t Level = 0; Level < Depth && Dir >= 0; ++Level) {
    if (mkdirat(Dir, Name.c_str(), 0755) != 0) throw std::runtime_error("cannot make level " + std::to_string(Level));
    const int Next = openat(Dir, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(Dir);
    Dir = Next;
    Path += Name + "/";
    if (AtLevel && Dir >= 0) AtLevel(Level, Dir);
  }
  // Covers a failed open of Root or of a new level, which ends the loop early.
  if (Dir < 0) throw std::runtime_error("cannot open a nested folder below " + Root);
  close(Dir);
  return Path;
}

bool VisitNestedFolders(const std::string& Root, size_t Depth, const std::string& Name,
                        const std::function<void(size_t Level, int Folder)>& AtLevel) {
  int Dir = open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t Level = 0; Level < Depth && Dir >= 0; ++Level) {
    // O_NOFOLLOW: a level that has become a link counts as not openable and gives false.
    const int Next = openat(Dir, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(Dir);
    Dir = Next;
    if (Dir >= 0) AtLevel(Level, Dir);
  }
  if (Dir < 0) return false;
  close(Dir);
  return true;
}

void WriteFileAt(int Folder, const std::string& Name, const std::string& Data) {
  const int Fd = openat(Folder, Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A short write counts as a failure, just like a failed open.
  const bool Written = Fd >= 0 && write(Fd, Data.data(), Data.size()) == static_cast<ssize_t>(Data.size());
  if (Fd >= 0) close(Fd);
  if (!Written) throw std::runtime_error("cannot write " + Name);
}

std::string ReadFileAt(int Folder, const std::string& Name) {
  const int Fd = openat(Folder, Name.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) throw std::runtime_error("cannot read " + Name);
  std::string Data;
  char Buf[4096];
  // A read error ends the loop just as the end of the file does, and the data read so far is
  // returned.
  for (ssize_t N; (N = read(Fd, Buf, sizeof Buf)) > 0;) Data.append(Buf, static_cast<size_t>(N));
  close(Fd);
  return Data;
}

std::vector<std::string> FolderNamesAt(int Folder) {
  std::vector<std::string> Names;
  // fdopendir takes over its descriptor and closedir closes it, so a fresh descriptor for "." is
  // used and the caller's Folder stays open.
  const int Fd = openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* D = Fd < 0 ? nullptr : fdopendir(Fd);
  if (!D) {
    if (Fd >= 0) close(Fd);
    return Names;
  }
  while (const dirent* E = readdir(D))
    if (std::strcmp(E->d_name, ".") != 0 && std::strcmp(E->d_name, "..") != 0) Names.emplace_back(E->d_name);
  closedir(D);
  std::sort(Names.begin(), Names.end());
  return Names;
}

TAsNobody::TAsNobody() {
  // Anyone but root is already checked as themselves: nothing is switched, and FActive stays true.
  if (geteuid() != 0) return;
  // The group is changed first, because after giving up root as effective user the process could
  // no longer change its group. If only the group changed, it is set back to 0.
  FSwitched = setegid(65534) == 0 && seteuid(65534) == 0;
  FActive = FSwitched;
  if (!FSwitched) setegid(0);
}

TAsNobody::~TAsNobody() {
  // Root is taken back as effective user first, since only then may the group be restored.
  if (FSwitched && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();  // the rest of the tests need root back
}

std::optional<std::string> InChild(const std::function<bool()>& Prepare, const std::function<std::string()>& Body,
                                   unsigned Seconds) {
  // Exit code 3 is kept for Prepare failing; the child otherwise exits with 0, or with 1 when its
  // answer could not be sent.
  constexpr int PrepareFailed = 3;
  int Pipe[2];
  if (pipe(Pipe) != 0) return std::nullopt;
  const pid_t Child = fork();
  if (Child == 0) {
    close(Pipe[0]);
    // The alarm is set before Prepare, so a hang in Prepare is caught as well.
    alarm(Seconds);
    std::string Out;
    if (!Prepare()) _exit(PrepareFailed);
    try {
      Out = Body();
    } catch (const std::exception& E) {
      Out = std::string("error: ") + E.what();
    }
    const bool Sent = write(Pipe[1], Out.data(), Out.size()) == static_cast<ssize_t>(Out.size());
    // _exit skips the exit handlers and the stdio buffers the child copied from the parent.
    _exit(Sent ? 0 : 1);
  }
  // Closing the parent's copy of the write end lets read return 0 once the child exits. The pipe
  // is read empty before waitpid, so a long answer cannot leave the child blocked on a full pipe.
  close(Pipe[1]);
  std::string Out;
  char Buf[4096];
  for (ssize_t N; (N = read(Pipe[0], Buf, sizeof Buf)) != 0;) {
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) break;
    Out.append(Buf, static_cast<size_t>(N));
  }
  close(Pipe[0]);
  int Status = 0;
  while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(Status))
    return std::string("error: the child ended by the signal ") + strsignal(WTERMSIG(Status)) +
           (WTERMSIG(Status) == SIGALRM ? " (it hung)" : "");
  // A Prepare failure answers nothing, so the caller can treat the test as not possible here.
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) == PrepareFailed) return std::nullopt;
  if (WEXITSTATUS(Status) != 0) return std::string("error: the child could not send its answer");
  return Out;
}

std::vector<std::string> FolderNames(const std::string& Folder) {
  std::vector<std::string> Names;
  for (const auto& E : std::filesystem::directory_iterator(Folder)) Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

unsigned FileMode(const std::string& Name) {
  struct stat St {};
  if (stat(Name.c_str(), &St) != 0) throw std::runtime_error("cannot stat " + Name);
  // Keeps the permission bits together with the setuid, setgid and sticky bits, and drops the file
  // type.
  return St.st_mode & 07777;
}

std::optional<std::string> TempHomeTest::AsOrdinaryUser(const std::function<std::string()>& Body) const {
  // Anyone but root passes Prepare at once. Root gives the home to 65534 and drops to it inside
  // the child only, so the test process stays root.
  return InChild([&] { return geteuid() != 0 || BecomeOwnerOf(Home.Path()); }, Body);
}

}  // namespace TestSupport
