// A stream that writes to a file stream in large blocks on a helper thread,
// so that the caller goes on with its next chunk while the system takes the
// data; where no thread can be started, it writes them on the caller's
// thread. Used by the file runs; reads are left to the file stream itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

#include "platform/core/BlockStream.h"

class TWriteBehindStream : public TBlockStream<TFileBlock, 4> {
public:
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  // Writes go to Dest from its position on; Dest must outlive this stream
  // and is not to be used directly until Drain.
  explicit TWriteBehindStream(TFileStream& Dest);
  // Writes what is still pending (a failure there is lost: call Flush to
  // hear it) and wipes the blocks.
  ~TWriteBehindStream() override;

  // Accepts all Count bytes. A write of the file that failed is raised by the
  // next Write, Read, Seek away from the position, Size, SetSize, Drain or
  // Flush, and by every one after it.
  int64_t Write(const void* Buffer, int64_t Count) override;
  // These first Drain, then act on the file.
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override;

  // Every byte accepted so far is in the file when this returns.
  void Drain();
  // Drain, then the file's Flush.
  void Flush();

private:
  using TBlock = TFileBlock;
  void Submit(bool WaitForRoom);
  void WriteHere();
  void RunHelper();
  void StartWriteback(int64_t Len);
  void RaiseFailure();
  void KeepFailure(std::exception_ptr E);  // under Lock

  TFileStream& Dest;
  int64_t Pos;
  int Fill = 0;     // the block the caller fills
  int Next = 0;     // the block the helper writes next
  int Pending = 0;  // blocks handed over and not yet written
  std::exception_ptr Failure;
  std::atomic<bool> HasFailed{false};  // Failure is set
};
