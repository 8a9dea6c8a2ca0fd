// The geom's life, name, state, transforms, display switches and geometric queries.
#include "engine/geomsbase/zgeom.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"

// Implements the default behaviour of a geom, most of it by handing the work to the scene node it
// is paired with: transforms, hiding and activation change the node, while the geom keeps its own
// name, debug flags and lazily made extra data. References are turned into geoms and back through
// the running scene's database, so they resolve to null or 0 while there is none. Setters do
// nothing for a geom without a node, whereas the frame conversions and most of the distance and
// angle queries need one. Destruction can start from the geom or from its node, and the node's
// Deleting flag tells the two apart.
ZGEOM_CLASSINFO(ZGEOM, nullptr, GEOMTYPE_ZGEOM, 0);

namespace {

constexpr float FarAway = 1e38f;
constexpr float DegreesPerRadian = 57.295776f;

// Two rows are enough for a rotation matrix: the third is the cross product of the other two, so
// equal first rows mean equal matrices.
bool SameFirstRows(const ZMat3& a, const ZMat3& b) { return a.r[0] == b.r[0] && a.r[1] == b.r[1]; }

// The scene's geom store. The reference checks resolve through it inline: a message delivery asks
// several times for its receiver's reference and whether it still lives.
GeomBuffer* SceneGeomStore() {
  ZEngineDataBase* database = EngineDataBase();
  // A missing database yields null here, which the callers turn into reference 0 or "not alive".
  return database ? database->GetGeomStore() : nullptr;
}

}  // namespace

// Life -------------------------------------------------------------------------------------------

