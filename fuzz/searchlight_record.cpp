// The search-light group's saved state (outside data): whatever the bytes hold, a load either fails
// and leaves the group as it was (no lights), or keeps no more lights than its list has members,
// each with its four tables, and an index of the light examined next among them; the loaded group
// must then take its updates, operators and guards, and a save again. The fixture scene holds the
// list with two spot lights and a game actor the saved references may name.
#include <algorithm>
#include <vector>

#include "LWBackground/zlwsearchlightgroup.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "fuzz/fuzzenvironment.h"
#include "fuzz/fuzzgeomstore.h"

namespace {

void IgnoreFatal() {}

constexpr u32 Nodes = 16;

ZLIST* s_list = nullptr;
u32 s_guard = 0;

// The scene, made once: the list "Lights" with two spot lights in a tower, and an actor. GeomRefs
// count from 1, so small numbers in the input name them.
void Scene() {
  if (s_list) return;
  auto* system = new FuzzSystemBase();
  GeomBuffer* store = FuzzGeomStore(system, Nodes);
  ZBaseGeom* tower = store->CreateGeomByClassName("Tower", "ZGROUP", nullptr, nullptr);
  ZBaseGeom* first = store->CreateGeomByClassName("SL_01", "ZSPOTLIGHT", tower, nullptr);
  ZBaseGeom* second = store->CreateGeomByClassName("SL_02", "ZSPOTLIGHT", tower, nullptr);
  s_guard = ZGEOM::RefOf(store->CreateGeomByClassName("Guard", "ZLWActor", tower, nullptr)->GetOwner());
  s_list =
      dynamic_cast<ZLIST*>(store->CreateGeomByClassName("Lights", "ZLIST", nullptr, nullptr)->GetOwner());
  s_list->AddGeom(first->GetOwner());
  s_list->AddGeom(second->GetOwner());
}

void Check(ZLWSearchLightGroup* group) {
  if (group->GetLightCount() > s_list->GetMemberCount()) __builtin_trap();
  if (group->GetCurrentLight() < 0 || group->GetCurrentLight() >= std::max(group->GetLightCount(), 1))
    __builtin_trap();
  for (int i = 0; i < group->GetLightCount(); i++) {
    SearchLightRecord* record = group->GetLight(i);
    if (!record || !record->targets || !record->operators || !record->guards || !record->animated)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 16)) return 0;
  Scene();
  auto* group = dynamic_cast<ZLWSearchLightGroup*>(s_list->CreateEvent("ZLIST_ZLWSearchLightGroup", 0));
  if (!group) __builtin_trap();
  group->SetUpWithoutProperties();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  const bool loaded = group->LoadState(&reader);
  Check(group);
  if (!loaded && group->GetLightCount() != 0) __builtin_trap();
  if (loaded) {
    for (int i = 0; i < 4; i++) group->OnFrameUpdate();
    SearchLightActors actors{s_list->GetMember(0), s_guard};
    ZMsgRecord<SearchLightActors> record(&actors);
    s_list->ReceiveMessage(EngineDataBase()->RegisterMessageName("AddGuardsToSL", 0, ZSRC), record.Data(),
                           nullptr);
    group->OnFrameUpdate();
    Check(group);
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    group->SaveState(&writer);
  }
  group->Remove(s_list);
  return 0;
}
