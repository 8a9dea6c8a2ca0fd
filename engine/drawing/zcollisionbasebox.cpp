// The collision object's box queries: the moving geoms in a box (through the root group's tree),
// the static ones (through the volume octree and the volume geoms' own box collections), and the
// gathering of the candidates' collision strips into a caller's buffer.
#include <algorithm>
#include <cstring>

#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zpackedoctree.h"
#include "engine/zstdlib/zquadtree.h"

namespace {

// Each box search takes an output range, writes from its start and returns how many entries it
// wrote, so the next stage can continue right behind. Moving geoms go through CollectDynamic,
// whose tree visitor filters and stores as it goes, with an optional oriented-box pass over the
// result. GatherStripsInBox joins moving and static candidates in one list, then searches each
// candidate's own octree and packs the clipped strips one behind another. Boxes arrive in world
// space and are turned into the frame of the tree or group searched next.
constexpr u32 NodeSwitchedOff = ZBaseGeom::Inactive | ZBaseGeom::Hidden;

// NodeOf and Store let one template fill an array of nodes or of geoms. The geom form of Store
// writes the node's owner, which Append has already checked for null.
ZBaseGeom* NodeOf(ZBaseGeom* node) { return node; }
ZBaseGeom* NodeOf(ZGEOM* geom) { return geom->GetNode(); }
void Store(ZBaseGeom** slot, ZBaseGeom* node) { *slot = node; }
void Store(ZGEOM** slot, ZBaseGeom* node) { *slot = node->GetOwner(); }

// The node's box meets the oriented box (world space).
bool NodeBoxMeets(ZBaseGeom* node, const ZMat3& orientation, const ZVec3& centre, const ZVec3& halfExtents) {
  ZMat3 axes;
  ZVec3 pos;
  node->GetWorldMatPos(&axes, &pos);
  // The box centre comes from the bound centre, not from pos, because a box need not be centred on
  // its node's origin.
  return BoxBoxOverlap(axes, node->LocalToWorldPoint(node->GetBoundCenter()), node->GetBoundSize(),
                       orientation, centre, halfExtents);
}

// The box query's visitor over the root group's tree. Every node it meets goes on the box-check list
// (the visited set of this and later queries of one call) while the list has room.
template <class Out>
struct DynamicBoxQuery : ZTreeQuery {
  ZBaseGeom* listed[ZCollisionBase::DynamicListCapacity];
  int listedCount = 0;
  Out* at;
  Out* end;
  int kind;
  // When set, kind is ignored and any collision key passes.
  bool anyKind;
  u32 classMask;
  // Null means no room filter.
  ZROOM* room = nullptr;

  bool Listed(const ZBaseGeom* node) const {
    for (int i = 0; i < listedCount; ++i)
      if (listed[i] == node) return true;
    return false;
  }
  // Storing and descending are independent: a group that fails the filter, or meets a full buffer,
  // still has its children visited depth first. A node without an owner ends its branch.
  void Append(ZBaseGeom* node) {
    ZGEOM* owner = node->GetOwner();
    // A zero classMask lets every class through; otherwise one shared bit is enough, so mask 6
    // accepts flags 4 but not flags 1.
    if (owner && at < end && (!classMask || (node->GetFlags() & classMask)) && !node->Has(NodeSwitchedOff) &&
        (anyKind || owner->GetCollisionKey() == kind))
      Store(at++, node);
    if (!owner || !owner->IsGroup()) return;
    for (ZBaseGeom* child = node->GetFirstChild(); child; child = child->GetNextSibling()) Append(child);
  }
  static bool Visit(ZTreeItem* item, ZTreeQuery* query) {
    auto* self = static_cast<DynamicBoxQuery*>(query);
    ZEngineDataBase* database = EngineDataBase();
    ZBaseGeom* node = database ? database->NodeFromRef(u32(item->word)) : nullptr;
    if (!node || self->Listed(node)) return false;
    // Only the node met in the tree is tested against the room; the children Append reaches below
    // it are taken without this test.
    if (self->room) {
      ZRoomList* rooms = node->GetRoomList();
      if (!rooms || !rooms->Contains(self->room)) return false;
    }
    // With the list full the node is still appended; only its mark is missing, so Listed would not
    // recognise it at a second meeting.
    if (self->listedCount < ZCollisionBase::DynamicListCapacity)
      self->listed[self->listedCount++] = node;
    else
      SysCom->SetSource(ZSRC)->Printf(
          "ERROR: too many dynamic basegeoms to mark for dynamic box check list!");
    self->Append(node);
    return true;
  }
};

// The strips of one node's collision octree in the box, clipped into the buffer.
struct StripGatherQuery : ZTreeQuery {
  ZCollisionBase* collision;
  ZPackedOctree* octree;
  u32 nodeRef;
  u8* at;
  u8* end;
  u32 classMask;
  ZMat3 orientation;
  ZVec3 centre, halfSizes;
  int added = 0;

