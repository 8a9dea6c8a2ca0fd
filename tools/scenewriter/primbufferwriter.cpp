/*
 * Lays out primitive records in one growing byte array whose 8-byte header sits at offset 0, so
 * blocks refer to each other by offset and no block lies at offset 0, which leaves 0 free to mean
 * none. Vertices, indices and boxes are appended first, then the record that names their offsets;
 * Chain then links finished records and Templates enters the chains in the header. Part and
 * Install come last, because they write the current size into the header as the end of the static
 * records. The two free functions work on a renderer's live buffer instead of the writer's array.
 */
#include "tools/scenewriter/primbufferwriter.h"

#include <cstring>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/zstdlib/zmalloc.h"

using R = ZPrimRecord;

namespace {

// The box around a shape's keys and their control points; a point at the origin without keys.
void ShapeBox(const ZShapeKey* keys, int count, ZVec3* low, ZVec3* high) {
  *low = count > 0 ? keys[0].position : ZVec3{0, 0, 0};
  *high = *low;
  // Starting from the first key rather than from zero keeps the origin out of the box unless a
  // point lies there.
  for (int i = 0; i < count; ++i) {
    for (const ZVec3& point : {keys[i].position, keys[i].control1, keys[i].control2}) {
      Vec3Min(*low, point);
      Vec3Max(*high, point);
    }
  }
}

// Colour and texture coordinates numbered after the vertex, so tests can tell vertices apart.
std::vector<PrimVertex> NumberedVertices(const std::vector<ZVec3>& positions) {
  std::vector<PrimVertex> vertices;
  for (u32 i = 0; i < positions.size(); ++i)
    vertices.push_back({positions[i], {0, 1, 0}, 0xFF000000u + i, float(i), -float(i)});
  return vertices;
}

}  // namespace

// The array may move when it grows, so callers hold offsets, not pointers, and data must not point
// into m_bytes. With 10 bytes used, the size is padded to 12 and the block starts at 12.
u32 PrimBufferWriter::Bytes(const void* data, u32 size) {
  m_bytes.resize((m_bytes.size() + 3) & ~size_t(3));
  u32 offset = Size();
  m_bytes.resize(offset + size);
  // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
  if (size) memcpy(m_bytes.data() + offset, data, size);
  return offset;
}

u32 PrimBufferWriter::Zeros(u32 size) {
  std::vector<u8> zeros(size);
  return Bytes(zeros.data(), size);
}

u32 PrimBufferWriter::Vertices(const std::vector<ZVec3>& positions) {
  return VertexArray(NumberedVertices(positions));
}

u32 PrimBufferWriter::VertexArray(const std::vector<PrimVertex>& vertices) {
  u32 offset = Zeros(u32(vertices.size()) * R::VertexBytes);
  for (u32 i = 0; i < vertices.size(); ++i) {
    u32 at = offset + i * R::VertexBytes;
    Set<ZVec3>(at, 0, vertices[i].position);
    Set<ZVec3>(at, R::VertexNormalAt, vertices[i].normal);
    Set<u32>(at, R::VertexColourAt, vertices[i].colour);
    Set<float>(at, R::VertexUvAt, vertices[i].u);
    Set<float>(at, R::VertexUvAt + 4, vertices[i].v);
  }
  return offset;
}

u32 PrimBufferWriter::Indices(const std::vector<std::vector<u16>>& strips, u32* words) {
  // The block holds the strip count, then each strip's length followed by its indices. Strips
  // {0,1,2} and {2,1,3} give 2, 3,0,1,2, 3,2,1,3: 9 words. Counts and lengths must fit 16 bits.
  std::vector<u16> block = {u16(strips.size())};
  for (const std::vector<u16>& strip : strips) {
    block.push_back(u16(strip.size()));
    block.insert(block.end(), strip.begin(), strip.end());
  }
  *words = u32(block.size());
  return Bytes(block.data(), u32(block.size() * 2));
}

u32 PrimBufferWriter::Bounds(const ZVec3& min, const ZVec3& max) {
  u32 offset = Zeros(R::BoundsBytes);
  Set<ZVec3>(offset, R::BoundsMaxAt, max);
  Set<ZVec3>(offset, R::BoundsMinAt, min);
  return offset;
}

