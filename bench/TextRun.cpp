#include "TextRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "ChildRun.h"

namespace {

namespace fs = std::filesystem;

void RegisterRun(const std::string& Program, size_t Size) {
  const std::string Name = "ostrel/window/" + std::to_string(Size >> 20) + "MiB";
  benchmark::RegisterBenchmark(Name.c_str(),
                               [=](benchmark::State& S) {
                                 for (auto _ : S) {
                                   const TChildRun R = SpawnChild(Program, {TextRunBytesFlag, std::to_string(Size)});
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

// A pasted line of Size characters: the idle window's share of a core and
// the time until a typed key is painted.
void RegisterPasteRun(const std::string& Program, size_t Size) {
  const std::string Name = "ostrel/window/paste-line/" + std::to_string(Size / 1000000) + "MB";
  benchmark::RegisterBenchmark(Name.c_str(),
                               [=](benchmark::State& S) {
                                 for (auto _ : S) {
                                   const TChildRun R = SpawnChild(Program, {"--paste", std::to_string(Size)});
                                   double Idle = 0, Key = 0;
                                   if (std::sscanf(R.Output.c_str(), "idle-cpu %lf key-seconds %lf", &Idle, &Key) != 2)
                                     throw std::runtime_error("the paste run said: " + R.Output);
                                   S.SetIterationTime(Key);
                                   S.counters["IdleCpu_core"] = Idle;
                                   S.counters["Key_ms"] = Key * 1000;
                                   S.counters["PeakRSS_MiB"] = static_cast<double>(R.PeakKiB) / 1024.0;
                                 }
                               })
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

// The encryption of a text of Size bytes pasted and decrypted.
void RegisterPasteDecryptRun(const std::string& Program, size_t Size) {
  const std::string Name = "ostrel/window/paste-decrypt/" + std::to_string(Size >> 20) + "MiB";
  benchmark::RegisterBenchmark(Name.c_str(),
                               [=](benchmark::State& S) {
                                 for (auto _ : S) {
                                   const TChildRun R = SpawnChild(Program, {"--paste-decrypt", std::to_string(Size)});
                                   double Decrypt = 0;
                                   if (std::sscanf(R.Output.c_str(), "decrypt-seconds %lf", &Decrypt) != 1)
                                     throw std::runtime_error("the paste run said: " + R.Output);
                                   S.SetIterationTime(Decrypt);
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

void RegisterTextRuns() {
  const fs::path Helper = fs::canonical("/proc/self/exe").parent_path() / "vx_ostrel_run";
  if (!fs::exists(Helper)) return;
  for (size_t MiB : {1, 8, 32}) RegisterRun(Helper.string(), MiB << 20);
  RegisterPasteRun(Helper.string(), 5000000);
  RegisterPasteDecryptRun(Helper.string(), size_t(32) << 20);
}
