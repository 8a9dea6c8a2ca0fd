// The computed light-list store of world-file scenes: no lists are kept; the lights of a node are
// found when they are asked for, from the node's triangles and the lights of its room.
#include "engine/enginedata/listusercomputed.h"

#include <cmath>
#include <vector>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/ztrianglesink.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/reftab.h"

namespace {

// The triangles of a node's primitive in the node's frame, nine floats each.
class TriangleCollector : public ZTriangleSink {
 public:
  // The caller fills the nine floats through the returned pointer, which holds only until the next
  // call, since growing the vector may move its storage.
  float* AddTriangle(u32) override {
    floats.resize(floats.size() + 9);
    return floats.data() + floats.size() - 9;
  }
  size_t Count() const { return floats.size() / 9; }
  ZVec3 Vertex(size_t triangle, int corner) const {
    const float* v = floats.data() + triangle * 9 + corner * 3;
    return {v[0], v[1], v[2]};
  }
  std::vector<float> floats;
};

// Without a renderer or a primitive the collector stays empty, and LightReaches then finds no
// vertex for any light.
void CollectTriangles(TriangleCollector* out, u32 primitive) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  if (!prims || !primitive) return;
  prims->ForEachChainRecord(primitive, [&](u32 offset, const u8* header) {
    if (ZPrimRecord::IsMeshType(ZPrimRecord::GetType(header))) prims->EmitTriangles(out, offset);
    return true;
  });
}

// The first node at or above the node whose owner is a room.
ZBaseGeom* RoomAbove(ZBaseGeom* node) {
  while (node && !node->IsKindOf(ListUserComputed::RoomType)) node = node->GetParent();
  return node;
}

// Null covers three cases: no node, a node without an owner, and an owner that is no group.
ZGROUP* GroupOf(ZBaseGeom* node) {
  ZGEOM* owner = node ? node->GetOwner() : nullptr;
  return owner && owner->IsGroup() ? static_cast<ZGROUP*>(owner) : nullptr;
}

// The search starts at the parent, so a node that is itself of InstanceType does not count.
// GetList asks this for the children of a room, where the answer depends on what the room and its
// parents are.
bool UnderInstance(const ZBaseGeom* node) {
  for (ZBaseGeom* up = node->GetParent(); up; up = up->GetParent())
    if (up->IsKindOf(ListUserComputed::InstanceType)) return true;
  return false;
}

// What a light reaches in its own frame; a light of any other class reaches everything.
struct LightShape {
  enum Kind { Any, Omni, Spot, SquareSpot } kind = Any;
  float range = 0.0f;
  // The least z a lit vertex may have, as a share of its distance: with 0.5, a vertex 10 away
  // needs z above 5, so the cone opens along +z.
  float cosine = 0.0f;
  float aspectRoot = 1.0f;

  bool Reaches(const ZVec3& v) const {
    if (kind == Any) return true;
    float length = v.Length();
    // The range is exclusive: a vertex exactly at it is not reached.
    if (length >= range) return false;
    if (kind == Omni) return true;
    // A vertex at the light's own position fails here, as 0 is not greater than 0, while an omni
    // light with a range above 0 reaches it.
    if (kind == Spot) return v.z > length * cosine;
    // The square cone: the cone's test on each axis, x and y scaled by the aspect.
    float x = v.x / aspectRoot, y = v.y * aspectRoot;
    // For example, with aspectRoot 2 and cosine 0.8 the vertex (6, 1, 8) becomes x 3 and y 2. Its
    // z of 8 beats about 6.8 on the x test and 6.6 on the y test, so it is reached.
    return v.z > std::sqrt(x * x + v.z * v.z) * cosine && v.z > std::sqrt(y * y + v.z * v.z) * cosine;
  }
};

