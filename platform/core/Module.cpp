#include "platform/core/Module.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {
struct UnloadList {
  std::mutex Lock;
  std::vector<TModuleUnloadProc> Procs;
};
// Never destroyed: units unhook during the end of the process.
UnloadList& List() {
  static UnloadList* L = new UnloadList;
  return *L;
}
}  // namespace

void AddModuleUnloadProc(TModuleUnloadProc Proc) {
  if (!Proc) return;
  UnloadList& L = List();
  std::lock_guard G(L.Lock);
  if (std::find(L.Procs.begin(), L.Procs.end(), Proc) == L.Procs.end()) L.Procs.push_back(Proc);
}

void RemoveModuleUnloadProc(TModuleUnloadProc Proc) {
  UnloadList& L = List();
  std::lock_guard G(L.Lock);
  std::erase(L.Procs, Proc);
}

void NotifyModuleUnload(TModuleHandle Module) {
  std::vector<TModuleUnloadProc> Snapshot;
  {
    UnloadList& L = List();
    std::lock_guard G(L.Lock);
    Snapshot = L.Procs;
  }
  // Called outside the lock: a routine may unhook itself.
  for (auto It = Snapshot.rbegin(); It != Snapshot.rend(); ++It) (*It)(Module);
}
