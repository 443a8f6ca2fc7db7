// What the read-ahead and write-behind streams share: blocks of file data
// handed between the caller and one helper thread, the lock and signal that
// hand them over, and the wipe of the blocks at the end.
#pragma once

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/Streams.h"

template <class TBlock, int Count>
class TBlockStream : public TStream {
public:
  static constexpr size_t BlockSize = FileBlockSize;
  static constexpr int BlockCount = Count;

protected:
  // The derived stream has stopped its helper by now. The blocks held file
  // data, plain text in one direction of a run.
  ~TBlockStream() override {
    for (TBlock& B : Blocks) B.Release();
  }

  // Has the helper stop and waits for it; a new helper may start after.
  void StopHelper() {
    if (!Helper.joinable()) return;
    {
      std::lock_guard G(Lock);
      Stop = true;
    }
    Changed.notify_all();
    Helper.join();
    Stop = false;
  }

  // Starts the helper on Run; answers whether it runs. A process may be
  // held to a number of threads it has reached: then the stream goes on
  // without one for the rest of its life instead of trying again for every
  // block.
  template <class TRun>
  bool StartHelper(TRun&& Run) {
    if (NoHelper) return false;
    try {
      Helper = std::thread(std::forward<TRun>(Run));
      return true;
    } catch (const std::system_error&) {
      NoHelper = true;
      return false;
    }
  }

  TBlock Blocks[Count];
  bool Stop = false;      // the helper is to end
  bool NoHelper = false;  // no thread could be started: the caller's does the work
  std::mutex Lock;
  std::condition_variable Changed;
  std::thread Helper;
};
