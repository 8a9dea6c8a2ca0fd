// A game actor's own part of a saved game (outside data): whatever the bytes hold, a load either
// fails or leaves an actor whose goal stack, seer index and squad index stay inside their tables,
// that answers its queries, works its goals and saves again. The fixture scene holds one actor in a
// group of its own below a patrol group, with the game's data for its squads.
#include <climits>
#include <vector>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"
#include "fuzz/fuzzgeomstore.h"

namespace {

void IgnoreFatal() {}

constexpr u32 Nodes = 8;

ZLWActor* Scene() {
  static ZLWActor* actor = nullptr;
  if (actor) return actor;
  auto* system = new FuzzCountingSystem();
  GeomBuffer* store = FuzzGeomStore(system, Nodes);
  ZLWGameData::Create();
  ZBaseGeom* patrol = store->CreateGeomByClassName("Patrol", "ZGROUP", nullptr, nullptr);
  ZBaseGeom* group = store->CreateGeomByClassName("GuardGroup", "ZGROUP", patrol, nullptr);
  actor =
      dynamic_cast<ZLWActor*>(store->CreateGeomByClassName("Guard", "ZLWActor", group, nullptr)->GetOwner());
  ZLWGameData::Get()->AddSquad(patrol->GetOwner());
  return actor;
}

void Check(ZLWActor* actor) {
  const StateQueue& goals = actor->GetGoals();
  if (goals.GetCount() > StateQueue::Capacity) __builtin_trap();
  for (u32 i = 0; i < goals.GetCount(); i++) (void)actor->GetGoalName(goals.At(i).goal);
  // A loaded squad index names a place in the squad array (the squads come back after the
  // characters), or none.
  const s32 squad = actor->GetSquadIndex();
  if (squad < -1 || squad >= ZLWGameData::iMaxSquads) __builtin_trap();
  (void)actor->GetSquad();
  actor->CanSee(actor);
  actor->GetVisibleThreat();
  actor->GetLastHitObject();
  actor->RefreshMarkedTarget();
  actor->ActivateTopGoal();
  actor->PopGoalsAbove(5);
  actor->RemoveGoalsInRange(20, 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 16)) return 0;
  ZLWActor* actor = Scene();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  if (actor->LoadRecord(&reader)) {
    Check(actor);
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    actor->SaveRecord(&writer);
  }
  // Every input starts from an actor without goals.
  actor->PopGoalsAtOrAbove(INT_MIN);
  return 0;
}
