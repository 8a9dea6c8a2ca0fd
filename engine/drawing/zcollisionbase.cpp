// The collision object's scene data (binding and release), its volume queries and the hand-out of
// its collision box. Segments: zcollisionbasesegment.cpp; boxes and strip gathering:
// zcollisionbasebox.cpp; rooms: zcollisionbaserooms.cpp.
#include "engine/drawing/zcollisionbase.h"

#include <cmath>
#include <cstring>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zpackedoctree.h"

namespace {

ZVec3 LoadVec3(const u8* at) { return {LoadLEFloat(at), LoadLEFloat(at + 4), LoadLEFloat(at + 8)}; }

// Collects every item of a tree.
struct AllItemsQuery : ZTreeQuery {
  // The query box covers the whole tree, so every item passes through Check once before any volume
  // query relies on the block.
  AllItemsQuery() {
    callback = Check;
    BoxEverything();
  }
  static bool Check(ZTreeItem* item, ZTreeQuery* query) {
    auto* self = static_cast<AllItemsQuery*>(query);
    // Comparing the offset with the limit first keeps the unsigned subtraction from wrapping. In a
    // block of 168 bytes an item word of 84 leaves exactly one record and fits; 85 does not.
    if (item->word > self->limit || self->limit - item->word < ZCollisionVolume::Bytes) self->fits = false;
    return false;
  }
  uword limit = 0;
  bool fits = true;
};

// The volume query's visitor: each owner once, while the caller's array has room.
struct VolumeQuery : ZTreeQuery {
  VolumeQuery(const u8* volumes, ZGEOM** first, ZGEOM** last)
      : block(volumes), out(first), at(first), end(last) {
    callback = Visit;
  }
  const u8* block;
  ZGEOM** out;
  ZGEOM** at;
  ZGEOM** end;
  // A point selects the point test. While it is null, the orientation, centre and half extents
  // must all be set, because Visit dereferences them.
  const ZVec3* point = nullptr;
  const ZMat3* orientation = nullptr;
  const ZVec3* centre = nullptr;
  const ZVec3* halfExtents = nullptr;

  // Searches the results written so far, so an owner with several volumes is written once. The
  // cost grows with the number of results.
  bool Listed(const ZGEOM* geom) const {
    for (ZGEOM** g = out; g < at; ++g)
      if (*g == geom) return true;
    return false;
  }
  static bool Visit(ZTreeItem* item, ZTreeQuery* query);
};

ZGEOM* GeomOfRef(u32 ref) {
  ZEngineDataBase* database = EngineDataBase();
  // Reference 0, a missing database and a reference without a node all give null, which the
  // callers treat as no geom.
  ZBaseGeom* node = database && ref ? database->NodeFromRef(ref) : nullptr;
  return node ? node->GetOwner() : nullptr;
}

// The exact test of a volume: the point, relative to the primitive origin and turned into the
// volume's frame, inside the convex planes of the exact geom's primitive.
bool PassesExactTest(const ZCollisionVolume& volume, const ZVec3& point) {
  if (!volume.exactGeom) return true;
  ZGEOM* geom = GeomOfRef(volume.exactGeom);
  ZPrimControlBase* prims = GetRendererPrimControl();
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  // A volume that asks for the exact test but has no primitive to test against rejects the point;
  // it does not fall back on the box.
  if (!node || !prims || !node->GetPrimitive()) return false;
  ZVec3 local = volume.axes.ParentToLocal(point - volume.primitiveOrigin);
  // A sphere of radius 0 is the point itself.
  return prims->IsSphereInside(node->GetPrimitive(), local, 0.0f);
}

bool VolumeQuery::Visit(ZTreeItem* item, ZTreeQuery* query) {
  auto* self = static_cast<VolumeQuery*>(query);
  ZCollisionVolume volume = ZCollisionVolume::Read(self->block + item->word);
  ZGEOM* geom = GeomOfRef(volume.owner);
  // The cheap rejections come before the geometry. When the array is full, further owners are
  // dropped without a sign, so a count equal to the capacity may be incomplete.
  if (!geom || self->Listed(geom) || self->at >= self->end) return false;
  // The box test of Holds comes first, so the primitive is consulted only for points already
  // inside the volume's box.
  bool inside = self->point ? volume.Holds(*self->point) && PassesExactTest(volume, *self->point)
                            : BoxBoxOverlap(volume.axes, volume.centre, volume.halfExtents,
                                            *self->orientation, *self->centre, *self->halfExtents);
  if (!inside) return false;
  *self->at++ = geom;
  return true;
}

}  // namespace