  static bool Visit(ZTreeItem* item, ZTreeQuery* query) {
    auto* self = static_cast<StripGatherQuery*>(query);
    ZStripRef ref;
    // ClipStripToBox gets no end pointer, so space for the largest strip must be there before
    // anything is written.
    if (self->end - self->at < ptrdiff_t(ZCollisionBox::MaxStripBytes) ||
        !self->collision->ReadStripRef(item->word, &ref))
      return false;
    ZGatheredStrip head = {};
    head.node = self->nodeRef;
    head.item = self->octree->ItemIndex(item);
    memcpy(self->at, &head, sizeof head);
    u8* next = self->collision->ClipStripToBox(self->at, ref, self->classMask, self->orientation,
                                               self->centre, self->halfSizes);
    // An unmoved pointer means nothing of the strip was kept. The head already written stays
    // outside the result, and the next strip overwrites it.
    if (next == self->at) return false;
    self->at = next;
    ++self->added;
    return true;
  }
};

}  // namespace

template <class Out>
int ZCollisionBase::CollectDynamic(Out* out, Out* end, int kind, const ZMat3& orientation,
                                   const ZVec3& centre, const ZVec3& halfExtents, u32 classMask, bool exact,
                                   ZROOM* room, bool anyKind) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZQuadTree* tree = root ? root->GetTree() : nullptr;
  if (!tree || end <= out) return 0;
  DynamicBoxQuery<Out> query;
  query.callback = DynamicBoxQuery<Out>::Visit;
  query.at = out;
  query.end = end;
  query.kind = kind;
  query.anyKind = anyKind;
  query.classMask = classMask;
  query.room = room;
  // The tree's boxes lie in the root group's frame.
  ZMat3 mat = orientation;
  // Copies are transformed because the exact pass below still needs the world-space box.
  ZVec3 pos = centre;
  root->GetNode()->WorldToLocalMatPos(&mat, &pos);
  ZVec3 reach = halfExtents;
  // Grows the half extents to the axis-aligned bounds of the turned box: (2, 1, 1) turned 45
  // degrees about z reaches about (2.12, 2.12, 1).
  Mat3AbsTransform(mat, reach);
  tree->QueryBox(&query, pos - reach, pos + reach);
  Out* filled = query.at;
  // The tree was asked with the looser axis-aligned bounds, and children added by Append were not
  // box-tested at all. The output range must therefore hold the candidates, not just the final
  // hits.
  if (exact) {
    for (Out* entry = out; entry < filled;) {
      // A rejected entry is replaced by the last one and the slot is tested again, so order is not
      // kept: if A fails in A B C, C moves to the front and is tested next.
      if (NodeBoxMeets(NodeOf(*entry), orientation, centre, halfExtents))
        ++entry;
      else
        *entry = *--filled;
    }
  }
  return int(filled - out);
}

int ZCollisionBase::FindDynamicGeomsInBox(ZGEOM** out, ZGEOM** end, int kind, const ZMat3& orientation,
                                          const ZVec3& centre, const ZVec3& halfExtents, u32 classMask,
                                          bool exact) {
  return CollectDynamic(out, end, kind, orientation, centre, halfExtents, classMask, exact, nullptr, false);
}

int ZCollisionBase::FindDynamicGeomsInRooms(ZGEOM** out, ZGEOM** end, int kind, ZROOM** rooms, int roomCount,
                                            const ZMat3& orientation, const ZVec3& centre,
                                            const ZVec3& halfExtents, u32 classMask, bool exact) {
  ZGEOM** at = out;
  for (int i = 0; i < roomCount; ++i) {
    ZGEOM** from = at;
    at += CollectDynamic(at, end, kind, orientation, centre, halfExtents, classMask, exact, rooms[i], false);
    // A node standing in several rooms is listed once.
    for (ZGEOM** g = from; g < at;) {
      // Only entries from earlier rooms are searched. With A B listed and B C newly found, B is
      // replaced by C and the end drops by one, leaving A B C.
      if (std::find(out, from, *g) != from)
        *g = *--at;
      else
        ++g;
    }
  }
  return int(at - out);
}

int ZCollisionBase::CollectFlaggedNodesInBox(ZBaseGeom** nodes, int capacity, const ZMat3& orientation,
                                             const ZVec3& centre, const ZVec3& halfSizes, u32 nodeFlagMask) {
  // In Append a zero mask means no filter; here it means no flags are wanted, so it must stop
  // before the query.
  if (!nodeFlagMask) return 0;
  // A negative capacity becomes an empty range, which yields 0. The kind of 0 has no effect
  // because anyKind is set.
  return CollectDynamic(nodes, nodes + std::max(capacity, 0), 0, orientation, centre, halfSizes, nodeFlagMask,
                        true, nullptr, true);
}

