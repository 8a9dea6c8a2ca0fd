// The records of the shot messages. A projectile that hits a geom sends it "ProjectileHit" with a
// hit record and its shooter "HitObject" with the collision query itself; a geom is asked
// "CanPenetrate" whether a shot passes through it. Each record is sent by address inside a
// ZMsgRecord scope (engine/geomsbase/zmsgrecord.h) and read back only through ZMsgRecord<T>::From.
// In memory the query and the weapon are pointers; the records are never saved.
#pragma once

#include "engine/zstdlib/ztypes.h"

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
