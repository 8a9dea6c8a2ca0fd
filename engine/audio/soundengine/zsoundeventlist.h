// The sound events a listener heard, as the sound event controller delivers them: one entry per
// event type and emitter (the nearest event of each), to an actor through its hearing operation
// and to any other geom as the data of "Msg_SoundEvent" (sent inside a ZMsgRecord scope, read
// with ZMsgRecord<ZHeardSoundEvents>::From). The entries live for the delivery only.
#pragma once

#include "engine/zstdlib/zvec3.h"

struct ZHeardSoundEvent {
  ZVec3 position;  // world
  u32 type;
  float distance;  // from the listening point
  u32 first;       // the emitter's value
  u32 zero;
  u32 second;
};

struct ZHeardSoundEvents {
  const ZHeardSoundEvent* entries;
  int count;
};
