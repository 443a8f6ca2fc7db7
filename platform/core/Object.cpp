/*
 * Keeps class descriptors with a parent-chain inheritance test, a process-wide table of live
 * objects keyed by address, and a one-argument message formatter. Each constructor records its
 * address with a fresh serial and each destructor removes it, all under one lock. The liveness
 * checks look the address up under that same lock, so the class is asked for only while the object
 * cannot be destroyed.
 */
#include "platform/core/Object.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

const TClassInfo TObject::ClassInfo{"TObject", nullptr};

// Starts at this class itself, so a class inherits from itself; a null Other is never matched.
bool TClassInfo::InheritsFrom(const TClassInfo* Other) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    if (C == Other) return true;
  return false;
}

namespace {
struct LiveTable {
  std::mutex Lock;
  std::unordered_map<const TObject*, uint64_t> Serials;
};
// Never destroyed: objects freed during static destruction still unregister.
LiveTable& Live() {
  static LiveTable* T = new LiveTable;
  return *T;
}
std::atomic<uint64_t> NextSerial{1};
}  // namespace

// Relaxed order suffices: serials only need to be distinct.
TObject::TObject() : Serial(NextSerial.fetch_add(1, std::memory_order_relaxed)) {
  LiveTable& T = Live();
  std::lock_guard G(T.Lock);
  T.Serials[this] = Serial;
}

TObject::~TObject() {
  LiveTable& T = Live();
  std::lock_guard G(T.Lock);
  T.Serials.erase(this);
}

bool IsLiveObject(const TObject* Ptr, uint64_t Serial, TClass C) {
  if (!Ptr) return false;
  LiveTable& T = Live();
  std::lock_guard G(T.Lock);
  auto It = T.Serials.find(Ptr);
  // A different serial means a newer object now sits at the reused address.
  if (It == T.Serials.end() || It->second != Serial) return false;
  // The object is alive, so asking for its class is safe.
  return !C || Ptr->ClassType()->InheritsFrom(C);
}

bool IsLiveAddress(const TObject* Ptr, TClass C) {
  if (!Ptr) return false;
  LiveTable& T = Live();
  std::lock_guard G(T.Lock);
  // No serial is compared: any live object at that address passes.
  if (!T.Serials.count(Ptr)) return false;
  return !C || Ptr->ClassType()->InheritsFrom(C);
}

std::string FormatMessage(std::string_view Fmt, std::string_view Arg) {
  std::string Out;
  // Only the first "%s" is replaced, e.g. "Cannot open file %s" with "a.txt" gives "Cannot open
  // file a.txt"; without one, Fmt is returned unchanged.
  size_t P = Fmt.find("%s");
  if (P == std::string_view::npos) return std::string(Fmt);
  Out.append(Fmt.substr(0, P));
  Out.append(Arg);
  Out.append(Fmt.substr(P + 2));
  return Out;
}
