// An invisible box volume that levels place to mark a region: no primitive, a half-size of its own,
// and containment and overlap answers against that box.
#pragma once

#include "engine/geomsbase/zstdobj.h"

// Containment and overlap of an axis-aligned box around the origin, shared by the box classes.
struct ZBoxVolume {
  // |x| <= half.x - margin on every axis (a negative margin widens the box).
  static bool Contains(const ZVec3& half, const ZVec3& point, float margin);
  static bool Overlaps(const ZVec3& half, const ZMat3& axes, const ZVec3& centre, const ZVec3& otherHalf);
};

class ZBoxPrimitive : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x2000E1;
  static const char PropertyTemplate[];

  ZBoxPrimitive(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);

  bool GetBounds() override;
  bool ContainsPoint(const ZVec3& point, float margin) override;
  bool OverlapsBox(const ZMat3& axes, const ZVec3& centre, const ZVec3& halfSize) override;
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;

  ZVec3 HalfSize() const { return {scaleX, scaleY, scaleZ}; }

  float scaleX = 10.0f;
  float scaleY = 10.0f;
  float scaleZ = 10.0f;
};

// Marks the geom's node as changed, so its bounds and rooms are brought up to date.
void MarkGeomChanged(ZGEOM* geom);