// Volumes -------------------------------------------------------------------------------------------

ZCollisionVolume ZCollisionVolume::Read(const u8* record) {
  // The fields follow each other without gaps: the flag at 0, three axis rows at 4, 16 and 28,
  // then vectors at 40, 52 and 64, and the references at 76 and 80. That ends at 84, the value of
  // Bytes that the binding check uses, so both must change together.
  ZCollisionVolume volume;
  volume.axisAligned = LoadLE32(record);
  for (int row = 0; row < 3; ++row) volume.axes.r[row] = LoadVec3(record + 4 + 12 * row);
  volume.centre = LoadVec3(record + 40);
  volume.primitiveOrigin = LoadVec3(record + 52);
  volume.halfExtents = LoadVec3(record + 64);
  volume.owner = LoadLE32(record + 76);
  volume.exactGeom = LoadLE32(record + 80);
  return volume;
}

bool ZCollisionVolume::Holds(const ZVec3& point) const {
  ZVec3 offset = point - centre;
  ZVec3 local = axisAligned ? offset : axes.ParentToLocal(offset);
  // Written as a negated comparison so that a coordinate that is not a number is rejected. A point
  // exactly on a face counts as inside.
  for (int a = 0; a < 3; ++a)
    if (!(std::fabs(local[a]) <= halfExtents[a])) return false;
  return true;
}

// Only the object's own octrees have volume records to read.
const u8* ZCollisionBase::VolumeBlockOf(const ZPackedOctree* octree) const {
  // An item word means an offset into one particular block, so the octree must lead to its own.
  // The null test comes first because an unbound member is null too and would match a null
  // argument.
  if (!octree) return nullptr;
  if (octree == m_volumeOctree) return m_scene.volumeOctree;
  return octree == m_roomOctree ? m_scene.roomOctree : nullptr;
}

int ZCollisionBase::FindVolumesInBox(ZGEOM** out, ZGEOM** end, ZPackedOctree* octree,
                                     const ZMat3& orientation, const ZVec3& centre,
                                     const ZVec3& halfExtents) {
  const u8* block = VolumeBlockOf(octree);
  if (!block || end <= out) return 0;
  VolumeQuery query(block, out, end);
  query.orientation = &orientation;
  query.centre = &centre;
  query.halfExtents = &halfExtents;
  // The tree is searched with the upright box around the turned one: half extents of 1 turned by
  // 45 degrees about y reach about 1.41 along x and z. That finds too many candidates, and Visit
  // then tests each against the oriented box.
  ZVec3 reach = halfExtents;
  Mat3AbsTransform(orientation, reach);
  // The tree works in its own fixed-point coordinates, so the world box is converted with that
  // tree's origin and scale.
  TreeFixedBox(query.box, centre - reach, centre + reach, octree->GetOrigin(), octree->GetScale());
  octree->QueryBox(&query);
  return int(query.at - out);
}

int ZCollisionBase::FindVolumesAtPoint(ZGEOM** out, ZGEOM** end, ZPackedOctree* octree, const ZVec3& point) {
  const u8* block = VolumeBlockOf(octree);
  if (!block || end <= out) return 0;
  VolumeQuery query(block, out, end);
  query.point = &point;
  octree->QueryPoint(&query, point);
  return int(query.at - out);
}

int ZCollisionBase::FindRoomVolumesInBox(ZGEOM** out, ZGEOM** end, const ZMat3& orientation,
                                         const ZVec3& centre, const ZVec3& halfExtents) {
  return FindVolumesInBox(out, end, m_roomOctree, orientation, centre, halfExtents);
}

int ZCollisionBase::FindGeomVolumesInBox(ZGEOM** out, ZGEOM** end, const ZMat3& orientation,
                                         const ZVec3& centre, const ZVec3& halfExtents) {
  return FindVolumesInBox(out, end, m_volumeOctree, orientation, centre, halfExtents);
}

// Scene data ----------------------------------------------------------------------------------------

ZCollisionBase::ZCollisionBase(int) : m_box(this) {}

// Inside a destructor a virtual call reaches this class's version, so whatever a derived class
// holds must be released by its own destructor.
ZCollisionBase::~ZCollisionBase() { ReleaseSceneData(); }

