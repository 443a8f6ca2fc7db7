#include "bench/TextRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ChildRun.h"

namespace {

namespace fs = std::filesystem;

// One run of the helper with Args per iteration. Read takes what it printed
// into the benchmark's counters and answers the seconds that count; Bytes,
// when not 0, is the amount of text the run coded.
using TReadRun = std::function<double(const std::string& Output, benchmark::State& S)>;

void RegisterChildRun(const std::string& Name, const std::string& Program, const std::vector<std::string>& Args,
                      size_t Bytes, const TReadRun& Read) {
  benchmark::RegisterBenchmark(Name.c_str(),
                               [=](benchmark::State& S) {
                                 for (auto _ : S) {
                                   const TChildRun R = SpawnChild(Program, Args);
                                   S.SetIterationTime(Read(R.Output, S));
                                   S.counters["PeakRSS_MiB"] = static_cast<double>(R.PeakKiB) / 1024.0;
                                 }
                                 if (Bytes) S.SetBytesProcessed(static_cast<int64_t>(S.iterations() * Bytes));
                               })
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

// Encrypte and then Decrypte of a text of Size bytes set in the window.
void RegisterRun(const std::string& Program, size_t Size) {
  RegisterChildRun("ostrel/window/" + std::to_string(Size >> 20) + "MiB", Program,
                   {TextRunBytesFlag, std::to_string(Size)}, Size, [](const std::string& Out, benchmark::State& S) {
                     double Encrypt = 0, Decrypt = 0;
                     if (std::sscanf(Out.c_str(), "%lf %lf", &Encrypt, &Decrypt) != 2)
                       throw std::runtime_error("the text run said: " + Out);
                     S.counters["Encrypt_s"] = Encrypt;
                     S.counters["Decrypt_s"] = Decrypt;
                     return Encrypt + Decrypt;
                   });
}

// A pasted line of Size characters: the idle window's share of a core and
// the time until a typed key is painted.
void RegisterPasteRun(const std::string& Program, size_t Size) {
  RegisterChildRun("ostrel/window/paste-line/" + std::to_string(Size / 1000000) + "MB", Program,
                   {"--paste", std::to_string(Size)}, 0, [](const std::string& Out, benchmark::State& S) {
                     double Idle = 0, Key = 0;
                     if (std::sscanf(Out.c_str(), "idle-cpu %lf key-seconds %lf", &Idle, &Key) != 2)
                       throw std::runtime_error("the paste run said: " + Out);
                     S.counters["IdleCpu_core"] = Idle;
                     S.counters["Key_ms"] = Key * 1000;
                     return Key;
                   });
}

// The encryption of a text of Size bytes pasted and decrypted.
void RegisterPasteDecryptRun(const std::string& Program, size_t Size) {
  RegisterChildRun("ostrel/window/paste-decrypt/" + std::to_string(Size >> 20) + "MiB", Program,
                   {"--paste-decrypt", std::to_string(Size)}, Size, [](const std::string& Out, benchmark::State& S) {
                     double Decrypt = 0;
                     if (std::sscanf(Out.c_str(), "decrypt-seconds %lf", &Decrypt) != 1)
                       throw std::runtime_error("the paste run said: " + Out);
                     S.counters["Decrypt_s"] = Decrypt;
                     return Decrypt;
                   });
}

}  // namespace

void RegisterTextRuns() {
  const fs::path Helper = fs::canonical("/proc/self/exe").parent_path() / "vx_ostrel_run";
  if (!fs::exists(Helper)) return;
  for (size_t MiB : {1, 8, 32}) RegisterRun(Helper.string(), MiB << 20);
  RegisterPasteRun(Helper.string(), 5000000);
  RegisterPasteDecryptRun(Helper.string(), size_t(32) << 20);
}
