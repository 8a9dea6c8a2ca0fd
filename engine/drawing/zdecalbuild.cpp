// Building one decal: the collision object gathers the triangle strips around the decal; the
// triangles that face the decal are cut by its square laid onto their plane, in the space of the
// node that carries them; each node's pieces (at most 32 triangles) go into one primitive of the
// decal's pool, which joins the node's draw entry.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zdecalpool.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmat3.h"

namespace {

constexpr u32 GatherBytes = 8192;
constexpr u32 DecalClassMask = 6;  // the surface classes decals are laid on
constexpr int DecalCollisionKind = 0;
constexpr float FacingLimit = -0.2f;  // a triangle is used when its normal . decal normal <= this
constexpr float UpLimit = 0.9f;       // beyond this |N . up| the up vector cannot fix the square's turn
constexpr u32 MaxNodeTriangles = 32;
constexpr u32 MaxPrimVertices = 96;
constexpr u32 PrimitiveHidden = 0x800;  // the pool's primitives wait hidden until they carry a decal
constexpr int MaxPolygon = 7;           // a triangle cut by four lines

struct DecalVertex {
  ZVec3 position;
  float u, v;
};

// The decal's square on one triangle's plane, in the node's space.
struct DecalSquare {
  ZVec3 centre;
  ZVec3 right, up;  // unit axes in the plane
  float halfWidth, halfHeight;
};

// Keeps the part of the polygon where dot(p - origin, axis) <= limit.
int ClipPolygon(const ZVec3* in, int count, ZVec3* out, const ZVec3& origin, const ZVec3& axis, float limit) {
  int written = 0;
  for (int i = 0; i < count; ++i) {
    const ZVec3& a = in[i];
    const ZVec3& b = in[(i + 1) % count];
    float da = Vec3Dot(a - origin, axis) - limit, db = Vec3Dot(b - origin, axis) - limit;
    if (da <= 0.0f) out[written++] = a;
    if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) out[written++] = Vec3Lerp(a, b, da / (da - db));
  }
  return written;
}

}  // namespace

// The pieces of one node as they are cut; written into a primitive when the node's strips end.
class ZDecalPool::Builder {
 public:
  Builder(ZDecalPool* pool, ZDecal* decal, ZDrawBase* drawBase, ZPrimControlBase* control)
      : m_pool(pool), m_decal(decal), m_drawBase(drawBase), m_control(control) {}

  // The gathered strips in order; strips of one node follow each other.
  void AddStrips(const u8* buffer, s32 count);

 private:
  // Starts collecting for the strip's node; false when the node takes no decal.
  bool BeginNode(u32 nodeRef);
  void AddStrip(const ZVec3* vertices, u32 count);
  void AddTriangle(const ZVec3& a, const ZVec3& b, const ZVec3& c);
  // The decal's square laid onto the plane through a with the normal.
  DecalSquare SquareOn(const ZVec3& a, const ZVec3& normal) const;
  void AddPiece(const ZVec3* polygon, int count, const DecalSquare& square, const ZVec3& normal);
  // The node's pieces into a free primitive of the pool; false when none is free (the build ends).
  bool FinishNode();

  ZDecalPool* m_pool;
  ZDecal* m_decal;
  ZDrawBase* m_drawBase;
  ZPrimControlBase* m_control;
  bool m_stopped = false;
  // The node being collected.
  u32 m_nodeRef = 0;
  ZBaseGeom* m_node = nullptr;
  bool m_nodeFull = false;
  ZVec3 m_centre{}, m_normal{}, m_up{};  // the decal in the node's space
  u32 m_triangles = 0;
  ZVec3 m_positions[MaxPrimVertices];
  float m_texcoords[MaxPrimVertices][2];
  ZVec3 m_normals[MaxPrimVertices];
};

