/*
 * Answers containment and overlap from a stored copy of the node's bound size. GetBounds and
 * PreInit refresh the copy, so a box that changes in between is not seen until one of them runs.
 */
#include "engine/geomsbase/zstdobjbox.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZStdObjBox, "ZSTDOBJ", ZStdObjBox::TypeId, 0);

const char ZStdObjBox::PropertyTemplate[] = "Color Color=255;";

bool ZStdObjBox::GetBounds() {
  bool ok = ZSTDOBJ::GetBounds();
  // Read after the base call, which has the node calculate its bounds.
  if (GetNode()) m_halfSize = GetNode()->GetBoundSize();
  return ok;
}

bool ZStdObjBox::ContainsPoint(const ZVec3& point, float margin) {
  return ZBoxVolume::Contains(m_halfSize, point, margin);
}

bool ZStdObjBox::OverlapsBox(const ZMat3& axes, const ZVec3& centre, const ZVec3& halfSize) {
  return ZBoxVolume::Overlaps(m_halfSize, axes, centre, halfSize);
}

void ZStdObjBox::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  block->NextGroup();
  MarkGeomChanged(this);
}

void ZStdObjBox::PreInit() {
  ZSTDOBJ::PreInit();
  if (GetNode()) m_halfSize = GetNode()->GetBoundSize();
}
