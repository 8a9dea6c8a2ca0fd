/*
 * Keeps the links between quadrilaterals that face each other across an opening, and spreads the
 * open or closed state along them. After loading, LinkGates searches a box around the gate through
 * the root group's query, tests each gate found with Faces and rebuilds a table of GeomRefs,
 * telling the other side when a link is gained or lost. Close and Open later walk that table,
 * while Draw and GetJoinedRooms only read it. The table is null until the first link is added, and
 * walks go over a copy made by RefsOf, because the calls they make may change or delete it.
 */
#include "engine/geomsbase/zgate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/reftab.h"

ZGEOM_CLASSINFO(ZGATE, "ZSTDOBJ", GEOMTYPE_ZGATE, 0);

namespace {

constexpr float FacingCosine = -0.995f;
constexpr float MostPlaneDistance = 7.0f;
constexpr float MostAreaRatio = 64.0f;
constexpr float LeastOverlap = 0.05f;
// Objects near a gate up to this bound radius get the near-gate node flag.
constexpr float LargestMarkedRadius = 500.0f;
constexpr u32 NearGateFlag = 0x200;
constexpr u32 ClearedByProperties = 0x13;
constexpr u32 LinkedColour = 36;
constexpr u32 UnlinkedColour = 52;
constexpr int LinkRecords = 4;
constexpr int SearchCapacity = 256;
constexpr int StandardObjectKind = 0;

// The gate of a geom, or null when it is none.
ZGATE* GateOf(ZGEOM* geom) {
  return geom && geom->IsKindOf(GEOMTYPE_ZGATE) ? static_cast<ZGATE*>(geom) : nullptr;
}

// The references of a table, copied so that the table may change while they are visited.
std::vector<u32> RefsOf(REFTAB* table) {
  std::vector<u32> refs;
  // A null table gives an empty list, so callers need not ask first whether there are links.
  for (int i = 0; table && i < table->GetCount(); ++i) refs.push_back(u32(table->GetAt(i)));
  return refs;
}

}  // namespace

struct ZGATE::Outline {
  ZVec3 corners[4];
  ZVec3 normal;
};

