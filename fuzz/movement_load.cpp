// A player's movements' part of a saved game (outside data): whatever the bytes hold, each movement
// either refuses its record or is left with a finite phase, and the player then takes a frame in
// each of its movements and saves again. The fixture scene holds one test player under its group,
// with game data for its lists and a guide list for the ladder to resolve.
#include <cmath>
#include <vector>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zplayertest.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"
#include "fuzz/fuzzgeomstore.h"

namespace {

void IgnoreFatal() {}

constexpr u32 Nodes = 16;

ZPlayer* Scene() {
  static ZPlayer* player = nullptr;
  if (player) return player;
  auto* system = new FuzzCountingSystem();
  GeomBuffer* store = FuzzGeomStore(system, Nodes);
  GameData = new ZGameData();
  ZBaseGeom* root = store->CreateGeomByClassName("Root", "ZROOM", nullptr, nullptr);
  system->GetEngine()->SetRootGroup(static_cast<ZROOM*>(root->GetOwner()));
  ZBaseGeom* list = store->CreateGeomByClassName("T1GuideList", "ZLIST", nullptr, nullptr);
  static_cast<ZGROUP*>(root->GetOwner())->AddChild(list);
  ZBaseGeom* group = store->CreateGeomByClassName("HeroGroup", "ZGROUP", nullptr, nullptr);
  static_cast<ZGROUP*>(root->GetOwner())->AddChild(group);
  ZBaseGeom* node = store->CreateGeomByClassName("Hero", "ZPlayerTest", nullptr, nullptr);
  static_cast<ZGROUP*>(group->GetOwner())->AddChild(node);
  player = static_cast<ZPlayer*>(node->GetOwner());
  player->CreateMovements();
  player->SetReady(true);
  return player;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size > 4096) return 0;
  ZPlayer* player = Scene();
  player->CreateMovements();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  for (s32 type = 1; type <= s32(player->GetMovementCount()); type++) {
    ZMovement* movement = player->GetMovement(type);
    if (!movement->Load(&reader)) break;
    if (!std::isfinite(movement->GetPhase())) __builtin_trap();
  }
  ZMat3 mat;
  mat.SetIdentity();
  const ZVec3 pos{0.0f, 100.0f, 0.0f};
  for (s32 type = 1; type <= s32(player->GetMovementCount()); type++) {
    player->SetMovement(type);
    ZMat3 newMat;
    ZVec3 newPos{};
    player->Move(mat, pos, &newMat, &newPos);
    const ZAnimRecord* header = nullptr;
    ZMovement* movement = player->GetMovement(type);
    movement->GetAnim(&header, mat, pos, newMat, newPos);
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    movement->Save(&writer);
  }
  return 0;
}
