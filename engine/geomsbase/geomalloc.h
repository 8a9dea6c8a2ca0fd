// Memory of scene objects and routines. Both live in the running scene's object store, not in the
// general heap, so that a loaded game can re-create a geom at the address it had.
#pragma once

#include "engine/zstdlib/ztypes.h"

// Scene-object memory of a size; the fatal-error hook is called (and null returned) when the store
// has none.
void* GeomAlloc(u32 size);
void GeomFree(void* memory);
// Claims the given address for an object of the size; null when it cannot be had.
void* GeomAllocAt(u32 size, void* address);
// Claimed memory cannot be given back on its own: this only calls the fatal-error hook.
void GeomFreeAt(void* memory);

// Memory of one routine.
void* EventAlloc(u32 size);
void EventFree(void* memory);
