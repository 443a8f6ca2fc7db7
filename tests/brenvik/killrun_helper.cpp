// Encrypts every plain file of a folder with the file run, as a folder run
// of the main window does; the fault-injection test kills it part-way. What
// the run could not read is told on the error output, and the exit status
// is then 3.
#include <cstdio>
#include <string>

#include "fileapp/FileRun.h"
#include "tests/brenvik/TestStages.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const Brenvik::TStagePair Stages = BrenvikTest::EncryptStages();
  const Brenvik::TLeftOutList LeftOut = Brenvik::EncryptFolder(std::string(argv[1]) + "/", Stages.First, Stages.Second);
  if (LeftOut.empty()) return 0;
  std::fprintf(stderr, "%s\n", Brenvik::LeftOutMessage(LeftOut, true).c_str());
  return 3;
}
