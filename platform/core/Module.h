// Module-unload notification: routines hooked here are called with the module
// being unloaded, so that registries can drop the classes it holds.
#pragma once

#include "platform/core/Object.h"

using TModuleUnloadProc = void (*)(TModuleHandle Module);

// Hooking a routine twice hooks it once; unhooking a missing one does nothing.
void AddModuleUnloadProc(TModuleUnloadProc Proc);
void RemoveModuleUnloadProc(TModuleUnloadProc Proc);
// Calls every hooked routine, the latest hooked first.
void NotifyModuleUnload(TModuleHandle Module);
