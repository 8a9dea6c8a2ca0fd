// The collision object's segment queries: static geoms through the volume octree, moving geoms
// through the root group's tree, and a node's mesh through its collision octree's strips. Every test
// runs in the node's own frame and writes the hit point in world space (start + delta x t), so a
// hit fraction means the same in every frame.
#include <cstring>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zcollisionshape.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zpackedoctree.h"
#include "engine/zstdlib/zquadtree.h"

namespace {

constexpr u32 NodeSwitchedOff = ZBaseGeom::Inactive | ZBaseGeom::Hidden;

bool TwoSided(s32 surfaceKind) { return (surfaceKind & 0xFF) != 0; }

// The strips of a node's collision octree along a segment, tested on a copy of the hit record.
struct StripSegmentQuery : ZTreeQuery {
  ZCollisionBase* collision;
  ZCollisionBoxHit hit;
  ZVec3 from, delta;
  bool twoSided;
  u32 mask;
  bool any = false;

  static bool Visit(ZTreeItem* item, ZTreeQuery* query) {
    auto* self = static_cast<StripSegmentQuery*>(query);
    ZStripRef ref;
    if (!self->collision->ReadStripRef(item->word, &ref) ||
        !self->collision->CollideStripRefLine(&self->hit, ref, self->from, self->delta, self->twoSided,
                                              self->mask))
      return false;
    self->nearest.fraction = self->hit.t;
    self->any = true;
    return true;
  }
};

// The geoms met by a segment in the volume octree, each tested once while it is among the last 16.
struct StaticSegmentQuery : ZTreeQuery {
  ZCollisionBase* collision;
  const u8* block;
  ZCollisionBoxHit* hit;
  ZVec3 start, delta;
  int kind;
  u32 classMask;
  s32 surfaceKind;
  ZGEOM* ring[ZCollisionBase::SegmentRingSize] = {};
  int next = 0;
  bool any = false;

  bool Recent(const ZGEOM* geom) const {
    for (const ZGEOM* g : ring)
      if (g == geom) return true;
    return false;
  }
  static bool Visit(ZTreeItem* item, ZTreeQuery* query);
  bool TestShape(ZBaseGeom* node, ZCollisionShape* shape);
  bool TestNode(ZBaseGeom* node);
};

bool StaticSegmentQuery::Visit(ZTreeItem* item, ZTreeQuery* query) {
  auto* self = static_cast<StaticSegmentQuery*>(query);
  ZCollisionVolume volume = ZCollisionVolume::Read(self->block + item->word);
  ZEngineDataBase* database = EngineDataBase();
  ZBaseGeom* node = database && volume.owner ? database->NodeFromRef(volume.owner) : nullptr;
  ZGEOM* geom = node ? node->GetOwner() : nullptr;
  if (!geom || node->Has(NodeSwitchedOff) || self->Recent(geom)) return false;
  self->ring[self->next] = geom;
  self->next = (self->next + 1) % ZCollisionBase::SegmentRingSize;
  ZCollisionShape* shape = geom->GetCollisionShape(self->kind);
  if (!(shape ? self->TestShape(node, shape) : self->TestNode(node))) return false;
  self->nearest.fraction = self->hit->t;
  self->any = true;
  return true;
}

// A geom with a shape of the query's kind: the shape alone decides, in the node's frame.
bool StaticSegmentQuery::TestShape(ZBaseGeom* node, ZCollisionShape* shape) {
  ZVec3 from = node->WorldToLocalPoint(start);
  float fraction = hit->t;
  if (!shape->TestSegment(&fraction, from, from + node->WorldToLocalDir(delta)) || !(fraction < hit->t))
    return false;
  hit->t = fraction;
  hit->node = node;
  hit->primitive = node->GetPrimitive();
  hit->point = start + delta * fraction;
  return true;
}

// A static mesh: through its collision octree, or, for nodes that keep their strips without one,
// through every strip of its chain.
bool StaticSegmentQuery::TestNode(ZBaseGeom* node) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 primitive = node->GetPrimitive();
  if (!(node->GetFlags() & classMask) || !primitive || !prims ||
      prims->GetPrimType(primitive) != PRIMTYPE_MESH)
    return false;
  if (collision->GetNodeOctree(node))
    return collision->CollideGeomOctree(hit, node, start, delta, surfaceKind, classMask);
  if (!node->Has(ZCollisionBase::QuadNodeFlag)) return false;
  ZCollisionBoxHit local = *hit;
  if (!collision->CollidePrimChainLine(&local, primitive, node->WorldToLocalPoint(start),
                                       node->WorldToLocalDir(delta), TwoSided(surfaceKind), classMask))
    return false;
  *hit = local;
  hit->node = node;
  hit->primitive = primitive;
  hit->point = start + delta * hit->t;
  return true;
}

