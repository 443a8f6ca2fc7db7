// Streams with 64-bit sizes and positions: the abstract stream, file streams
// over POSIX descriptors and memory streams.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Object.h"

enum class TSeekOrigin { Beginning, Current, End };

class EStreamError : public Exception {
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};  // "Cannot open file %s"
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};  // "Cannot create file %s"
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};

class TStream : public TObject {
public:
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  // Answers the bytes delivered / accepted; 0 at the end of the data.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual void SetSize(int64_t NewSize) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(int64_t P) { Seek(P, TSeekOrigin::Beginning); }
  virtual int64_t Size();

  // Whole-buffer forms: raise EReadError / EWriteError when short.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
};

// Open and share modes.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareExclusive = 0x0010;  // not shared: exclusive advisory lock
constexpr uint16_t fmShareDenyWrite = 0x0020;  // shared advisory lock: no exclusive opener
constexpr uint16_t fmShareDenyNone = 0x0040;   // others may read and write
constexpr uint16_t fmCreate = 0xFF00;          // create or empty, read and write; not shared
                                               // unless a share mode is added
constexpr uint16_t fmRegularOnly = 0x0080;     // with any mode: a regular file only, not reached
                                               // through a final link

// The block in which TReadAheadStream and TWriteBehindStream hand file data
// to their helper threads: large enough to make the system calls few, small
// enough that a run touches few fresh pages, the first touch of each being
// costly.
constexpr size_t FileBlockSize = size_t{1} << 18;

// Blocks of FileBlockSize bytes for those streams. A block given back, wiped
// by its user, serves the next file, so that a run over many files touches
// fresh pages for its first files only.
std::unique_ptr<uint8_t[]> TakeFileBlock();
void GiveBackFileBlock(std::unique_ptr<uint8_t[]> Block);

// One such block in a stream's hands: its bytes, how many it holds now, and
// the most it has held, which is what a wipe must cover.
struct TFileBlock {
  std::unique_ptr<uint8_t[]> Data;
  size_t Len = 0;
  size_t Used = 0;
  // Wipes the bytes it has held (file data, plain text in one direction of
  // a run) and gives the memory back.
  void Release();
};

// Why a file of type Mode (from stat, not a regular file) is not one to
// read or write as data: "it is a folder", "it is a FIFO", "it is a device",
// "it is a socket" or "it is not a regular file".
const char* NotRegularReason(mode_t Mode);

// Has a write beyond the process's file size limit fail with its reason
// ("File too large") instead of ending the process by SIGXFSZ without a
// word. It changes the whole process, so a program's start-up calls it;
// the library never does.
void IgnoreFileSizeSignal();

// Forces what was written to the file open as Fd (Name) to the disk; raises
// EWriteError "Cannot write file %s" with the system's reason on failure.
void ForceToDisk(int Fd, const std::string& Name);

class TFileStream : public TStream {
public:
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  // Raises EFOpenError ("Cannot open file %s") or, with fmCreate,
  // EFCreateError ("Cannot create file %s"), followed by the reason, also
  // when the file is locked. Opening never waits for a writer of a FIFO.
  // The file is refused before it is locked or emptied when fmRegularOnly
  // is given and it is no regular file or a link, and when it is the file
  // that Other (if given) is open on.
  TFileStream(const std::string& FileName, uint16_t Mode, const TFileStream* Other = nullptr);
  // Takes over a descriptor that is already open; Name is the file's name
  // in messages.
  TFileStream(int AFd, const std::string& AName);
  ~TFileStream() override;

  // Read delivers Count bytes unless the file ends first; an I/O error
  // raises EReadError. Write raises EWriteError when the system refuses it.
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override;

  // Forces written data to the disk; raises EWriteError on failure.
  void Flush() { ForceToDisk(Fd, Name); }
  const std::string& FileName() const { return Name; }
  int Handle() const { return Fd; }
  // Whether the descriptor is a regular file or a block device: the only
  // ones read and written at an offset of their own.
  bool HoldsData() const { return Seekable; }

private:
  std::string Name;
  int Fd = -1;
  int64_t Pos = 0;  // reads and writes go to this offset
  bool Seekable = true;
};

// Holds users' plain text: every byte it let go of is wiped, on shrinking,
// on growing into a new block and when it is freed.
class TMemoryStream : public TStream {
public:
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  TMemoryStream() = default;
  ~TMemoryStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override { return Len; }

  uint8_t* Memory() { return Data; }
  void Clear();

private:
  void Reserve(int64_t NewCapacity);
  void Grow(int64_t NewSize, int64_t ZeroTo);
  uint8_t* Data = nullptr;
  int64_t Len = 0;
  int64_t Capacity = 0;
  int64_t Pos = 0;
};
