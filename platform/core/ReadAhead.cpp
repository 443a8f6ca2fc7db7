#include "platform/core/ReadAhead.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "platform/core/StreamTexts.h"

const TClassInfo TReadAheadStream::ClassInfo{"TReadAheadStream", &TStream::ClassInfo};

// Only a file that can be read at any offset can be read again after a
// failure; pipes and the like are read as they are.
TReadAheadStream::TReadAheadStream(TFileStream& ASource)
    : Source(ASource), Pos(ASource.Position()), Direct(!ASource.HoldsData()) {
  if (!Direct) ::posix_fadvise(Source.Handle(), 0, 0, POSIX_FADV_SEQUENTIAL);  // advisory
}

TReadAheadStream::~TReadAheadStream() { StopHelper(); }

void TReadAheadStream::RunHelper(int64_t From) {
  std::unique_lock L(Lock);
  for (;;) {
    Changed.wait(L, [&] { return Filled < BlockCount || Stop; });
    if (Stop) return;
    TBlock& B = Blocks[(Head + Filled) % BlockCount];
    L.unlock();
    size_t Len = 0;
    bool Failed = false;
    try {
      if (!B.Data) B.Data = TakeFileBlock();
      Source.SetPosition(From);
      Len = static_cast<size_t>(Source.Read(B.Data.get(), static_cast<int64_t>(BlockSize)));
    } catch (...) {
      Failed = true;  // the caller reads from here on itself and meets the error there
    }
    L.lock();
    B.Len = Failed ? 0 : Len;
    B.Failed = Failed;
    if (B.Data) B.Used = std::max(B.Used, Failed ? BlockSize : Len);
    From += static_cast<int64_t>(B.Len);
    ++Filled;
    Changed.notify_all();
    // A short block is the end of the file as it was then.
    if (B.Len < BlockSize) return;
  }
}

bool TReadAheadStream::NextBlock() {
  if (Holding) {
    // The head block is the caller's own until it is handed back.
    TBlock& B = Blocks[Head];
    if (HeadOff < B.Len) return true;
    if (B.Len < BlockSize) return false;
    std::lock_guard G(Lock);
    Head = (Head + 1) % BlockCount;
    HeadOff = 0;
    Holding = false;
    --Filled;
    Changed.notify_all();
  }
  if (!Helper.joinable()) {
    // What is left fits in one block: reading it directly costs less than a
    // thread, which matters in a run over many small files.
    if (Source.Size() - Pos <= static_cast<int64_t>(BlockSize)) return false;
    const int64_t From = Pos;
    if (!StartHelper([this, From] { RunHelper(From); })) return false;  // no thread: read directly
  }
  std::unique_lock L(Lock);
  Changed.wait(L, [&] { return Filled > 0; });
  Holding = true;
  return Blocks[Head].Len > 0;
}

int64_t TReadAheadStream::Read(void* Buffer, int64_t Count) {
  auto* P = static_cast<uint8_t*>(Buffer);
  int64_t Done = 0;
  while (Done < Count) {
    if (Direct) {
      Source.SetPosition(Pos);
      const int64_t N = Source.Read(P + Done, Count - Done);
      Pos += N;
      Done += N;
      break;
    }
    if (!NextBlock()) {
      StopHelper();
      Direct = true;
      continue;
    }
    const TBlock& B = Blocks[Head];
    const size_t N = std::min(B.Len - HeadOff, static_cast<size_t>(Count - Done));
    std::memcpy(P + Done, B.Data.get() + HeadOff, N);
    HeadOff += N;
    Pos += static_cast<int64_t>(N);
    Done += static_cast<int64_t>(N);
  }
  return Done;
}

int64_t TReadAheadStream::Write(const void*, int64_t) { return 0; }

int64_t TReadAheadStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t Base = Origin == TSeekOrigin::Beginning ? 0 : Origin == TSeekOrigin::Current ? Pos : Size();
  if (Base + Offset == Pos) return Pos;
  StopHelper();
  for (TBlock& B : Blocks) B.Len = 0, B.Failed = false;
  Head = Filled = 0;
  HeadOff = 0;
  Holding = false;
  Direct = !Source.HoldsData();
  Pos = Source.Seek(Base + Offset, TSeekOrigin::Beginning);  // raises for a place before the start
  return Pos;
}

void TReadAheadStream::SetSize(int64_t) {
  throw EWriteError(FormatMessage(StreamTexts::sFWriteError, Source.FileName()));
}

int64_t TReadAheadStream::Size() { return Source.Size(); }
