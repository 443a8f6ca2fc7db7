#include "platform/core/Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/SecureMemory.h"
#include "platform/core/StreamTexts.h"

const TClassInfo TStream::ClassInfo{"TStream", &TObject::ClassInfo};
const TClassInfo TFileStream::ClassInfo{"TFileStream", &TStream::ClassInfo};
const TClassInfo TMemoryStream::ClassInfo{"TMemoryStream", &TStream::ClassInfo};

namespace {
bool IsDataFile(int Fd) {
  struct stat St;
  return ::fstat(Fd, &St) == 0 && (S_ISREG(St.st_mode) || S_ISBLK(St.st_mode));
}

std::string WithReason(std::string_view Fmt, const std::string& Name, int Err) {
  return FormatMessage(Fmt, Name) + ": " + std::strerror(Err);
}

// Repeats one read or write call (Step, given the bytes done so far) until
// Count bytes have moved or the file ends, moving Pos along. A call cut short
// by a signal is made again; a refused one raises TError with the reason.
template <class TError, class TStep>
int64_t Transfer(int64_t Count, int64_t& Pos, std::string_view Fmt, const std::string& Name, TStep Step) {
  int64_t Done = 0;
  while (Done < Count) {
    const ssize_t N = Step(Done);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) throw TError(WithReason(Fmt, Name, errno));
    if (N == 0) break;
    Done += N;
    Pos += N;
  }
  return Done;
}
}  // namespace

const char* NotRegularReason(mode_t Mode) {
  if (S_ISDIR(Mode)) return "it is a folder";
  if (S_ISFIFO(Mode)) return "it is a FIFO";
  if (S_ISCHR(Mode) || S_ISBLK(Mode)) return "it is a device";
  if (S_ISSOCK(Mode)) return "it is a socket";
  return "it is not a regular file";
}

int64_t TStream::Size() {
  int64_t Here = Position();
  int64_t End = Seek(0, TSeekOrigin::End);
  SetPosition(Here);
  return End;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

// ---------------------------------------------------------------- file stream

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode, const TFileStream* Other) : Name(FileName) {
  const bool Create = (Mode & fmCreate) == fmCreate;
  const bool RegularOnly = (Mode & fmRegularOnly) != 0;
  auto Refuse = [&](const std::string& Reason) -> void {
    std::string Msg =
        FormatMessage(Create ? StreamTexts::sFCreateError : StreamTexts::sFOpenError, FileName) + ": " + Reason;
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    if (Create) throw EFCreateError(Msg);
    throw EFOpenError(Msg);
  };
  auto Raise = [&](int Err) -> void {
    struct stat St;
    if (Err == EWOULDBLOCK) Refuse("it is in use by another program");
    // A final link refused by O_NOFOLLOW; the system's text would speak of
    // too many links.
    if (Err == ELOOP && RegularOnly && ::lstat(FileName.c_str(), &St) == 0 && S_ISLNK(St.st_mode))
      Refuse("it is a symbolic link");
    Refuse(std::strerror(Err));
  };

  // Non-blocking while opening, so a FIFO without a writer cannot hang the
  // caller; reads and writes block as usual.
  int Flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (RegularOnly ? O_NOFOLLOW : 0);
  if (Create) {
    Flags |= O_RDWR | O_CREAT;  // emptied only once the lock is held
  } else {
    switch (Mode & 3) {
      case fmOpenWrite: Flags |= O_WRONLY; break;
      case fmOpenReadWrite: Flags |= O_RDWR; break;
      default: Flags |= O_RDONLY; break;
    }
  }
  do Fd = ::open(FileName.c_str(), Flags, 0666);
  while (Fd < 0 && errno == EINTR);
  if (Fd < 0) Raise(errno);
  // Checked through the descriptor: the name may lead elsewhere by now.
  if (RegularOnly || Other) {
    struct stat Mine, Theirs;
    if (::fstat(Fd, &Mine) != 0) Raise(errno);
    if (RegularOnly && !S_ISREG(Mine.st_mode)) Refuse(NotRegularReason(Mine.st_mode));
    if (Other) {
      if (::fstat(Other->Fd, &Theirs) != 0) Raise(errno);
      if (Mine.st_dev == Theirs.st_dev && Mine.st_ino == Theirs.st_ino)
        Refuse("it is the same file as " + Other->FileName());
    }
  }
  const int Opened = ::fcntl(Fd, F_GETFL);
  if (Opened < 0 || ::fcntl(Fd, F_SETFL, Opened & ~O_NONBLOCK) != 0) Raise(errno);

  uint16_t Share = Mode & (fmShareExclusive | fmShareDenyWrite | fmShareDenyNone);
  if (Create && Share == 0) Share = fmShareExclusive;
  int Lock = Share == fmShareExclusive ? LOCK_EX : Share == fmShareDenyWrite ? LOCK_SH : 0;
  if (Lock && ::flock(Fd, Lock | LOCK_NB) != 0) Raise(errno);
  if (Create && ::ftruncate(Fd, 0) != 0 && errno != EINVAL) Raise(errno);  // EINVAL: a device
  Seekable = IsDataFile(Fd);
}

TFileStream::TFileStream(int AFd, const std::string& AName) : Name(AName), Fd(AFd), Seekable(IsDataFile(AFd)) {}

