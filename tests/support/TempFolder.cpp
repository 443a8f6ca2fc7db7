#include "TempFolder.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace TestSupport {

namespace {

// A memory file system when there is one: the file runs sync every file
// they write, which costs nothing there.
std::string TempBase() {
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path().string();
}

bool BecomeOwnerOf(const std::string& Folder) {
  const uid_t Nobody = 65534;
  const gid_t NoGroup = 65534;
  if (lchown(Folder.c_str(), Nobody, NoGroup) != 0) return false;
  for (const auto& E : std::filesystem::recursive_directory_iterator(Folder))
    if (lchown(E.path().c_str(), Nobody, NoGroup) != 0) return false;
  return setgroups(0, nullptr) == 0 && setgid(NoGroup) == 0 && setuid(Nobody) == 0;
}

}  // namespace

TTempFolder::TTempFolder() {
  std::string Template = TempBase() + "/vxtest-XXXXXX";
  if (!mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
  FPath = Template + "/";
}

TTempFolder::~TTempFolder() { RemoveTree(FPath); }

TTempHome::TTempHome() {
  setenv("XDG_CONFIG_HOME", (*this / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (*this / "data").c_str(), 1);
}

TTempHome::~TTempHome() {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
}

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

bool FileExists(const std::string& Name) {
  struct stat St;
  return lstat(Name.c_str(), &St) == 0;
}

void MakeFolder(const std::string& Name) { std::filesystem::create_directories(Name); }

void RemoveTree(const std::string& Name) {
  std::error_code Ec;
  std::filesystem::remove_all(Name, Ec);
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
  return St.st_mode & 07777;
}

std::optional<std::string> TempHomeTest::AsOrdinaryUser(const std::function<std::string()>& Body) const {
  static constexpr const char* CannotChangeUser = "\x01";
  int Pipe[2];
  if (pipe(Pipe) != 0) return std::nullopt;
  const pid_t Child = fork();
  if (Child == 0) {
    close(Pipe[0]);
    std::string Out = CannotChangeUser;
    if (geteuid() != 0 || BecomeOwnerOf(Home.Path())) {
      try {
        Out = Body();
      } catch (const std::exception& E) {
        Out = std::string("error: ") + E.what();
      }
    }
    const bool Sent = write(Pipe[1], Out.data(), Out.size()) == static_cast<ssize_t>(Out.size());
    _exit(Sent ? 0 : 1);
  }
  close(Pipe[1]);
  std::string Out;
  char Buf[4096];
  for (ssize_t N; (N = read(Pipe[0], Buf, sizeof Buf)) > 0;) Out.append(Buf, static_cast<size_t>(N));
  close(Pipe[0]);
  int Status = 0;
  waitpid(Child, &Status, 0);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0 || Out == CannotChangeUser) return std::nullopt;
  return Out;
}

}  // namespace TestSupport
