// Points the user's config and data folders at a fresh temporary folder for
// the length of one test, and removes it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

  std::string Root;
};