ZGEOM::ZGEOM(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : m_node(node), m_info(info) {
  // Node and geom now point at each other. Only the base part of the object exists at this point,
  // so a virtual call made back through the owner pointer would reach ZGEOM's versions and not
  // those of the derived class.
  if (node) node->SetOwner(this);
  ZGEOM::SetName(name);
}

ZGEOM::ZGEOM(const char* name, ZGEOM* parent) : m_node(nullptr), m_info(nullptr), m_looseParent(parent) {
  ZGEOM::SetName(name);
}

ZGEOM::~ZGEOM() {
  // The node leaves its tree group and its parent's child list first, while the geom still has its
  // events, extra data and name.
  if (m_node && m_node->Has(ZBaseGeom::Dynamic)) m_node->RemoveFromTreeGroup(nullptr);
  ZGEOM* parent = m_node ? m_node->GetParentGeom() : nullptr;
  if (parent && parent->IsGroup()) static_cast<ZGROUP*>(parent)->RemoveChild(m_node, true);
  // The event table hangs on the extra data, so the routines have to go before FreeExtraData takes
  // the table's holder away. The calls are qualified because the derived parts are already
  // destroyed here.
  ZGEOM::RemoveAllEvents();
  ZGEOM::FreeExtraData();
  FreeName();
  // When the node started the deletion, Deleting is already set and this block is skipped, so the
  // node is not deleted a second time from here.
  if (m_node && !m_node->Has(ZBaseGeom::Deleting)) {
    // Deleted on its own rather than through its node: the node goes with it.
    m_node->ModifyFlags(ZBaseGeom::Deleting, 0);
    m_node->Delete();
    m_node->Release();
  }
}

// Name -------------------------------------------------------------------------------------------

void ZGEOM::FreeName() {
  ZEngineDataBase* database = EngineDataBase();
  // A name inside the scene's pool belongs to the pool and must not go to EngineFree. Without a
  // database no name can be recognised as pooled, so the name is freed as a private copy.
  if (m_name && !(database && database->IsInNamePool(m_name))) EngineFree(m_name);
  m_name = nullptr;
}

void ZGEOM::SetName(const char* name) {
  FreeName();
  if (!name) return;
  ZEngineDataBase* database = EngineDataBase();
  // Which branch is taken here decides who owns the text. FreeName repeats the same pool test
  // later instead of keeping an ownership flag.
  if (database && database->IsInNamePool(name)) {
    m_name = const_cast<char*>(name);
    return;
  }
  // The count includes the terminating zero: "Lamp" takes 5 bytes.
  size_t length = strlen(name) + 1;
  m_name = static_cast<char*>(EngineAlloc(length));
  // If the allocation fails the geom is simply left without a name, and GetShownName gives its
  // placeholder.
  if (m_name) memcpy(m_name, name, length);
}

// State ------------------------------------------------------------------------------------------

const char* ZGEOM::GetClassName() const { return m_info ? m_info->GetName() : "ZGEOM"; }

u32 ZGEOM::GetTypeId() const { return m_info ? m_info->GetTypeId() : GEOMTYPE_ZGEOM; }

// Without a class record the geom counts as a plain ZGEOM and matches that one type only.
bool ZGEOM::IsKindOf(u32 typeId) const {
  return m_info ? m_info->IsKindOf(typeId) : typeId == GEOMTYPE_ZGEOM;
}

// The group bit in the type identifier is what callers test before they cast a geom to ZGROUP, so
// it must be set only for classes derived from ZGROUP.
bool ZGEOM::IsGroup() const { return (GetTypeId() & GEOMTYPE_GROUP) != 0; }

// The loose parent counts only for a geom without a node; once there is a node, its link alone
// decides, even when that gives null.
ZGEOM* ZGEOM::GetParent() const { return m_node ? m_node->GetParentGeom() : m_looseParent; }

u32 ZGEOM::RefOf(ZGEOM* geom) {
  GeomBuffer* store = SceneGeomStore();
  return store && geom ? store->RefFromNode(geom->GetNode()) : 0;
}

ZGEOM* ZGEOM::GeomOf(u32 ref) {
  ZEngineDataBase* database = EngineDataBase();
  return database && ref ? database->GeomFromRef(s32(ref)) : nullptr;
}

bool ZGEOM::RefAlive(u32 ref) {
  GeomBuffer* store = SceneGeomStore();
  // Reference 0 stands for no geom and is turned away before the store is asked.
  return store && ref && store->NodeFromRef(ref);
}

bool ZGEOM::Save(ZSaveGame* writer) {
  writer->Write(s32(m_flags));
  // A geom without extra data writes 0, so the record has the same two words either way. Load must
  // read them in this order.
  writer->Write(s32(m_extra ? m_extra->persistentFlags : 0));
  return true;
}

bool ZGEOM::Load(ZLoadGame* reader) {
  s32 flags = 0, persistent = 0;
  reader->Read(&flags);
  reader->Read(&persistent);
  m_flags = u32(flags);
  // Extra data is made only when there are bits to keep, so loading a geom that saved 0 does not
  // allocate any.
  if (persistent) GetExtraData()->persistentFlags = u32(persistent);
  return true;
}

void ZGEOM::PostLoad() {
  if (!m_node || !m_node->GetLightListHandle()) return;
  if (m_node->Has(ZBaseGeom::Dynamic | ZBaseGeom::InDynamicGroup))
    m_node->ModifyFlags(ZBaseGeom::LightListDirty, 0);
}

// Switching a geom off suspends its events with the mask kept; switching it on resumes them.
void ZGEOM::OnActiveChanged(bool active) { active ? ResumeEvents() : SuspendEvents(true); }

void ZGEOM::Deactivate() {
  if (m_node) m_node->Deactivate();
}

void ZGEOM::Activate() {
  if (m_node) m_node->Activate();
}

void ZGEOM::SetExtraFlag(bool on) {
  if (on) {
    GetExtraData()->persistentFlags |= GEOMEXTRA_FLAG;
  } else if (m_extra) {
    // Clearing the flag never creates extra data: a geom without any already reads as 0.
    m_extra->persistentFlags &= ~GEOMEXTRA_FLAG;
  }
}

void ZGEOM::SetExtraFlags(u32 value, u32 mask) {
  // Only a request that sets a bit may create the extra data. With flags 0x5, value 0x2 and mask
  // 0x3 the result is 0x6: bit 0x4 lies outside the mask and stays, bit 0x1 is cleared and bit 0x2
  // is set.
  ZGeomExtraData* extra = value & mask ? GetExtraData() : m_extra;
  if (extra) extra->persistentFlags = (extra->persistentFlags & ~mask) | (value & mask);
}

ZGeomExtraData* ZGEOM::GetExtraData() {
  if (!m_extra) {
    void* memory = EngineAlloc(sizeof(ZGeomExtraData));
    // Built in place in engine memory, so it must be given back the matching way and not with a
    // plain delete. A failed allocation leaves m_extra null, and the next call tries again.
    if (memory) m_extra = new (memory) ZGeomExtraData();
  }
  return m_extra;
}

void ZGEOM::GetNextChild(ZBaseGeom** iterator) { *iterator = nullptr; }

// Transforms -------------------------------------------------------------------------------------

void ZGEOM::SetMat(const ZMat3& mat) {
  if (m_node) m_node->SetMatMoved(mat);
}

void ZGEOM::SetPos(const ZVec3& pos) {
  if (m_node) m_node->SetPosMoved(pos);
}

void ZGEOM::SetMatPos(const ZMat3& mat, const ZVec3& pos) {
  if (m_node) m_node->SetMatPos(mat, pos);
}

ZVec3 ZGEOM::WorldToParentPoint(const ZVec3& point) {
  ZBaseGeom* parent = m_node ? m_node->GetParent() : nullptr;
  return parent ? parent->WorldToLocalPoint(point) : point;
}

void ZGEOM::WorldToParentMatPos(ZMat3* mat, ZVec3* pos) {
  ZBaseGeom* parent = m_node ? m_node->GetParent() : nullptr;
  // Without a parent the world frame is the parent frame, so both values stay as they came in.
  if (!parent) return;
  parent->WorldToLocalMat(mat);
  *pos = parent->WorldToLocalPoint(*pos);
}

// From here on the conversions use the node without a test, so the caller must know that the geom
// has one.
void ZGEOM::GetWorldMatPos(ZMat3* mat, ZVec3* pos) { m_node->GetWorldMatPos(mat, pos); }

ZVec3 WorldPositionOf(const ZGEOM* geom) {
  const ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  if (!node) return {0.0f, 0.0f, 0.0f};
  // The place alone, as the whole world pose would give it, without turning the three axes too.
  const ZBaseGeom* parent = node->GetParent();
  return parent ? parent->LocalToWorldPoint(node->GetPos()) : node->GetPos();
}

void ZGEOM::SetRootTM(const ZMat3& mat, const ZVec3& pos) {
  if (m_node) m_node->SetWorldMatPos(mat, pos);
}

ZVec3 ZGEOM::LocalToWorldPoint(const ZVec3& point) { return m_node->LocalToWorldPoint(point); }

ZVec3 ZGEOM::LocalToWorldDir(const ZVec3& dir) { return m_node->LocalToWorldDir(dir); }

ZVec3 ZGEOM::WorldToLocalPoint(const ZVec3& point) { return m_node->WorldToLocalPoint(point); }

ZVec3 ZGEOM::WorldToLocalDir(const ZVec3& dir) { return m_node->WorldToLocalDir(dir); }

void ZGEOM::WorldToLocalMatPos(ZMat3* mat, ZVec3* pos) { m_node->WorldToLocalMatPos(mat, pos); }

void ZGEOM::LocalToWorldMatPos(ZMat3* mat, ZVec3* pos) { m_node->LocalToWorldMatPos(mat, pos); }

void ZGEOM::WorldToLocalMat(ZMat3* mat) { m_node->WorldToLocalMat(mat); }

void ZGEOM::LocalToWorldMat(ZMat3* mat) { m_node->LocalToWorldMat(mat); }

void ZGEOM::InterpolateMat(ZMat3* out, const ZMat3& from, const ZMat3& to, float factor) {
  Mat3Interpolate(*out, from, to, factor);
}

// Linear and not clamped: from 2 to 6 a factor of 0.25 gives 3, and a factor above 1 runs past the
// end.
void ZGEOM::InterpolatePos(ZVec3* out, const ZVec3& from, const ZVec3& to, float factor) {
  *out = from + (to - from) * factor;
}

bool ZGEOM::InterpolateMatPos(ZMat3* outMat, ZVec3* outPos, const ZMat3& fromMat, const ZMat3& toMat,
                              const ZVec3& fromPos, const ZVec3& toPos, float factor) {
  // Both the orientation and the position must be unchanged to skip the work; the caller then has
  // to use its own values, as the outputs are not written.
  if (SameFirstRows(fromMat, toMat) && fromPos == toPos) return false;
  InterpolateMat(outMat, fromMat, toMat, factor);
  InterpolatePos(outPos, fromPos, toPos, factor);
  return true;
}

// Uses only the node's own matrix, so the step is a single level between parent and local frame
// and does not involve the world.
void ZGEOM::ParentToLocalDir(ZVec3* dir) { *dir = m_node->GetMat().ParentToLocal(*dir); }

void ZGEOM::LocalToParentDir(ZVec3* dir) { *dir = m_node->GetMat().LocalToParent(*dir); }

// Display ----------------------------------------------------------------------------------------

void ZGEOM::SetDebugDisplay(bool on) {
  if (on) {
    m_flags |= GEOMDEBUG_DRAW;
  } else if (!(m_flags & GEOMDEBUG_BOXES)) {
    m_flags &= ~GEOMDEBUG_DRAW;
  }
}

void ZGEOM::SetDebugBit8(bool on) {
  // Switching on brings the debug display with it, since the box is not drawn without it.
  // Switching off removes only the one bit: 0 becomes 0x9 and then 0x1, and SetDebugDisplay(false)
  // is needed to get back to 0.
  on ? void(m_flags |= GEOMDEBUG_BIT8 | GEOMDEBUG_DRAW) : void(m_flags &= ~GEOMDEBUG_BIT8);
}

void ZGEOM::SetDebugBit4(bool on) {
  on ? void(m_flags |= GEOMDEBUG_BIT4 | GEOMDEBUG_DRAW) : void(m_flags &= ~GEOMDEBUG_BIT4);
}

void ZGEOM::SetDebugBit10(bool on) { SetFlags(on ? u32(GEOMDEBUG_BIT10) : 0u, GEOMDEBUG_BIT10); }

bool ZGEOM::GetDebugBit20() { return (m_flags & GEOMDEBUG_BIT20) != 0; }

void ZGEOM::SetHidden(bool on) {
  if (m_node) m_node->SetHidden(on);
}

void ZGEOM::SetChildrenHidden(bool on) {
  if (!m_node) return;
  if (!IsGroup()) return m_node->SetHidden(on);
  ZBaseGeom* child = m_node;
  // The walk starts at the group's own node but moves on before the first change, so the group
  // keeps its own hidden state and only the nodes below it are switched.
  for (GetNextChild(&child); child; GetNextChild(&child)) child->SetHidden(on);
}

void ZGEOM::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  if (!m_node || !view) return;
  // A geom without a primitive goes on only for its debug shapes.
  if (!m_node->GetPrimitive() && !(m_flags & GEOMDEBUG_DRAW)) return;
  if (m_node->GetPrimitive()) view->DrawPrimitive(m_node->GetPrimitive(), mat, pos);
  DrawBounds(view, drawList, mat, pos);
}

