// Points the user's config and data folders at a fresh temporary folder for
// the length of one test, and removes it afterwards.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

class TempHome : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Tmpl = (std::filesystem::temp_directory_path() / "vxsettings.XXXXXX").string();
    ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
    Root = Tmpl;
    setenv("XDG_CONFIG_HOME", (Root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(Root);
  }

  static unsigned Mode(const std::string& Path) {
    struct stat St {};
    EXPECT_EQ(stat(Path.c_str(), &St), 0) << Path;
    return St.st_mode & 07777;
  }
  static std::string Slurp(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(F), {}};
  }
  static void Spill(const std::string& Path, const std::string& Bytes) {
    std::ofstream F(Path, std::ios::binary | std::ios::trunc);
    F << Bytes;
  }

  // Runs Body in a child process as an ordinary user who owns the temporary
  // folder, and answers Body's text ("error: " and the message when it
  // raised). File modes are what such a test is about, and root passes them
  // all, so root hands the folder to "nobody" and becomes that user first.
  // Nothing when that cannot be done here.
  std::optional<std::string> AsOrdinaryUser(const std::function<std::string()>& Body) {
    int Pipe[2];
    if (pipe(Pipe) != 0) return std::nullopt;
    const pid_t Child = fork();
    if (Child == 0) {
      close(Pipe[0]);
      std::string Out = CannotChangeUser;
      if (geteuid() != 0 || BecomeOwnerOf(Root)) {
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

  std::string Root;

private:
  static constexpr const char* CannotChangeUser = "\x01";
  static bool BecomeOwnerOf(const std::string& Folder) {
    const uid_t Nobody = 65534;
    const gid_t NoGroup = 65534;
    if (lchown(Folder.c_str(), Nobody, NoGroup) != 0) return false;
    for (const auto& E : std::filesystem::recursive_directory_iterator(Folder))
      if (lchown(E.path().c_str(), Nobody, NoGroup) != 0) return false;
    return setgroups(0, nullptr) == 0 && setgid(NoGroup) == 0 && setuid(Nobody) == 0;
  }
};
