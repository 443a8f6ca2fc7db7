#include "bench/FileRunBench.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ChildRun.h"
#include "cipherlib/Cipher.h"
#include "bench/FileRunBench.h"
#include "cipherlib/HCMngr.h"
#include "fileapp/FileRun.h"
#include "fileapp/Stages.h"

namespace {

namespace fs = std::filesystem;

// A stage's cipher manager, with a progress handler that hears every chunk.
struct TStage {
  TCipherManager Manager;
  int64_t Reports = 0;
  TStage() { Manager.OnProgress.Code = [this](TObject*, int64_t, int64_t) { ++Reports; }; }
};

// Wall-clock and processor seconds (all threads, user and system) of a
// stretch of the child's work.
struct TTimes {
  double Wall, Cpu;
};

class TStopwatch {
public:
  TStopwatch() : Start(std::chrono::steady_clock::now()), StartCpu(CpuSeconds()) {}
  TTimes Read() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(), CpuSeconds() - StartCpu};
  }

private:
  std::chrono::steady_clock::time_point Start;
  double StartCpu;
};

// memory SIZE: both ciphers over SIZE bytes in memory, chunk by chunk as
// the pipeline does; file PATH: the file program's run of one file; folder
// DIR: its folder encryption run over DIR.
TTimes RunChild(const std::string& What, const std::string& Arg) {
  // The stages as the file program sets them up, keyed from key texts.
  TStage First, Second;
  Brenvik::ChooseStageCiphers(First.Manager, Second.Manager);
  First.Manager.PrepareKey("first stage key");
  Second.Manager.PrepareKey("second stage key");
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
  const Brenvik::TStagePair S = Brenvik::EncryptionStages(First.Manager, Second.Manager);
  const TStopwatch Watch;
  if (What == "file")
    Brenvik::EncryptFileSafely(Brenvik::ResolveTypedFile(Arg), S.First, S.Second);
  else if (What == "folder")
    Brenvik::EncryptFolder(Arg + "/", S.First, S.Second);
  else
    throw std::runtime_error("no such run: " + What);
  const TTimes T = Watch.Read();
  if (First.Reports == 0 || Second.Reports == 0) throw std::runtime_error("a stage reported no progress");
  return T;
}

struct TChildResult {
  TTimes Times;  // of the timed part
  double Whole;  // seconds of the whole child, its start included
  long PeakKiB;
};

// A child of this build prints the times of its own run; of a program from
// elsewhere (an earlier build's folder run) the whole child is timed.
TChildResult Spawn(const std::string& Program, const std::vector<std::string>& Args, bool PrintsTimes) {
  const TChildRun R = SpawnChild(Program, Args);
  TTimes T{R.Seconds, 0};
  if (PrintsTimes && std::sscanf(R.Output.c_str(), "%lf %lf", &T.Wall, &T.Cpu) != 2)
    throw std::runtime_error("the file run said: " + R.Output);
  return {T, R.Seconds, R.PeakKiB};
}

// The data of the runs: kept between passes in VX_BENCH_DATA when it is
// set, otherwise in a folder of this process's own.
fs::path DataDir;
bool OwnDataDir = false;

const fs::path& Data() {
  if (!DataDir.empty()) return DataDir;
  if (const char* Kept = std::getenv("VX_BENCH_DATA")) {
    DataDir = Kept;
    fs::create_directories(DataDir);
    return DataDir;
  }
  std::string Templ = (fs::temp_directory_path() / "vx-bench-XXXXXX").string();
  if (!::mkdtemp(Templ.data())) throw std::runtime_error("cannot make a folder for the file runs");
  DataDir = Templ;
  OwnDataDir = true;
  return DataDir;
}

void WriteVaried(const fs::path& P, size_t Size, uint32_t Seed) {
  std::unique_ptr<FILE, int (*)(FILE*)> F(std::fopen(P.c_str(), "wb"), std::fclose);
  if (!F) throw std::runtime_error("cannot write " + P.string());
  std::vector<uint32_t> Block(std::min<size_t>(1 << 18, (Size + 3) / 4));
  uint32_t X = 0x9E3779B9u ^ Seed;
  for (size_t Done = 0; Done < Size; Done += Block.size() * 4) {
    for (uint32_t& W : Block) {
      X ^= X << 13, X ^= X >> 17, X ^= X << 5;
      W = X;
    }
    const size_t N = std::min(Size - Done, Block.size() * 4);
    if (std::fwrite(Block.data(), 1, N, F.get()) != N) throw std::runtime_error("cannot write " + P.string());
  }
}

// A run encrypts its files in place of the plain ones: their encrypted forms
// take the plain names back for the next run (what the bytes are does not
// matter to the timing).
void RestorePlainNames(const fs::path& Folder) {
  for (const auto& E : fs::directory_iterator(Folder))
    if (E.path().extension() == ".Encrypted") fs::rename(E.path(), fs::path(E.path()).replace_extension());
}

