// Choosing the casters and receivers of a light: characters inside the light's pyramid cast, and a
// scene node receives when the quad a caster's vertical segment throws away from the light reaches
// its (slightly enlarged) box.
#include <cmath>

#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zshadowlist.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmat3.h"

namespace {

// Four sides plus the plane across the axis; planes[0] to planes[3] hold the sides and planes[4]
// the axis plane, and Reaches walks them all.
constexpr int PyramidPlanes = 5;

struct Plane {
  ZVec3 normal;  // towards the inside
  float distance;
};

// The five planes of a cone light's pyramid: its four sides through the light and the plane
// through the light across its axis, all facing inwards.
struct LightPyramid {
  Plane planes[PyramidPlanes];

  // Builds the planes from four corner directions in the light's frame. With kind 0 or any kind
  // but 2 both slopes are 0.1, so a farRange of 100 puts the corners at x and y of plus or minus
  // 10 and z of 100. The range only scales the corners and gets no plane of its own, so a box
  // beyond it can still pass Reaches.
  LightPyramid(const ZMat3& mat, const ZVec3& pos, const ZLightRecord& record) {
    float slopeX = 0.1f, slopeY = 0.1f;
    if (record.kind == 2) {
      float t = std::tan(record.fallOff), q = record.aspect;
      slopeX = std::atan2(q * t, 1.0f);
      slopeY = std::atan2(t / q, 1.0f);
    }
    float r = record.farRange;
    ZVec3 corners[4] = {{r * slopeX, r * slopeY, r},
                        {-r * slopeX, r * slopeY, r},
                        {-r * slopeX, -r * slopeY, r},
                        {r * slopeX, -r * slopeY, r}};
    // A point on the axis in front of the light. It lies on the inner side of all five planes, so
    // Set can use it to decide which way each normal must face.
    const ZVec3 inside = pos + mat.ZAxis() * r;
    for (int i = 0; i < 4; ++i) {
      // The corners are rotated but not moved, so they are directions from the light, and the
      // cross product of two neighbours is the normal of the side through both. The modulo closes
      // the ring: side 3 pairs corner 3 with corner 0.
      ZVec3 a = mat.LocalToParent(corners[i]), b = mat.LocalToParent(corners[(i + 1) % 4]);
      Set(i, Vec3Cross(a, b), pos, inside);
    }
    Set(4, mat.ZAxis(), pos, inside);
  }

  // The plane through the point, its normal turned towards the inside point.
  void Set(int i, ZVec3 normal, const ZVec3& through, const ZVec3& inside) {
    // Flipping by the inside point makes the result independent of the winding of the corners and
    // of the handedness of the matrix.
    if (Vec3Dot(normal, inside - through) < 0.0f) normal = -normal;
    planes[i].normal = normal;
    // With this offset, dot(normal, p) + distance is zero on the plane and positive inside.
    planes[i].distance = -Vec3Dot(normal, through);
  }
  // The oriented box reaches the inner side of every plane.
  bool Reaches(const ZVec3& centre, const ZVec3& half, const ZMat3& axes) const {
    for (const Plane& p : planes) {
      // The box's half extent measured along the normal. The normals are not unit length, but
      // radius and centre distance carry the same scale, so the sign of their sum holds. With
      // normal (0, 0, 1), distance -10, centre z 5 and axis-aligned half.z 3 the sum is -2 and the
      // box is out; with half.z 6 it is 1 and stays in.
      float radius = half.x * std::fabs(Vec3Dot(p.normal, axes.XAxis())) +
                     half.y * std::fabs(Vec3Dot(p.normal, axes.YAxis())) +
                     half.z * std::fabs(Vec3Dot(p.normal, axes.ZAxis()));
      if (Vec3Dot(p.normal, centre) + p.distance + radius < 0.0f) return false;
    }
    return true;
  }
};

// Detail counts as 2 while there is no system interface, which leaves the owner exclusion in
// IsCasterCandidate switched off.
int ShadowDetail() { return SysInterface ? SysInterface->GetSettings().shadowDetail : 2; }

ZVec3 DirectionOf(ZVec3 v) {
  v.NormalizeUnlessZero();
  return v;
}

bool IsConeKind(u32 kind) { return kind == 0 || kind == 2; }

}  // namespace

