// Runs a piece of work in a child process (this benchmark program again, or
// a helper program beside it), so that its peak memory is its own.
#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

struct TChildRun {
  std::string Output;  // what the child printed
  long PeakKiB;        // its peak resident memory
  double Seconds;      // wall-clock time from its start to its end
};

// Program Args...; raises with the child's output when it fails.
TChildRun SpawnChild(const std::string& Program, const std::vector<std::string>& Args);

// Processor seconds of this process so far: all threads, user and system.
inline double CpuSeconds() {
  struct rusage U {};
  ::getrusage(RUSAGE_SELF, &U);
  auto Sec = [](const timeval& T) { return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_usec) * 1e-6; };
  return Sec(U.ru_utime) + Sec(U.ru_stime);
}
