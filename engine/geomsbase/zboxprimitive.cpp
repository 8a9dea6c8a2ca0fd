/*
 * Answers queries for a box centred on its geom's origin, with the three scales as half-sizes. The
 * static ZBoxVolume functions do the arithmetic and the class hands them its current HalfSize, so
 * a changed scale counts at the next query. ReadProperties and CopyFrom both end by marking the
 * node changed.
 */
#include "engine/geomsbase/zboxprimitive.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/extpolymath.h"

ZGEOM_CLASSINFO(ZBoxPrimitive, "ZSTDOBJ", ZBoxPrimitive::TypeId, 0);

const char ZBoxPrimitive::PropertyTemplate[] =
    "float scaleX=10;float scaleY=10;float scaleZ=10;Color Color=65280;";

bool ZBoxVolume::Contains(const ZVec3& half, const ZVec3& point, float margin) {
  // The negated test makes a NaN coordinate count as outside. With half 10 and margin 2, 8 passes
  // and 8.5 fails; a margin above the half-size lets nothing in.
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(point[k]) <= half[k] - margin)) return false;
  return true;
}

bool ZBoxVolume::Overlaps(const ZVec3& half, const ZMat3& axes, const ZVec3& centre, const ZVec3& otherHalf) {
  ZMat3 own;
  own.SetIdentity();
  return BoxBoxOverlap(own, {}, half, axes, centre, otherHalf);
}

void MarkGeomChanged(ZGEOM* geom) {
  if (geom->GetNode()) geom->GetNode()->ModifyFlags(ZBaseGeom::Moved, 0);
}

ZBoxPrimitive::ZBoxPrimitive(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZSTDOBJ(info, name, node) {
  // A pure volume: nothing to draw.
  if (node) node->SetPrimitive(0);
}

bool ZBoxPrimitive::GetBounds() {
  if (!GetNode()) return false;
  GetNode()->SetBoundSize(HalfSize());
  // The radius reaches the corners plus one unit: the default 10, 10, 10 gives about 18.32.
  GetNode()->SetBoundRadius(HalfSize().Length() + 1.0f);
  return true;
}

bool ZBoxPrimitive::ContainsPoint(const ZVec3& point, float margin) {
  return ZBoxVolume::Contains(HalfSize(), point, margin);
}

bool ZBoxPrimitive::OverlapsBox(const ZMat3& axes, const ZVec3& centre, const ZVec3& halfSize) {
  return ZBoxVolume::Overlaps(HalfSize(), axes, centre, halfSize);
}

void ZBoxPrimitive::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  for (float* scale : {&scaleX, &scaleY, &scaleZ}) block->GetFloats(scale, 1);
  block->NextGroup();
  MarkGeomChanged(this);
}

void ZBoxPrimitive::CopyFrom(ZGEOM* other) {
  ZSTDOBJ::CopyFrom(other);
  // The type is checked before the cast; another kind of geom leaves the scales as they are.
  if (other && other->GetTypeId() == TypeId) {
    auto* box = static_cast<ZBoxPrimitive*>(other);
    scaleX = box->scaleX, scaleY = box->scaleY, scaleZ = box->scaleZ;
  }
  MarkGeomChanged(this);
}
