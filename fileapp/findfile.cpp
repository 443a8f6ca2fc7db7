#include "findfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "FileRun.h"
#include "Streams.h"

namespace Brenvik {

static const TPropList& FindFileProps() {
  static const TPropList P = {
      StringsProperty<TFindFile>("FoundList", &TFindFile::FoundList, &TFindFile::SetFoundList),
  };
  return P;
}
const TComponentClassInfo TFindFile::ClassInfo{{{"TFindFile", &TComponent::ClassInfo}, &FindFileProps},
                                               &CreateComponent<TFindFile>};
static const bool FindFileRegistered = RegisterComponentClass(&TFindFile::ClassInfo);

bool MatchesMask(const std::string& Name, const std::string& Mask) {
  if (fnmatch(Mask.c_str(), Name.c_str(), 0) == 0) return true;
  const bool AnyExtension = Mask.size() >= 2 && Mask.compare(Mask.size() - 2, 2, ".*") == 0;
  return AnyExtension && Name.find('.') == std::string::npos &&
         fnmatch(Mask.substr(0, Mask.size() - 2).c_str(), Name.c_str(), 0) == 0;
}

namespace {

bool IsDotEntry(const char* Name) { return Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0)); }

// The entry names of an open folder in the order the file system gives them.
TStringVector ListFolder(const TFolder& Folder) {
  TStringVector Names;
  const int Fd = ::openat(Folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // the listing's own position
  DIR* D = Fd < 0 ? nullptr : ::fdopendir(Fd);
  if (!D) {
    if (Fd >= 0) ::close(Fd);
    return Names;
  }
  while (const dirent* E = ::readdir(D))
    if (!IsDotEntry(E->d_name)) Names.emplace_back(E->d_name);
  ::closedir(D);
  return Names;
}

}  // namespace

void TFindFile::FindFiles(const std::string& Folder, const std::string& Mask) {
  TFolderRef Root;
  try {
    Root = OpenFolder(Folder);
  } catch (const EStreamError&) {
  }
  FindFiles(Root, Mask);
}

void TFindFile::FindFiles(const TFolderRef& Root, const std::string& Mask) {
  FWorkList.clear();
  FLeftovers.clear();
  if (Root) ScanFolder(Root, Mask);
  FFoundList = FWorkList;
}

void TFindFile::ScanFolder(const TFolderRef& Folder, const std::string& Mask) {
  const TStringVector Names = ListFolder(*Folder);
  const std::string& Dir = Folder->Path();

  // Files pass: regular files only. A link is left out: coding it would
  // replace the link and leave its target plain, perhaps outside the folder.
  TStringVector SubFolders;
  for (const auto& Name : Names) {
    struct stat St;
    if (::fstatat(Folder->Fd(), Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(St.st_mode) && Name[0] != '.') SubFolders.push_back(Name);
    if (!S_ISREG(St.st_mode)) continue;
    if (IsTempFileName(Name))
      FLeftovers.push_back(Dir + Name);
    else if (MatchesMask(Name, Mask))
      FWorkList.push_back(Dir + Name);
  }
  // Folders pass: hidden folders are not entered; each is opened without
  // following a link, so one swapped for a link meanwhile is left out.
  for (const auto& Name : SubFolders)
    if (TFolderRef Sub = OpenSubFolder(Folder, Name)) ScanFolder(Sub, Mask);
}

}  // namespace Brenvik