bool ZShadowList::IsCasterCandidate(ZBaseGeom* node) const {
  if (!node->Has(CastsShadow) || !node->IsKindOf(CharacterType)) return false;
  // An owner's exclusion matters only at detail 1 and only for controlled characters; in every
  // other case the character casts.
  if (ShadowDetail() != 1 || !node->IsKindOf(ControlledCharacterType)) return true;
  return !(node->GetOwner() && node->GetOwner()->IsShadowExcluded());
}

bool ZShadowList::IsReceiverCandidate(ZBaseGeom* node) const {
  return node->Has(ReceivesShadow) && node->Has(ZBaseGeom::HasDrawEntry) && m_draw->IsShadowReceiver(node);
}

void ZShadowList::CollectCandidates(ZBaseGeom** nodes, int count, const ZLightRecord& record,
                                    ZBaseGeom* light) {
  // Drops the previous light's candidates first, since the arrays are refilled for each light.
  ClearCandidates();
  ZMat3 lightMat;
  ZVec3 lightPos;
  light->GetWorldMatPos(&lightMat, &lightPos);
  const LightPyramid pyramid(lightMat, lightPos, record);
  for (int i = 0; i < count; ++i) {
    ZBaseGeom* node = nodes[i];
    if (!node) continue;
    if (IsCasterCandidate(node)) {
      ZMat3 mat;
      ZVec3 pos;
      node->GetWorldMatPos(&mat, &pos);
      // Lights of other kinds have no pyramid to test against, so their casters are taken wherever
      // they stand.
      if (!IsConeKind(record.kind) ||
          pyramid.Reaches(node->LocalToWorldPoint(node->GetBoundCenter()), node->GetBoundSize(), mat)) {
        AddCasterCandidate(node);
      }
    }
    // Not an else branch: a character can be caster and receiver at once. Receivers are not tested
    // against the pyramid; AddReceiversOf narrows them per caster.
    if (IsReceiverCandidate(node)) AddReceiverCandidate(node);
  }
}

void ZShadowList::AddReceiversOf(ZBaseGeom* caster, const ZVec3& lightPos) {
  ZVec3 centre = caster->GetBoundCenter(), up{0.0f, caster->GetBoundSize().y, 0.0f};
  ZVec3 bottom = caster->LocalToWorldPoint(centre - up), top = caster->LocalToWorldPoint(centre + up);
  // Each end is pushed along its own ray from the light, so the quad fans out with distance as a
  // shadow does.
  ZVec3 farTop = top + DirectionOf(top - lightPos) * ShadowLength;
  ZVec3 farBottom = bottom + DirectionOf(bottom - lightPos) * ShadowLength;
  for (int i = 0; i < m_receiverCount; ++i) {
    ZBaseGeom* receiver = m_receivers[i];
    const ZVec3& rc = receiver->GetBoundCenter();
    // Moving the corners into the receiver's frame and subtracting its box centre turns the test
    // into one against an axis-aligned box around the origin, described by its half sizes alone.
    ZVec3 b = receiver->WorldToLocalPoint(bottom) - rc, t = receiver->WorldToLocalPoint(top) - rc;
    ZVec3 ft = receiver->WorldToLocalPoint(farTop) - rc, fb = receiver->WorldToLocalPoint(farBottom) - rc;
    ZVec3 half = receiver->GetBoundSize() * ReceiverMargin;
    // The quad bottom, top, farTop, farBottom is split along the diagonal from bottom to farTop;
    // both halves must be tried or receivers under one of them would be missed.
    if (TriangleOverlapsBox(half, b, t, ft) || TriangleOverlapsBox(half, b, ft, fb)) AddReceiver(receiver);
  }
}