void ZGEOM::DrawBounds(ZViewBase* view, ZDrawList*, const ZMat3& mat, const ZVec3& pos) {
  // The debug display alone draws a geom's own shapes (a player's collision volume, a light's cone);
  // the box around its bounds takes one of the box bits as well.
  if (!m_node || !view || !(m_flags & GEOMDEBUG_DRAW) || !(m_flags & (GEOMDEBUG_BIT4 | GEOMDEBUG_BIT8)))
    return;
  // One unit more on each side keeps the box visible around flat bounds and clear of the geom's
  // own surfaces.
  const ZVec3 half = m_node->GetBoundSize() + ZVec3{1.0f, 1.0f, 1.0f};
  // The bounds centre is in the geom's frame, so it is turned by the matrix before the position is
  // added.
  view->DrawDebugBox(mat, mat.LocalToParent(m_node->GetBoundCenter()) + pos, half);
}

// Queries ----------------------------------------------------------------------------------------

// The renderer's collision service answers for primitives; there is none in the scene layer.
bool ZGEOM::CollideLine(ZColiLine*, uword) { return false; }

bool ZGEOM::CollideLineWithRenderer(ZColiLine*, uword) { return false; }

bool ZGEOM::ContainsPoint(const ZVec3&, float) { return false; }

bool ZGEOM::TestLine(const ZVec3&, const ZVec3&, uword) { return false; }

