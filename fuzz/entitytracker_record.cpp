// The character tracker's saved state (outside data): whatever the bytes hold, a load either fails
// and leaves the tracker empty, or leaves at most 65,535 records whose order array is a permutation
// sorted by finite x; the loaded tracker must then take the queries, a frame and a save again. The
// civilian route list loads the same bytes: a load either fails and leaves the list empty, or keeps
// its tables within their bounds and takes a frame and a save.
#include <cmath>
#include <new>
#include <vector>

#include "LWBackground/civilianpath.h"
#include "LWBackground/entitytracker.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void IgnoreFatal() {}

void CheckOrder(const EntityTracker& tracker) {
  const std::vector<u16>& order = tracker.GetOrder();
  if (order.size() != size_t(tracker.GetCount()) || tracker.GetCount() > EntityTracker::MaxRecords)
    __builtin_trap();
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] >= order.size() || tracker.GetRecord(order[i]).orderIndex != i) __builtin_trap();
    const ZVec3& at = tracker.GetRecord(order[i]).position;
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) __builtin_trap();
    if (i > 0 && tracker.GetRecord(order[i - 1]).position.x > at.x) __builtin_trap();
  }
}

void LoadCivilians(const u8* data, size_t size) {
  alignas(ZGROUP_CivilianPathList) unsigned char storage[sizeof(ZGROUP_CivilianPathList)];
  auto* list = new (storage) ZGROUP_CivilianPathList();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  const bool loaded = list->LoadState(&reader);
  if (!loaded && (list->GetRouteCount() != 0 || list->GetCivilianCount() != 0)) __builtin_trap();
  if (list->GetRouteCount() > CivilianPathList::MaxRoutes || list->GetCivilianCount() > list->GetCapacity())
    __builtin_trap();
  if (loaded) {
    list->OnFrameUpdate();
    list->OnFrameUpdate();
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    list->SaveState(&writer);
  }
  list->~ZGROUP_CivilianPathList();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  static FuzzSystemBase* system = FuzzCoreOnce() ? new FuzzSystemBase() : nullptr;
  (void)system;
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 17)) return 0;
  alignas(ZLIST_EntityTracker) unsigned char storage[sizeof(ZLIST_EntityTracker)];
  auto* tracker = new (storage) ZLIST_EntityTracker();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  const bool loaded = tracker->LoadState(&reader);
  CheckOrder(*tracker);
  if (!loaded && tracker->GetCount() != 0) __builtin_trap();
  if (loaded) {
    int it = -1;
    while (tracker->FindNear({0.0f, 0.0f, 0.0f}, 1000.0f, &it)) {
    }
    it = -1;
    while (tracker->FindNearFlat({0.0f, 0.0f, 0.0f}, 1000.0f, 100.0f, &it, true)) {
    }
    it = -1;
    while (tracker->NextTracked(&it)) {
    }
    tracker->OnFrameUpdate();
    CheckOrder(*tracker);
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    tracker->SaveState(&writer);
  }
  tracker->~ZLIST_EntityTracker();
  LoadCivilians(data, size);
  return 0;
}