u32 PrimBufferWriter::Planes(std::initializer_list<std::initializer_list<float>> planes) {
  std::vector<float> values;
  for (auto plane : planes) values.insert(values.end(), plane.begin(), plane.end());
  u32 count = u32(planes.size());
  u32 offset = Bytes(&count, 4);
  // The count fills exactly 4 bytes, so this second append adds no padding and the floats follow
  // it directly. The count is of planes, not floats.
  Bytes(values.data(), u32(values.size() * 4));
  return offset;
}

u32 PrimBufferWriter::Record(u16 type, u32 size, u32 vertices, u16 vertexCount, u32 indices, u32 indexWords) {
  u32 offset = Zeros(size);
  Set<u16>(offset, R::TypeAt, type);
  Set<u16>(offset, R::VertexCountAt, vertexCount);
  Set<u32>(offset, R::VerticesAt, vertices);
  Set<u32>(offset, R::IndicesAt, indices);
  Set<u32>(offset, R::IndexWordsAt, indexWords);
  // A record too short to reach this field must skip it, or the write would land beyond the
  // record's end.
  if (size > R::VertexSetsAt) Set<u32>(offset, R::VertexSetsAt, 1);
  return offset;
}

u32 PrimBufferWriter::Shape(const std::vector<ZShapeKey>& keys) {
  // Without keys the vertex offset stays 0, and the record still gets a box, a point at the
  // origin.
  const u32 vertices = keys.empty() ? 0 : Bytes(keys.data(), u32(keys.size() * sizeof(ZShapeKey)));
  ZVec3 low, high;
  ShapeBox(keys.data(), int(keys.size()), &low, &high);
  const u32 box = Bounds(low, high);
  const u32 record = Zeros(R::LinesBytes);
  Set<u16>(record, R::TypeAt, PRIMTYPE_LINES);
  Set<u16>(record, R::VertexCountAt, u16(keys.size()));
  Set<u32>(record, R::BoundsAt, box);
  Set<u32>(record, R::VerticesAt, vertices);
  return record;
}

u32 PrimBufferWriter::Mesh(const std::vector<ZVec3>& positions, const std::vector<std::vector<u16>>& strips) {
  return MeshOf(NumberedVertices(positions), strips);
}

u32 PrimBufferWriter::MeshOf(const std::vector<PrimVertex>& points,
                             const std::vector<std::vector<u16>>& strips) {
  ZVec3 min = points.empty() ? ZVec3{0, 0, 0} : points[0].position, max = min;
  for (const PrimVertex& p : points) {
    Vec3Min(min, p.position);
    Vec3Max(max, p.position);
  }
  u32 vertices = VertexArray(points);
  u32 words = 0;
  u32 indices = Indices(strips, &words);
  u32 bounds = Bounds(min, max);
  u32 mesh = Record(PRIMTYPE_MESH, R::MeshBytes, vertices, u16(points.size()), indices, words);
  // Record leaves the bounds field at zero, so the box is entered here.
  Set<u32>(mesh, R::BoundsAt, bounds);
  return mesh;
}

ZLightRecord PrimBufferWriter::PointLight(u32 colour, float multiplier, float nearRange, float farRange) {
  ZLightRecord light;
  light.colour = colour;
  light.multiplier = multiplier;
  light.nearRange = nearRange;
  light.farRange = farRange;
  // The reciprocal of the fade distance: ranges 100 and 300 give 1 / 200 = 0.005. The two ranges
  // must differ.
  light.inverse = 1.0f / (farRange - nearRange);
  return light;
}

u32 PrimBufferWriter::Light(u32 kind, const ZLightRecord& light) {
  ZLightRecord record = light;
  record.type = PRIMTYPE_LIGHT;
  record.kind = u8(kind);
  // Indexed by kind, which must be 0 to 3. Only the leading bytes that this kind uses are copied
  // from the full light structure.
  u32 sizes[] = {R::SpotLightBytes, R::PointLightBytes, R::SpotLightExBytes, R::ConstantLightBytes};
  return Bytes(&record, sizes[kind]);
}

