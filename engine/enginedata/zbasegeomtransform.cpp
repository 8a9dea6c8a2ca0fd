// The scene node's transform and bounds: setters, conversions between the node's frame and world
// space through the parent chain, and the box of a node and of its parents.
#include <cstring>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/movednodelist.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zscalar.h"

namespace {

// R0 and R1: a matrix that keeps them keeps its orientation (R2 follows from them).
bool SameFirstRows(const ZMat3& a, const ZMat3& b) { return a.r[0] == b.r[0] && a.r[1] == b.r[1]; }

// Without a database the bounds count as not frozen.
bool StaticBoundsFrozen() {
  ZEngineDataBase* database = EngineDataBase();
  return database && database->AreStaticBoundsFrozen();
}

ZVec3 RandomUnitVector() {
  for (;;) {
    ZVec3 v;
    for (int i = 0; i < 3; ++i) v[i] = SysInterface ? SysInterface->RandomFloat(ZSRC) * 2.0f - 1.0f : 1.0f;
    // A draw with no length has no direction, so it is thrown away and drawn again.
    if (v.NormalizeUnlessZero() != 0.0f) return v;
  }
}

}  // namespace

// Setters ----------------------------------------------------------------------------------------

void ZBaseGeom::SetMat(const ZMat3& mat) {
  // The flag is set even when the matrix is unchanged, and the node does not join the moved-node
  // list; SetMatMoved compares first and does join it.
  m_mat = mat;
  ChangeFlags(Moved, 0);
}

void ZBaseGeom::SetPos(const ZVec3& pos) {
  m_pos = pos;
  ChangeFlags(Moved, 0);
}

void ZBaseGeom::SetMatMoved(const ZMat3& mat) {
  // An unchanged orientation returns before the flag and the list are touched, so repeated calls
  // with the same matrix cost only the comparison.
  if (SameFirstRows(mat, m_mat)) return;
  m_mat = mat;
  EnterMovedList();
}

void ZBaseGeom::SetPosMoved(const ZVec3& pos) {
  if (pos == m_pos) return;
  m_pos = pos;
  EnterMovedList();
}

void ZBaseGeom::SetMatPos(const ZMat3& mat, const ZVec3& pos) {
  if (pos == m_pos && SameFirstRows(mat, m_mat)) return;
  m_mat = mat;
  m_pos = pos;
  EnterMovedList();
}

// The Moved flag is set even when there is no database or list to enter the node in.
void ZBaseGeom::EnterMovedList() {
  ChangeFlags(Moved, 0);
  ZEngineDataBase* database = EngineDataBase();
  if (MovedNodeList* list = database ? database->GetMovedNodeList() : nullptr) list->AddMovedNode(this);
}

// Neither compares nor enters the moved-node list, so only the flag tells that the transform was
// written.
void ZBaseGeom::SetMatPosQuiet(const ZMat3& mat, const ZVec3& pos) {
  m_mat = mat;
  m_pos = pos;
  ChangeFlags(Moved, 0);
}

// Copies the transform relative to the parent, so the two nodes coincide in the world only if
// their parents' frames do. The node enters the moved list even if nothing differs.
void ZBaseGeom::SetMatPosFrom(const ZBaseGeom* other) {
  m_mat = other->m_mat;
  m_pos = other->m_pos;
  EnterMovedList();
}

// The stored transform is relative to the parent, so the world values are first taken into the
// parent's frame. The rows are directions and convert without any translation. A node without a
// parent is left unchanged.
void ZBaseGeom::SetWorldMatPos(const ZMat3& mat, const ZVec3& pos) {
  if (!m_parent) return;
  ZMat3 local = mat;
  for (ZVec3& row : local.r) row = m_parent->WorldToLocalDir(row);
  SetMatPos(local, m_parent->WorldToLocalPoint(pos));
}

void ZBaseGeom::SetWorldPos(const ZVec3& pos) {
  if (m_parent) SetPosMoved(m_parent->WorldToLocalPoint(pos));
}

void ZBaseGeom::SetRandomOrientation() {
  ZMat3 mat;
  for (;;) {
    ZVec3 a = RandomUnitVector(), b = RandomUnitVector();
    ZVec3 c = Vec3Cross(a, b);
    // Two nearly parallel vectors give a cross product too short to normalise reliably, so a new
    // pair is drawn.
    if (c.NormalizeUnlessZero() < MathTooSmall) continue;
    mat.r[0] = c;
    mat.r[1] = b;
    mat.r[2] = Vec3Cross(b, c);
    break;
  }
  Mat3Orthonormalize(mat);
  SetMatMoved(mat);
}

// The returned reference is to the node's own position, so it shows later changes; the matrix is a
// copy.
const ZVec3& ZBaseGeom::GetMatPos(ZMat3* mat) const {
  *mat = m_mat;
  return m_pos;
}

