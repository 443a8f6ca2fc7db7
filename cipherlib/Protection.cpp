// The protection base: attaching, forwarding and the coding pipeline for
// buffers, streams, files and texts.
#include "cipherlib/Protection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>

#include <sys/stat.h>

#include "platform/core/ReadAhead.h"
#include "platform/core/SecureMemory.h"
#include "cipherlib/TextFormats.h"
#include "cipherlib/UtilHelpers.h"
#include "cipherlib/VexelConst.h"
#include "platform/core/WriteBehind.h"

TProgressEvent ProgressHandler;

void ReportProgress(TObject* Sender, int64_t Current, int64_t Maximal) {
  if (!ProgressHandler.Code) return;
  if (ProgressHandler.Data && !IsLiveObject(ProgressHandler.Data, &TObject::ClassInfo)) return;
  ProgressHandler.Code(Sender, Current, Maximal);
}

const TClassInfo TProtection::ClassInfo{"TProtection", &TObject::ClassInfo};

TProtection::TProtection(TProtection* AProtection) {
  SetAttached(AProtection);
  ActionsEnabled = AllProcessActions;
}

TProtection::~TProtection() { SetAttached(nullptr); }

void TProtection::AddRef() { FRefCount.fetch_add(1, std::memory_order_relaxed); }

