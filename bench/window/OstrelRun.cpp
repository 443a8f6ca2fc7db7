// vx_ostrel_run --bytes SIZE: Ostrel's main window on Qt's offscreen
// platform encrypts a text of SIZE bytes and decrypts it again, each command
// as a user gives it, and prints the seconds of each (the command and the
// window painted after it). vx_bench runs it for its Ostrel rows.
// vx_ostrel_run --paste SIZE: a line of SIZE base-64 characters is pasted
// into the window; prints the share of a core the idle window takes over two
// seconds and the seconds until a key typed into it is painted.
// vx_ostrel_run --paste-decrypt SIZE: the encryption of a text of SIZE bytes
// is pasted and decrypted; prints the seconds and the peak resident MiB.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/TextRun.h"
#include "platform/gui/Gui.h"
#include "tests/ostrel/OstrelStages.h"
#include "cipherlib/Protection.h"
#include "platform/gui/TestHook.h"
#include "bench/window/WindowRun.h"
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

double CpuSeconds() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) + double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
}

double PeakMiB() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return double(U.ru_maxrss) / 1024;
}

void Paste(Ostrel::TForm1& F, const std::string& Text) {
  auto* Q = static_cast<QPlainTextEdit*>(F.Memo1->Handle());
  QGuiApplication::clipboard()->setText(QString::fromStdString(Text));
  // Active and focused, so that the cursor blinks as in a user's window.
  Q->window()->activateWindow();
  Q->setFocus();
  QKeyEvent V(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QApplication::sendEvent(Q, &V);
  Application->ProcessMessages();
}

std::unique_ptr<Ostrel::TForm1> NewWindow() {
  auto F = std::make_unique<Ostrel::TForm1>(nullptr);
  Ostrel::Keys.UseGeneralKey = true;
  Ostrel::Keys.GeneralKey1 = "first stage key";
  Ostrel::Keys.GeneralKey2 = "second stage key";
  F->Show();
  return F;
}

void RunPaste(size_t Size) {
  auto F = NewWindow();
  Paste(*F, std::string(Size, 'Q'));
  // Idle: the cursor blinks and the window repaints what it must.
  const auto Wall = std::chrono::steady_clock::now();
  const double Cpu = CpuSeconds();
  while (std::chrono::steady_clock::now() - Wall < std::chrono::seconds(2)) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double Idle = (CpuSeconds() - Cpu) / 2;
  auto* Q = static_cast<QPlainTextEdit*>(F->Memo1->Handle());
  const double Key = Timed(*F, [&] {
    QKeyEvent K(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(Q, &K);
  });
  if (F->Memo1->Text() != std::string(Size, 'Q') + "a")
    throw std::runtime_error("the window did not give the pasted line back");
  std::printf("idle-cpu %.3f key-seconds %.6f\n", Idle, Key);
}

// A text of Size bytes encrypted elsewhere, pasted, then decrypted.
void RunPasteDecrypt(size_t Size) {
  const std::string Plain = PlainText(Size);
  const std::string Encrypted = OstrelStages::Encrypted(Plain, "first stage key", "second stage key");
  const double Before = PeakMiB();
  auto F = NewWindow();
  Paste(*F, Encrypted);
  TestHook::TScript Script;
  const double Decrypt = Timed(*F, [&] { TestHook::UserClick(*F->Button2); });
  if (!Script.Messages().empty() || F->Memo1->Text() != Plain)
    throw std::runtime_error("the window did not give the pasted text back");
  std::printf("decrypt-seconds %.3f peak-MiB %.0f (peak before the paste %.0f)\n", Decrypt, PeakMiB(), Before);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--paste") == 0) {
    const size_t Size = std::stoull(argv[2]);
    return RunInWindow([Size] { RunPaste(Size); });
  }
  if (argc == 3 && std::strcmp(argv[1], "--paste-decrypt") == 0) {
    const size_t Size = std::stoull(argv[2]);
    return RunInWindow([Size] { RunPasteDecrypt(Size); });
  }
  if (argc != 3 || std::strcmp(argv[1], TextRunBytesFlag) != 0) {
    std::fprintf(stderr, "usage: %s %s SIZE\n", argv[0], TextRunBytesFlag);
    return 2;
  }
  const size_t Size = std::stoull(argv[2]);
  return RunInWindow([Size] { Run(Size); });
}