// LinkGates and FindTwinGate pass RoomObjects as the mask of their box query, so the flag set here
// is what lets other gates find this one.
ZGATE::ZGATE(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {
  if (node) node->ModifyFlags(ZBaseGeom::RoomObjects, 0);
}

ZGATE::~ZGATE() {
  delete m_linkedGates;
  m_linkedGates = nullptr;
  // The twin forgets a gate that goes.
  if (m_twin && m_twin->m_twin == this) m_twin->m_twin = nullptr;
}

// Overrides --------------------------------------------------------------------------------------

bool ZGATE::GetBounds() {
  bool found = ZSTDOBJ::GetBounds();
  // A flat quadrilateral keeps some thickness.
  if (ZBaseGeom* node = GetNode()) node->SetBoundSize(node->GetBoundSize());
  return found;
}

bool ZGATE::Save(ZSaveGame* writer) {
  if (!ZSTDOBJ::Save(writer)) return false;
  writer->Write(u8(m_open));
  writer->Write(s32(m_gateValue));
  return true;
}

bool ZGATE::Load(ZLoadGame* reader) {
  if (!ZSTDOBJ::Load(reader)) return false;
  // The reads match Save in order and width: one byte, then four. The state is set directly, so
  // loading spreads nothing through the links.
  reader->Read(&m_open);
  reader->Read(&m_gateValue);
  return !reader->HasFailed();
}

void ZGATE::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  // The double has no use here but must be read, since the values after it are taken in order.
  double unused = 0.0;
  block->GetDoubles(&unused, 1);
  s32 flags[3] = {};
  block->GetInts(flags, 3);
  m_gateFlag1 = flags[0] != 0;
  m_gateFlag2 = flags[1] != 0;
  m_gateFlag3 = flags[2] != 0;
  float corners[12] = {};
  block->GetFloats(corners, 12);
  for (int i = 0; i < 4; ++i) m_corners[i].Set(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
  block->GetInts(&m_gateValue, 1);
  m_searchThickness = LinkSearchThickness;
  if (ZBaseGeom* node = GetNode()) node->ModifyFlags(0, ClearedByProperties);
  block->NextGroup();
}

void ZGATE::CopyFrom(ZGEOM* other) {
  ZSTDOBJ::CopyFrom(other);
  if (ZGATE* gate = GateOf(other)) SetCorners(gate->m_corners);
}

void ZGATE::Draw(ZViewBase* view, ZDrawList*, const ZMat3& mat, const ZVec3& pos) {
  if (!view || !(GetFlags() & GEOMDEBUG_DRAW)) return;
  ZVec3 p[4];
  for (int i = 0; i < 4; ++i) p[i] = mat.LocalToParent(m_corners[i]) + pos;
  u32 colour = m_linkedGates && m_linkedGates->GetCount() > 0 ? LinkedColour : UnlinkedColour;
  view->DrawDebugTriangle(p[0], p[1], p[2], colour);
  view->DrawDebugTriangle(p[2], p[3], p[0], colour);
}

void ZGATE::PostLoad() {
  ZSTDOBJ::PostLoad();
  LinkGates();
}

// Geometry ---------------------------------------------------------------------------------------

float ZGATE::GetArea() { return PolygonArea(m_corners, 4); }

void ZGATE::SetCorners(const ZVec3 corners[4]) {
  for (int i = 0; i < 4; ++i) m_corners[i] = corners[i];
}

ZVec3 ZGATE::GetCentre() const { return (m_corners[0] + m_corners[1] + m_corners[2] + m_corners[3]) * 0.25f; }

ZVec3 ZGATE::GetWorldNormal() {
  // The first three corners fix the plane and their order picks the side: (0,0,0), (1,0,0),
  // (1,1,0) give (0,0,1). Corner 3 has no part in it.
  ZVec3 normal = Vec3Cross(m_corners[1] - m_corners[0], m_corners[2] - m_corners[0]);
  normal.NormalizeUnlessZero();
  return GetNode() ? GetNode()->LocalToWorldDir(normal) : normal;
}

void ZGATE::GetWorldCorners(ZVec3 out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = GetNode() ? GetNode()->LocalToWorldPoint(m_corners[i]) : m_corners[i];
}

int ZGATE::GetJoinedRooms(ZROOM** rooms, int capacity) {
  int count = 0;
  for (u32 ref : RefsOf(m_linkedGates)) {
    ZGATE* gate = GateOf(GeomOf(ref));
    ZROOM* room = gate && gate->GetNode() ? gate->GetNode()->GetRoom() : nullptr;
    // Several linked gates may lie in one room, so a room already in the output is skipped. With
    // the output full, the remaining links are passed over and nothing is written beyond capacity.
    if (!room || count >= capacity || std::find(rooms, rooms + count, room) != rooms + count) continue;
    rooms[count++] = room;
  }
  return count;
}

// Searching --------------------------------------------------------------------------------------

void ZGATE::SearchBox(float thickness, ZMat3* mat, ZVec3* centre, ZVec3* halfSize) {
  ZBaseGeom* node = GetNode();
  *halfSize = node->GetBoundSize();
  // Half sizes of (100, 0.01, 150) with a thickness of 10 become (100, 10, 150): the box reaches
  // out on both sides of the flat gate and keeps its outline. On a tie the lower axis is taken.
  int thinnest = 0;
  for (int i = 1; i < 3; ++i) {
    if ((*halfSize)[i] < (*halfSize)[thinnest]) thinnest = i;
  }
  (*halfSize)[thinnest] = thickness;
  ZVec3 pos;
  node->GetWorldMatPos(mat, &pos);
  *centre = node->LocalToWorldPoint(node->GetBoundCenter());
}

int ZGATE::CollectInSearchBox(ZGEOM** out, int capacity, float thickness, int kind, u32 classMask) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root || !GetNode()) return 0;
  ZMat3 mat;
  ZVec3 centre, halfSize;
  SearchBox(thickness, &mat, &centre, &halfSize);
  // The root group's box query takes the box in its own frame.
  const ZBaseGeom* rootNode = root->GetNode();
  // Axes are directions and are only rotated; the centre is a point, so the root's position is
  // subtracted before the rotation.
  for (ZVec3& axis : mat.r) axis = rootNode->GetMat().ParentToLocal(axis);
  centre = rootNode->GetMat().ParentToLocal(centre - rootNode->GetPos());
  return root->CollectGeomsInBox(out, out + capacity, kind, mat, centre, halfSize, classMask);
}

void ZGATE::MakeOutline(Outline* outline) {
  GetWorldCorners(outline->corners);
  outline->normal = GetWorldNormal();
}

bool ZGATE::Faces(ZGATE* other, const Outline& outline) {
  // A gate whose first three corners lie on one line has a zero normal; the product is then 0,
  // above the limit, so it faces nothing.
  if (Vec3Dot(outline.normal, other->GetWorldNormal()) > FacingCosine) return false;
  ZVec3 corners[4];
  other->GetWorldCorners(corners);
  if (std::fabs(Vec3Dot(corners[0] - outline.corners[0], outline.normal)) > MostPlaneDistance) return false;
  // This comes after the direction and distance tests, so the message names only pairs that passed
  // both.
  if (other->GetParent() == GetParent()) {
    ZGEOM* parent = GetParent();
    ZGEOM* otherParent = other->GetParent();
    SysCom->SetSource(ZSRC)->Printf(
        "Found gate same parent %s\\%s       %s\\%s", parent ? parent->GetShownName() : "<NONAME>",
        GetShownName(), otherParent ? otherParent->GetShownName() : "<NONAME>", other->GetShownName());
    return false;
  }
  float area = GetArea(), otherArea = other->GetArea();
  // Areas of 1 and 64 still pass, 1 and 65 do not. An empty area against a real one fails too, as
  // anything above zero exceeds 64 times zero.
  if (area > MostAreaRatio * otherArea || otherArea > MostAreaRatio * area) return false;
  // The other outline, laid into this gate's plane, cut by this outline.
  ZVec3 flat[4];
  // Clipping works within one plane, but the other gate may lie up to 7 units off and slightly
  // tilted, so its corners are first dropped onto this plane.
  for (int i = 0; i < 4; ++i) {
    flat[i] = corners[i];
    ProjectPointToPlane(flat[i], outline.normal, outline.corners[0]);
  }
  ZVec3 overlap[16];
  int count = ClipPolygonByEdges(overlap, outline.corners, 4, flat, 4, outline.normal);
  // Fewer than three points enclose no area. With a smaller outline of 40, the shared part must
  // come to at least 2.
  float shared = count >= 3 ? PolygonArea(overlap, count) : 0.0f;
  float smaller = std::min(PolygonArea(outline.corners, 4), PolygonArea(corners, 4));
  return shared >= LeastOverlap * smaller;
}