void ZDecalPool::BuildDecal(ZDecal* decal, ZDrawBase* drawBase) {
  decal->halfWidth = std::max(decal->halfWidth, 1.0f);
  decal->halfHeight = std::max(decal->halfHeight, 1.0f);
  float size = std::max(decal->halfWidth, decal->halfHeight);
  ZRenderBaseDll* renderer = GetRenderModule();
  ZCollisionBase* collision = renderer ? renderer->GetCollisionObject() : nullptr;
  ZPrimControlBase* control = GetRendererPrimControl();
  if (!collision || !control || !EngineDataBase()) return;
  ZMat3 axes;
  axes.XAxis() = {1.0f, 0.0f, 0.0f};
  axes.YAxis() = {0.0f, 1.0f, 0.0f};
  axes.ZAxis() = {0.0f, 0.0f, 1.0f};
  alignas(16) u8 buffer[GatherBytes];
  s32 count = 0;
  collision->GatherStripsInBox(&count, buffer, GatherBytes, axes, decal->centre, {size, size, size},
                               DecalClassMask, DecalCollisionKind);
  Builder builder(this, decal, drawBase, control);
  builder.AddStrips(buffer, count);
}

void ZDecalPool::Builder::AddStrips(const u8* buffer, s32 count) {
  size_t at = 0;
  for (s32 i = 0; i < count && !m_stopped && m_decal->pairCount < ZDecal::MaxPairs; ++i) {
    ZGatheredStrip head;
    if (GatherBytes - at < sizeof head) break;
    memcpy(&head, buffer + at, sizeof head);
    size_t bytes = sizeof head + size_t(head.vertexCount) * sizeof(ZVec3);
    if (GatherBytes - at < bytes) break;
    if (head.node != m_nodeRef || !m_node) {
      if (m_node && !FinishNode()) return;
      if (!BeginNode(head.node)) {
        at += bytes;
        continue;
      }
    }
    ZVec3 vertices[17];
    u32 n = std::min<u32>(head.vertexCount, 17);
    memcpy(vertices, buffer + at + sizeof head, n * sizeof(ZVec3));
    AddStrip(vertices, n);
    at += bytes;
  }
  if (m_node && !m_stopped && m_decal->pairCount < ZDecal::MaxPairs) FinishNode();
}

bool ZDecalPool::Builder::BeginNode(u32 nodeRef) {
  m_nodeRef = nodeRef;
  m_node = nullptr;
  m_triangles = 0;
  m_nodeFull = false;
  ZBaseGeom* node = EngineDataBase()->NodeFromRef(nodeRef);
  if (!node || !node->GetDrawId() || m_control->ExcludesDecals(node->GetPrimitive())) return false;
  bool standardObject = (node->GetTypeId() & ZBaseGeom::TypeDrawable) != 0;
  if (!Z_CHECK(standardObject)) return false;
  m_node = node;
  m_centre = node->WorldToLocalPoint(m_decal->centre);
  m_normal = node->WorldToLocalDir(m_decal->normal);
  m_normal.NormalizeUnlessZero();
  m_up = node->WorldToLocalDir({0.0f, 1.0f, 0.0f});
  return true;
}

void ZDecalPool::Builder::AddStrip(const ZVec3* vertices, u32 count) {
  // The gathered vertices lie around the decal's centre in world axes.
  ZVec3 local[17];
  for (u32 i = 0; i < count; ++i) local[i] = m_node->WorldToLocalPoint(m_decal->centre + vertices[i]);
  for (u32 i = 0; i + 2 < count && !m_nodeFull; ++i) {
    if (i % 2 == 0)
      AddTriangle(local[i], local[i + 1], local[i + 2]);
    else
      AddTriangle(local[i + 2], local[i + 1], local[i]);
  }
}

void ZDecalPool::Builder::AddTriangle(const ZVec3& a, const ZVec3& b, const ZVec3& c) {
  if (a == b || b == c || a == c) return;
  ZVec3 normal = Vec3Cross(b - a, c - a);
  if (normal.NormalizeUnlessZero() == 0.0f) return;
  if (Vec3Dot(normal, m_normal) > FacingLimit) return;
  DecalSquare square = SquareOn(a, normal);
  ZVec3 polygon[MaxPolygon] = {a, b, c}, cut[MaxPolygon];
  int count = 3;
  count = ClipPolygon(polygon, count, cut, square.centre, square.right, square.halfWidth);
  count = ClipPolygon(cut, count, polygon, square.centre, -square.right, square.halfWidth);
  count = ClipPolygon(polygon, count, cut, square.centre, square.up, square.halfHeight);
  count = ClipPolygon(cut, count, polygon, square.centre, -square.up, square.halfHeight);
  if (count > 1) AddPiece(polygon, count, square, normal);
}

