#include "fileapp/findfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileapp/FileRun.h"
#include "platform/core/Streams.h"

namespace Brenvik {

TSearchStepHook SearchStepHook;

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

std::string LeftOutCount(const TLeftOutList& LeftOut) {
  size_t Folders = 0;
  for (const TLeftOut& L : LeftOut) Folders += L.IsFolder();
  const size_t Files = LeftOut.size() - Folders;
  const std::string FolderText = std::to_string(Folders) + " folder(s)", FileText = std::to_string(Files) + " file(s)";
  if (Folders && Files) return FolderText + " and " + FileText;
  return Folders ? FolderText : FileText;
}

std::string LeftOutMessage(const TLeftOutList& LeftOut, bool Encrypt) {
  constexpr size_t Named = 5;
  std::string Text = LeftOutCount(LeftOut) + " could not be read and were left out of the " +
                     (Encrypt ? "encryption" : "decryption") + ":\r\n";
  for (size_t I = 0; I < LeftOut.size() && I < Named; ++I) Text += "\r\n" + LeftOut[I].Path + ": " + LeftOut[I].Reason;
  if (LeftOut.size() > Named) Text += "\r\nand " + std::to_string(LeftOut.size() - Named) + " more.";
  return Text;
}

namespace {

using TEntry = TFolderEntry;

std::string ReasonOf(int Err) { return Err == ELOOP ? "it was replaced by a symbolic link" : std::strerror(Err); }

}  // namespace

// The depth-first walk, kept on a stack of its own instead of the call
// stack, so that no depth can exhaust it. Only the folder being read is held
// open (and the root, by the caller); the way back up is through "..", which
// must lead to the very folder that was entered on the way down.
class TFindFile::TWalk {
public:
  TWalk(TFindFile& AOwner, const TFolderRef& ARoot, const std::string& AMask)
      : Owner(AOwner), Root(ARoot), Mask(AMask), Dir(ARoot->Path()) {}

  void Run() {
    Levels.push_back({"", IdOf(Root->Fd()), Dir.size(), {}, 0});
    Scan(Root->Fd());
    while (!Levels.empty()) {
      TLevel& Top = Levels.back();
      if (Top.Next < Top.SubFolders.size())
        Enter(std::string(Top.SubFolders[Top.Next++]));
      else
        Leave();
    }
  }

private:
  // A folder on the way from the root to the one being read.
  struct TLevel {
    std::string Name;  // in its parent
    TFileId Id;
    size_t PathSize;           // of Dir while in it
    TStringVector SubFolders;  // in the order listed
    size_t Next;               // the first not yet entered
  };

  int TopFd() const { return Levels.size() == 1 ? Root->Fd() : Cur.Get(); }

  void Enter(const std::string& Name) {
    Dir.resize(Levels.back().PathSize);
    const std::string Path = Dir + Name + "/";
    if (TopFd() < 0) return LeaveOut(Path, Lost);
    Step(TSearchStep::OpenFolder, Path);
    // Noted also when it is gone since it was listed: renamed, its files
    // live on under another name, uncollected.
    TFd Sub(OpenFolderAt(TopFd(), Name));
    if (!Sub) return LeaveOut(Path, ReasonOf(errno));
    Levels.push_back({Name, IdOf(Sub.Get()), Path.size(), {}, 0});
    Cur = std::move(Sub);
    Dir = Path;
    Scan(Cur.Get());
  }

  void Leave() {
    Levels.pop_back();
    if (Levels.size() <= 1) {
      Cur = TFd();
      return;
    }
    TFd Up(Cur ? OpenFolderAt(Cur.Get(), "..") : -1);
    if (Up && IdOf(Up.Get()) == Levels.back().Id)
      Cur = std::move(Up);
    else
      Cur = Reopen();
  }

  // The folder climbed back to, reached once more from the root by name,
  // for when ".." leads elsewhere (the folder just read was moved
  // meanwhile): each folder on the way must be the one entered before.
  TFd Reopen() {
    TFd Fd;
    for (size_t I = 1; I < Levels.size(); ++I) {
      TFd Next(OpenFolderAt(I == 1 ? Root->Fd() : Fd.Get(), Levels[I].Name));
      if (!Next || IdOf(Next.Get()) != Levels[I].Id) return TFd();
      Fd = std::move(Next);
    }
    return Fd;
  }

  // Files pass over the open folder Dir; its sub-folders are noted for the
  // folders pass, hidden ones left out.
  void Scan(int Fd) {
    std::vector<TEntry> Entries;
    if (!ListFolder(Fd, Entries)) {
      LeaveOut(Dir, std::strerror(errno));
      if (Entries.empty()) return;
    }
    Step(TSearchStep::Listed, Dir);
    TStringVector& SubFolders = Levels.back().SubFolders;
    for (const TEntry& E : Entries) {
      struct stat St;
      if (::fstatat(Fd, E.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0) {
        NotStated(E, errno);  // also one gone since the listing: renamed, it is not collected
        continue;
      }
      if (S_ISDIR(St.st_mode) && E.Name[0] != '.') SubFolders.push_back(E.Name);
      // A link is left out: coding it would replace the link and leave its
      // target plain, perhaps outside the folder.
      if (!S_ISREG(St.st_mode)) continue;
      if (IsTempFileName(E.Name))
        Owner.FLeftovers.push_back(Dir + E.Name);
      else if (MatchesMask(E.Name, Mask))
        Owner.FWorkList.push_back(Dir + E.Name);
    }
  }

  // An entry that could not be looked at counts as left out when it would
  // have been collected or entered, as far as its listed type tells.
  void NotStated(const TEntry& E, int Err) {
    if (E.Type == DT_DIR) {
      if (E.Name[0] != '.') LeaveOut(Dir + E.Name + "/", std::strerror(Err));
    } else if ((E.Type == DT_REG || E.Type == DT_UNKNOWN) && !IsTempFileName(E.Name) && MatchesMask(E.Name, Mask)) {
      LeaveOut(Dir + E.Name, std::strerror(Err));
    }
  }

  void LeaveOut(const std::string& Path, const std::string& Reason) { Owner.FLeftOut.push_back({Path, Reason}); }

  static void Step(TSearchStep S, const std::string& Path) {
    if (SearchStepHook) SearchStepHook(S, Path);
  }

  static constexpr const char* Lost = "its parent folder was moved during the search";

  TFindFile& Owner;
  const TFolderRef& Root;
  const std::string& Mask;
  std::string Dir;  // the path of the folder being read
  std::vector<TLevel> Levels;
  TFd Cur;  // the top level's folder when below the root; none when it could not be reached again
};

void TFindFile::FindFiles(const std::string& Folder, const std::string& Mask) {
  TFolderRef Root = TryOpenFolder(Folder);
  const int Err = errno;
  FindFiles(Root, Mask);
  if (!Root) FLeftOut.push_back({Folder, std::strerror(Err)});
}

void TFindFile::FindFiles(const TFolderRef& Root, const std::string& Mask) {
  FWorkList.clear();
  FLeftovers.clear();
  FLeftOut.clear();
  FRoot = Root;
  if (Root) TWalk(*this, Root, Mask).Run();
  FFoundList = FWorkList;
}

}  // namespace Brenvik