// False means a light of a known class whose record could not be had, and LightReaches then counts
// it as not reaching. Other classes answer true and leave the shape at Any.
bool ReadShape(ZBaseGeom* light, LightShape* shape) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 primitive = light->GetPrimitive();
  ZLightRecord record;
  if (light->IsKindOf(GEOMTYPE_ZOMNILIGHT)) {
    shape->kind = LightShape::Omni;
    if (!prims || !prims->GetPointLight(primitive, &record)) return false;
  } else if (light->IsKindOf(GEOMTYPE_ZSPOTLIGHT)) {
    shape->kind = LightShape::Spot;
    if (!prims || !prims->GetSpotLight(primitive, &record)) return false;
  } else if (light->IsKindOf(GEOMTYPE_ZSPOTLIGHTSQUARE)) {
    shape->kind = LightShape::SquareSpot;
    if (!prims || !prims->GetSpotLightEx(primitive, &record)) return false;
    // The root spreads the aspect over both axes: an aspect of 4 halves x and doubles y in
    // Reaches. An aspect of 0 or less falls back to 1, which also keeps the division there away
    // from zero.
    shape->aspectRoot = record.aspect > 0.0f ? std::sqrt(record.aspect) : 1.0f;
  } else {
    return true;
  }
  shape->range = record.farRange;
  shape->cosine = record.cosFallOff;
  return true;
}

// Two equal corners are enough; three different corners on one line still pass as a triangle.
bool Degenerate(const ZVec3& a, const ZVec3& b, const ZVec3& c) { return a == b || b == c || a == c; }

// Whether the light reaches the node: the boxes meet and some vertex of a proper triangle lies in
// the light's shape.
bool LightReaches(ZBaseGeom* light, ZBaseGeom* node, const TriangleCollector& triangles) {
  ZMat3 mat;
  ZVec3 pos;
  node->GetWorldMatPos(&mat, &pos);
  // From here mat and pos place the node in the light's frame, so mat.LocalToParent(v) + pos takes
  // a vertex of the node straight to where LightShape tests it.
  light->WorldToLocalMatPos(&mat, &pos);
  ZMat3 identity;
  identity.SetIdentity();
  // The light's box is already in its own frame, hence the identity matrix. This test comes first
  // because it spares distant lights the record read and the walk over the triangles.
  if (!BoxBoxOverlap(mat, mat.LocalToParent(node->GetBoundCenter()) + pos, node->GetBoundSize(), identity,
                     light->GetBoundCenter(), light->GetBoundSize()))
    return false;
  LightShape shape;
  if (!ReadShape(light, &shape)) return false;
  for (size_t t = 0; t < triangles.Count(); ++t) {
    ZVec3 a = triangles.Vertex(t, 0), b = triangles.Vertex(t, 1), c = triangles.Vertex(t, 2);
    if (Degenerate(a, b, c)) continue;
    for (const ZVec3& v : {a, b, c})
      if (shape.Reaches(mat.LocalToParent(v) + pos)) return true;
  }
  return false;
}

// Coarser than LightReaches, as no triangle or light shape is looked at: a node can be marked by a
// light that GetList then leaves out.
bool WorldBoxesMeet(const ZBaseGeom* a, const ZBaseGeom* b) {
  ZMat3 matA, matB;
  ZVec3 posA, posB;
  a->GetWorldMatPos(&matA, &posA);
  b->GetWorldMatPos(&matB, &posB);
  return BoxBoxOverlap(matA, matA.LocalToParent(a->GetBoundCenter()) + posA, a->GetBoundSize(), matB,
                       matB.LocalToParent(b->GetBoundCenter()) + posB, b->GetBoundSize());
}

}  // namespace

// With the children environment, group, lamp in that order, the walk passes the lamp and stops at
// the group, so that environment is not found and the search goes on one parent higher.
ZBaseGeom* ListUserComputed::FindEnvironment(ZBaseGeom* room) {
  for (ZBaseGeom* at = room; at; at = at->GetParent()) {
    ZGROUP* group = GroupOf(at);
    for (ZBaseGeom* child = group ? group->GetLastChild() : nullptr; child && !GroupOf(child);
         child = child->GetPrevSibling()) {
      if (child->IsKindOf(EnvironmentType)) return child;
    }
  }
  return nullptr;
}