TFileStream::~TFileStream() {
  if (Fd >= 0) ::close(Fd);  // closing drops the lock
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  auto* P = static_cast<uint8_t*>(Buffer);
  return Transfer<EReadError>(Count, Pos, StreamTexts::sFReadError, Name, [&](int64_t Done) {
    return Seekable ? ::pread(Fd, P + Done, Count - Done, Pos) : ::read(Fd, P + Done, Count - Done);
  });
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  auto* P = static_cast<const uint8_t*>(Buffer);
  return Transfer<EWriteError>(Count, Pos, StreamTexts::sFWriteError, Name, [&](int64_t Done) {
    return Seekable ? ::pwrite(Fd, P + Done, Count - Done, Pos) : ::write(Fd, P + Done, Count - Done);
  });
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == TSeekOrigin::Beginning ? 0 : Origin == TSeekOrigin::Current ? Pos : Size();
  int64_t NewPos = Base + Offset;
  if (NewPos < 0) throw EStreamError(FormatMessage("Invalid position in file %s", Name));
  Pos = NewPos;
  return Pos;
}

int64_t TFileStream::Size() {
  struct stat St;
  if (::fstat(Fd, &St) != 0) throw EStreamError(WithReason(StreamTexts::sFReadError, Name, errno));
  return Seekable ? static_cast<int64_t>(St.st_size) : 0;
}

void TFileStream::SetSize(int64_t NewSize) {
  if (::ftruncate(Fd, NewSize) != 0) throw EWriteError(WithReason(StreamTexts::sFWriteError, Name, errno));
}

namespace {
std::mutex FreeBlocksLock;
std::vector<std::unique_ptr<uint8_t[]>> FreeBlocks;
// Enough for one file run's read-ahead and write-behind together.
constexpr size_t KeptBlocks = 8;
}  // namespace

std::unique_ptr<uint8_t[]> TakeFileBlock() {
  {
    std::lock_guard G(FreeBlocksLock);
    if (!FreeBlocks.empty()) {
      std::unique_ptr<uint8_t[]> B = std::move(FreeBlocks.back());
      FreeBlocks.pop_back();
      return B;
    }
  }
  return std::make_unique_for_overwrite<uint8_t[]>(FileBlockSize);
}

void GiveBackFileBlock(std::unique_ptr<uint8_t[]> Block) {
  if (!Block) return;
  std::lock_guard G(FreeBlocksLock);
  if (FreeBlocks.size() < KeptBlocks) FreeBlocks.push_back(std::move(Block));
}

void TFileBlock::Release() {
  if (!Data) return;
  SecureFill(Data.get(), Used, 0);
  GiveBackFileBlock(std::move(Data));
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void ForceToDisk(int Fd, const std::string& Name) {
  // Devices and pipes cannot be synchronised; there is nothing to lose there.
  if (::fsync(Fd) != 0 && errno != EINVAL && errno != EROFS)
    throw EWriteError(WithReason(StreamTexts::sFWriteError, Name, errno));
}

// ---------------------------------------------------------------- memory stream

TMemoryStream::~TMemoryStream() { Clear(); }

// The bytes behind Len hold nothing of a user's: they were never written
// since their block was allocated, or were wiped when the stream shrank. So
// only the first Len bytes are wiped when a block is let go of, and a fresh
// block is not zero-filled: the pages of a large one are then touched once,
// by the bytes written into them.
void TMemoryStream::Clear() {
  SecureFill(Data, static_cast<size_t>(Len), 0);
  delete[] Data;
  Data = nullptr;
  Len = Capacity = Pos = 0;
}

void TMemoryStream::Reserve(int64_t NewCapacity) {
  if (NewCapacity <= Capacity) return;
  int64_t Cap = Capacity ? Capacity : 256;
  while (Cap < NewCapacity) Cap = Cap > (INT64_MAX / 2) ? NewCapacity : Cap * 2;
  auto* Fresh = new uint8_t[static_cast<size_t>(Cap)];
  if (Len) std::memcpy(Fresh, Data, static_cast<size_t>(Len));
  SecureFill(Data, static_cast<size_t>(Len), 0);
  delete[] Data;
  Data = Fresh;
  Capacity = Cap;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size");
  if (NewSize < Len) {
    SecureFill(Data + NewSize, static_cast<size_t>(Len - NewSize), 0);
    Len = NewSize;
  } else if (NewSize > Len) {
    Grow(NewSize, NewSize);
  }
  if (Pos > Len) Pos = Len;
}

// Len becomes NewSize. The new bytes up to ZeroTo read as zero; those from
// there on are left as they are, for a write that is about to fill them.
void TMemoryStream::Grow(int64_t NewSize, int64_t ZeroTo) {
  Reserve(NewSize);
  if (ZeroTo > Len) std::memset(Data + Len, 0, static_cast<size_t>(ZeroTo - Len));
  Len = NewSize;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || Pos >= Len) return 0;
  int64_t N = std::min(Count, Len - Pos);
  std::memcpy(Buffer, Data + Pos, static_cast<size_t>(N));
  Pos += N;
  return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  if (Pos + Count > Len) Grow(Pos + Count, Pos);
  std::memcpy(Data + Pos, Buffer, static_cast<size_t>(Count));
  Pos += Count;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == TSeekOrigin::Beginning ? 0 : Origin == TSeekOrigin::Current ? Pos : Len;
  int64_t NewPos = Base + Offset;
  if (NewPos < 0) throw EStreamError("Invalid stream position");
  Pos = NewPos;
  return Pos;
}
