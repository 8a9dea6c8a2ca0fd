// The game data's part of a saved game (outside data): whatever the bytes hold, loading it must
// keep every list within its capacity and every reference it keeps must name what it should; the
// squads it restores must then take their sweeps, target choices, debug lines and a save again.
// The fixture scene holds a few characters, a fence gate and a sewer opener the refs may name.
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwsquad.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/geomsextend/zactor.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "fuzz/fuzzenvironment.h"
#include "fuzz/fuzzgeomstore.h"

class FuzzFenceGate : public ZRoutineBase {};
class FuzzOpenSewer : public ZRoutineBase {};
ZROUT_CLASSINFO(FuzzFenceGate, "FenceGate", "ZGEOM", 0, 0);
ZROUT_CLASSINFO(FuzzOpenSewer, "OpenSewer", "ZGEOM", 0, 0);

namespace {

void IgnoreFatal() {}

using FuzzSystem = FuzzCountingSystem;

constexpr u32 Nodes = 16;

// The scene, made once: a group with three actors, a player, a plain object with a fence gate and
// one with a sewer opener. GeomRefs count from 1, so small numbers in the input name them.
void Scene() {
  static bool made = false;
  if (made) return;
  made = true;
  auto* system = new FuzzSystem();
  GeomBuffer* store = FuzzGeomStore(system, Nodes);
  ZBaseGeom* group = store->CreateGeomByClassName("Patrol", "ZGROUP", nullptr, nullptr);
  for (const char* name : {"Guard", "Sergeant", "Rebel"})
    store->CreateGeomByClassName(name, "ZActor", group, nullptr);
  store->CreateGeomByClassName("Hero", "ZPlayerTest", group, nullptr);
  ZBaseGeom* gate = store->CreateGeomByClassName("Gate", "ZSTDOBJ", group, nullptr);
  ZBaseGeom* manhole = store->CreateGeomByClassName("Manhole", "ZSTDOBJ", group, nullptr);
  gate->GetOwner()->CreateEvent("FuzzFenceGate", 0);
  manhole->GetOwner()->CreateEvent("FuzzOpenSewer", 0);
}

// A kept character reference must name a linked object.
void CheckCharacter(u32 ref) {
  if (ref && !dynamic_cast<ZLNKOBJ*>(ZGEOM::GeomOf(ref))) __builtin_trap();
}

void CheckLists(ZLWGameData* data) {
  if (data->fenceGates.count > ZLWGameData::MaxFenceGates ||
      data->openSewers.count > ZLWGameData::MaxOpenSewers ||
      data->GetSquadCount() > ZLWGameData::iMaxSquads ||
      data->specialistTargets.count > ZLWGameData::MaxSpecialistTargets)
    __builtin_trap();
  for (ZEventBase* gate : data->fenceGates)
    if (!gate) __builtin_trap();
  for (const ZLWOpenSewer& sewer : data->openSewers)
    if (!sewer.opener) __builtin_trap();
  for (u32 ref : data->specialistTargets) CheckCharacter(ref);
  for (int i = 0; i < data->GetSquadCount(); i++) {
    const ZLWSquad squad(*data->GetSquad(i));
    if (squad.GetMemberCount() > ZLWSquad::MaxMembers || squad.GetTargetCount() > ZLWSquad::MaxTargets)
      __builtin_trap();
    for (int m = 0; m < squad.GetMemberCount(); m++) CheckCharacter(squad.GetMemberRef(m));
    for (int t = 0; t < squad.GetTargetCount(); t++) CheckCharacter(squad.GetTargetRef(t));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 16)) return 0;
  Scene();
  ZLWGameData::Create();
  ZLWGameData* gameData = ZLWGameData::Get();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GAMEDATA, std::vector<u8>(data, data + size));
  ZLWGameData::LoadGame(&reader);
  CheckLists(gameData);
  for (int i = 0; i < gameData->GetSquadCount(); i++) {
    ZLWSquad squad(*gameData->GetSquad(i));
    bool seen = false;
    squad.FindBestTarget(squad.GetMember(0), &seen);
    ZVec3 centre;
    squad.GetCentre(&centre);
    squad.DebugDraw(1.0f);
    squad.DebugDraw(0.0f);
  }
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GAMEDATA);
  gameData->Save(&writer);
  ZLWGameData::Destroy();
  return 0;
}
