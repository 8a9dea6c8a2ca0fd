// The record of "SE_ProjectileHit": what an actor tells itself (its routines and its script) about
// a hit it took. Eleven 32-bit words, 44 bytes, sent by address inside a ZMsgRecord scope for the
// length of the delivery; receivers read it only through ZMsgRecord<SE_ProjectileHit>::From and copy
// what they keep.
#pragma once

#include <cstddef>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

// Reaction codes by the zone hit.
enum : s32 {
  HITREACTION_NONE = 0,
  HITREACTION_HEAD = 1,      // zone 2
  HITREACTION_TORSO = 2,     // zone 1
  HITREACTION_LEFTARM = 3,   // zone 5
  HITREACTION_RIGHTARM = 4,  // zone 8
  HITREACTION_LEFTLEG = 5,   // zone 6
  HITREACTION_RIGHTLEG = 6,  // zone 9
};

struct SE_ProjectileHit {
  ZVec3 vPosition{};   // world point of the impact
  ZVec3 vDirection{};  // direction of the impact
  s32 iDamage = 0;     // the weighted amount, toward zero (saturated to 32 bits)
  u32 rOwner = 0;      // GeomRef of what caused it
  s32 iHitAnim = 0;    // the hit animation as an offset from the scene's animation base; 0: none
  s32 iKind = 0;       // the damage kind
  s32 iReaction = HITREACTION_NONE;
};
static_assert(sizeof(SE_ProjectileHit) == 44, "the hit report is eleven words");
static_assert(offsetof(SE_ProjectileHit, iDamage) == 24 && offsetof(SE_ProjectileHit, iReaction) == 40,
              "the hit report keeps its word order");
