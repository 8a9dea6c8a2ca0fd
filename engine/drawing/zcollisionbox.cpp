/*
 * Moves an ellipsoid through a box of gathered triangle strips and answers ray, box and blocker
 * queries against the same strips. The box's frame comes first, then the gather, which fills a
 * buffer supplied from outside with strips whose vertices are read as positions in that frame; the
 * queries walk this buffer one record after another. A sweep adds bounds behind the strips once
 * per gather, scales space so that the ellipsoid becomes a unit sphere, collects contact planes at
 * the end position and pushes the sphere out of them. World positions are converted on the way in
 * and out.
 */
#include "engine/drawing/zcollisionbox.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zpackedoctree.h"
#include "engine/zstdlib/zrand.h"

namespace {

// The sweep finds contacts with a skin of a quarter radius and resolves them to the radius.
constexpr float ContactRadius = 1.25f;
// Contacts are sought out to 1.25 but placed for a radius of 1, so surfaces the sphere does not
// yet touch are known before a push drives it into them.
constexpr float Skin = 0.25f;
// Limits on the vertical part of a unit vector: 0.7 is a slope of about 46 degrees and 0.62 about
// 52, measured in the scaled space of the unit sphere.
constexpr float SlopeLimit = 0.7f;
constexpr float SteepSlopeLimit = 0.62f;
constexpr float FarBelow = 50.0f;
constexpr float DepthNudge = 1.0f / 8192.0f;
constexpr int GentlePasses = 5;
constexpr float GentleShare = 0.1f;
constexpr float SettledDepth = -0.001f;
constexpr float StuckDepth = -0.1f;
// A depth of 0.05 is pushed by 0.01 + 0.1 x 0.04 = 0.014, while a depth of 0.008 is pushed out
// whole.
constexpr float PushCap = 0.01f;
constexpr float BlockerMargin = 0.01f;

ZVec3 Mul(const ZVec3& a, const ZVec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
ZVec3 Div(const ZVec3& a, const ZVec3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

// Signed distance from the contact plane along the push direction; negative means p is behind the
// plane and has to be moved out.
float ContactDepth(const ZSweepContact& contact, const ZVec3& p) {
  return Vec3Dot(p - contact.planePoint, contact.direction);
}

// One pass over the contacts: every penetrating one pushes p out by push(-depth). Answers the
// smallest depth met (0 when none penetrated).
template <class Push>
float PushPass(const ZSweepContact* contacts, int count, ZVec3* p, Push push) {
  // Each contact is measured at p as the earlier ones have left it, so the order of the contacts
  // affects the result.
  float smallest = 0.0f;
  for (int i = 0; i < count; ++i) {
    float depth = ContactDepth(contacts[i], *p);
    if (depth >= 0.0f) continue;
    *p += contacts[i].direction * push(-depth);
    smallest = std::min(smallest, depth);
  }
  return smallest;
}

// Up to five passes, until nothing penetrates or the deepest contact is nearly settled. Answers the
// smallest depth of the last pass.
template <class Push>
float PushPasses(const ZSweepContact* contacts, int count, ZVec3* p, Push push) {
  // The answer is measured before the last pass's own pushes, so up to that much may since have
  // been resolved.
  float smallest = 0.0f;
  for (int pass = 0; pass < GentlePasses; ++pass) {
    smallest = PushPass(contacts, count, p, push);
    if (smallest >= SettledDepth) break;
  }
  return smallest;
}

// The three 2D edge products of p against the triangle seen from above (x and z) share a sign.
bool InsideFromAbove(const ZVec3& p, const ZVec3& t0, const ZVec3& t1, const ZVec3& t2) {
  // Either winding is accepted, and a point exactly on an edge counts as inside because its
  // product is zero.
  auto edge = [&](const ZVec3& a, const ZVec3& b) {
    return (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
  };
  float e0 = edge(t0, t1), e1 = edge(t1, t2), e2 = edge(t2, t0);
  return (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f) || (e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f);
}

// Compares exactly: strips repeat a vertex to join pieces, and the flat triangles this makes have
// no usable normal.
bool AnyTwoEqual(const ZVec3& a, const ZVec3& b, const ZVec3& c) { return a == b || b == c || a == c; }

ZVec3 LoadVertex(const u8* vertices, u32 i) {
  ZVec3 v;
  // Copied bytewise, since the vertices lie packed at 12 bytes each in a plain byte buffer.
  memcpy(&v, vertices + 12 * i, sizeof v);
  return v;
}

ZGatheredStripBounds VertexBounds(const u8* vertices, u32 count) {
  ZGatheredStripBounds bounds = {{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
  for (u32 i = 0; i < count; ++i) {
    ZVec3 v = LoadVertex(vertices, i);
    Vec3Min(bounds.min, v);
    Vec3Max(bounds.max, v);
  }
  return bounds;
}

}  // namespace

// Record upkeep -------------------------------------------------------------------------------------

void ZCollisionBox::Clear() {
  // The strip count is left as it is; without a buffer ForEachStrip visits nothing whatever the
  // count says.
  m_buffer = nullptr;
  m_bufferSize = 0;
  m_bounds = nullptr;
  m_boundsCount = 0;
  m_time = m_timeStep = 0.0f;
  m_blockerSet = m_gathering = 0;
}

// Only the pointer is stored, so the memory has to stay valid for as long as the strips are
// queried.
void ZCollisionBox::SetStripBuffer(void* buffer, s32 size) {
  m_buffer = static_cast<u8*>(buffer);
  m_bufferSize = size;
}

// Drops the blocker, the skipped node and the obstacle ellipsoid, so these have to be set after
// this call to have an effect.
void ZCollisionBox::BeginGather() {
  m_gathering = 1;
  m_blockerSet = 0;
  m_skipRef = 0;
  m_ellipsoidSet = 0;
}

// Kept in world space, because CollidePoint takes a world point; the blocker, by contrast, is
// turned into the box's frame when it is set.
void ZCollisionBox::SetEllipsoid(const ZMat3& rotation, const ZVec3& centre, const ZVec3& radii) {
  m_ellipsoidMat = rotation;
  m_ellipsoidCentre = centre;
  m_ellipsoidRadii = radii;
  m_ellipsoidSet = 1;
}

// Grows the obstacle by the point's own radii and, if the point is inside, moves it out along the
// scaled direction from the centre to the surface. With an obstacle radius of 2 and an own radius
// of 1, a point 1.5 along that axis is at 0.5 of the reach and ends at 3.
bool ZCollisionBox::CollidePoint(ZVec3* point, const ZVec3& radii) const {
  if (!m_ellipsoidSet) return false;
  // The point's radii along the obstacle's own axes.
  auto along = [&](const ZVec3& axis) {
    return std::fabs(axis.x) * radii.x + std::fabs(axis.y) * radii.y + std::fabs(axis.z) * radii.z;
  };
  // The matrix rows run backwards: row 2 is the x axis and row 0 the z axis.
  const ZVec3 own = {along(m_ellipsoidMat.r[2]), along(m_ellipsoidMat.r[1]), along(m_ellipsoidMat.r[0])};
  const ZVec3 reach = m_ellipsoidRadii + own;
  if (reach.x <= 0.0f || reach.y <= 0.0f || reach.z <= 0.0f) return false;
  const ZVec3 local = m_ellipsoidMat.ParentToLocal(*point - m_ellipsoidCentre);
  ZVec3 unit = Div(local, reach);
  const float length = unit.Length();
  // Written as a negated comparison so that a NaN length also counts as outside.
  if (!(length < 1.0f)) return false;
  // A point at the very centre leaves upwards.
  unit = length > 0.0f ? unit * (1.0f / length) : ZVec3{0.0f, 1.0f, 0.0f};
  *point = m_ellipsoidCentre + m_ellipsoidMat.LocalToParent(Mul(unit, reach));
  return true;
}

// Has to come before SetBlocker and the gather, which both work in this frame; changing it
// afterwards leaves their stored positions in the old one.
void ZCollisionBox::SetBox(const ZMat3& orientation, const ZVec3& centre, const ZVec3& halfExtents) {
  m_orientation = orientation;
  m_centre = centre;
  m_halfExtents = halfExtents;
}

void ZCollisionBox::SetTimes(float time, float step) {
  m_time = time;
  m_timeStep = step;
}

float ZCollisionBox::GetTime() const {
  // A time of zero means not set and falls back to the engine clock, so a real time of zero cannot
  // be passed in.
  if (m_time != 0.0f || !SysInterface) return m_time;
  return ZTimeToSeconds(SysInterface->GetEngineTime());
}

float ZCollisionBox::GetTimeStep() const {
  if (m_timeStep != 0.0f || !SysInterface) return m_timeStep;
  return SysInterface->GetTimeDelta();
}

ZBaseGeom* ZCollisionBox::GetGroundNode(ZBaseGeom* defaultNode) const {
  // The ground is kept as a reference and looked up on each call, so a lookup that finds no node
  // yields the default instead of an old pointer.
  ZEngineDataBase* database = EngineDataBase();
  ZBaseGeom* node = database && m_groundRef ? database->NodeFromRef(m_groundRef) : nullptr;
  return node ? node : defaultNode;
}

void ZCollisionBox::SetBlocker(const ZMat3& axes, const ZVec3& centre, const ZVec3& halfSizes) {
  m_blockerSet = 1;
  m_blockerHalf = halfSizes;
  // Converted with the box's frame as it is now, so PushOutOfBlocker can compare directly in local
  // space.
  m_blockerCentre = WorldToLocalPoint(centre);
  for (int i = 0; i < 3; ++i) m_blockerAxes.r[i] = WorldToLocalVector(axes.r[i]);
}

ZCollisionBase* ZCollisionBox::Owner() const { return m_owner ? m_owner : GetRendererCollisionObject(); }

template <class Visit>
void ZCollisionBox::ForEachStrip(Visit visit) const {
  if (!m_buffer) return;
  // Records have no index: each is a head followed by 12 bytes per vertex, and the next starts
  // right behind. A strip of 5 vertices takes 24 + 60 = 84 bytes. The walk ends at the first
  // record that does not fit, even if the count promises more.
  size_t at = 0, size = size_t(std::max(m_bufferSize, 0));
  for (u32 i = 0; i < u32(m_stripCount); ++i) {
    ZGatheredStrip head;
    if (size - at < sizeof head) return;
    memcpy(&head, m_buffer + at, sizeof head);
    size_t bytes = sizeof head + size_t(head.vertexCount) * 12;
    if (size - at < bytes) return;
    visit(i, head, m_buffer + at + sizeof head);
    at += bytes;
  }
}

// Gather ---------------------------------------------------------------------------------------------

bool ZCollisionBox::GatherStrips(u32 classMask) {
  // The old bounds lie in the same buffer the new strips are written to, so they are dropped
  // first; the next sweep builds them again.
  m_bounds = nullptr;
  m_boundsCount = 0;
  ZCollisionBase* owner = Owner();
  // Cleared before the owner is tested, so that without an owner the gather succeeds with no
  // strips.
  m_stripCount = 0;
  if (!owner) return true;
  if (owner->GatherStripsInBox(&m_stripCount, m_buffer, u32(std::max(m_bufferSize, 0)), m_orientation,
                               m_centre, m_halfExtents, classMask, 0))
    return true;
  SysCom->SetSource(ZSRC)->Printf("ERROR: Stack buffer size %d too small for amount of strips within box!",
                                  m_bufferSize);
  return false;
}

void ZCollisionBox::GatherStripsWithBounds() {
  if (!m_buffer) return;
  u64 vertices = 0;
  ForEachStrip([&](u32, const ZGatheredStrip& head, const u8*) { vertices += head.vertexCount; });
  // The bounds start at the next multiple of 16 behind the strips: 2 strips with 10 vertices in
  // all take 48 + 120 = 168 bytes, so they start at 176. The sums are 64-bit so that large counts
  // cannot wrap.
  u64 start = (24 * u64(m_stripCount) + 12 * vertices + 15) & ~u64(15);
  u64 size = u64(std::max(m_bufferSize, 0));
  u32 available = start < size ? u32((size - start) / sizeof(ZGatheredStripBounds)) : 0;
  if (available < u32(m_stripCount))
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Stack buffer size %d too small for amount of strips and their bounding info within box!",
        m_bufferSize);
  m_bounds = reinterpret_cast<ZGatheredStripBounds*>(m_buffer + std::min(start, size));
  // When room is short only the first strips get bounds; StripSphereMisses treats the others as
  // possible hits, which costs time but loses no contact.
  m_boundsCount = std::min(available, u32(m_stripCount));
  ZCollisionBase* owner = Owner();
  ZEngineDataBase* database = EngineDataBase();
  u32 lastNode = ~0u;
  ZBaseGeom* node = nullptr;
  const ZPackedOctree* octree = nullptr;
  ZMat3 nodeToBox{};
  ForEachStrip([&](u32 i, const ZGatheredStrip& head, const u8* vertices) {
    if (i >= m_boundsCount) return;
    // The node's transform is computed once per run of strips of the same node.
    if (head.node != lastNode) {
      lastNode = head.node;
      node = database ? database->NodeFromRef(head.node) : nullptr;
      octree = node && owner ? owner->GetNodeOctree(node) : nullptr;
      if (node) {
        ZMat3 world;
        ZVec3 pos;
        node->GetWorldMatPos(&world, &pos);
        Mat3MultiplyTransposedTo(nodeToBox, world, m_orientation);
      }
    }
    // A strip whose octree item is not known (its node went) is bounded by its own vertices.
    ZGatheredStripBounds record = VertexBounds(vertices, head.vertexCount);
    // The octree item's box replaces the vertex bounds when it can be found; it is stored in the
    // node's frame and has to be turned into this box's frame.
    const ZTreeItem* item = octree ? octree->GetItem(head.item) : nullptr;
    if (item) {
      ZVec3 low, high;
      for (int a = 0; a < 3; ++a) {
        // Undoes the tree's fixed units, whose zero is 32768: a stored 33768 with scale 10 and
        // origin 5 is 1000 / 10 + 5 = 105.
        low[a] = (float(item->box[a]) - 32768.0f) / octree->GetScale() + octree->GetOrigin()[a];
        high[a] = (float(item->box[a + 3]) - 32768.0f) / octree->GetScale() + octree->GetOrigin()[a];
      }
      ZVec3 centre = (low + high) * 0.5f, half = centre - low;
      // Only the half sizes go through the absolute matrix, giving an upright box around the
      // turned one; the centre is converted as a point by way of the world.
      ZVec3 boxHalf = half;
      Mat3AbsTransform(nodeToBox, boxHalf);
      ZVec3 boxCentre = WorldToLocalPoint(node->LocalToWorldPoint(centre));
      record = {boxCentre - boxHalf, boxCentre + boxHalf};
    }
    memcpy(&m_bounds[i], &record, sizeof record);
  });
}

// Sweep ----------------------------------------------------------------------------------------------

bool ZCollisionBox::SweepEllipsoid(ZCollisionBoxGround* ground, const ZVec3& start, ZVec3* end,
                                   const ZVec3& radii, ZVec3* velocity, uword) {
  // The end is kept inside the box (taken as aligned with the world axes here).
  for (int a = 0; a < 3; ++a) {
    // The low side is tested last and wins if the ellipsoid is larger than the box. With a half
    // extent of 10 and a radius of 2, an offset of 9 becomes 8.
    float o = (*end)[a] - m_centre[a];
    if (o + radii[a] > m_halfExtents[a]) o = m_halfExtents[a] - radii[a];
    if (o - radii[a] < -m_halfExtents[a]) o = radii[a] - m_halfExtents[a];
    (*end)[a] = m_centre[a] + o;
  }
  m_groundNode = nullptr;
  *ground = {};
  // Taken after the end was pulled into the box, so the velocity is limited by the movement that
  // was possible there, not by the one first asked for.
  ZVec3 requested = *end - start;
  ZVec3 s = WorldToLocalPoint(start), e = WorldToLocalPoint(*end);
  ZVec3 localRadii = WorldToLocalVector(radii);
  // Built by the first sweep after a gather and shared by later ones, since GatherStrips resets
  // the pointer.
  if (!m_bounds) GatherStripsWithBounds();
  // Contacts are sought at the end position only, not along the path; the start serves as the
  // place to fall back to.
  ResolveUnitSphere(&e, s, localRadii, ground);
  *end = LocalToWorldPoint(e);
  // A moving obstacle stands where the strips leave room: the swept ellipsoid keeps out of it.
  if (CollidePoint(end, radii)) e = WorldToLocalPoint(*end);
  VelocityOfSweep(velocity, s, e, requested);
  ZEngineDataBase* database = EngineDataBase();
  m_groundRef = m_groundNode && database ? database->RefFromNode(m_groundNode) : 0;
  return false;
}

// The achieved movement per 1/60 s, never against the requested vertical direction and never faster
// sideways than requested.
void ZCollisionBox::VelocityOfSweep(ZVec3* velocity, const ZVec3& s, const ZVec3& e,
                                    const ZVec3& requested) const {
  float step = GetTimeStep();
  // A step of 1/30 s gives f = 0.5, so 1 unit moved counts as 0.5 per 1/60 s. A step of zero gives
  // no velocity.
  float f = step != 0.0f ? 1.0f / (60.0f * step) : 0.0f;
  *velocity = LocalToWorldVector((e - s) * f);
  float r = requested.y * f;
  // With -2 requested the result stays between -2 and 0, so being pushed up by the ground does not
  // become an upward speed.
  velocity->y = r < 0.0f ? std::clamp(velocity->y, r, 0.0f) : std::clamp(velocity->y, 0.0f, r);
  float wanted = std::sqrt(requested.x * requested.x + requested.z * requested.z) * std::fabs(f);
  float got = std::sqrt(velocity->x * velocity->x + velocity->z * velocity->z);
  if (got > wanted) {
    float scale = wanted / got;
    velocity->x *= scale;
    velocity->z *= scale;
  }
}

void ZCollisionBox::ResolveUnitSphere(ZVec3* e, const ZVec3& s, const ZVec3& radii,
                                      ZCollisionBoxGround* ground) {
  // Dividing by the radii turns the ellipsoid into a sphere of radius 1, so no radius may be zero.
  // With a y radius of 4, a height of 8 becomes 2.
  ZVec3 scale = Div({1.0f, 1.0f, 1.0f}, radii);
  ZVec3 p = Mul(*e, scale);
  ZSweepContact contacts[MaxContacts];
  // The contacts are collected once, and all the passes below push against these same planes
  // without looking for new triangles.
  int count = CollectSphereContacts(contacts, p, scale, ground);
  // Gentle pushes first so that no single contact throws the sphere far, then a full one, then
  // capped ones that settle what the full pass disturbed.
  PushPasses(contacts, count, &p, [](float depth) { return GentleShare * depth; });
  PushPass(contacts, count, &p, [](float depth) { return depth; });
  float smallest = PushPasses(contacts, count, &p, [](float depth) {
    return depth > PushCap ? PushCap + GentleShare * (depth - PushCap) : depth;
  });
  // A contact still deeper than 0.1 means the planes leave no room, so the sphere returns to its
  // start; at 0.05 the pushed position is kept.
  if (smallest < StuckDepth) p = Mul(s, scale);
  *e = Div(p, scale);
}

bool ZCollisionBox::StripSphereMisses(u32 index, const ZVec3& p, const ZVec3& scale) const {
  // A strip without bounds cannot be ruled out, so its triangles are tested.
  if (!m_bounds || index >= m_boundsCount) return false;
  ZGatheredStripBounds record;
  memcpy(&record, &m_bounds[index], sizeof record);
  ZVec3 centre = (record.min + record.max) * 0.5f;
  ZVec3 half = Mul(record.max - centre, scale);
  float radius = half.Length() + 1.0f;
  return (p - Mul(centre, scale)).LengthSq() > radius * radius;
}

int ZCollisionBox::CollectSphereContacts(ZSweepContact* contacts, const ZVec3& p, const ZVec3& scale,
                                         ZCollisionBoxGround* ground) {
  int count = 0;
  ForEachStrip([&](u32 index, const ZGatheredStrip& head, const u8* vertices) {
    if (count >= MaxContacts || (m_skipRef && head.node == m_skipRef) || StripSphereMisses(index, p, scale))
      return;
    // The limit is tested for each triangle as well, because a single strip can fill the array.
    for (u32 i = 0; i + 2 < head.vertexCount && count < MaxContacts; ++i) {
      ZVec3 q0 = LoadVertex(vertices, i), q1 = LoadVertex(vertices, i + 1), q2 = LoadVertex(vertices, i + 2);
      if (AnyTwoEqual(q0, q1, q2)) continue;
      bool isContact = false;
      // The slot is claimed only when the triangle made a contact; otherwise the next triangle
      // uses it again.
      AddTriangleContacts(head, q0, q1, q2, p, scale, &contacts[count], &isContact, ground);
      if (isContact) ++count;
    }
  });
  return count;
}

// One triangle's contact: floors stop a sphere straight down (no sliding), walls push sideways only.
void ZCollisionBox::AddTriangleContacts(const ZGatheredStrip& head, const ZVec3& q0, const ZVec3& q1,
                                        const ZVec3& q2, const ZVec3& p, const ZVec3& scale,
                                        ZSweepContact* contact, bool* isContact,
                                        ZCollisionBoxGround* ground) {
  ZVec3 t0 = Mul(q0, scale), t1 = Mul(q1, scale), t2 = Mul(q2, scale);
  ZVec3 m;
  float depth;
  if (!SphereTriangleContact(p, ContactRadius, t0, t1, t2, &m, &depth)) return;
  // This normal is in unscaled space and only chooses the slope limit; n below, in the sphere's
  // space, is what the limit is applied to.
  ZVec3 normal = Vec3Cross(q1 - q0, q2 - q1);
  normal.NormalizeUnlessZero();
  float highest = std::max({q0.y, q1.y, q2.y});
  float centreY = p.y / scale.y;
  float k = SlopeLimit;
  if (std::fabs(normal.y) < 0.1f || std::fabs(normal.y) > 0.9f || highest < centreY - FarBelow)
    k = SteepSlopeLimit;
  ZVec3 n = Vec3Cross(t1 - t0, t2 - t1);
  n.NormalizeUnlessZero();
  bool floor = false;
  // A floor needs a gentle enough plane, the centre above the triangle in plan, and a contact
  // direction m, which points from the sphere to the surface, that runs mostly down.
  if (std::fabs(n.y) > k && InsideFromAbove(p, t0, t1, t2) && m.y < -k) {
    // Height of the triangle's plane at p. With n = (0.6, 0.8, 0), t0 at the origin and p.x = 2 it
    // is -1.2 / 0.8 = -1.5. The sign of n cancels, so the strip's winding does not matter.
    float planeY = t0.y - (n.x * (p.x - t0.x) + n.z * (p.z - t0.z)) / n.y;
    if (planeY < p.y) {
      // Stretches the depth to its vertical length: 0.2 along a direction with y = -0.8 becomes
      // 0.25. The test above keeps m.y away from zero.
      depth /= -m.y;
      m = {0.0f, -1.0f, 0.0f};
      floor = true;
    }
  }
  if (!floor && -k < m.y && m.y < k) {
    ZVec3 old = m;
    m.y = 0.0f;
    m.NormalizeUnlessZero();
    // The flattened direction needs a longer push for the same clearance: (0.8, -0.6, 0) becomes
    // (1, 0, 0), and a depth of 0.4 becomes 0.4 / 0.8 = 0.5.
    float along = Vec3Dot(m, old);
    if (along != 0.0f) depth /= along;
  }
  // Contacts that lie only within the skin do not count as ground. If several triangles qualify,
  // the last one visited is reported.
  if (m.y < -k && depth > Skin) {
    ZEngineDataBase* database = EngineDataBase();
    m_groundNode = database ? database->NodeFromRef(head.node) : nullptr;
    ground->id0 = head.id0;
    ground->id1 = head.id1;
    ground->hit = 1;
  }
  depth += depth > 0.0f ? DepthNudge : -DepthNudge;
  contact->direction = -m;
  // At a distance of 0.9 the depth is 0.35, so the plane lies 0.1 ahead of p and p gets pushed. At
  // 1.1 it lies 0.1 behind p and matters only if another contact moves p past it (the nudge
  // aside).
  contact->planePoint = p + contact->direction * (depth - Skin);
  *isContact = true;
}

bool ZCollisionBox::SphereTriangleContact(const ZVec3& p, float r, const ZVec3& q0, const ZVec3& q1,
                                          const ZVec3& q2, ZVec3* m, float* depth) {
  ZVec3 e1 = q1 - q0, e2 = q2 - q0;
  ZVec3 n = Vec3Cross(e2, e1);
  // The length of n is twice the triangle's area; slivers below this have no dependable normal and
  // are left out.
  if (n.LengthSq() < 1.0f / 67108864.0f) return false;
  n.Normalize();
  float s, u, v;
  // Over the face, the distance to the plane decides and m points to the triangle from whichever
  // side p is on. Otherwise the edges are tried.
  if (SolveTriangleFrame(p - q0, n, e1, e2, &s, &u, &v) && u >= 0.0f && v >= 0.0f && u + v < 1.0f &&
      std::fabs(s) <= r) {
    *m = s >= 0.0f ? -n : n;
    *depth = r - std::fabs(s);
    return true;
  }
  // The nearest edge or corner within r; ties keep the earlier edge.
  const ZVec3* edges[3][2] = {{&q1, &q2}, {&q0, &q1}, {&q2, &q0}};
  float limit = r;
  bool found = false;
  for (auto& edge : edges) {
    float distance;
    ZVec3 away;
    if (!ClosestOnSegment(p, *edge[0], *edge[1], limit, &distance, &away)) continue;
    // ClosestOnSegment accepts a distance equal to the limit, so this test is what keeps the
    // earlier edge on a tie, while still letting the first edge count at exactly r.
    if (found && distance >= limit) continue;
    found = true;
    limit = distance;
    *m = -away;
    *depth = r - distance;
  }
  return found;
}

bool ZCollisionBox::SolveTriangleFrame(const ZVec3& d, const ZVec3& n, const ZVec3& e1, const ZVec3& e2,
                                       float* s, float* u, float* v) {
  // Solves d = s n + u e1 + v e2 by Cramer's rule: s is the height above the plane, u and v the
  // position along the two edges. A determinant near zero means the three vectors do not span
  // space.
  float det = Vec3Dot(n, Vec3Cross(e1, e2));
  if (std::fabs(det) < 1e-6f) return false;
  *s = Vec3Dot(d, Vec3Cross(e1, e2)) / det;
  *u = Vec3Dot(n, Vec3Cross(d, e2)) / det;
  *v = Vec3Dot(n, Vec3Cross(e1, d)) / det;
  return true;
}

bool ZCollisionBox::ClosestOnSegment(const ZVec3& p, const ZVec3& a, const ZVec3& b, float limit,
                                     float* distance, ZVec3* away) {
  ZVec3 ab = b - a;
  // t is compared with the squared length to save a division: on a segment of length 4, a point 3
  // along gives 12 of 16, or 0.75. The ends must differ, or this would divide zero by zero.
  float t = Vec3Dot(p - a, ab), lengthSq = ab.LengthSq();
  ZVec3 closest = t < 0.0f ? a : (t > lengthSq ? b : a + ab * (t / lengthSq));
  ZVec3 offset = p - closest;
  *distance = offset.Length();
  // The distance is written even when the answer is false; away is not. A point lying on the
  // segment has no direction away from it, so it gets a random one.
  if (*distance > limit) return false;
  *away = *distance <= 1e-6f ? RandomUnitVector() : offset * (1.0f / *distance);
  return true;
}

ZVec3 ZCollisionBox::RandomUnitVector() {
  auto random = [] {
    return SysInterface ? SysInterface->RandomFloat(__FILE__, __LINE__)
                        : float(CRand()) / float(CRandMax + 1);
  };
  ZVec3 v;
  // Draws again when the vector is too short to be normalized reliably.
  do v.Set(random() - 0.5f, random() - 0.5f, random() - 0.5f);
  while (v.Length() < 1e-6f);
  return v.Normalize();
}

// Ray, box and blocker -------------------------------------------------------------------------------

bool ZCollisionBox::RayCastLocal(ZCollisionBoxHit* hit, const ZVec3& start, const ZVec3& direction,
                                 bool twoSided) {
  // The direction spans the whole ray, so t runs from 0 up to but not including 1, and t = 1 is
  // left in the record on a miss.
  float best = 1.0f;
  hit->t = 1.0f;
  bool any = false;
  ZGatheredStrip bestHead{};
  ForEachStrip([&](u32, const ZGatheredStrip& head, const u8* vertices) {
    for (u32 i = 0; i + 2 < head.vertexCount; ++i) {
      ZVec3 a = LoadVertex(vertices, i), b = LoadVertex(vertices, i + 1), c = LoadVertex(vertices, i + 2);
      // Every second triangle of a strip is wound the other way; swapping two corners gives them
      // all the same facing, which the one-sided test depends on.
      if (i & 1) std::swap(a, c);
      float t;
      if (!RayTriangleIntersect(start, direction, a, b, c, t, twoSided) || t < 0.0f || t >= best) continue;
      best = t;
      any = true;
      // Only the head is kept here, so the node is looked up once, for the nearest hit.
      bestHead = head;
      hit->a = a;
      hit->b = b;
      hit->c = c;
    }
  });
  if (!any) return false;
  ZEngineDataBase* database = EngineDataBase();
  hit->t = best;
  hit->point = start + direction * best;
  hit->node = database ? database->NodeFromRef(bestHead.node) : nullptr;
  hit->triangle = -1;
  hit->id0 = bestHead.id0;
  hit->id1 = bestHead.id1;
  return true;
}

bool ZCollisionBox::RayCast(ZCollisionBoxHit* hit, const ZVec3& start, const ZVec3& direction,
                            bool twoSided) {
  // The fraction is the same in both frames, so the world point follows from it. The corners a, b
  // and c stay in the box's frame.
  if (!RayCastLocal(hit, WorldToLocalPoint(start), WorldToLocalVector(direction), twoSided)) return false;
  hit->point = start + direction * hit->t;
  return true;
}

// The given box's half sizes lie along its own axes, so they scale its axes as given; turning them
// into this box's frame first would mix them up whenever this box is rotated.
bool ZCollisionBox::HitsOrientedBox(const ZMat3& orientation, const ZVec3& centre, const ZVec3& halfExtents) {
  ZMat3 axes;
  Mat3MultiplyTransposedTo(axes, orientation, m_orientation);
  // Dividing each axis by its half size makes a point on that face measure 1 along it, so no half
  // size may be zero. Row 2 takes x and row 0 takes z.
  axes.r[2] = axes.r[2] * (1.0f / halfExtents.x);
  axes.r[1] = axes.r[1] * (1.0f / halfExtents.y);
  axes.r[0] = axes.r[0] * (1.0f / halfExtents.z);
  ZVec3 local = WorldToLocalPoint(centre);
  bool overlap = false;
  ForEachStrip([&](u32, const ZGatheredStrip& head, const u8* vertices) {
    // Once an overlap is found, the remaining strips are still walked but none of their triangles
    // is tested.
    for (u32 i = 0; i + 2 < head.vertexCount && !overlap; ++i)
      overlap = TriangleBoxOverlap(local, axes, LoadVertex(vertices, i), LoadVertex(vertices, i + 1),
                                   LoadVertex(vertices, i + 2));
  });
  return overlap;
}

bool ZCollisionBox::PushOutOfBlocker(ZVec3* point, const ZVec3& extraHalfSizes) {
  if (!m_blockerSet) return false;
  ZVec3 u = m_blockerAxes.ParentToLocal(WorldToLocalPoint(*point) - m_blockerCentre);
  ZVec3 h = m_blockerHalf + extraHalfSizes;
  if (!(std::fabs(u.x) < h.x && std::fabs(u.y) < h.y && std::fabs(u.z) < h.z)) return false;
  // Distances to the nearer x and z faces; the shorter way out is taken and the blocker's y axis
  // is never used. With h.x = 2, u.x = 1.5, h.z = 3 and u.z = 0 these are 0.5 and 3, so x becomes
  // 2.01.
  float px = (u.x < 0.0f ? -h.x : h.x) - u.x;
  float pz = (u.z < 0.0f ? -h.z : h.z) - u.z;
  if (std::fabs(px) < std::fabs(pz))
    u.x += px + std::copysign(BlockerMargin, px);
  else
    u.z += pz + std::copysign(BlockerMargin, pz);
  *point = LocalToWorldPoint(m_blockerCentre + m_blockerAxes.LocalToParent(u));
  return true;
}
