/*
 * Test fixtures: a uniquely named temporary folder, preferably in /dev/shm, that is removed with
 * its contents when the object goes, plus file helpers that raise std::runtime_error on failure.
 */
#include "TempFolder.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace BrenvikTest {

// A memory file system when there is one: the runs sync every file they
// write, which costs nothing there.
static std::string TempBase() {
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path().string();
}

TTempFolder::TTempFolder() {
  std::string Template = TempBase() + "/brenvik-XXXXXX";
  // mkdtemp replaces the Xs in place and creates the folder with mode 0700.
  if (!mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
  // The trailing slash lets operator/ append a bare name.
  FPath = Template + "/";
}

TTempFolder::~TTempFolder() { RemoveTree(FPath); }

void WriteFile(const std::string& Name, const std::string& Data) {
  std::ofstream F(Name, std::ios::binary | std::ios::trunc);
  F.write(Data.data(), static_cast<std::streamsize>(Data.size()));
  // Checked after the write, so a failed open or short write raises.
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
  // lstat counts a dangling link as existing.
  return lstat(Name.c_str(), &St) == 0;
}

void MakeFolder(const std::string& Name) { std::filesystem::create_directories(Name); }

void RemoveTree(const std::string& Name) {
  std::error_code Ec;
  // The error_code form keeps the destructor from throwing.
  std::filesystem::remove_all(Name, Ec);
}

std::vector<std::string> FolderNames(const std::string& Folder) {
  std::vector<std::string> Names;
  for (const auto& E : std::filesystem::directory_iterator(Folder)) Names.push_back(E.path().filename().string());
  // Directory order is unspecified; sorting makes comparisons stable.
  std::sort(Names.begin(), Names.end());
  return Names;
}

}  // namespace BrenvikTest