void TProtection::Release() {
  if (FRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

int32_t TProtection::RefCount() const { return FRefCount.load(std::memory_order_relaxed); }

void ReleaseIfLive(const TObjRef<TProtection>& P) {
  if (IsLiveObject(P, &TProtection::ClassInfo)) P.Raw()->Release();
}

void AddRefIfLive(const TObjRef<TProtection>& P) {
  if (IsLiveObject(P, &TProtection::ClassInfo)) P.Raw()->AddRef();
}

void TProtection::SetAttached(TProtection* P) {
  // P may be a stale pointer: it is compared by address until it is known to be live.
  const bool Live = IsLiveAddress(P, &TProtection::ClassInfo);
  if (Live ? Attached == P : Attached.Raw() == P) return;
  for (const TProtection* Link = Live ? P : nullptr; Link;) {
    if (Link == this) throw EProtection(VexelConst::sProtectionCircular);
    Link = IsLiveObject(Link->Attached, &TProtection::ClassInfo) ? Link->Attached.Raw() : nullptr;
  }
  // The new object is held before the old one is let go: releasing the old
  // one may free a chain that the new one is part of.
  TObjRef<TProtection> Old = Attached;
  Attached = Live ? TObjRef<TProtection>(P) : TObjRef<TProtection>();
  AddRefIfLive(Attached);
  ReleaseIfLive(Old);
}

TProtection* TProtection::AttachedOrNil() {
  if (IsLiveObject(Attached, &TProtection::ClassInfo)) return Attached.Raw();
  Attached = {};
  return nullptr;
}

void TProtection::StartProcess(TProcessAction Action) {
  if (TProtection* A = AttachedOrNil()) A->StartProcess(Action);
}

void TProtection::EndProcess(TProcessAction Action) {
  if (TProtection* A = AttachedOrNil()) A->EndProcess(Action);
}

void TProtection::ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction Action) {
  if (TProtection* A = AttachedOrNil()) A->ProcessChunk(Buffer, Size, Action);
}

int32_t TProtection::ProcessBuffer(uint8_t* Buffer, int32_t Size, TProcessAction Action) {
  StartProcess(Action);
  try {
    ProcessChunk(Buffer, Size, Action);
  } catch (...) {
    try {
      EndProcess(Action);
    } catch (...) {
    }
    throw;
  }
  EndProcess(Action);
  return Size;
}

namespace {
constexpr int32_t ChunkSize = 4096;

// The work buffer holds plain data: wiped before it is freed.
struct alignas(64) WorkBuffer {
  uint8_t Bytes[ChunkSize] = {};
  ~WorkBuffer() { SecureFill(Bytes, sizeof Bytes, 0); }
};

// Runs Step; keeps the first failure of a sequence of clean-up steps.
template <class Fn>
void Keep(std::exception_ptr& First, Fn Step) {
  try {
    Step();
  } catch (...) {
    if (!First) First = std::current_exception();
  }
}
}  // namespace

void TProtection::ProcessStream(TStream* Source, TStream* Dest, int64_t DataSize, TProcessAction Action) {
  if (!Source) return;
  if (!Dest) Dest = Source;
  if (DataSize < 0) {
    DataSize = Source->Size();
    Source->SetPosition(0);
  }
  const int64_t Total = DataSize;
  int64_t Remaining = DataSize;

  StartProcess(Action);

  std::exception_ptr Failure;
  auto Buffer = std::make_unique<WorkBuffer>();
  Keep(Failure, [&] {
    ReportProgress(this, 0, Total);
    uint8_t* Buf = Buffer->Bytes;
    if (Action == acMeasure) {
      while (Remaining > 0) {
        int64_t Got = Source->Read(Buf, Remaining < ChunkSize ? Remaining : ChunkSize);
        if (Got <= 0) break;
        ProcessChunk(Buf, static_cast<int32_t>(Got), acMeasure);
        Remaining -= Got;
        ReportProgress(this, Total - Remaining, Total);
      }
      return;
    }
    // Each stream is moved to its own position before it is used, so that
    // Source and Dest may be one stream (coding in place).
    int64_t DestPos = Dest->Position();
    int64_t SrcPos = Source->Position();
    while (Remaining > 0) {
      Source->SetPosition(SrcPos);
      int64_t Got = Source->Read(Buf, Remaining < ChunkSize ? Remaining : ChunkSize);
      SrcPos = Source->Position();
      if (Got <= 0) break;
      ProcessChunk(Buf, static_cast<int32_t>(Got), Action);
      Dest->SetPosition(DestPos);
      Dest->WriteBuffer(Buf, Got);
      DestPos = Dest->Position();
      Remaining -= Got;
      ReportProgress(this, Total - Remaining, Total);
    }
  });
  Keep(Failure, [&] { ReportProgress(this, 0, 0); });
  Buffer.reset();
  Keep(Failure, [&] { EndProcess(Action); });
  if (Failure) std::rethrow_exception(Failure);
}

namespace {
// Only a regular file is coded: a folder, a FIFO or a device would give an
// empty destination and a normal return (a block device's size reads 0).
void RequireRegular(TFileStream& Source) {
  struct stat St;
  const bool Stated = ::fstat(Source.Handle(), &St) == 0;
  if (Stated && S_ISREG(St.st_mode)) return;
  throw EFOpenError(FormatMessage(VexelConst::sFOpenError, Source.FileName()) + ": " +
                    (Stated ? NotRegularReason(St.st_mode) : std::strerror(errno)));
}

// One more read at Size must find the end of the file. A file of the
// kernel's (under /proc, say) reads as size 0 and still holds data: coded by
// its size, it would give an empty destination and a normal return.
void RequireEndAt(TStream& Source, int64_t Size, const std::string& Name) {
  uint8_t Byte;
  Source.SetPosition(Size);
  if (Source.Read(&Byte, 1) > 0)
    throw EReadError(FormatMessage(VexelConst::sFReadError, Name) + ": it holds more data than its size says");
}

// A source opened by name ends at its size: checked before anything is
// created or written, so that such a file leaves nothing behind.
void CheckSource(TFileStream& Source) {
  RequireEndAt(Source, Source.Size(), Source.FileName());
  Source.SetPosition(0);
}
}  // namespace

void TProtection::ProcessFile(const std::string& SourceName, const std::string& DestName, TProcessAction Action,
                              TFileSync Sync) {
  // One name for both, or a destination name of nothing but blanks and
  // control characters: the file is coded in place. Names are compared as
  // they are: on this system letter case tells files apart.
  const bool InPlace = SourceName == DestName || (TrimBlanks(DestName).empty() && Action != acMeasure);
  if (InPlace) {
    TFileStream Source(SourceName, fmOpenReadWrite | fmShareExclusive | fmRegularOnly);
    CheckSource(Source);
    CodeFile(Source, &Source, Action, Sync);
    return;
  }
  TFileStream Source(SourceName, fmOpenRead | fmShareDenyNone | fmRegularOnly);
  CheckSource(Source);
  if (Action == acMeasure) {
    CodeFile(Source, nullptr, Action, Sync);
    return;
  }
  // Only a new or a regular file is written, never through a final link: a
  // FIFO would take the bytes (or block for good), a device would swallow
  // them, and a link may lead anywhere. The source under another name is
  // refused too: creating it would empty it, and coding in place instead
  // would leave a caller that deletes the source with nothing.
  TFileStream Dest(DestName, fmCreate | fmRegularOnly, &Source);
  CodeFile(Source, &Dest, Action, Sync);
}

void TProtection::ProcessFile(TFileStream& Source, TFileStream& Dest, TProcessAction Action, TFileSync Sync) {
  RequireRegular(Source);
  Source.SetPosition(0);
  Dest.SetPosition(0);
  CodeFile(Source, Action == acMeasure ? nullptr : &Dest, Action, Sync);
}

void TProtection::CodeFile(TFileStream& Source, TFileStream* Dest, TProcessAction Action, TFileSync Sync) {
  // With two files, the source is read and the destination written in large
  // blocks on helper threads while the chunks are coded; each chunk still
  // passes through the work buffer on its own.
  const bool TwoFiles = Dest && Dest != &Source;
  std::unique_ptr<TReadAheadStream> In;
  std::unique_ptr<TWriteBehindStream> Out;
  if (TwoFiles) {
    In = std::make_unique<TReadAheadStream>(Source);
    Out = std::make_unique<TWriteBehindStream>(*Dest);
  }
  TStream* From = In ? static_cast<TStream*>(In.get()) : &Source;
  TStream* To = Out ? static_cast<TStream*>(Out.get()) : &Source;

  std::exception_ptr Failure;
  Keep(Failure, [&] {
    const int64_t Size = Source.Size();
    ProcessStream(From, To, Size, Action);
    // The caller may delete the source after a normal return: a source that
    // ended early, or grew or shrank behind the bytes coded, must not look
    // like a complete run.
    if (From->Position() != Size || (Action != acMeasure && Source.Size() != Size))
      throw EReadError(FormatMessage(VexelConst::sFReadError, Source.FileName()) + ": it changed while it was coded");
    if (Action != acMeasure) RequireEndAt(*From, Size, Source.FileName());
    const bool Force = Sync == TFileSync::Durable;
    if (Out) {
      // Size waits for every pending write: a failed one is raised here.
      if (Out->Size() > Out->Position()) Out->SetSize(Out->Position());
      if (Force) Out->Flush();
    } else if (Action != acMeasure && Force) {
      Source.Flush();
    }
  });
  In.reset();
  if (Out) {
    if (Failure)
      Keep(Failure, [&] {
        if (Out->Size() > Out->Position()) Out->SetSize(Out->Position());
      });
    Out.reset();
  }
  if (Failure) std::rethrow_exception(Failure);
}

namespace {
// A text's bytes as a stream of fixed size, so that the pipeline codes them
// in place: a large text then needs no second buffer, whose fresh pages
// would cost more than the ciphers.
class TBytesStream : public TStream {
public:
  explicit TBytesStream(std::string& ABytes) : Bytes(ABytes) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t N = std::clamp<int64_t>(Size() - Pos, 0, Count);
    if (N > 0) std::memcpy(Buffer, Bytes.data() + Pos, static_cast<size_t>(N));
    Pos += N;
    return N;
  }
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    if (Pos + Count > Size()) throw EWriteError("Stream write error");
    std::memcpy(Bytes.data() + Pos, Buffer, static_cast<size_t>(Count));
    Pos += Count;
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t Base = Origin == TSeekOrigin::Beginning ? 0 : Origin == TSeekOrigin::Current ? Pos : Size();
    if (Base + Offset < 0) throw EStreamError("Invalid stream position");
    return Pos = Base + Offset;
  }
  void SetSize(int64_t) override { throw EStreamError("Invalid stream size"); }
  int64_t Size() override { return static_cast<int64_t>(Bytes.size()); }

private:
  std::string& Bytes;
  int64_t Pos = 0;
};
}  // namespace

std::string TProtection::ProcessText(const std::string& Source, TProcessAction Action, int32_t FormatId) {
  if (Source.empty()) return {};
  if (Source.size() > INT32_MAX) {
    TStringFormatClass F = FindTextFormat(FormatId);
    throw EStringFormat(FormatMessage(VexelConst::sInvalidFormatInput, F ? F->FormatName() : std::string()));
  }
  const int32_t Len = static_cast<int32_t>(Source.size());
  // The one working copy: decoded text, or the plain text to encode. It
  // holds plain data, so it is wiped unless it is the result.
  std::string Bytes = Action == acDecode ? TextToBytes(Source.data(), Len, FormatId) : Source;
  try {
    TBytesStream Stream(Bytes);
    ProcessStream(&Stream, &Stream, Stream.Size(), Action);
    if (Action == acDecode) return Bytes;
    std::string Text = BytesToText(Bytes.data(), static_cast<int32_t>(Bytes.size()), FormatId);
    SecureFill(Bytes.data(), Bytes.size(), 0);
    return Text;
  } catch (...) {
    SecureFill(Bytes.data(), Bytes.size(), 0);
    throw;
  }
}