bool ZGEOM::IsInsideBounds(const ZVec3& point) {
  const ZVec3& half = m_node->GetBoundSize();
  return std::fabs(point.x) <= half.x && std::fabs(point.y) <= half.y && std::fabs(point.z) <= half.z;
}

// The base has no shape to measure, so it answers with a huge but finite distance that loses any
// search for the nearest geom.
float ZGEOM::DistanceToPoint(const ZVec3&) { return FarAway; }

// Takes the point in the geom's frame and returns the largest overshoot over the three axes,
// negative inside the box. With half-sizes (1, 2, 3) and an offset of (4, 6, 0) the axes give 3, 4
// and -3, so the result is 4, while the straight distance to the box would be 5.
float ZGEOM::BoxDistance(const ZVec3& point) {
  ZVec3 d = point - m_node->GetBoundCenter();
  const ZVec3& half = m_node->GetBoundSize();
  float result = std::fabs(d.x) - half.x;
  for (int i = 1; i < 3; ++i) result = std::fmax(result, std::fabs(d[i]) - half[i]);
  return result;
}

float ZGEOM::AngleToGeom(u32 ref) {
  ZGEOM* other = GeomOf(ref);
  if (!other || !other->m_node) return 0.0f;
  // A local copy, because AngleToPoint overwrites the vector it is given.
  ZVec3 point = other->m_node->LocalToWorldPoint(other->m_node->GetBoundCenter());
  return AngleToPoint(&point);
}

