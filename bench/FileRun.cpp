#include "FileRun.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "Cipher.h"
#include "HCMngr.h"

namespace {

namespace fs = std::filesystem;

// The two stages of the file program, with their own keys.
const char* const StageClasses[2] = {"Q128", "Blowfish"};
const char* const StageKeys[2] = {"first stage key", "second stage key"};

// A stage as the file program sets it up: a cipher manager keyed from a key
// text, with a progress handler that hears every chunk.
struct TStage {
  TCipherManager Manager;
  int64_t Reports = 0;
  explicit TStage(int I) {
    if (!FindCipherClass(StageClasses[I])) throw std::runtime_error(std::string("no cipher class ") + StageClasses[I]);
    Manager.SetAlgorithm(StageClasses[I]);
    Manager.PrepareKey(StageKeys[I]);
    Manager.OnProgress.Code = [this](TObject*, int64_t, int64_t) { ++Reports; };
  }
};

// Wall-clock and processor seconds (all threads, user and system) of a
// stretch of the child's work.
struct TTimes {
  double Wall, Cpu;
};

class TStopwatch {
public:
  TStopwatch() : Start(std::chrono::steady_clock::now()), StartCpu(CpuNow()) {}
  TTimes Read() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(), CpuNow() - StartCpu};
  }

private:
  static double CpuNow() {
    struct rusage U {};
    ::getrusage(RUSAGE_SELF, &U);
    auto Sec = [](const timeval& T) { return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_usec) * 1e-6; };
    return Sec(U.ru_utime) + Sec(U.ru_stime);
  }
  std::chrono::steady_clock::time_point Start;
  double StartCpu;
};

// file SOURCE DIR: both stages from SOURCE into DIR; memory SIZE: both
// ciphers over SIZE bytes in memory, chunk by chunk as the pipeline does.
TTimes RunChild(const std::string& What, const std::string& Arg, const std::string& Dir) {
  TStage First(0), Second(1);
  if (What == "memory") {
    const size_t Size = std::stoull(Arg);
    std::vector<uint8_t> Data(Size, 0x5A);
    const TStopwatch Watch;
    for (TCipher* C : {First.Manager.CipherInstance(), Second.Manager.CipherInstance()}) {
      C->ResetChain();
      for (size_t At = 0; At < Size; At += 4096) {
        const auto N = static_cast<int32_t>(std::min<size_t>(4096, Size - At));
        C->EncipherBuffer(Data.data() + At, Data.data() + At, N);
      }
    }
    const TTimes T = Watch.Read();
    benchmark::DoNotOptimize(Data.data());
    return T;
  }
  const std::string Between = Dir + "/between.tmp", Out = Dir + "/out.Encrypted";
  const TStopwatch Watch;
  // As the file program does: the intermediate file is made and held open
  // first, the first stage leaves it to the system, and it is forced to the
  // disk once the second stage has read it.
  const int Held = ::open(Between.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Held < 0) throw std::runtime_error("cannot create " + Between);
  First.Manager.EncipherFile(Arg, Between, TFileSync::Written);
  Second.Manager.EncipherFile(Between, Out);
  const bool Forced = ::fsync(Held) == 0;
  ::close(Held);
  if (!Forced) throw std::runtime_error("cannot force " + Between + " to the disk");
  if (First.Reports == 0 || Second.Reports == 0) throw std::runtime_error("a stage reported no progress");
  // Removing the files afterwards is not part of the coding.
  const TTimes T = Watch.Read();
  fs::remove(Between);
  fs::remove(Out);
  return T;
}

struct TChildResult {
  TTimes Times;  // of the timed part
  long PeakKiB;
};

TChildResult Spawn(const std::string& Program, const std::vector<std::string>& Args) {
  const TChildRun R = SpawnChild(Program, FileRunChildFlag, Args);
  TTimes T{};
  if (std::sscanf(R.Output.c_str(), "%lf %lf", &T.Wall, &T.Cpu) != 2)
    throw std::runtime_error("the file run said: " + R.Output);
  return {T, R.PeakKiB};
}

fs::path DataDir;

// A file of Size bytes of varied data, made once per process.
std::string DataFile(size_t Size) {
  if (DataDir.empty()) {
    std::string Templ = (fs::temp_directory_path() / "vx-bench-XXXXXX").string();
    if (!::mkdtemp(Templ.data())) throw std::runtime_error("cannot make a folder for the file runs");
    DataDir = Templ;
  }
  const fs::path P = DataDir / ("data-" + std::to_string(Size));
  if (fs::exists(P) && fs::file_size(P) == Size) return P.string();
  std::unique_ptr<FILE, int (*)(FILE*)> F(std::fopen(P.c_str(), "wb"), std::fclose);
  if (!F) throw std::runtime_error("cannot write " + P.string());
  std::vector<uint32_t> Block(1 << 18);
  uint32_t X = 0x9E3779B9u;
  for (size_t Done = 0; Done < Size; Done += Block.size() * 4) {
    for (uint32_t& W : Block) {
      X ^= X << 13, X ^= X >> 17, X ^= X << 5;
      W = X;
    }
    const size_t N = std::min(Size - Done, Block.size() * 4);
    if (std::fwrite(Block.data(), 1, N, F.get()) != N) throw std::runtime_error("cannot write " + P.string());
  }
  return P.string();
}

void RegisterRun(const std::string& Program, const std::string& What, size_t Size) {
  const std::string Name = "filerun/" + What + "/" + std::to_string(Size >> 20) + "MiB";
  benchmark::RegisterBenchmark(Name.c_str(), [=](benchmark::State& S) {
    const std::string Source = What == "file" ? DataFile(Size) : std::to_string(Size);
    for (auto _ : S) {
      TChildResult R = Spawn(Program, {What, Source, DataDir.empty() ? "." : DataDir.string()});
      S.SetIterationTime(R.Times.Wall);
      S.counters["PeakRSS_MiB"] = static_cast<double>(R.PeakKiB) / 1024.0;
      // A check on the wall-clock time when other work on the machine
      // stretches it: the processor time of the same stretch.
      S.counters["CPU_s"] = R.Times.Cpu;
    }
    S.SetBytesProcessed(static_cast<int64_t>(S.iterations() * Size));
  })
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int FileRunChild(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s file SOURCE DIR | memory SIZE DIR\n", FileRunChildFlag);
    return 2;
  }
  try {
    const TTimes T = RunChild(argv[0], argv[1], argv[2]);
    std::printf("%.9f %.9f\n", T.Wall, T.Cpu);
    return 0;
  } catch (const std::exception& E) {
    std::printf("%s\n", E.what());
    return 1;
  }
}

void RegisterFileRuns() {
  const std::string Self = fs::canonical("/proc/self/exe").string();
  RegisterRun(Self, "memory", size_t{256} << 20);
  RegisterRun(Self, "file", size_t{256} << 20);
  RegisterRun(Self, "file", size_t{16} << 20);
}

void RemoveFileRunData() {
  if (!DataDir.empty()) fs::remove_all(DataDir);
}