void ZGATE::MarkNearbyObjects() {
  ZGEOM* found[SearchCapacity];
  int count = CollectInSearchBox(found, SearchCapacity, TwinSearchThickness, StandardObjectKind, 0);
  for (int i = 0; i < count; ++i) {
    ZBaseGeom* node = found[i]->GetNode();
    if (node && node->GetExtent() <= LargestMarkedRadius) node->ModifyFlags(NearGateFlag, 0);
  }
}

ZGATE* ZGATE::FindTwinGate() {
  if (!m_twinSearch) return nullptr;
  ZGEOM* found[SearchCapacity];
  int count =
      CollectInSearchBox(found, SearchCapacity, TwinSearchThickness, CollisionKind, ZBaseGeom::RoomObjects);
  Outline outline;
  MakeOutline(&outline);
  for (int i = 0; i < count; ++i) {
    ZGATE* gate = GateOf(found[i]);
    // Both gates must have their search switched on. The first match in the query's order is
    // taken, which need not be the nearest.
    if (gate && gate != this && gate->m_twinSearch && Faces(gate, outline)) return gate;
  }
  return nullptr;
}

// Links ------------------------------------------------------------------------------------------

void ZGATE::LinkGates() {
  if (!GetNode()) return;
  MarkNearbyObjects();
  ZGEOM* found[SearchCapacity];
  int count =
      CollectInSearchBox(found, SearchCapacity, m_searchThickness, CollisionKind, ZBaseGeom::RoomObjects);
  Outline outline;
  MakeOutline(&outline);
  u32 self = RefOf(this);
  // The old links are set aside: those that still face this gate carry over, the rest are told.
  REFTAB* old = m_linkedGates;
  // With the member null, AddLinkedGate starts a fresh table, while the old one stays at hand for
  // comparison.
  m_linkedGates = nullptr;
  for (int i = 0; i < count; ++i) {
    ZGATE* gate = GateOf(found[i]);
    if (!gate || gate == this || !Faces(gate, outline)) continue;
    u32 ref = RefOf(gate);
    AddLinkedGate(ref);
    // A link found in the old table is already known to the other gate, so only new ones are
    // announced. If A links first, B receives A; when B searches in turn it finds A in its old
    // table and calls nothing.
    if (old && old->Contains(ref)) {
      old->TryRemove(ref);
    } else {
      gate->AddLinkedGate(self);
    }
  }
  // What is left in the old table was not found again. Because each gate's search may drop a link
  // the other made, the last one to run decides whether the pair stays linked.
  for (u32 ref : RefsOf(old)) {
    if (ZGATE* gate = GateOf(GeomOf(ref))) gate->RemoveLinkedGate(self);
  }
  delete old;
}

void ZGATE::AddLinkedGate(u32 ref) {
  if (!m_linkedGates) m_linkedGates = new REFTAB(LinkRecords, 0);
  if (!m_linkedGates->Contains(ref)) m_linkedGates->Add(ref);
}

void ZGATE::RemoveLinkedGate(u32 ref) {
  if (!m_linkedGates) return;
  m_linkedGates->TryRemove(ref);
  // Deleting the empty table keeps null as the sign for no links. A pointer taken from
  // GetLinkedGates must not be held across this call.
  if (m_linkedGates->GetCount() > 0) return;
  delete m_linkedGates;
  m_linkedGates = nullptr;
}

void ZGATE::Close() {
  if (!m_open) return;
  // The state changes before the walk because links run both ways: the linked gate calls back
  // here, finds the gate closed and returns. Set afterwards, the two would call each other without
  // end.
  m_open = 0;
  m_closedSince = 1;
  for (u32 ref : RefsOf(m_linkedGates)) {
    if (ZGATE* gate = GateOf(GeomOf(ref))) gate->Close();
  }
}

void ZGATE::Open() {
  if (m_open) return;
  m_open = 1;
  // The spread passes only through gates that change. In a chain A, B, C with B already open,
  // opening A leaves C as it was.
  for (u32 ref : RefsOf(m_linkedGates)) {
    if (ZGATE* gate = GateOf(GeomOf(ref))) gate->Open();
  }
}
