// vx_ostrel_run --bytes SIZE: Ostrel's main window on Qt's offscreen
// platform encrypts a text of SIZE bytes and decrypts it again, each command
// as a user gives it, and prints the seconds of each (the command and the
// window painted after it). vx_bench runs it for its Ostrel rows.
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "../TextRun.h"
#include "Gui.h"
#include "TestHook.h"
#include "VexelUtil.h"
#include "WindowRun.h"
#include "textapp/Unit1.h"

namespace {

namespace fs = std::filesystem;

// Lines of ordinary text, as a user's text would be.
std::string PlainText(size_t Size) {
  static const std::string Line =
      "Meet me at the old mill at six; bring the second key and the map of the north road.\r\n";
  std::string T;
  T.reserve(Size + Line.size());
  while (T.size() < Size) T += Line;
  T.resize(Size);
  return T;
}

// Both commands over a text of Size bytes; the text must come back.
void Run(size_t Size) {
  // The window reads the stored settings as it is made: the keys come after.
  auto F = std::make_unique<Ostrel::TForm1>(nullptr);
  Ostrel::Keys.UseGeneralKey = true;
  Ostrel::Keys.GeneralKey1 = "first stage key";
  Ostrel::Keys.GeneralKey2 = "second stage key";
  F->Show();
  const std::string Plain = PlainText(Size);
  F->Memo1->SetText(Plain);
  Application->ProcessMessages();
  TestHook::TScript Script;  // a failure shows its message box without waiting for a user
  const double Encrypt = Timed(*F, [&] { TestHook::UserClick(*F->Button1); });
  const double Decrypt = Timed(*F, [&] { TestHook::UserClick(*F->Button2); });
  if (!Script.Messages().empty() || F->Memo1->Text() != Plain)
    throw std::runtime_error("the window did not give the text back");
  std::printf("%.9f %.9f\n", Encrypt, Decrypt);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], TextRunBytesFlag) != 0) {
    std::fprintf(stderr, "usage: %s %s SIZE\n", argv[0], TextRunBytesFlag);
    return 2;
  }
  const size_t Size = std::stoull(argv[2]);
  return RunInWindow([Size] { Run(Size); });
}