DecalSquare ZDecalPool::Builder::SquareOn(const ZVec3& a, const ZVec3& normal) const {
  DecalSquare square;
  square.centre = m_centre - normal * Vec3Dot(m_centre - a, normal);
  ZVec3 up = m_up;
  float along = up.NormalizeUnlessZero() == 0.0f ? 1.0f : std::fabs(Vec3Dot(normal, up));
  if (along > UpLimit) {
    ZMat3 frame;
    Mat3FromDirection(frame, &normal, nullptr);
    square.right = frame.XAxis();
  } else {
    square.right = Vec3Cross(normal, up);
    square.right.NormalizeUnlessZero();
  }
  square.up = Vec3Cross(square.right, normal);
  square.halfWidth = m_decal->halfWidth;
  square.halfHeight = m_decal->halfHeight;
  return square;
}

void ZDecalPool::Builder::AddPiece(const ZVec3* polygon, int count, const DecalSquare& square,
                                   const ZVec3& normal) {
  const float* r = m_decal->rect;
  auto vertex = [&](const ZVec3& p) {
    float across = Vec3Dot(p - square.centre, square.right) / square.halfWidth;
    float along = Vec3Dot(p - square.centre, square.up) / square.halfHeight;
    return DecalVertex{p, -r[0] + (across + 1.0f) * 0.5f * (r[1] + 1.0f + r[0]),
                       -r[3] + (along + 1.0f) * 0.5f * (r[2] + 1.0f + r[3])};
  };
  for (int i = 1; i + 1 < count; ++i) {
    if (m_triangles == MaxNodeTriangles) {
      // A full node drops its further triangles and strips.
      m_nodeFull = true;
      return;
    }
    DecalVertex corners[3] = {vertex(polygon[0]), vertex(polygon[i]), vertex(polygon[i + 1])};
    for (const DecalVertex& corner : corners) {
      u32 at = m_triangles * 3 + u32(&corner - corners);
      m_positions[at] = corner.position;
      m_texcoords[at][0] = corner.u;
      m_texcoords[at][1] = corner.v;
      m_normals[at] = normal;
    }
    ++m_triangles;
  }
}

bool ZDecalPool::Builder::FinishNode() {
  ZBaseGeom* node = m_node;
  m_node = nullptr;
  if (!node || m_triangles == 0) return true;
  u32 primitive = m_pool->TakeFreePrimitive(int(m_decal->pool));
  if (!primitive) {
    m_stopped = true;
    return false;
  }
  u32 vertices = m_triangles * 3;
  if (!Z_CHECK(vertices <= MaxPrimVertices)) return true;
  m_decal->nodes[m_decal->pairCount] = m_nodeRef;
  m_decal->primitives[m_decal->pairCount] = primitive;
  ++m_decal->pairCount;
  m_control->SetMaterialId(primitive, m_decal->texture);
  m_control->ClearMaterialBits(primitive, PrimitiveHidden);
  m_control->SetTriangleCount(primitive, m_triangles);
  m_control->LinkToNodePrimitive(primitive, node->GetPrimitive());
  u32 white[MaxPrimVertices];
  std::fill(white, white + vertices, 0xFFFFFFFFu);
  m_control->SetVertexData(primitive, PRIMCOMP_POSITION, m_positions, vertices);
  m_control->SetVertexData(primitive, PRIMCOMP_TEXCOORD, m_texcoords, vertices);
  m_control->SetVertexData(primitive, PRIMCOMP_NORMAL, m_normals, vertices);
  m_control->SetVertexData(primitive, PRIMCOMP_COLOUR, white, vertices);
  if (m_drawBase) m_drawBase->AddPrimInst(node, primitive);
  node->ModifyFlags(ZBaseGeom::LightChanged, 0);
  return true;
}
