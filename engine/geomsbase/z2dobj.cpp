/*
 * Draws a sprite with a matrix rebuilt to face the viewer. Direct draws, including those at a
 * bone, derive it from the draw matrix alone; the custom draw derives it from the camera's and the
 * node's matrices and stores it in the view's context. Both builders fix row 0, get row 2 from a
 * cross product with an up row, and cross again for row 1, so the rows end up perpendicular.
 */
#include "engine/geomsbase/z2dobj.h"

#include <algorithm>
#include <cmath>

#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(Z2DOBJ, "ZSTDOBJ", Z2DOBJ::TypeId, 0);

namespace {

// Beyond this the sprite looks (almost) along the reference axis and keeps the plain matrix.
constexpr float AlongAxis = 0.99f;
constexpr float BoneDepthLimit = 0.3f;

}  // namespace

bool Z2DOBJ::GetBounds() {
  // The cube is set whether or not the standard bounds succeeded: half-sizes 1, 4, 2 become 4, 4,
  // 4.
  bool ok = ZSTDOBJ::GetBounds();
  if (ZBaseGeom* node = GetNode()) {
    const ZVec3& half = node->GetBoundSize();
    float largest = std::max({half.x, half.y, half.z});
    node->SetBoundSize({largest, largest, largest});
  }
  return ok;
}

void Z2DOBJ::ReadProperties(DBLK* block) {
  s32 value = 0;
  block->GetInts(&value, 1);
  // Only the value 1 fixes the sprite; any other value lets it turn.
  m_fixed = value == 1;
}

void Z2DOBJ::CopyFrom(ZGEOM* other) {
  // The type is compared before the cast because other geoms have no such flag; the base copy runs
  // either way.
  if (other && other->GetTypeId() == TypeId) m_fixed = static_cast<Z2DOBJ*>(other)->m_fixed;
  ZSTDOBJ::CopyFrom(other);
}

ZMat3 Z2DOBJ::FacingMatrix(const ZMat3& mat) const {
  ZMat3 out;
  out.SetIdentity();
  // When row 1 is nearly parallel to z, the cross product below shrinks towards zero and dividing
  // by its length would be unstable.
  if (m_fixed || std::fabs(mat.r[1].z) > AlongAxis) return out;
  out.r[0] = {0.0f, 0.0f, 1.0f};
  ZVec3 side = Vec3Cross(out.r[0], mat.r[1]);
  out.r[2] = side * (1.0f / side.Length());
  out.r[1] = Vec3Cross(out.r[2], out.r[0]);
  return out;
}

ZMat3 Z2DOBJ::ViewMatrix(const ZMat3& b, const ZMat3& c) const {
  if (m_fixed || std::fabs(Vec3Dot(b.r[0], c.r[0])) > AlongAxis) return b;
  ZMat3 a;
  a.r[0] = b.r[0];
  a.r[2] = Vec3Cross(a.r[0], c.r[1]);
  // A zero cross product stays undivided, which avoids dividing by zero.
  if (!a.r[2].IsZero()) a.r[2] = a.r[2] * (1.0f / a.r[2].Length());
  a.r[1] = Vec3Cross(a.r[2], a.r[0]);
  return a;
}

void Z2DOBJ::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  if (!view || !GetNode() || !GetNode()->GetPrimitive()) return;
  view->DrawPrimitive(GetNode()->GetPrimitive(), FacingMatrix(mat), pos);
  DrawBounds(view, drawList, mat, pos);
}

bool Z2DOBJ::CustomDraw(ZViewDrawContext* context, ZGEOM*) {
  ZMatPos* target = context ? context->GetGeomMatrix() : nullptr;
  const ZMatPos* camera = context ? context->GetCameraMatrix() : nullptr;
  ZMatPos* node = context ? context->GetSharedMatrix() : nullptr;
  // The matrix is written only when the context supplies all three; otherwise the view keeps the
  // one it has.
  if (target && camera && node) target->mat = ViewMatrix(camera->mat, node->mat);
  return true;
}

void Z2DOBJ::DrawAtBone(ZViewBase* view, const ZMat3& boneMat, const ZVec3& bonePos) {
  if (!view || !GetNode() || !GetNode()->GetPrimitive()) return;
  // Row 2's z decides alone: a bone at 0.5 draws nothing, one at 0.2 or below zero does.
  if (boneMat.r[2].z > BoneDepthLimit) return;
  ZVec3 at = boneMat.LocalToParent(GetNode()->GetPos()) + bonePos;
  view->DrawPrimitive(GetNode()->GetPrimitive(), FacingMatrix(boneMat), at);
}
