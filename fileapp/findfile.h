// The file collector: full paths of every file in a folder and its
// sub-folders, a folder's own files before those of its sub-folders.
#pragma once

#include <string>
#include <vector>

#include "Component.h"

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
  // reported.
  void FindFiles(const std::string& Folder, const std::string& Mask);

  // The paths found by the last search, in the order found. Setting copies
  // the given entries in place of its own.
  const TStringVector& FoundList() const { return FFoundList; }
  void SetFoundList(const TStringVector& List) { FFoundList = List; }

private:
  void ScanFolder(const std::string& Pattern);

  TStringVector FFoundList;
  TStringVector FWorkList;
};

}  // namespace Brenvik
