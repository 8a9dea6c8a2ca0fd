// An explosion's blast as a geom's properties hold it: the tank's shells, the mortar's rounds and the
// C4 set one off.
#pragma once

#include "engine/zstdlib/ztypes.h"

class DBLKWriter;

// Nothing is hurt beyond radius; within inner a character takes damage, less the farther out; the
// game camera shakes with shake close by.
struct SampleBlast {
  float radius, inner, damage, shake;

  // The sections of the explosion and of the camera's shake that follow an object's own, both set
  // off by the trigger message.
  void WriteSections(DBLKWriter& w, u32 trigger) const;
};
