// The file collector: full paths of every file in a folder and its
// sub-folders, a folder's own files before those of its sub-folders.
#pragma once

#include <string>
#include <vector>

#include "Component.h"
#include "Folders.h"

namespace Brenvik {

using TStringVector = std::vector<std::string>;

// True when a file name matches a pattern of "*" and "?" wildcards; a
// pattern ending in ".*" also matches names without any dot, so "*.*"
// matches every name.
bool MatchesMask(const std::string& Name, const std::string& Mask);

class TFindFile : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  explicit TFindFile(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  // Folder ends with "/". What cannot be listed is left out; nothing is
  // reported. Only regular files are collected, never the program's own
  // temporary files; links are neither collected nor followed.
  void FindFiles(const std::string& Folder, const std::string& Mask);
  // The same below a folder already open: every sub-folder is opened from
  // its parent without following a link.
  void FindFiles(const TFolderRef& Root, const std::string& Mask);

  // The program's temporary files met by the last search (full paths): a
  // folder run removes those that no run holds any more.
  const TStringVector& Leftovers() const { return FLeftovers; }

  // The paths found by the last search, in the order found. Setting copies
  // the given entries in place of its own.
  const TStringVector& FoundList() const { return FFoundList; }
  void SetFoundList(const TStringVector& List) { FFoundList = List; }

private:
  void ScanFolder(const TFolderRef& Folder, const std::string& Mask);

  TStringVector FFoundList;
  TStringVector FWorkList;
  TStringVector FLeftovers;
};

}  // namespace Brenvik