// A folder of Count files of Size bytes each (one file: a folder of its own
// holding "data"), made once.
fs::path DataFolder(size_t Count, size_t Size) {
  const fs::path F = Data() / ("files-" + std::to_string(Count) + "x" + std::to_string(Size));
  if (fs::exists(F)) {
    RestorePlainNames(F);
    size_t Found = 0;
    for (const auto& E : fs::directory_iterator(F)) Found += E.is_regular_file() && E.file_size() == Size;
    if (Found == Count) return F;
    fs::remove_all(F);
  }
  fs::create_directories(F);
  for (size_t I = 0; I < Count; ++I)
    WriteVaried(F / (Count == 1 ? std::string("data") : std::string("f").append(std::to_string(I))), Size,
                static_cast<uint32_t>(I));
  ::sync();
  return F;
}

std::string SizeName(size_t Size) {
  return Size >= (1u << 20) ? std::to_string(Size >> 20) + "MiB" : std::to_string(Size >> 10) + "KiB";
}

// One row: a child coding the data of Count files of Size bytes. How is
// "memory", "file" or "folder" for a run of this build (Program Flag How
// ARG), which times its own run, or "baseline" for an earlier build's folder
// run (Program DIR), which is timed whole.
void RegisterRun(const std::string& Name, const std::string& Program, const std::string& Flag, const std::string& How,
                 size_t Count, size_t Size) {
  benchmark::RegisterBenchmark(
      Name.c_str(),
      [=](benchmark::State& S) {
        const bool Memory = How == "memory", Ours = How != "baseline";
        const fs::path Folder = Memory ? fs::path() : DataFolder(Count, Size);
        const std::string Arg = Memory          ? std::to_string(Size)
                                : How == "file" ? (Folder / "data").string()
                                                : Folder.string();
        const std::vector<std::string> Args = Ours ? std::vector<std::string>{Flag, How, Arg} : std::vector{Arg};
        for (auto _ : S) {
          const TChildResult R = Spawn(Program, Args, Ours);
          if (!Memory) RestorePlainNames(Folder);
          S.SetIterationTime(R.Times.Wall);
          S.counters["PeakRSS_MiB"] = static_cast<double>(R.PeakKiB) / 1024.0;
          // A check on the wall-clock time when other work on the machine
          // stretches it: the processor time of the same stretch.
          if (R.Times.Cpu > 0) S.counters["CPU_s"] = R.Times.Cpu;
          if (!Memory) {
            S.counters["Files_per_s"] = static_cast<double>(Count) / R.Times.Wall;
            // Beside an earlier build's run, which is timed whole, this one
            // is timed whole as well.
            S.counters["Whole_files_per_s"] = static_cast<double>(Count) / R.Whole;
          }
        }
        S.SetBytesProcessed(static_cast<int64_t>(S.iterations() * Count * Size));
      })
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

// The rows of one kind of run over every data set.
struct TDataSet {
  size_t Count, Size;
};
constexpr TDataSet OneFile{1, size_t{256} << 20}, SmallFile{1, size_t{16} << 20}, ManyFiles{1000, size_t{1} << 20},
    ManySmallFiles{10000, size_t{1} << 10};

std::string SetName(const TDataSet& D) {
  return D.Count == 1 ? SizeName(D.Size) : std::to_string(D.Count) + "x" + SizeName(D.Size);
}

}  // namespace

int FileRunChild(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s memory SIZE | file PATH | folder DIR\n", FileRunChildFlag);
    return 2;
  }
  try {
    const TTimes T = RunChild(argv[0], argv[1]);
    std::printf("%.9f %.9f\n", T.Wall, T.Cpu);
    return 0;
  } catch (const std::exception& E) {
    std::printf("%s\n", E.what());
    return 1;
  }
}

void RegisterFileRuns() {
  const fs::path Self = fs::canonical("/proc/self/exe");
  const std::string Me = Self.string();
  RegisterRun("filerun/memory/256MiB", Me, FileRunChildFlag, "memory", 1, OneFile.Size);
  for (const TDataSet& D : {OneFile, SmallFile})
    RegisterRun("filerun/file/" + SetName(D), Me, FileRunChildFlag, "file", D.Count, D.Size);
  // An earlier build's folder run right beside ours: VX_BENCH_BASELINE names
  // a program that encrypts the folder it is given. Which of the two goes
  // first alternates between passes, as for the other libraries.
  const char* Baseline = std::getenv("VX_BENCH_BASELINE");
  const bool TheirsFirst = std::getenv("VX_BENCH_THEIRS_FIRST") != nullptr;
  for (const TDataSet& D : {ManyFiles, ManySmallFiles}) {
    const auto Theirs = [&] {
      if (Baseline) RegisterRun("filerun/baseline/" + SetName(D), Baseline, "", "baseline", D.Count, D.Size);
    };
    if (TheirsFirst) Theirs();
    RegisterRun("filerun/folder/" + SetName(D), Me, FileRunChildFlag, "folder", D.Count, D.Size);
    if (!TheirsFirst) Theirs();
  }
  // Brenvik's window over the same data, in a helper program of the build
  // with the windows.
  const fs::path Window = Self.parent_path() / "vx_brenvik_run";
  if (fs::exists(Window)) {
    RegisterRun("brenvik/window/file/" + SetName(OneFile), Window.string(), BrenvikRunFlag, "file", 1, OneFile.Size);
    for (const TDataSet& D : {ManyFiles, ManySmallFiles})
      RegisterRun("brenvik/window/folder/" + SetName(D), Window.string(), BrenvikRunFlag, "folder", D.Count, D.Size);
  }
}

void RemoveFileRunData() {
  if (OwnDataDir) fs::remove_all(DataDir);
}
