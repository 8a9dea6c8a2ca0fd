#include "engine/geomsbase/zboxgategroup.h"

#include <algorithm>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(ZBOXGATEGROUP, "ZGROUP", GEOMTYPE_ZBOXGATEGROUP, 0);

namespace {

constexpr float Far = 1e38f;
// The provisional box: this share of half the spread of the children's centres (or of half the
// group's own box, when that is larger).
constexpr float ProvisionalShare = 0.7f * 0.5f;

// A child's box in its parent's frame.
void BoxInParent(const ZBaseGeom* child, ZVec3* centre, ZVec3* halfSize) {
  *centre = child->GetMat().LocalToParent(child->GetBoundCenter()) + child->GetPos();
  *halfSize = child->GetBoundSize();
  Mat3AbsTransform(child->GetMat(), *halfSize);
}

}  // namespace

template <class Visit>
void ZBOXGATEGROUP::ForEachChildBox(Visit visit) {
  for (ZBaseGeom* child = GetFirstChild(); child && child->GetOwner() && child->GetOwner()->IsGroup();
       child = child->GetNextSibling()) {
    if (child->GetOwner()->IsKindOf(GEOMTYPE_ZBOXGATEGROUP))
      visit(static_cast<ZBOXGATEGROUP*>(child->GetOwner()));
  }
}

u32 ZBOXGATEGROUP::GetOutcode(const ZVec3& point) {
  u32 code = 0;
  for (int axis = 0; axis < 3; ++axis) {
    u32 below = SideMinX << (2 * axis), above = SideMaxX << (2 * axis);
    if (point[axis] <= m_innerMin[axis]) {
      code |= below;
    } else if (point[axis] >= m_innerMax[axis]) {
      code |= above;
    }
  }
  return code;
}

void ZBOXGATEGROUP::PreInit() {
  ZGROUP::PreInit();
  ZBaseGeom* node = GetNode();
  if (!node) return;
  // The spread of the child boxes' centres.
  ZVec3 low = {Far, Far, Far}, high = {-Far, -Far, -Far};
  ForEachChildBox([&](ZBOXGATEGROUP* child) {
    ZVec3 centre, halfSize;
    BoxInParent(child->GetNode(), &centre, &halfSize);
    Vec3Min(low, centre);
    Vec3Max(high, centre);
    m_hasBoxes = 1;
  });
  if (!m_hasBoxes) return;
  ZVec3 provisional;
  for (int axis = 0; axis < 3; ++axis)
    provisional[axis] =
        ProvisionalShare * std::max(high[axis] - low[axis], 0.5f * node->GetBoundSize()[axis]);
  m_innerMin = provisional * -1.0f;
  m_innerMax = provisional;
  // Each face moves to the near edge of the children beyond it.
  ZVec3 faceMin = {-Far, -Far, -Far}, faceMax = {Far, Far, Far};
  ForEachChildBox([&](ZBOXGATEGROUP* child) {
    ZVec3 centre, halfSize;
    BoxInParent(child->GetNode(), &centre, &halfSize);
    centre -= node->GetBoundCenter();
    u32 code = GetOutcode(centre);
    child->SetSideCode(code);
    for (int axis = 0; axis < 3; ++axis) {
      if (code & (SideMinX << (2 * axis)))
        faceMin[axis] = std::max(faceMin[axis], centre[axis] + halfSize[axis]);
      if (code & (SideMaxX << (2 * axis)))
        faceMax[axis] = std::min(faceMax[axis], centre[axis] - halfSize[axis]);
    }
  });
  m_innerMin = faceMin;
  m_innerMax = faceMax;
}
