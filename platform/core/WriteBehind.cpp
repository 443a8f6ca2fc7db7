#include "platform/core/WriteBehind.h"

#include <fcntl.h>

#include <cstring>
#include <system_error>

const TClassInfo TWriteBehindStream::ClassInfo{"TWriteBehindStream", &TStream::ClassInfo};

TWriteBehindStream::TWriteBehindStream(TFileStream& ADest) : Dest(ADest), Pos(ADest.Position()) {}

TWriteBehindStream::~TWriteBehindStream() {
  try {
    Drain();
  } catch (...) {
  }
  StopHelper();
}

// Called for every write: the lock is taken only once a write has failed.
void TWriteBehindStream::RaiseFailure() {
  if (!HasFailed.load(std::memory_order_acquire)) return;
  std::lock_guard G(Lock);
  std::rethrow_exception(Failure);
}

void TWriteBehindStream::KeepFailure(std::exception_ptr E) {
  if (Failure) return;
  Failure = E;
  HasFailed.store(true, std::memory_order_release);
}

int64_t TWriteBehindStream::Write(const void* Buffer, int64_t Count) {
  RaiseFailure();
  const auto* P = static_cast<const uint8_t*>(Buffer);
  for (int64_t Left = Count; Left > 0;) {
    TBlock& B = Blocks[Fill];
    if (!B.Data) B.Data = TakeFileBlock();
    const size_t N = std::min<size_t>(static_cast<size_t>(Left), BlockSize - B.Len);
    std::memcpy(B.Data.get() + B.Len, P, N);
    B.Len += N;
    if (B.Len > B.Used) B.Used = B.Len;
    P += N;
    Left -= static_cast<int64_t>(N);
    if (B.Len == BlockSize) Submit(true);
  }
  Pos += Count > 0 ? Count : 0;
  return Count > 0 ? Count : 0;
}

// Hands the filled block to the helper and moves on to the next one, waiting
// for it to be written first when all blocks are in use. Where no helper can
// be started, the block is written here.
void TWriteBehindStream::Submit(bool WaitForRoom) {
  if (!Helper.joinable() && !StartHelper([this] { RunHelper(); })) return WriteHere();
  std::unique_lock L(Lock);
  ++Pending;
  Fill = (Fill + 1) % BlockCount;
  Changed.notify_all();
  if (WaitForRoom) Changed.wait(L, [&] { return Pending < BlockCount; });
  if (Failure) std::rethrow_exception(Failure);
}

// Writes the block being filled on the caller's thread; its failure is kept
// for the calls after it, as a helper's would be.
void TWriteBehindStream::WriteHere() {
  TBlock& B = Blocks[Fill];
  const size_t N = B.Len;
  B.Len = 0;
  try {
    Dest.WriteBuffer(B.Data.get(), static_cast<int64_t>(N));
  } catch (...) {
    std::lock_guard G(Lock);
    KeepFailure(std::current_exception());
    throw;
  }
}

void TWriteBehindStream::RunHelper() {
  std::unique_lock L(Lock);
  for (;;) {
    Changed.wait(L, [&] { return Pending > 0 || Stop; });
    if (Pending == 0) return;
    TBlock& B = Blocks[Next];
    // After a failure the rest is not written: the file ends where it failed.
    if (!Failure) {
      L.unlock();
      std::exception_ptr Failed;
      try {
        Dest.WriteBuffer(B.Data.get(), static_cast<int64_t>(B.Len));
        StartWriteback(static_cast<int64_t>(B.Len));
      } catch (...) {
        Failed = std::current_exception();
      }
      L.lock();
      if (Failed) KeepFailure(Failed);
    }
    B.Len = 0;
    Next = (Next + 1) % BlockCount;
    --Pending;
    Changed.notify_all();
  }
}

// Has the system start writing the block just written out to the disk, so
// that the flush at the end of a run finds little left to do. Advisory: its
// failures are the flush's to report.
void TWriteBehindStream::StartWriteback(int64_t Len) {
#if defined(__linux__)
  const int64_t End = Dest.Position();
  ::sync_file_range(Dest.Handle(), End - Len, Len, SYNC_FILE_RANGE_WRITE);
#else
  (void)Len;
#endif
}

void TWriteBehindStream::Drain() {
  if (Blocks[Fill].Len > 0) {
    // No helper yet (the file fits in one block) or none to be had: the
    // block is written here.
    if (Helper.joinable())
      Submit(false);
    else
      WriteHere();
  }
  std::unique_lock L(Lock);
  Changed.wait(L, [&] { return Pending == 0; });
  if (Failure) std::rethrow_exception(Failure);
}

void TWriteBehindStream::Flush() {
  Drain();
  Dest.Flush();
}

int64_t TWriteBehindStream::Read(void* Buffer, int64_t Count) {
  Drain();
  const int64_t N = Dest.Read(Buffer, Count);
  Pos = Dest.Position();
  return N;
}

int64_t TWriteBehindStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Staying where the writes go costs nothing.
  if ((Origin == TSeekOrigin::Current && Offset == 0) || (Origin == TSeekOrigin::Beginning && Offset == Pos))
    return Pos;
  Drain();
  Pos = Dest.Seek(Offset, Origin);
  return Pos;
}

void TWriteBehindStream::SetSize(int64_t NewSize) {
  Drain();
  Dest.SetSize(NewSize);
}

int64_t TWriteBehindStream::Size() {
  Drain();
  return Dest.Size();
}
