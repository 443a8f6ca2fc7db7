// Temporary folders and homes for the tests, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// A fresh folder, removed with its contents when the object goes: in memory
// where the machine has a memory file system, unless it must be on a disk.
class TTempFolder {
public:
  enum TPlace { InMemory, OnDisk };
  explicit TTempFolder(TPlace Place = InMemory);
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  // The folder's path with a trailing "/".
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& Name) const { return FPath + Name; }

private:
  std::string FPath;
};

// A small file system of its own, mounted at disk/ in a fresh folder when
// the machine lets the test mount one (Mounted says whether it did), and
// unmounted when the object goes.
class TTestDisk {
public:
  ~TTestDisk();
  TTestDisk(const TTestDisk&) = delete;
  TTestDisk& operator=(const TTestDisk&) = delete;
  // The mount point's path with a trailing "/".
  std::string Path() const { return Folder / "disk/"; }

  bool Mounted = false;

protected:
  TTestDisk();  // makes the mount point; the derived class mounts

  TTempFolder Folder;
};

// A tmpfs of Size bytes ("64k", say): a disk that is soon full.
class TSmallDisk : public TTestDisk {
public:
  explicit TSmallDisk(const std::string& Size);
};

// A loop device over the file Backing while the object lives, when the
// machine lets the test attach one (Attached says whether it did). It is
// detached when the last descriptor of it closes, also when a test dies.
class TLoopDevice {
public:
  explicit TLoopDevice(const std::string& Backing);
  ~TLoopDevice();
  TLoopDevice(const TLoopDevice&) = delete;
  TLoopDevice& operator=(const TLoopDevice&) = delete;
  bool Attached() const { return FFd >= 0; }
  // "/dev/loopN"
  const std::string& Path() const { return FPath; }

private:
  int FFd = -1;
  std::string FPath;
};

// The working folder is Folder for as long as the object lives, so that a
// relative name a test hands over lands there.
class TWorkingFolder {
public:
  explicit TWorkingFolder(const std::string& Folder);
  ~TWorkingFolder();
  TWorkingFolder(const TWorkingFolder&) = delete;
  TWorkingFolder& operator=(const TWorkingFolder&) = delete;

private:
  std::string Before;
};

// A temporary folder that is the user's config and data home
// (XDG_CONFIG_HOME = config/, XDG_DATA_HOME = data/ in it) for as long as
// the object lives, so that settings never touch the real user's.
class TTempHome : public TTempFolder {
public:
  TTempHome();
  ~TTempHome();
};

void WriteFile(const std::string& Name, const std::string& Data);
std::string ReadFile(const std::string& Name);  // raises when it cannot be read
bool FileExists(const std::string& Name);       // links count, not followed
void MakeFolder(const std::string& Name);
void RemoveTree(const std::string& Name);
// Runs Body in a forked child once Prepare, run there first, has succeeded;
// answers Body's text ("error: " and the message when it raised), or nothing
// when Prepare failed. An alarm ends a child still running after Seconds, so
// that a hang fails the test instead of blocking it; a child that ends by a
// signal answers "error: " and the signal's name.
std::optional<std::string> InChild(const std::function<bool()>& Prepare, const std::function<std::string()>& Body,
                                   unsigned Seconds = 120);

// Names in a folder (without "." and ".."), sorted.
std::vector<std::string> FolderNames(const std::string& Folder);
// The permission bits of a file (links followed).
unsigned FileMode(const std::string& Name);

// Folders nested Depth deep below the folder Root (a path ending in "/"),
// every one named Name, made one level at a time: the path soon grows past
// what the system takes whole. AtLevel runs in each new folder with its
// level (0 just below Root) and descriptor. Answers the deepest one's path.
std::string MakeNestedFolders(const std::string& Root, size_t Depth, const std::string& Name,
                              const std::function<void(size_t Level, int Folder)>& AtLevel = {});
// Goes down the same folders again, running AtLevel in each; false when one
// cannot be opened.
bool VisitNestedFolders(const std::string& Root, size_t Depth, const std::string& Name,
                        const std::function<void(size_t Level, int Folder)>& AtLevel);
void WriteFileAt(int Folder, const std::string& Name, const std::string& Data);
std::string ReadFileAt(int Folder, const std::string& Name);  // raises when it cannot be read
std::vector<std::string> FolderNamesAt(int Folder);           // sorted, without "." and ".."

// While it lives, file access is checked as the user "nobody" when root
// runs the test, since root passes every permission bit; anyone else is
// checked as themselves already. The folders used must let others in.
class TAsNobody {
public:
  TAsNobody();
  ~TAsNobody();
  TAsNobody(const TAsNobody&) = delete;
  TAsNobody& operator=(const TAsNobody&) = delete;
  // False when root could not become "nobody" here.
  bool Active() const { return FActive; }

private:
  bool FSwitched = false;
  bool FActive = true;
};

// A test with its own folder Dir.
class TempFolderTest : public ::testing::Test {
protected:
  std::string Path(const std::string& Name) const { return Dir / Name; }
  void Put(const std::string& Name, const std::string& Data) const { WriteFile(Dir / Name, Data); }
  std::string Get(const std::string& Name) const { return ReadFile(Dir / Name); }

  TTempFolder Dir;
};

// A test with its own home folder.
class TempHomeTest : public ::testing::Test {
protected:
  // Runs Body in a child process as an ordinary user who owns the home
  // folder, and answers Body's text ("error: " and the message when it
  // raised). File modes are what such a test is about, and root passes them
  // all, so root hands the folder to "nobody" and becomes that user first.
  // Nothing when that cannot be done here.
  std::optional<std::string> AsOrdinaryUser(const std::function<std::string()>& Body) const;

  TTempHome Home;
};

}  // namespace TestSupport