// Refs that no longer lead to a node are passed over, and without a table or a database no handle
// is set.
ListUserComputed::ListUserComputed(REFTAB* created) {
  ZEngineDataBase* database = EngineDataBase();
  if (!created || !database) return;
  REFTABITER it;
  created->StartLoop(&it);
  while (uword* record = created->GetNextRecordNoCheck(&it)) {
    if (ZBaseGeom* node = database->NodeFromRef(u32(record[0])))
      node->SetLightListHandle(NewRuntimeList(node));
  }
}

// The handle is the node's place in the pool, so nothing is allocated and FreeRuntimeList has
// nothing to give back. As indices start at 1, 0 is left to mean no list.
u32 ListUserComputed::NewRuntimeList(ZBaseGeom* node) {
  GeomBuffer* nodes = Nodes();
  return nodes ? nodes->NodeIndex(node) : 0;
}

// All callers share this one array, so what one puts there lasts only until the next one writes to
// it.
ZBaseGeom** ListUserComputed::GetScratch(int* capacity) {
  static ZBaseGeom* scratch[ScratchCapacity];
  *capacity = ScratchCapacity;
  return scratch;
}

// The answer is the store's own array, overwritten by the next call, so a caller that needs two
// lists at once must copy the first. Entries from count onwards may be left over from earlier
// calls. A handle without a node, or a node outside any room, gives a count of 0.
ZBaseGeom** ListUserComputed::GetList(int* count, u32 handle) {
  *count = 0;
  GeomBuffer* nodes = Nodes();
  ZBaseGeom* node = nodes ? nodes->NodeFromIndex(handle) : nullptr;
  if (!node) return m_lights;
  TriangleCollector triangles;
  CollectTriangles(&triangles, node->GetPrimitive());
  // Starting at the parent means that a node which is itself a room takes its lights from the room
  // above it.
  ZBaseGeom* room = RoomAbove(node->GetParent());
  if (!room) return m_lights;
  // The environment uses one of the eight places, which leaves seven for the room's own lights.
  if (ZBaseGeom* environment = FindEnvironment(room)) m_lights[(*count)++] = environment;
  for (ZBaseGeom* light = room->GetFirstChild(); light; light = light->GetNextSibling()) {
    // Environments light a room through the search above, never as one of its lights.
    if (!(light->GetTypeId() & GEOMTYPE_LIGHT) || light->IsKindOf(EnvironmentType) || UnderInstance(light) ||
        !LightReaches(light, node, triangles))
      continue;
    // Reached only when a further light has passed the tests, so exactly eight entries give no
    // warning. Which lights stay follows the order of the room's children, not their distance or
    // strength.
    if (*count == MaxLights) {
      SysCom->SetSource(ZSRC)->Printf("WARNING: More than 8 lights on %s", node->GetName());
      break;
    }
    m_lights[(*count)++] = light;
  }
  return m_lights;
}

// Only flags are set here, as there is no stored list to bring up to date; GetList works from the
// current state whenever it is asked.
void ListUserComputed::MarkLitNodes(ZBaseGeom* node) {
  u32 type = node->GetTypeId();
  if (type & GEOMTYPE_LIGHT) {
    // A light with no room above it marks nothing.
    ZBaseGeom* room = RoomAbove(node->GetParent());
    for (ZBaseGeom* child = room ? room->GetFirstChild() : nullptr; child; child = child->GetNextSibling())
      if (WorldBoxesMeet(node, child)) child->ModifyFlags(ZBaseGeom::LightChanged, 0);
  } else if (type & GEOMTYPE_GROUP) {
    // Direct children only: neither the group itself nor anything deeper is marked.
    for (ZBaseGeom* child = node->GetFirstChild(); child; child = child->GetNextSibling())
      child->ModifyFlags(ZBaseGeom::LightChanged, 0);
  } else {
    node->ModifyFlags(ZBaseGeom::LightChanged, 0);
  }
}