void ZShadowList::BuildForLight(ListUser* store, ZBaseGeom* light) {
  if (!light->GetDrawId()) {
    SysCom->SetSource(ZSRC)->Printf("Shadow caster light \"%s\" drawid=0\n", light->GetName());
    return;
  }
  if ((light->GetDebugFlags() & 3) || !light->Has(CastsShadow) || !light->GetLightListHandle()) return;
  ZLightRecord record;
  if (!ReadNodeLight(light, &record)) return;
  int count = 0;
  ZBaseGeom** nodes = store->GetList(&count, light->GetLightListHandle());
  CollectCandidates(nodes, nodes ? count : 0, record, light);
  // Candidates are gathered before the light is opened, so every return up to here leaves nothing
  // to close. After success EndLight must follow.
  if (!BeginLight(light)) return;
  ZVec3 lightPos = light->LocalToWorldPoint({0.0f, 0.0f, 0.0f});
  for (int i = 0; i < m_casterCount; ++i) {
    ZBaseGeom* caster = m_casters[i];
    // EndCaster pairs only with a BeginCaster that succeeded; a skipped caster opens nothing.
    if (!m_draw->CanCastShadow(caster) || !BeginCaster(caster)) continue;
    AddReceiversOf(caster, lightPos);
    EndCaster();
  }
  EndLight();
}

void ZShadowList::BuildRoomLightShadows() {
  ZDrawPtrList<ZDrawEntry>& skinned = m_draw->GetFrameList(ZDrawBase::LIST_SKINNED);
  ZDrawPtrIterator it;
  for (skinned.Begin(&it); it.entry; ZDrawPtrList<ZDrawEntry>::Next(&it)) {
    auto* entry = static_cast<ZGeomEntry*>(ZDrawPtrList<ZDrawEntry>::At(it));
    ZBaseGeom* node = entry->IsInUse() ? entry->node : nullptr;
    if (node && node->Has(ZBaseGeom::HasDrawEntry) && m_draw->CanCastShadow(node)) AddRoomLightShadows(node);
  }
}

void ZShadowList::AddRoomLightShadows(ZBaseGeom* caster) {
  // A node below a moving group stands in its group root's rooms; a moving node keeps its own.
  ZBaseGeom* listNode = caster->GetRoomListNode();
  // Falls back to the caster's own rooms when no other node stands in for it.
  ZRoomList* rooms = listNode ? listNode->GetRoomList() : caster->GetRoomList();
  if (!rooms || !rooms->count) {
    SysCom->SetSource(ZSRC)->Printf("ERROR. shadowlist: '%s' has empty room list!", caster->GetName());
    return;
  }
  // The first room alone supplies the light, which is then used for all the rooms in the loop
  // below.
  ZBaseGeom* light = reinterpret_cast<ZGEOM*>(rooms->rooms[0])->GetLightGroupNode();
  const ZVec3& direction = light ? light->GetMat().r[0] : ZVec3{};
  // A light that does not shine downward would need a box without end.
  if (!light || !light->Has(CastsShadow) || std::fabs(direction.y) < 1e-6f) return;
  const ZVec3& extents = caster->GetBoundSize();
  // The flatter the light, the longer the box: extents.z 1 with direction.y -0.5 gives 2 before
  // the stretch, and with -0.1 it gives 10.
  const float depth = extents.z / std::fabs(direction.y) * RoomBoxStretch;
  const ZVec3 centre =
      caster->LocalToWorldPoint(caster->GetBoundCenter()) + direction * (depth - RoomBoxLift);
  ZMat3 lightMat;
  ZVec3 lightPos;
  light->GetWorldMatPos(&lightMat, &lightPos);
  ZRenderBaseDll* renderer = GetRenderModule();
  ZCollisionBase* collision = renderer ? renderer->GetCollisionObject() : nullptr;
  for (int r = 0; r < rooms->count; ++r) {
    auto* room = reinterpret_cast<ZGEOM*>(rooms->rooms[r]);
    // A refused light ends the whole walk, not just this room; what earlier rooms added has
    // already been closed.
    if (!BeginLight(light)) return;
    if (BeginCaster(caster)) {
      // Fresh copies for each room, because the conversion into the room's frame overwrites them
      // in place and the next room needs the world values again.
      ZMat3 boxMat = lightMat;
      ZVec3 boxCentre = centre;
      room->WorldToLocalMatPos(&boxMat, &boxCentre);
      ZGEOM* found[RoomReceiverCapacity];
      const int count =
          collision ? collision->CollectGeomInBox(found, found + RoomReceiverCapacity, room, 0, boxMat,
                                                  boxCentre, {extents.x, extents.y, depth}, 0, false)
                    : 0;
      for (int i = 0; i < count; ++i) {
        ZBaseGeom* node = found[i]->GetNode();
        if (node && IsReceiverCandidate(node)) AddReceiver(node);
      }
      EndCaster();
    }
    EndLight();
  }
}
