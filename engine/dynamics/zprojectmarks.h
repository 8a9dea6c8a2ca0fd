// The projected-marks geoms of the effects (bullet holes and the like), kept to what material
// descriptions ask of them until the marks are built: the index of the mark texture for a material.
#pragma once

#include "engine/geomsbase/zstdobj.h"

// The bullet-mark class.
constexpr u32 GEOMTYPE_ZBULLETMARKS = 0x2000EE;

class ZProjectMarks : public ZSTDOBJ {
 public:
  ZProjectMarks(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}

  // The index of the mark texture whose material id is the type; 0 when none.
  virtual u32 FindTexture(u32 type) { return (void)type, 0; }
  // The same asked of a marks geom; 0 for any other geom.
  static u32 FindTextureForMaterial(ZGEOM* marks, u32 type);
};
