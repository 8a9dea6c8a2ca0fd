// The hero's own part of a saved game (outside data): whatever the bytes hold, a load either fails
// or leaves a hero of player 1-4 whose follower and slot tables stay inside their capacity and
// whose squad index names a squad of the game data or none, that answers its queries, runs its
// trail and saves again. The fixture scene holds one hero in a group of its own, with the game's
// data and one squad.
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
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

ZLWHERO* Scene() {
  static ZLWHERO* hero = nullptr;
  if (hero) return hero;
  auto* system = new FuzzCountingSystem();
  GeomBuffer* store = FuzzGeomStore(system, Nodes);
  ZLWGameData::Create();
  ZBaseGeom* group = store->CreateGeomByClassName("HeroPlace", "ZGROUP", nullptr, nullptr);
  hero = dynamic_cast<ZLWHERO*>(store->CreateGeomByClassName("Hero", "ZLWHERO", group, nullptr)->GetOwner());
  ZLWGameData::Get()->AddSquad(group->GetOwner());
  return hero;
}

void Check(ZLWHERO* hero) {
  if (hero->GetPlayerNumber() < 1 || hero->GetPlayerNumber() > ZLWHERO::MaxPlayers) __builtin_trap();
  if (hero->GetFollowerCount() > ZLWHERO::MaxFollowers) __builtin_trap();
  if (hero->GetFollowSlotCount() > ZLWHERO::FollowSlots) __builtin_trap();
  // A loaded squad index names a place in the squad array (the squads come back after the
  // characters), or none.
  const s32 squad = hero->GetSquadIndex();
  if (squad < -1 || squad >= ZLWGameData::iMaxSquads) __builtin_trap();
  (void)hero->GetSquad();
  for (int i = 0; i < hero->GetFollowerCount(); i++) (void)hero->GetFollowerRecord(i).slot;
  for (int i = 0; i < hero->GetFollowSlotCount(); i++) (void)hero->GetFollowSlot(i).valid;
  (void)hero->GetCurrentAction();
  (void)hero->GetCameraGeom();
  (void)hero->GetGameOSD();
  (void)hero->EyeHeightGoal();
  hero->SampleTrail({1.0f, 2.0f, 3.0f});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 16)) return 0;
  ZLWHERO* hero = Scene();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  if (hero->LoadRecord(&reader)) {
    Check(hero);
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    hero->SaveRecord(&writer);
  }
  return 0;
}
