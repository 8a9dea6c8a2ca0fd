// An actor's entry in the game data's target list (ZGameData::actorRecords): the characters that can
// be aimed at and that the player's push step walks every frame. The actor owns the record; while it
// is listed the record holds the actor's placement, and the actor reads and writes its placement
// here instead of its parent geom's. The list keeps a pointer to the record, so the actor leaves the
// list before the record goes.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZActor;

struct ZActorRecord {
  static constexpr float DefaultPushRadius = 30.0f;
  static constexpr float DefaultPushMass = 100.0f;
  // Frame clock ticks (1/1024 s): -1.0 s, "never placed".
  static constexpr s32 NeverPlaced = -1024;

  s32 ref = 0;  // the GeomRef of the geom that carries the actor's placement (ZLNKOBJ::PlacementCarrier)
  ZActor* owner = nullptr;
  ZVec3 position{};
  ZMat3 mat{};
  float pushRadius = DefaultPushRadius;
  float pushMass = DefaultPushMass;
  u8 pushable = 1;
  s32 placedTime = NeverPlaced;
};
