// The saved records of the road debris (outside data): whatever the bytes hold, a load either fails
// or leaves no piece flying whose geom does not resolve (none does here), and the loaded routine
// must take a frame and a save again.
#include <new>
#include <vector>

#include "LWBackground/roaddebris.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void IgnoreFatal() {}

// Five records, as many as a routine keeps.
void SetUp(RoadDebris* routine) {
  DBLKWriter writer(EngineAlloc(128), 128);
  writer.WriteLong(0);
  writer.WriteLong(RoadDebris::MaxRecords);
  for (int i = 0; i < 6; i++) writer.WriteFloat(1.0f);
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  DBREAD reader(block);
  routine->ReadRoutineProperties(nullptr, &reader);
  EngineFree(writer.GetBlock());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  static FuzzSystemBase* system = FuzzCoreOnce() ? new FuzzSystemBase() : nullptr;
  (void)system;
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 12)) return 0;
  alignas(RoadDebris) unsigned char storage[sizeof(RoadDebris)];
  auto* routine = new (storage) RoadDebris();
  SetUp(routine);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  if (routine->LoadState(&reader)) {
    if (routine->FlyingCount() != 0) __builtin_trap();
    routine->OnFrameUpdate();
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    routine->SaveState(&writer);
  }
  routine->~RoadDebris();
  return 0;
}
