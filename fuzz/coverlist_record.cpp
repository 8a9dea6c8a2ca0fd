// The cover list's saved state (outside data): whatever the bytes hold, a load either fails and
// leaves the list as it was, or leaves at most 2048 finite spots sorted by x; the loaded spots must
// then take a search, the per-frame watch and a save again.
#include <cmath>
#include <new>
#include <vector>

#include "LWBackground/lwcoverlist.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"

extern "C" ZGEOMCLASSINFO ZSTDOBJ_ClassInfo;

namespace {

void IgnoreFatal() {}

void CheckSpots(const LWCoverList& list) {
  const std::vector<CoverSpot>& spots = list.GetSpots();
  if (spots.size() > size_t(LWCoverList::MaxSpots)) __builtin_trap();
  for (size_t i = 0; i < spots.size(); ++i) {
    const ZVec3& at = spots[i].position;
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) __builtin_trap();
    if (i > 0 && spots[i - 1].position.x > at.x) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  static FuzzSystemBase* system = FuzzCoreOnce() ? new FuzzSystemBase() : nullptr;
  (void)system;
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 17)) return 0;
  alignas(ZGEOM_LWCoverList) unsigned char storage[sizeof(ZGEOM_LWCoverList)];
  auto* list = new (storage) ZGEOM_LWCoverList();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  const bool loaded = list->LoadState(&reader);
  CheckSpots(*list);
  if (!loaded && list->GetSpotCount() != 0) __builtin_trap();
  if (loaded) {
    ZBaseGeom node;
    node.SetPos({0.0f, 30.0f, 0.0f});
    auto* requester = new ZSTDOBJ(&ZSTDOBJ_ClassInfo, "requester", &node);
    list->FindCoverNear(requester, {0.0f, 30.0f, 0.0f}, 1000.0f);
    list->OnFrameUpdate();
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    list->SaveState(&writer);
    delete requester;
  }
  list->~ZGEOM_LWCoverList();
  return 0;
}