// The tree must hold together and every item must name a whole volume record of the block.
ZPackedOctree* ZCollisionBase::BindVolumeOctree(const u8* block, s32 size) {
  if (!block || size <= 0) return nullptr;
  auto* octree = new ZPackedOctree;
  if (octree->Init(block, u32(size))) {
    // Every offset is checked once here, which is why Visit can read records without testing them
    // again. A single bad item refuses the whole tree.
    AllItemsQuery check;
    check.limit = uword(size);
    octree->QueryBox(&check);
    if (check.fits) return octree;
    SysCom->SetSource(ZSRC)->Printf("ERROR: Collision volume octree of %d bytes names volumes outside it",
                                    size);
  }
  delete octree;
  return nullptr;
}

void ZCollisionBase::AttachVolumeOctree(const u8* block, s32 size) {
  // With -1 the current binding stays. Any other size first drops the old octree, so a block that
  // is refused leaves none bound.
  if (size == -1) return;
  delete m_volumeOctree;
  m_volumeOctree = BindVolumeOctree(block, size);
  // The block is recorded only together with an octree over it, which keeps the pairs that
  // VolumeBlockOf hands out matched.
  m_scene.volumeOctree = m_volumeOctree ? block : nullptr;
}

void ZCollisionBase::AttachRoomOctree(const u8* block, s32 size) {
  if (size == -1) return;
  delete m_roomOctree;
  m_roomOctree = BindVolumeOctree(block, size);
  m_scene.roomOctree = m_roomOctree ? block : nullptr;
}

void ZCollisionBase::SetObjectCollisionData(const u8* data, u32 size) {
  m_objectData = data;
  m_objectSize = data ? size : 0;
}

const u8* ZCollisionBase::ReadPrimOctreeBlock(const u8* block) {
  u32 size = LoadLE32(block);
  // Refused blocks are counted too; the number says how many were read, not how many octrees
  // exist.
  ++m_scene.primOctreeBlocks;
  if (size <= PrimOctreeImageBytes) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Primitive octree block of %u bytes holds no octree", size);
    // Even a refused block answers the address behind it, so the caller can go on with the next
    // one.
    return block + size;
  }
  auto* octree = new ZPackedOctree;
  if (!octree->Init(block + PrimOctreeImageBytes, size - PrimOctreeImageBytes)) {
    delete octree;
    return block + size;
  }
  if (!m_primOctrees) m_primOctrees = new REFTAB(64, 1);
  // The block's address is the key and the octree its value. FindPrimOctree rebuilds that address
  // from m_objectData, so the blocks must lie in the data given to SetObjectCollisionData or they
  // are not found.
  m_primOctrees->Add(uword(block))[1] = uword(octree);
  return block + size;
}

void ZCollisionBase::SetStripData(const u8* data, u32 size) {
  m_scene.stripData = data;
  m_scene.stripDataSize = data ? size : 0;
}

bool ZCollisionBase::ReadStripRef(uword offset, ZStripRef* ref) const {
  // The offset is compared with the size before the subtraction, which could otherwise wrap. With
  // 16 bytes of data offset 8 is the last that fits. On failure *ref is left as it was.
  if (!m_scene.stripData || offset > m_scene.stripDataSize || m_scene.stripDataSize - offset < sizeof *ref)
    return false;
  ref->packed = LoadLE32(m_scene.stripData + offset);
  ref->mesh = LoadLE32(m_scene.stripData + offset + 4);
  return true;
}

void ZCollisionBase::AttachOctreeData(const u8* block, s32 size) {
  if (!block) return;
  // Cleared first, because a failed Bind writes nothing: the reader and m_scene.octreeData then
  // end up null instead of pointing at the previous scene's block.
  m_octreeReader = {};
  if (!m_octreeReader.Bind(block, size))
    SysCom->SetSource(ZSRC)->Printf("ERROR: Collision octree block of %d bytes is too short", size);
  m_scene.octreeData = m_octreeReader.block;
}

void ZCollisionBase::AttachStripTreeData(const u8* block, s32 size) {
  if (!block) return;
  // The same order as for the collision octree: a damaged block leaves no strip tree bound, while
  // a null block keeps the one there is.
  m_stripTreeReader = {};
  if (!m_stripTreeReader.Bind(block, size))
    SysCom->SetSource(ZSRC)->Printf("ERROR: Strip tree block of %d bytes is damaged", size);
  m_scene.stripTree = m_stripTreeReader.block;
}