// Conversions ------------------------------------------------------------------------------------

ZVec3 ZBaseGeom::ParentToWorldPoint(const ZVec3& point) const {
  ZVec3 v = point;
  for (const ZBaseGeom* node = m_parent; node; node = node->m_parent)
    v = node->m_mat.LocalToParent(v) + node->m_pos;
  return v;
}

// Directions are only rotated; adding the positions would turn them into points.
ZVec3 ZBaseGeom::ParentToWorldDir(const ZVec3& dir) const {
  ZVec3 v = dir;
  for (const ZBaseGeom* node = m_parent; node; node = node->m_parent) v = node->m_mat.LocalToParent(v);
  return v;
}

ZVec3 ZBaseGeom::LocalToWorldPoint(const ZVec3& point) const {
  return ParentToWorldPoint(m_mat.LocalToParent(point) + m_pos);
}

ZVec3 ZBaseGeom::LocalToWorldDir(const ZVec3& dir) const {
  return ParentToWorldDir(m_mat.LocalToParent(dir));
}

void ZBaseGeom::LocalToWorldMat(ZMat3* mat) const {
  for (ZVec3& row : mat->r) row = LocalToWorldDir(row);
}

void ZBaseGeom::LocalToWorldMatPos(ZMat3* mat, ZVec3* pos) const {
  LocalToWorldMat(mat);
  *pos = LocalToWorldPoint(*pos);
}

void ZBaseGeom::LocalToWorldPointDir(ZVec3* point, ZVec3* dir) const {
  *point = LocalToWorldPoint(*point);
  *dir = LocalToWorldDir(*dir);
}

void ZBaseGeom::GetWorldMatPos(ZMat3* mat, ZVec3* pos) const {
  *mat = m_mat;
  // The rows of the node's matrix are already directions in the parent's frame. LocalToWorldDir
  // here would apply the node's own matrix twice.
  for (ZVec3& row : mat->r) row = ParentToWorldDir(row);
  *pos = ParentToWorldPoint(m_pos);
}

// The inverse of LocalToWorldPoint: every transform up the chain is undone, the node's own and a
// parentless node's too.
ZVec3 ZBaseGeom::WorldToLocalPoint(const ZVec3& point) const {
  // The recursion undoes the outermost transform first. At each node the position is subtracted
  // before the rotation is undone, the reverse of the order on the way out.
  const ZVec3 v = m_parent ? m_parent->WorldToLocalPoint(point) : point;
  return m_mat.ParentToLocal(v - m_pos);
}

ZVec3 ZBaseGeom::WorldToLocalDir(const ZVec3& dir) const {
  const ZVec3 v = m_parent ? m_parent->WorldToLocalDir(dir) : dir;
  return m_mat.ParentToLocal(v);
}

void ZBaseGeom::WorldToLocalMat(ZMat3* mat) const {
  for (ZVec3& row : mat->r) row = WorldToLocalDir(row);
}

void ZBaseGeom::WorldToLocalMatPos(ZMat3* mat, ZVec3* pos) const {
  WorldToLocalMat(mat);
  *pos = WorldToLocalPoint(*pos);
}

void ZBaseGeom::WorldToLocalPointDir(ZVec3* point, ZVec3* dir) const {
  *point = WorldToLocalPoint(*point);
  *dir = WorldToLocalDir(*dir);
}

// Bounds -----------------------------------------------------------------------------------------

void ZBaseGeom::SetBoundCenter(const ZVec3& centre) {
  // The extent is left as it was; SetBox is the setter that keeps it in step with the box.
  m_boundCenter = centre;
  ChangeFlags(Moved, 0);
}

void ZBaseGeom::SetBoundSize(const ZVec3& halfSize) {
  // Zero and negative half sizes are raised to MinHalfSize, so the box is never flat or inside
  // out.
  for (int i = 0; i < 3; ++i) m_boundSize[i] = halfSize[i] < MinHalfSize ? MinHalfSize : halfSize[i];
  ChangeFlags(Moved, 0);
}

void ZBaseGeom::SetBox(const ZVec3& centre, const ZVec3& halfSize) {
  SetBoundCenter(centre);
  SetBoundSize(halfSize);
  // The added 1 keeps the extent of a real box above zero, because zero marks a node without a
  // box. A half size of 3, 4, 12 has length 13 and gives 14.
  m_extent = m_boundSize.Length() + 1.0f;
}

// SetBoundSize raises the zero size to MinHalfSize, so the zero extent, not the size, tells that
// there is no box.
void ZBaseGeom::ClearBox() {
  SetBoundCenter({0.0f, 0.0f, 0.0f});
  SetBoundSize({0.0f, 0.0f, 0.0f});
  m_extent = 0.0f;
}

