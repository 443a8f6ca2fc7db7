// Encrypts every plain file of a folder with the file run, as a folder run
// of the main window does; the fault-injection test kills it part-way.
#include <cstdio>

#include "Common.h"
#include "Stages.h"
#include "findfile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  Brenvik::TFindFile Finder;
  Finder.FindFiles(std::string(argv[1]) + "/", "*.*");
  const BrenvikTest::TStagePair Stages = BrenvikTest::EncryptStages();
  for (const auto& P : Finder.FoundList())
    if (Brenvik::GetExtension(P) != "Encrypted") Brenvik::EncryptFileSafely(P, Stages.First, Stages.Second);
  return 0;
}
