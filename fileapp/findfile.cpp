#include "findfile.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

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

bool IsDotEntry(const char* Name) {
  return Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0));
}

// The entry names of a folder in the order the file system gives them.
TStringVector ListFolder(const std::string& Dir) {
  TStringVector Names;
  DIR* D = opendir(Dir.empty() ? "." : Dir.c_str());
  if (!D) return Names;
  while (const dirent* E = readdir(D))
    if (!IsDotEntry(E->d_name)) Names.emplace_back(E->d_name);
  closedir(D);
  return Names;
}

}  // namespace

void TFindFile::FindFiles(const std::string& Folder, const std::string& Mask) {
  FWorkList.clear();
  ScanFolder(Folder + Mask);
  FFoundList = FWorkList;
}

void TFindFile::ScanFolder(const std::string& Pattern) {
  const auto Cut = Pattern.rfind('/') + 1;  // 0 when there is no "/"
  const std::string Dir = Pattern.substr(0, Cut);
  const std::string Mask = Pattern.substr(Cut);
  const TStringVector Names = ListFolder(Dir);

  // Files pass: regular files only. A link is left out: coding it would
  // replace the link and leave its target plain, perhaps outside the folder.
  for (const auto& Name : Names) {
    struct stat St;
    if (MatchesMask(Name, Mask) && lstat((Dir + Name).c_str(), &St) == 0 && S_ISREG(St.st_mode))
      FWorkList.push_back(Dir + Name);
  }
  // Folders pass: hidden folders are not entered, links to folders not followed.
  for (const auto& Name : Names) {
    struct stat St;
    if (Name[0] != '.' && lstat((Dir + Name).c_str(), &St) == 0 && S_ISDIR(St.st_mode))
      ScanFolder(Dir + Name + "/" + Mask);
  }
}

}  // namespace Brenvik
