// Test fixtures: a temporary folder removed with its contents, and small
// file helpers.
#pragma once

#include <string>
#include <vector>

namespace BrenvikTest {

class TTempFolder {
public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  // The folder's path with a trailing "/".
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& Name) const { return FPath + Name; }

private:
  std::string FPath;
};

void WriteFile(const std::string& Name, const std::string& Data);
std::string ReadFile(const std::string& Name);  // raises when it cannot be read
bool FileExists(const std::string& Name);
void MakeFolder(const std::string& Name);
void RemoveTree(const std::string& Name);
// Names in a folder (without "." and ".."), sorted.
std::vector<std::string> FolderNames(const std::string& Folder);

}  // namespace BrenvikTest
