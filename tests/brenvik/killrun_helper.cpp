// Encrypts every plain file of a folder with the file run, as a folder run
// of the main window does; the fault-injection test kills it part-way.
#include <cstdio>

#include "Common.h"
#include "FileRun.h"
#include "Stages.h"
#include "findfile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  Brenvik::TFindFile Finder;
  Brenvik::TFolderTree Tree(Brenvik::OpenFolder(std::string(argv[1]) + "/"));
  Finder.FindFiles(Tree.Root(), "*.*");
  for (const auto& P : Finder.Leftovers()) {
    const Brenvik::TFileRef L = Tree.Resolve(P);
    Brenvik::RemoveLeftover(*L.Folder, L.Name);
  }
  const BrenvikTest::TStagePair Stages = BrenvikTest::EncryptStages();
  for (const auto& P : Finder.FoundList())
    if (Brenvik::GetExtension(P) != "Encrypted") Brenvik::EncryptFileSafely(Tree.Resolve(P), Stages.First, Stages.Second);
  return 0;
}