// Collects the node references a tree reports along a segment.
struct NodeCollectQuery : ZTreeQuery {
  uword* words;
  int count = 0;
  static bool Add(ZTreeItem* item, ZTreeQuery* query) {
    auto* self = static_cast<NodeCollectQuery*>(query);
    if (self->count >= ZCollisionBase::CandidateCapacity) return false;
    self->words[self->count++] = item->word;
    return true;
  }
};

// A character answers with the bone of its body the segment meets (its boxes, in its own frame).
bool CollideBody(ZCollisionBoxHit* hit, ZBaseGeom* node, ZLNKOBJ* character, const ZVec3& start,
                 const ZVec3& delta) {
  float fraction = hit->t;
  const int part =
      character->HitTestBonesSimple(&fraction, node->WorldToLocalPoint(start), node->WorldToLocalDir(delta));
  if (part == 0 || !(fraction < hit->t)) return false;
  hit->t = fraction;
  hit->point = start + delta * fraction;
  hit->part = part;
  hit->node = node;
  hit->primitive = node->GetPrimitive();
  return true;
}

// A hit on a part of a character names, in place of a triangle, a contact frame at the hit point
// whose z axis points toward the bone: A the point, B one unit along the frame's x axis, C one unit
// further along its y axis. The bone comes from the character's bone modifier (its frame into the
// world); without one the frame is a fixed unit triangle at the origin.
void PutContactFrame(ZCollisionBoxHit* hit, ZLNKOBJ* character) {
  ZBoneModifyBase* modifier = character->GetBoneModifier();
  if (!modifier) {
    hit->a = {0, 0, 0};
    hit->b = {1, 0, 0};
    hit->c = {1, 1, 0};
    return;
  }
  ZMat3 boneMat;
  ZVec3 bonePos;
  modifier->GetBoneMatPos(&boneMat, &bonePos, hit->part, character);
  ZVec3 towardBone = hit->node->LocalToWorldPoint(bonePos) - hit->point;
  ZMat3 frame;
  Mat3FromDirection(frame, &towardBone, nullptr);
  hit->a = hit->point;
  hit->b = hit->a + frame.XAxis();
  hit->c = hit->b + frame.YAxis();
}

}  // namespace

bool ZCollisionBase::CollideSegment(ZCollisionBoxHit* hit, int kind, const ZVec3& start, const ZVec3& delta,
                                    u32 classMask, s32 surfaceKind, bool testStatic, bool testMoving) {
  bool any = false;
  if (testStatic && m_volumeOctree) {
    StaticSegmentQuery query;
    query.callback = StaticSegmentQuery::Visit;
    query.collision = this;
    query.block = m_scene.volumeOctree;
    query.hit = hit;
    query.start = start;
    query.delta = delta;
    query.kind = kind;
    query.classMask = classMask;
    query.surfaceKind = surfaceKind;
    query.nearest.fraction = hit->t;
    m_volumeOctree->QuerySegment(&query, start, start + delta);
    any = query.any;
  }
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (testMoving && root && root->GetTree() && root->GetTree()->GetObjectCount() > 0)
    any |= CollideDynamicGeoms(hit, root, kind, start, delta, classMask, surfaceKind);
  return any;
}

