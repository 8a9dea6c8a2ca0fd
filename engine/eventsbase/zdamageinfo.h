// The record of "DamageInfo", the one message that tells a geom it is hurt: twelve 32-bit words, 48
// bytes, the same in memory and wherever it is written. The sender owns the record and sends its
// address inside a ZMsgRecord scope (engine/geomsbase/zmsgrecord.h); a receiver reads it only through
// ZMsgRecord<DamageInfo>::From, copies what it needs and never keeps the address. A sender fills
// every word; a word it has no value for is 0 (the defaults below).
#pragma once

#include <cstddef>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

// Damage kinds (iKind).
enum : s32 {
  DAMAGE_PLAIN = 0,        // damage boxes, ordinary projectile hits, a vehicle's rocket hit
  DAMAGE_BLOW_HEAD = 1,    // close-combat blow at the head
  DAMAGE_BLOW_THIRD = 2,   // close-combat blow of the third kind
  DAMAGE_BLOW_LOW = 3,     // close-combat blow aimed low
  DAMAGE_EXPLOSION = 4,    // explosions and the kill volume
  DAMAGE_WEAPON_SHOT = 5,  // a projectile of weapon kind 5 or 6
  DAMAGE_FIRE = 6,         // fire
  DAMAGE_FALL = 7          // the hero's landing
};

struct DamageInfo {
  u32 rOwner = 0;        // GeomRef of what caused the damage; 0 for none
  u32 bUseHitZones = 0;  // 1: the receiver weighs fAmount by the zone vPosition hit
  s32 iKind = DAMAGE_PLAIN;
  u32 iSource = 0;       // the weapon's GeomRef for a character's conversion; 1 cold damage
  ZVec3 vPosition{};     // world point of the impact
  ZVec3 vDirection{};    // direction of the impact; zero for none
  float fAmount = 0.0f;  // hit points to take away
  u32 iReserved = 0;
};
static_assert(sizeof(DamageInfo) == 48, "the damage record is twelve words");
static_assert(offsetof(DamageInfo, vPosition) == 16 && offsetof(DamageInfo, fAmount) == 40,
              "the damage record keeps its word order");