// Signed angle in degrees from the geom's first axis to the world point, seen from its bounds
// centre. The height difference is dropped first. With an unrotated geom, a point straight along
// its third axis gives a cosine of 0 and a negative sign, so -90.
float ZGEOM::AngleToPoint(ZVec3* point) {
  ZVec3& d = *point;
  d -= LocalToWorldPoint(m_node->GetBoundCenter());
  d.y = 0.0f;
  d.NormalizeUnlessZero();
  ZMat3 mat;
  ZVec3 pos;
  GetWorldMatPos(&mat, &pos);
  ZVec3 axis = mat.r[0];
  axis.NormalizeUnlessZero();
  float sign = Vec3Dot(mat.r[2], d) > 0.0f ? -1.0f : 1.0f;
  float c = Vec3Dot(axis, d);
  // Rounding can push the cosine of two unit vectors just past 1 or -1, where acos would give NaN.
  if (c > 1.0f) return 0.0f;
  if (c < -1.0f) return sign * 180.0f;
  return sign * std::acos(c) * DegreesPerRadian;
}

// Treats both geoms as spheres around their bounds centres. Centres 10 apart with extents 3 and 4
// give 3; with extents 6 and 7 the result is -3, so a negative value means the spheres overlap.
// Both geoms need a node.
float ZGEOM::DistanceToGeom(ZGEOM* geom) {
  ZBaseGeom* other = geom->m_node;
  ZVec3 a = m_node->LocalToWorldPoint(m_node->GetBoundCenter());
  ZVec3 b = other->LocalToWorldPoint(other->GetBoundCenter());
  return (a - b).Length() - m_node->GetExtent() - other->GetExtent();
}

void ZGEOM::CollectRefs(REFTAB* table, u32 typeMask) {
  u32 ref = RefOf(this);
  // One shared bit between type and mask is enough, and a reference already in the table is not
  // added twice, so several walks can fill the same table.
  if ((GetTypeId() & typeMask) && !table->Contains(ref)) table->Add(ref);
}
