// vx_brenvik_run --run file PATH | folder DIR: Brenvik's main window on Qt's
// offscreen platform encrypts one file, or every file of a folder, as a user
// starts it, and prints the seconds of the run (the command and the window
// painted after it) and the processor seconds. vx_bench runs it for its
// window rows beside the file program's run without a window.
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/ChildRun.h"
#include "bench/FileRunBench.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestHook.h"
#include "bench/window/WindowRun.h"
#include "fileapp/Unit1.h"

namespace {

void Run(const std::string& What, const std::string& Path) {
  auto F = std::make_unique<Brenvik::TForm1>(nullptr);
  Brenvik::Keys.UseGeneralKey = true;
  Brenvik::Keys.GeneralKey1 = "first stage key";
  Brenvik::Keys.GeneralKey2 = "second stage key";
  F->Show();
  Application->ProcessMessages();
  TestHook::TScript Script;  // answers the folder chooser; a failure shows its box without waiting
  if (What == "file") {
    TestHook::UserType(*F->OpenFile, Path);
  } else if (What == "folder") {
    Script.Folder(Path);
    TestHook::UserChoose(*F->SelectDirectory1);
  } else {
    throw std::runtime_error("no such run: " + What);
  }
  const size_t Count = Brenvik::FileList.size();
  const double Cpu = CpuSeconds();
  const double Wall = Timed(*F, [&] { TestHook::UserClick(*F->Button1); });
  const std::string Done = "Encrypted " + std::to_string(Count) + " of " + std::to_string(Count) + " file(s)";
  if (!Script.Messages().empty() || F->StatusBar1->Panels(1)->Text() != Done)
    throw std::runtime_error("the run did not finish: " + F->StatusBar1->Panels(1)->Text());
  std::printf("%.9f %.9f\n", Wall, CpuSeconds() - Cpu);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], BrenvikRunFlag) != 0) {
    std::fprintf(stderr, "usage: %s %s file PATH | folder DIR\n", argv[0], BrenvikRunFlag);
    return 2;
  }
  const std::string What = argv[2], Path = argv[3];
  return RunInWindow([&] { Run(What, Path); });
}
