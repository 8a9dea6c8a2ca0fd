// The saved state of the formation control (outside data): whatever the bytes hold, a load either
// fails leaving no formation or gives formations whose places all lie in the table, and a loaded
// routine must take a frame and a save again.
#include <vector>

#include "LWBackground/formationcontrol.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void IgnoreFatal() {}

bool PlacesInTable(const FormationControl& routine) {
  for (const FormationControl::Formation& formation : routine.Formations())
    for (const FormationControl::Member& member : formation.members)
      if (member.place < FormationControl::NoPlace || member.place >= FormationControl::PlaceCount)
        return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  static FuzzSystemBase* system = FuzzCoreOnce() ? new FuzzSystemBase() : nullptr;
  (void)system;
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 12)) return 0;
  auto* routine = new FormationControl();
  ZLoadGame reader;
  const std::vector<u8> bytes(data, data + size);
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  const bool loaded = routine->LoadState(&reader);
  if (!loaded && routine->FormationCount() != 0) __builtin_trap();
  if (loaded) {
    if (!PlacesInTable(*routine)) __builtin_trap();
    routine->OnFrameUpdate();
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    routine->SaveState(&writer);
  }
  delete routine;
  return 0;
}
