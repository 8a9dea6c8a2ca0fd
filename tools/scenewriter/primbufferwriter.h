// Primitive buffers written in code: the scene's records laid out as a scene's primitive part holds
// them (an 8-byte header, then records and the blocks they name), then installed in a renderer
// module with room behind them for records made at run time. Also the records the scene objects'
// suites append at run time (spline shapes).
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/drawing/zprimrecord.h"
#include "engine/zstdlib/zvec3.h"

class ZPrimControlBase;
class ZRenderBaseDll;

// A vertex of a static mesh as the scene's records keep it.
struct PrimVertex {
  ZVec3 position;
  ZVec3 normal = {0, 1, 0};
  u32 colour = 0xFFFFFFFF;  // A8R8G8B8
  float u = 0, v = 0;
};

class PrimBufferWriter {
 public:
  PrimBufferWriter() : m_bytes(8, 0) {}

  // Raw bytes at the next 4-byte boundary; answers their offset.
  u32 Bytes(const void* data, u32 size);
  // size zero bytes; answers their offset.
  u32 Zeros(u32 size);
  // A field of what was written.
  template <class T>
  void Set(u32 offset, u32 at, T value) {
    ZPrimRecord::Put<T>(m_bytes.data() + offset, at, value);
  }
  template <class T>
  T Get(u32 offset, u32 at) const {
    return ZPrimRecord::Get<T>(m_bytes.data() + offset, at);
  }

  // A vertex array of 36-byte vertices at the positions (colour and texture coordinates numbered
  // after the vertex: colour 0xFF000000 + i, u = i, v = -i, normal (0, 1, 0)).
  u32 Vertices(const std::vector<ZVec3>& positions);
  // An index block of the strips; words receives its size in 16-bit words.
  u32 Indices(const std::vector<std::vector<u16>>& strips, u32* words);
  // A bounds block of the two corners.
  u32 Bounds(const ZVec3& min, const ZVec3& max);
  // A convex plane list of (nx, ny, nz, d) planes.
  u32 Planes(std::initializer_list<std::initializer_list<float>> planes);
  // A vertex array of the vertices as given.
  u32 VertexArray(const std::vector<PrimVertex>& vertices);
  // A type-0 mesh of one vertex set: the vertices, the strips and a bounds block around them.
  u32 Mesh(const std::vector<ZVec3>& positions, const std::vector<std::vector<u16>>& strips);
  // The same of vertices as given (normals, colours and texture coordinates of their own).
  u32 MeshOf(const std::vector<PrimVertex>& vertices, const std::vector<std::vector<u16>>& strips);
  // A record of the type and size with the vertex and index fields of a mesh (for types 1 and 3
  // with vertices of the stride) and one vertex set.
  u32 Record(u16 type, u32 size, u32 vertices, u16 vertexCount, u32 indices, u32 indexWords);
  // A spline shape's record (a set of lines whose vertices are the keys), with the box around its
  // keys and control points, as a scene's ZSHAPE names it.
  u32 Shape(const std::vector<ZShapeKey>& keys);
  // A light record of the kind.
  u32 Light(u32 kind, const ZLightRecord& light);
  // A point light's values: full strength within the near range, none beyond the far range.
  static ZLightRecord PointLight(u32 colour, float multiplier, float nearRange, float farRange);
  // Links the records into a chain in the order given; the first record's box (when it has one)
  // becomes the box around every record of the chain.
  void Chain(const std::vector<u32>& records);
  // The template table: its entries and where it lies.
  void Templates(std::initializer_list<u32> chains);

  // The used size: the scene's records end here.
  u32 Size() const { return u32(m_bytes.size()); }
  // The scene's primitive part: the records written, the static end word set to their size.
  std::vector<u8> Part();
  // Installs a copy in an engine block of capacity bytes (at least Size()); the static end word
  // becomes Size().
  void Install(ZRenderBaseDll* renderer, u32 capacity);

 private:
  void SpanChainBounds(const std::vector<u32>& records);

  std::vector<u8> m_bytes;
};

// Appends a spline shape's record with its keys and the box around keys and control points, as a
// scene's set of lines keeps them; answers its offset. No keys: a record without a vertex array.
u32 AppendShape(ZPrimControlBase* prims, const ZShapeKey* keys, int count);
// Makes every record appended so far count as one of the scene's (shared between nodes).
void MarkScenePrimitives(ZRenderBaseDll* renderer);