bool ZCollisionBase::CollideDynamicGeoms(ZCollisionBoxHit* hit, ZTreeGroup* group, int kind,
                                         const ZVec3& start, const ZVec3& delta, u32 classMask,
                                         s32 surfaceKind) {
  ZBaseGeom* groupNode = group ? group->GetNode() : nullptr;
  ZQuadTree* tree = group ? group->GetTree() : nullptr;
  ZEngineDataBase* database = EngineDataBase();
  if (!groupNode || groupNode->Has(ZBaseGeom::Inactive) || !tree || !database) return false;
  uword words[CandidateCapacity];
  NodeCollectQuery query;
  query.callback = NodeCollectQuery::Add;
  query.words = words;
  ZVec3 from = groupNode->WorldToLocalPoint(start);
  tree->QuerySegment(&query, from, from + groupNode->WorldToLocalDir(delta));
  bool any = false;
  for (int i = 0; i < query.count; ++i) {
    if (ZBaseGeom* node = database->NodeFromRef(u32(words[i])))
      any |= CollideGeom(hit, node, kind, start, delta, classMask, surfaceKind) != 0;
  }
  ZLNKOBJ* character = any && hit->part >= 0 ? dynamic_cast<ZLNKOBJ*>(hit->node->GetOwner()) : nullptr;
  if (character) PutContactFrame(hit, character);
  return any;
}

int ZCollisionBase::CollideGeom(ZCollisionBoxHit* hit, ZBaseGeom* node, int kind, const ZVec3& start,
                                const ZVec3& delta, u32 classMask, s32 surfaceKind) {
  ZGEOM* owner = node->GetOwner();
  if (!owner || node->GetExtent() == 0.0f) return 0;
  float entry = 0.0f;
  if (!node->SegmentEntersBox(start, delta, &entry) || !(entry < hit->t)) return 0;
  if (owner->IsGroup()) {
    int bits = 0;
    for (ZBaseGeom* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!child->Has(NodeSwitchedOff))
        bits |= CollideGeom(hit, child, kind, start, delta, classMask, surfaceKind);
    }
    return bits;
  }
  if (!(node->GetFlags() & classMask) || owner->GetCollisionKey() != kind) return 0;
  if (auto* character = dynamic_cast<ZLNKOBJ*>(owner))
    return CollideBody(hit, node, character, start, delta) ? 1 : 0;
  return CollideGeomOctree(hit, node, start, delta, surfaceKind, classMask) ? 1 : 0;
}

bool ZCollisionBase::CollideGeomOctree(ZCollisionBoxHit* hit, ZBaseGeom* node, const ZVec3& start,
                                       const ZVec3& delta, s32 surfaceKind, u32 classMask) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 primitive = node->GetPrimitive();
  if (!primitive || !prims || prims->GetPrimType(primitive) != PRIMTYPE_MESH) return false;
  ZPackedOctree* octree = GetNodeOctree(node);
  if (!octree) {
    zstring name;
    node->GetNameString(&name, true);
    SysCom->SetSource(ZSRC)->Printf("NOTIFY: Geom %s has no prim octree! collision check aborted!",
                                    name.c_str());
    return false;
  }
  StripSegmentQuery query;
  query.callback = StripSegmentQuery::Visit;
  query.collision = this;
  query.hit = *hit;
  query.from = node->WorldToLocalPoint(start);
  query.delta = node->WorldToLocalDir(delta);
  query.twoSided = TwoSided(surfaceKind);
  query.mask = classMask;
  query.nearest.fraction = hit->t;
  octree->QuerySegment(&query, query.from, query.from + query.delta);
  if (!query.any) return false;
  *hit = query.hit;
  hit->node = node;
  hit->primitive = primitive;
  hit->point = start + delta * hit->t;
  return true;
}
