// Runs a piece of work in a child process (this benchmark program again, or
// a helper program beside it), so that its peak memory is its own.
#pragma once

#include <string>
#include <vector>

struct TChildRun {
  std::string Output;  // what the child printed
  long PeakKiB;        // its peak resident memory
};

// Program Flag Args...; raises with the child's output when it fails.
TChildRun SpawnChild(const std::string& Program, const std::string& Flag, const std::vector<std::string>& Args);