void ZCollisionBase::ReleasePrimOctrees() {
  if (!m_primOctrees) return;
  // The table holds the octrees as plain words and does not know them as objects, so they are
  // deleted before the table goes.
  for (int i = 0, n = m_primOctrees->GetCount(); i < n; ++i)
    delete reinterpret_cast<ZPackedOctree*>(m_primOctrees->GetRecordAt(i)[1]);
  delete m_primOctrees;
  m_primOctrees = nullptr;
}

void ZCollisionBase::ReleaseSceneData() {
  delete m_volumeOctree;
  delete m_roomOctree;
  m_volumeOctree = m_roomOctree = nullptr;
  ReleasePrimOctrees();
  m_octreeReader = {};
  m_stripTreeReader = {};
  m_objectData = nullptr;
  m_objectSize = 0;
  // The blocks themselves belong to the engine database and are only forgotten here, not freed.
  m_scene = {};
  // The remembered walk holds node pointers of the scene being released, so it is dropped with the
  // scene.
  m_treeRooms = {};
}

ZPackedOctree* ZCollisionBase::GetNodeOctree(ZBaseGeom* node) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 primitive = node ? node->GetPrimitive() : 0;
  // Only meshes have an octree word, so the type is checked before the record is read as a mesh.
  if (!prims || !primitive || !m_primOctrees || !m_objectData ||
      prims->GetPrimType(primitive) != PRIMTYPE_MESH)
    return nullptr;
  // Asks for the record up to the end of the octree word, and a null answer is taken as no octree.
  u8* record = RendererPrimBuffer().Span(primitive, ZPrimRecord::OctreeAt + 4);
  return record ? FindPrimOctree(ZPrimRecord::Get<u32>(record, ZPrimRecord::OctreeAt)) : nullptr;
}

// Only offsets into the object collision data can be stored in the 32-bit word.
ZPackedOctree* ZCollisionBase::FindPrimOctree(u32 octreeWord) {
  // The odd bit marks a word that holds an offset plus 1: 0x41 names offset 0x40, and 1 names
  // offset 0. An even word, 0 included, names nothing. The offset must also lie inside the data,
  // and it must be the start of a block that was read.
  if (!m_primOctrees || !m_objectData || !(octreeWord & 1) || octreeWord - 1 >= m_objectSize) return nullptr;
  uword* record = m_primOctrees->FindRecord(uword(m_objectData + (octreeWord - 1)));
  return record ? reinterpret_cast<ZPackedOctree*>(record[1]) : nullptr;
}

ZCollisionBox* ZCollisionBase::BeginGather(void* buffer, s32 size) {
  // One box serves every gather, so a new one starts over the previous. The strip count is reset
  // only after the buffer is installed.
  m_box.BeginGather();
  m_box.SetStripBuffer(buffer, size);
  *m_box.StripCountField() = 0;
  return &m_box;
}

// Readers -------------------------------------------------------------------------------------------

bool ZCollisionOctreeReader::Bind(const u8* data, s32 size) {
  // The size is checked before any field is read, and nothing is written on failure, so a non-null
  // block means the header was there.
  if (!data || size < s32(HeaderBytes)) return false;
  origin = LoadVec3(data);
  scale = LoadLEFloat(data + 12);
  block = data;
  return true;
}

bool ZStripTreeReader::Bind(const u8* data, s32 size) {
  if (!data || size < s32(HeaderBytes)) return false;
  u32 table = LoadLE32(data + StripTableAt);
  // The size is at least the header's by now, so the cast keeps its value. An offset equal to the
  // size passes and gives a table with no bytes behind it.
  if (table > u32(size)) return false;
  origin = LoadVec3(data);
  scale = LoadLEFloat(data + 12);
  block = data;
  stripTable = data + table;
  return true;
}

// Strip operations of the derived class ---------------------------------------------------------------

bool ZCollisionBase::CollidePrimChainLine(ZCollisionBoxHit*, u32, const ZVec3&, const ZVec3&, bool, u32) {
  return false;
}

bool ZCollisionBase::CollideStripRefLine(ZCollisionBoxHit*, ZStripRef, const ZVec3&, const ZVec3&, bool,
                                         u32) {
  return false;
}

u8* ZCollisionBase::ClipStripToBox(u8* out, ZStripRef, u32, const ZMat3&, const ZVec3&, const ZVec3&) {
  // Returning the unchanged position tells the caller that no strip was written.
  return out;
}

ZCollisionBase* GetRendererCollisionObject() {
  // Queried anew on each call, so the answer follows the render module that is running at that
  // moment.
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetCollisionObject() : nullptr;
}
