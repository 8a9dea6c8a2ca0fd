// The records of the shot messages. A weapon launches a projectile with "Activate" and a shot
// record; a projectile that hits a geom sends it "ProjectileHit" with a hit record, its shooter
// "HitObject" with the collision query itself, and its own geom "EXPLODE_Explode_Impact" with an
// impact record; a geom is asked "CanPenetrate" whether a shot passes through it. Each record is sent
// by address inside a ZMsgRecord scope (engine/geomsbase/zmsgrecord.h) and read back only through
// ZMsgRecord<T>::From. In memory the query and the weapon are pointers; the records are never saved.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM;
struct ZColiLine;

// Data of "ProjectileHit".
struct ZProjectileHitRecord {
  ZColiLine* query = nullptr;  // the hit: point, object, triangle (also the data of "HitObject")
  u32 projectile = 0;          // GeomRef of the projectile geom
  u32 weapon = 0;              // GeomRef of the weapon that fired; 0 when it is gone
  u32 shooter = 0;             // GeomRef of the weapon's owner; 0 without one
  u32 weaponTemplate = 0;      // GeomRef of the weapon's item template
  float travelled = 0.0f;      // engine units the projectile flew
};

// Data of "CanPenetrate": the receiver sets the answer to 1 when the shot passes through it.
struct ZCanPenetrateRecord {
  ZGEOM* weapon = nullptr;  // the weapon item that fired
  u8 answer = 0;
};

// Data of "Activate" sent to a projectile: how the weapon launches it. Every field is one 32-bit
// word except the two flags, which share one.
struct ZShotRecord {
  u32 shooter = 0;        // GeomRef of the weapon's owner; 0 when the weapon has none
  u32 weapon = 0;         // GeomRef of the weapon
  float velocity = 0.0f;  // muzzle velocity, engine units per second
  float range = 0.0f;     // engine units a bullet flies at most (the weapon's far range)
  u8 thrown = 0;          // 1: a grenade or bottle on a ballistic path
  u8 fire = 0;            // 1: it explodes at its first impact
  ZVec3 aimTarget{};      // world position aimed at; all zero: none
  float spread = 0.0f;    // degrees
};

// Data of "EXPLODE_Explode_Impact": eleven 32-bit words.
struct ZImpactRecord {
  ZVec3 position{};  // where it hit (or exploded)
  ZVec3 velocity{};  // at the impact; zero for bullets
  ZVec3 normal{};    // of the last bounce; zero for bullets
  u32 shooter = 0;   // GeomRef
  u32 hitGeom = 0;   // GeomRef of the geom hit; 0 for bullets
};
static_assert(sizeof(ZImpactRecord) == 11 * 4, "the impact record is eleven words");