// A volume geom's own box collection: a group's below it, else the geom itself.
static int CollectOfVolumeGeom(ZGEOM* geom, ZGEOM** out, ZGEOM** end, int kind, const ZMat3& orientation,
                               const ZVec3& centre, const ZVec3& halfExtents, u32 classMask) {
  ZBaseGeom* node = geom->GetNode();
  if (!node || out >= end) return 0;
  if (geom->IsGroup()) {
    ZMat3 mat = orientation;
    ZVec3 pos = centre;
    // The group's collection takes the box in the group's own frame, unlike the single-geom test
    // below, which stays in world space.
    node->WorldToLocalMatPos(&mat, &pos);
    return static_cast<ZGROUP*>(geom)->CollectGeomsInBox(out, end, kind, mat, pos, halfExtents, classMask);
  }
  bool wanted = geom->GetCollisionKey() == kind && (!classMask || (node->GetFlags() & classMask)) &&
                !node->Has(NodeSwitchedOff) && NodeBoxMeets(node, orientation, centre, halfExtents);
  if (wanted) *out = geom;
  return wanted ? 1 : 0;
}

// The exact flag reaches only the moving half; a static geom that is not a group is box-tested
// regardless.
int ZCollisionBase::CollectGeomsInBox(ZGEOM** out, ZGEOM** end, int kind, const ZMat3& orientation,
                                      const ZVec3& centre, const ZVec3& halfExtents, u32 classMask,
                                      bool testStatic, bool testMoving, bool exact) {
  ZGEOM** at = out;
  if (testStatic) {
    ZGEOM* volumes[CandidateCapacity];
    int count = FindGeomVolumesInBox(volumes, volumes + CandidateCapacity, orientation, centre, halfExtents);
    for (int i = 0; i < count; ++i)
      at += CollectOfVolumeGeom(volumes[i], at, end, kind, orientation, centre, halfExtents, classMask);
  }
  if (testMoving)
    at += FindDynamicGeomsInBox(at, end, kind, orientation, centre, halfExtents, classMask, exact);
  return int(at - out);
}

int ZCollisionBase::CollectGeomInBox(ZGEOM** out, ZGEOM** end, ZGEOM* geom, int kind,
                                     const ZMat3& orientation, const ZVec3& centre, const ZVec3& halfExtents,
                                     u32 classMask, bool exact) {
  ZGEOM** at = out;
  // A null geom leaves just the moving geoms.
  if (geom) at += CollectOfVolumeGeom(geom, at, end, kind, orientation, centre, halfExtents, classMask);
  at += FindDynamicGeomsInBox(at, end, kind, orientation, centre, halfExtents, classMask, exact);
  return int(at - out);
}

// Strip gathering -------------------------------------------------------------------------------------

int ZCollisionBase::GatherNodeStrips(ZBaseGeom* node, u8** at, u8* end, const ZMat3& orientation,
                                     const ZVec3& centre, const ZVec3& halfSizes, u32 classMask) {
  ZPackedOctree* octree = GetNodeOctree(node);
  ZEngineDataBase* database = EngineDataBase();
  if (!octree || !database) return 0;
  StripGatherQuery query;
  query.callback = StripGatherQuery::Visit;
  query.collision = this;
  query.octree = octree;
  query.nodeRef = database->RefFromNode(node);
  query.at = *at;
  query.end = end;
  query.classMask = classMask;
  query.halfSizes = halfSizes;
  // The box in the node's frame, and its bounds there for the octree.
  ZMat3 world;
  ZVec3 pos;
  node->GetWorldMatPos(&world, &pos);
  // Orientation and centre are both expressed relative to the node, since the strips are clipped
  // in its frame.
  Mat3MultiplyTransposedTo(query.orientation, orientation, world);
  query.centre = node->WorldToLocalPoint(centre);
  ZVec3 reach = halfSizes;
  Mat3AbsTransform(query.orientation, reach);
  // The octree is searched in its own fixed coordinates, so the bounds are converted with its
  // origin and scale.
  TreeFixedBox(query.box, query.centre - reach, query.centre + reach, octree->GetOrigin(),
               octree->GetScale());
  octree->QueryBox(&query);
  *at = query.at;
  return query.added;
}

// The result tells whether the buffer still has room for one more strip of the largest size, not
// whether anything was found; that is in count. False means strips may have been left out.
bool ZCollisionBase::GatherStripsInBox(s32* count, void* buffer, u32 bufferBytes, const ZMat3& orientation,
                                       const ZVec3& centre, const ZVec3& halfSizes, u32 classMask, int kind) {
  *count = 0;
  u8* at = static_cast<u8*>(buffer);
  // A null buffer counts as zero bytes, so no strip is written and count stays 0.
  u8* end = at + (buffer ? bufferBytes : 0);
  ZGEOM* candidates[CandidateCapacity];
  int found = CollectGeomsInBox(candidates, candidates + CandidateCapacity, kind, orientation, centre,
                                halfSizes, classMask, true, true, true);
  for (int i = 0; i < found; ++i) {
    if (ZBaseGeom* node = candidates[i]->GetNode())
      *count += GatherNodeStrips(node, &at, end, orientation, centre, halfSizes, classMask);
  }
  // This is the same limit Visit checks before each strip, so exactly MaxStripBytes left still
  // returns true.
  return end - at >= ptrdiff_t(ZCollisionBox::MaxStripBytes);
}