void PrimBufferWriter::Chain(const std::vector<u32>& records) {
  const u32* previous = nullptr;
  for (const u32& record : records) {
    // The link is written into the earlier record once its successor is known; the last record's
    // next field is left as it was.
    if (previous) Set<u32>(*previous, R::NextAt, record);
    previous = &record;
  }
  SpanChainBounds(records);
}

// A node takes its box from its primitive's first record alone: that record's box must hold the
// whole chain, or an object whose first part is flat (a room's floor before its walls) is culled as
// soon as that part leaves the view.
void PrimBufferWriter::SpanChainBounds(const std::vector<u32>& records) {
  auto boundsOf = [this](u32 record) {
    // Lights are treated as having no box, so their bytes at the bounds offset are not read as
    // one.
    const bool light = R::GetType(m_bytes.data() + record) == PRIMTYPE_LIGHT;
    return light ? 0u : Get<u32>(record, R::BoundsAt);
  };
  // A single record already has the right box. When the first record has none, the chain is left
  // alone even if later records have boxes.
  if (records.size() < 2 || !boundsOf(records.front())) return;
  const u32 own = boundsOf(records.front());
  ZVec3 low = Get<ZVec3>(own, R::BoundsMinAt), high = Get<ZVec3>(own, R::BoundsMaxAt);
  for (u32 record : records) {
    const u32 bounds = boundsOf(record);
    if (!bounds) continue;
    Vec3Min(low, Get<ZVec3>(bounds, R::BoundsMinAt));
    Vec3Max(high, Get<ZVec3>(bounds, R::BoundsMaxAt));
  }
  // The union goes into a new block, so the first record's former box stays intact for anything
  // else that names it. Bounds may move the array, but it runs before Set computes its address.
  Set<u32>(records.front(), R::BoundsAt, Bounds(low, high));
}

void PrimBufferWriter::Templates(std::initializer_list<u32> chains) {
  u32 table = Bytes(chains.begin(), u32(chains.size() * 4));
  Set<u32>(0, R::TemplateTableAt, table);
}

std::vector<u8> PrimBufferWriter::Part() {
  // Records added after this call are outside the returned copy and its static end; call it again
  // to include them.
  Set<u32>(0, R::StaticEndAt, Size());
  return m_bytes;
}

void PrimBufferWriter::Install(ZRenderBaseDll* renderer, u32 capacity) {
  // Must precede the copy below, so that the installed header carries the size too.
  Set<u32>(0, R::StaticEndAt, Size());
  auto* buffer = static_cast<u8*>(EngineAlloc(capacity));
  // The room behind the copied records holds 0xCD bytes, not zeros, so records made there cannot
  // count on cleared memory.
  memset(buffer, 0xCD, capacity);
  memcpy(buffer, m_bytes.data(), Size());
  renderer->SetPrimBuffer(buffer, capacity);
}

u32 AppendShape(ZPrimControlBase* prims, const ZShapeKey* keys, int count) {
  // Keys and box are appended before the record because it stores the offsets that AppendDynamic
  // answers.
  u32 vertices = count > 0 ? prims->AppendDynamic(keys, u32(count) * sizeof(ZShapeKey)) : 0;
  ZVec3 low, high;
  ShapeBox(keys, count, &low, &high);
  u8 bounds[R::BoundsBytes] = {};
  R::Put<ZVec3>(bounds, R::BoundsMaxAt, high);
  R::Put<ZVec3>(bounds, R::BoundsMinAt, low);
  u32 box = prims->AppendDynamic(bounds, sizeof bounds);
  // Zeroed first, so the fields not set below, such as the link to a next record, are 0.
  u8 record[R::LinesBytes] = {};
  R::Put<u16>(record, R::TypeAt, PRIMTYPE_LINES);
  R::Put<u16>(record, R::VertexCountAt, u16(count));
  R::Put<u32>(record, R::BoundsAt, box);
  R::Put<u32>(record, R::VerticesAt, vertices);
  return prims->AppendDynamic(record, sizeof record);
}

void MarkScenePrimitives(ZRenderBaseDll* renderer) {
  u8* buffer = renderer->GetPrimBuffer();
  // The distance from the buffer's start to its current end becomes the static end. Records
  // appended later lie beyond it until this is called again.
  R::Put<u32>(buffer, R::StaticEndAt, u32(renderer->GetPrimBufferCurrent() - buffer));
}