// A node with an owner leaves the work to it, unless the caller asks for the primitive's box.
bool ZBaseGeom::CalcBounds(bool fromPrimitive) {
  if (!fromPrimitive && m_owner) return m_owner->GetBounds();
  // The box of a primitive comes from the renderer's primitive control; without an answer the node
  // has no box of its own.
  ZPrimControlBase* prims = GetRendererPrimControl();
  ZVec3 centre, halfSize;
  if (!prims || !prims->GetPrimBounds(m_primitive, &centre, &halfSize)) {
    ClearBox();
    return false;
  }
  SetBox(centre, halfSize);
  return true;
}

void ZBaseGeom::UpdateBounds() {
  CalcBounds(false);
  // A null child makes the first pass skip the merging and go straight on to this node's parent.
  PropagateBounds(this, nullptr);
}

// Walks up the parents, widening each box to hold the child's. Boxes only grow here: a child that
// shrinks or moves away leaves its parents' boxes as they were.
void ZBaseGeom::PropagateBounds(ZBaseGeom* node, ZBaseGeom* child) {
  while (node) {
    if (child) {
      if (child->IsDynamicOrUnbounded() || !child->CanPropagateBounds() || child->m_extent == 0.0f ||
          !child->m_parent)
        return;
      ZVec3 centre, halfSize;
      // The checks above cover every case in which this call fails, so both vectors are filled.
      child->GetBoundsInParent(&centre, &halfSize);
      ZVec3 low = centre - halfSize, high = centre + halfSize;
      // A parent without a box takes the child's box as it is; merging would wrongly include its
      // cleared box at the origin.
      if (node->m_extent != 0.0f) {
        ZVec3 nodeLow = node->m_boundCenter - node->m_boundSize,
              nodeHigh = node->m_boundCenter + node->m_boundSize;
        bool grown = false;
        for (int i = 0; i < 3; ++i) {
          if (high[i] > nodeHigh[i]) nodeHigh[i] = high[i], grown = true;
          if (low[i] < nodeLow[i]) nodeLow[i] = low[i], grown = true;
        }
        // The child already fits, so this parent's box is unchanged and has nothing new to pass
        // further up.
        if (!grown) return;
        low = nodeLow;
        high = nodeHigh;
      }
      // Back from corners to centre and half size: a parent from 0 to 10 and a child from 5 to 14
      // give 0 to 14, so centre 7 and half size 7.
      ZVec3 mid = (high + low) * 0.5f;
      node->SetBox(mid, high - mid);
      if (node->m_owner && node->m_owner->IsGroup())
        static_cast<ZGROUP*>(node->m_owner)->SetBoundCopies(node->m_boundSize, node->m_boundCenter);
    }
    // A dynamic node may have its own box widened by its children, but does not widen its parents.
    if (StaticBoundsFrozen() || node->Has(Dynamic) || !node->m_parent) return;
    child = node;
    node = node->m_parent;
  }
}

// On false the outputs are untouched. Either pointer may be null when only the other value is
// wanted.
bool ZBaseGeom::GetBoundsInParent(ZVec3* centre, ZVec3* halfSize) const {
  if (StaticBoundsFrozen() || Has(Dynamic) || m_extent == 0.0f || !m_parent) return false;
  if (centre) *centre = m_mat.LocalToParent(m_boundCenter) + m_pos;
  if (halfSize) {
    *halfSize = m_boundSize;
    // Gives the half size of the upright box around the turned one: 3, 1, 1 turned a quarter about
    // z becomes 1, 3, 1.
    Mat3AbsTransform(m_mat, *halfSize);
  }
  return true;
}

bool ZBaseGeom::CanPropagateBounds() const { return !StaticBoundsFrozen() && !Has(Dynamic); }

bool ZBaseGeom::IsDynamicOrUnbounded() const {
  return Has(Dynamic) || (m_owner && m_owner->IsExcludedFromBounds());
}

// Unlike GetBoundsInParent, this also answers for dynamic nodes, parentless nodes and nodes with
// zero extent, so callers must check the extent themselves.
void ZBaseGeom::GetWorldBox(ZVec3* centre, ZVec3* halfSize) const {
  *centre = LocalToWorldPoint(m_boundCenter);
  ZMat3 mat;
  ZVec3 pos;
  GetWorldMatPos(&mat, &pos);
  *halfSize = m_boundSize;
  Mat3AbsTransform(mat, *halfSize);
}

bool ZBaseGeom::SegmentEntersBox(const ZVec3& start, const ZVec3& delta, float* entry) const {
  // In the node's own frame its box is aligned with the axes, so the test needs only the two
  // corners.
  ZVec3 from = WorldToLocalPoint(start), dir = WorldToLocalDir(delta);
  ZVec3 low = m_boundCenter - m_boundSize, high = m_boundCenter + m_boundSize;
  return RayBoxIntersect(low.x, low.y, low.z, high.x, high.y, high.z, from.x, from.y, from.z, dir.x, dir.y,
                         dir.z, *entry);
}
