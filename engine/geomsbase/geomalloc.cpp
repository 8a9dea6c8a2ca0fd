// The scene's object store belongs to the engine database. Until it has one, scene objects and
// routines come from the engine's heap and a claimed address is the caller's own memory.
#include "engine/geomsbase/geomalloc.h"

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

void* GeomAlloc(u32 size) {
  void* memory = EngineAlloc(size);
  Z_CHECK(memory);
  return memory;
}

void GeomFree(void* memory) {
  if (memory) EngineFree(memory);
}

void* GeomAllocAt(u32, void* address) { return address; }

void GeomFreeAt(void*) { Z_FAIL("memory claimed at an address is not freed"); }

void* EventAlloc(u32 size) { return EngineAlloc(size); }

void EventFree(void* memory) {
  if (memory) EngineFree(memory);
}
