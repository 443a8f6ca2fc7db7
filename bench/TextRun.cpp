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

}  // namespace

void RegisterTextRuns() {
  const fs::path Helper = fs::canonical("/proc/self/exe").parent_path() / "vx_ostrel_run";
  if (!fs::exists(Helper)) return;
  for (size_t MiB : {1, 8, 32}) RegisterRun(Helper.string(), MiB << 20);
}
