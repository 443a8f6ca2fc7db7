// A stream that reads a file stream ahead in large blocks on a helper thread,
// so that the caller's small reads are served from memory instead of costing
// a system call each. Used by the file runs beside TWriteBehindStream.
#pragma once

#include <cstdint>

#include "platform/core/BlockStream.h"

struct TReadAheadBlock : TFileBlock {
  bool Failed = false;  // the read of this block raised
};

class TReadAheadStream : public TBlockStream<TReadAheadBlock, 3> {
public:
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  // Reads Source from its position on. Source must outlive this stream and is
  // not to be used directly while it lives, except for its Size.
  explicit TReadAheadStream(TFileStream& Source);
  // Stops the helper and wipes the blocks.
  ~TReadAheadStream() override;

  // Delivers Count bytes unless the file ends first, as the file stream does.
  // A read of the file that failed is not raised by the helper: the bytes
  // from that block on are read again by the file stream itself, so that the
  // read reaching the failing byte raises the file stream's own exception.
  // The same goes for the end of the file: there the file itself is asked
  // again, so a file that has grown meanwhile delivers its new bytes.
  int64_t Read(void* Buffer, int64_t Count) override;
  // Read-only: accepts nothing.
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Staying at the position costs nothing; a move elsewhere drops what was
  // read ahead.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Raises EWriteError: the stream is read-only.
  void SetSize(int64_t NewSize) override;
  // The file's present size.
  int64_t Size() override;

private:
  using TBlock = TReadAheadBlock;
  void RunHelper(int64_t From);
  // Waits for the head block to hold unread bytes; false when the helper has
  // nothing more to give (end of file or a failed read).
  bool NextBlock();

  TFileStream& Source;
  int64_t Pos;           // the bytes delivered so far end here
  bool Direct = false;   // reads go to the file itself from here on
  int Head = 0;          // the block the caller reads from
  size_t HeadOff = 0;    // bytes of the head block already delivered
  bool Holding = false;  // the head block is filled and being read
  int Filled = 0;        // blocks the helper has filled, the head included
};
