// What the file-run tests and the window tests both need around a run: the
// step hook set for a scope, and a run in a child process under a lower
// open-file limit.
#pragma once

#include <sys/resource.h>

#include <functional>
#include <string>

#include "fileapp/FileRun.h"
#include "tests/support/TempFolder.h"

namespace BrenvikTest {

// Sets the run's test hook for the life of the object.
struct THook {
  explicit THook(Brenvik::TRunStepHook H) { Brenvik::RunStepHook = std::move(H); }
  ~THook() { Brenvik::RunStepHook = {}; }
};

// Runs Body in a child process whose open-file limit is Limit, and answers
// Body's text ("error: " and the message when it raised).
inline std::string WithOpenFileLimit(rlim_t Limit, const std::function<std::string()>& Body) {
  const rlimit L{Limit, Limit};
  return TestSupport::InChild([&] { return setrlimit(RLIMIT_NOFILE, &L) == 0; }, Body)
      .value_or("error: the child could not lower its open-file limit or ended abnormally");
}

}  // namespace BrenvikTest
