#include "TextRun.h"

#include <benchmark/benchmark.h>

#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "ChildRun.h"
#include "Gui.h"
#include "TestHook.h"
#include "VexelUtil.h"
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

// A command as the user gives it, and the window painted after it.
double Timed(Ostrel::TForm1& F, TButton& Button) {
  const auto Start = std::chrono::steady_clock::now();
  TestHook::UserClick(Button);
  Application->ProcessMessages();
  F.Window()->repaint();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void RegisterRun(const std::string& Program, size_t Size) {
  const std::string Name = "ostrel/window/" + std::to_string(Size >> 20) + "MiB";
  benchmark::RegisterBenchmark(Name.c_str(), [=](benchmark::State& S) {
    for (auto _ : S) {
      const TChildRun R = SpawnChild(Program, TextRunChildFlag, {std::to_string(Size)});
      double Encrypt = 0, Decrypt = 0;
      if (std::sscanf(R.Output.c_str(), "%lf %lf", &Encrypt, &Decrypt) != 2)
        throw std::runtime_error("the text run said: " + R.Output);
      S.SetIterationTime(Encrypt + Decrypt);
      S.counters["Encrypt_s"] = Encrypt;
      S.counters["Decrypt_s"] = Decrypt;
      S.counters["PeakRSS_MiB"] = static_cast<double>(R.PeakKiB) / 1024.0;
    }
    S.SetBytesProcessed(static_cast<int64_t>(S.iterations() * Size));
  })
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int TextRunChild(int argc, char** argv) {
  if (argc < 1) {
    std::fprintf(stderr, "usage: %s SIZE\n", TextRunChildFlag);
    return 2;
  }
  try {
    // The window's settings go to a folder of the run's own, never the user's.
    std::string Home = (fs::temp_directory_path() / "vx-text-run-XXXXXX").string();
    if (!::mkdtemp(Home.data())) throw std::runtime_error("cannot make a folder for the settings");
    ::setenv("XDG_CONFIG_HOME", (Home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (Home + "/data").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    LibraryStart();
    Application->Initialize();
    double Encrypt = 0, Decrypt = 0;
    bool Same = false;
    {
      auto F = std::make_unique<Ostrel::TForm1>(nullptr);
      Ostrel::Keys.GeneralKey1 = "first stage key";
      Ostrel::Keys.GeneralKey2 = "second stage key";
      F->Show();
      const std::string Plain = PlainText(std::stoull(argv[0]));
      F->Memo1->SetText(Plain);
      Application->ProcessMessages();
      TestHook::TScript Script;  // a failure shows a message box instead of waiting for a user
      Encrypt = Timed(*F, *F->Button1);
      Decrypt = Timed(*F, *F->Button2);
      Same = Script.Messages().empty() && F->Memo1->Text() == Plain;
    }
    fs::remove_all(Home);
    if (!Same) throw std::runtime_error("the window did not give the text back");
    std::printf("%.9f %.9f\n", Encrypt, Decrypt);
    return 0;
  } catch (const std::exception& E) {
    std::printf("%s\n", E.what());
    return 1;
  }
}

void RegisterTextRuns() {
  const std::string Self = fs::canonical("/proc/self/exe").string();
  for (size_t MiB : {1, 8, 32}) RegisterRun(Self, MiB << 20);
}
