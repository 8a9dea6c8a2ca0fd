// An actor's part of a saved game (outside data): whatever the bytes hold, a load either fails or
// leaves an actor whose path, move type and overrides stay inside their tables, that takes a frame,
// a walk and a stop, and saves again. The fixture scene holds one actor under its group, with game
// data for its lists.
#include <vector>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"
#include "fuzz/fuzzgeomstore.h"

namespace {

void IgnoreFatal() {}

constexpr u32 Nodes = 8;

ZActor* Scene() {
  static ZActor* actor = nullptr;
  if (actor) return actor;
  auto* system = new FuzzCountingSystem();
  GeomBuffer* store = FuzzGeomStore(system, Nodes);
  GameData = new ZGameData();
  ZBaseGeom* group = store->CreateGeomByClassName("Patrol", "ZGROUP", nullptr, nullptr);
  actor = dynamic_cast<ZActor*>(store->CreateGeomByClassName("Guard", "ZActor", group, nullptr)->GetOwner());
  return actor;
}

void Check(ZActor* actor) {
  if (const ZPfPath* path = actor->GetPath()) {
    if (path->count < 1 || !path->vertices || !path->doorNumbers) __builtin_trap();
    float sum = 0.0f;
    for (int i = 0; i < path->count; i++) sum += path->vertices[i].length + float(path->doorNumbers[i]);
    (void)sum;
  }
  for (int column = -1; column <= ZMoveTypeRecord::ColumnCount; column++) actor->GetMoveTypeAnim(column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size > (1u << 16)) return 0;
  ZActor* actor = Scene();
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, std::vector<u8>(data, data + size));
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  if (actor->Load(&reader)) {
    Check(actor);
    actor->SetMoveType(actor->GetMoveType(), true);
    actor->FrameUpdate();
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    actor->Save(&writer);
  }
  // Every input starts from an idle actor.
  actor->StopPathFollow(0, 0, false);
  actor->FinishPathFollow(false);
  actor->SetPathfinderEnabled(false);
  actor->MoveTo({100.0f, 0.0f, 0.0f}, nullptr);
  actor->StopPathFollow(0, 0, false);
  actor->FinishPathFollow(false);
  return 0;
}
