// The file collector: full paths of every file in a folder and its
// sub-folders, a folder's own files before those of its sub-folders.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "fileapp/Folders.h"

namespace Brenvik {

using TStringVector = std::vector<std::string>;

// True when a file name matches a pattern of "*" and "?" wildcards; a
// pattern ending in ".*" also matches names without any dot, so "*.*"
// matches every name.
bool MatchesMask(const std::string& Name, const std::string& Mask);

// What a search met but could not read: a folder it could not open or list
// (Path ends with "/"), or an entry it could not tell a file from a folder.
struct TLeftOut {
  std::string Path;
  std::string Reason;  // the system's
  bool IsFolder() const { return !Path.empty() && Path.back() == '/'; }
};
using TLeftOutList = std::vector<TLeftOut>;

// "2 folder(s)", "1 file(s)" or "2 folder(s) and 1 file(s)".
std::string LeftOutCount(const TLeftOutList& LeftOut);
// Tells the user what a run left out, naming the first few with the reason.
std::string LeftOutMessage(const TLeftOutList& LeftOut, bool Encrypt);

// Points of a search at which a test may change the folder under it, as
// another user of the folder could: a folder's entries have been listed and
// are about to be looked at (Path: that folder), or a sub-folder is about to
// be opened (Path: the sub-folder). Paths end with "/".
enum class TSearchStep { Listed, OpenFolder };
using TSearchStepHook = std::function<void(TSearchStep Step, const std::string& Path)>;
extern TSearchStepHook SearchStepHook;

class TFindFile : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  explicit TFindFile(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  // Folder ends with "/". What cannot be listed is left out, and noted in
  // LeftOut, as is a sub-folder or file that is gone (renamed or removed)
  // by the time it is looked at or opened. Only regular files are
  // collected, never the program's own temporary files; links are neither
  // collected nor followed.
  void FindFiles(const std::string& Folder, const std::string& Mask);
  // The same below a folder already open: every sub-folder is opened from
  // its parent without following a link. However deep the tree, the walk
  // holds no more than a few descriptors.
  void FindFiles(const TFolderRef& Root, const std::string& Mask);

  // The folder the last search was given, held open (null when it could not
  // be opened).
  const TFolderRef& Root() const { return FRoot; }
  // What the last search could not read, in the order met.
  const TLeftOutList& LeftOut() const { return FLeftOut; }

  // The program's temporary files met by the last search (full paths): a
  // folder run removes those that no run holds any more.
  const TStringVector& Leftovers() const { return FLeftovers; }

  // The paths found by the last search, in the order found. Setting copies
  // the given entries in place of its own.
  const TStringVector& FoundList() const { return FFoundList; }
  void SetFoundList(const TStringVector& List) { FFoundList = List; }

private:
  class TWalk;

  TStringVector FFoundList;
  TStringVector FWorkList;
  TStringVector FLeftovers;
  TLeftOutList FLeftOut;
  TFolderRef FRoot;
};

}  // namespace Brenvik
