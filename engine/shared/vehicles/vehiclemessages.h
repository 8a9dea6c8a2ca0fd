// The records of the traffic messages between vehicles and the characters around them. Each is
// sent by address inside a ZMsgRecord scope (engine/geomsbase/zmsgrecord.h) and read back only
// through ZMsgRecord<T>::From; data that names no record of the type is ignored. Every field is one
// 32-bit word; geoms are GeomRefs.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

// "VehicleTempStop", to a vehicle: stop within the distance for the seconds (-1: until
// "VehicleContinue").
struct VehicleTempStopRecord {
  u32 sender = 0;
  float stopDistance = 0.0f;
  float duration = 0.0f;
};

// "VehicleNear", to a character in the vehicle's way: the points to step aside to.
struct VehicleNearRecord {
  ZVec3 right{};
  ZVec3 left{};
  u32 vehicle = 0;
};

// "VehicleLastCall", to a character about to be hit: 300 at the bumper, else the distance.
struct VehicleLastCallRecord {
  float value = 0.0f;
  u32 unused = 0;
  u32 vehicle = 0;
};

// "VehicleHit", to a character the vehicle hits.
struct VehicleHitRecord {
  ZVec3 frontPoint{};
  ZVec3 pushDirection{};
  float speed = 0.0f;
  u32 vehicle = 0;
};
