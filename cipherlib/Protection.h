// The protection base: attaching, reference counts, progress and the coding
// pipeline for buffers, streams, files and texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Streams.h"

enum TProcessAction : uint8_t { acEncode = 0, acDecode = 1, acObscure = 2, acMeasure = 3, acErase = 4 };
using TProcessActions = uint8_t;  // bit n stands for action n
constexpr TProcessActions AllProcessActions = 0x1F;
inline bool HasAction(TProcessActions S, TProcessAction A) { return (S >> A) & 1; }

// A handler bound to an object: empty when the routine is missing; the
// object, when there is one, is checked for liveness before every call.
struct TProgressEvent {
  std::function<void(TObject* Sender, int64_t Current, int64_t Maximal)> Code;
  TObjRef<TObject> Data;
  explicit operator bool() const { return static_cast<bool>(Code); }
};

extern TProgressEvent ProgressHandler;
void ReportProgress(TObject* Sender, int64_t Current, int64_t Maximal);

class EProtection : public Exception {
  using Exception::Exception;
};

// What a file run that returns normally has done with its destination.
// Durable: forced to the disk. Written: handed to the system with every
// write error raised, but not forced to the disk; a caller that relies on
// the file forces it itself, which also hears a failure of the system's own
// later write-out.
enum class TFileSync : uint8_t { Durable, Written };

class TProtection : public TObject {
public:
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  explicit TProtection(TProtection* AProtection = nullptr);
  ~TProtection() override;

  // Counted references: a new object's count is zero; the release that
  // brings it back to zero frees the object.
  void AddRef();
  void Release();
  int32_t RefCount() const;

  void SetAttached(TProtection* P);
  TProtection* AttachedOrNil();

  TProcessActions ActionsEnabled = AllProcessActions;

  virtual void StartProcess(TProcessAction Action);
  virtual void EndProcess(TProcessAction Action);
  virtual void ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction Action);
  virtual void ProcessStream(TStream* Source, TStream* Dest, int64_t DataSize, TProcessAction Action);
  virtual void ProcessFile(const std::string& SourceName, const std::string& DestName, TProcessAction Action,
                           TFileSync Sync = TFileSync::Durable);
  // The same run over two files that are already open (for a caller that
  // opened them itself, relative to a folder or without following links):
  // Source is coded from its start into Dest from its start, and Dest is cut
  // to the bytes written.
  void ProcessFile(TFileStream& Source, TFileStream& Dest, TProcessAction Action, TFileSync Sync = TFileSync::Durable);
  virtual std::string ProcessText(const std::string& Source, TProcessAction Action, int32_t FormatId = -1);
  virtual int32_t ProcessBuffer(uint8_t* Buffer, int32_t Size, TProcessAction Action);

protected:
  TObjRef<TProtection> Attached;

private:
  // The file run over open streams; Dest is null for acMeasure and Source
  // itself for coding in place.
  void CodeFile(TFileStream& Source, TFileStream* Dest, TProcessAction Action, TFileSync Sync);
  std::atomic<int32_t> FRefCount{0};  // counted references
};

void ReleaseIfLive(const TObjRef<TProtection>& P);
void AddRefIfLive(const TObjRef<TProtection>& P);
