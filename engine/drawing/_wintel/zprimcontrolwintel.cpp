/*
 * Reads, edits and copies the primitive records of the renderer's primitive buffer for callers
 * that know a record by its offset. Methods first turn the offset into an address through helpers
 * that check type or extent and answer null on a mismatch, after which they do nothing or report
 * zero. Geometry is reached through the vertex array and the index strips, skinning through the
 * data blocks a record points to, and a skeleton's blocks are checked together before its pointers
 * are given out. Those pointers lead straight into the buffer, so they hold only as long as the
 * data stays in place.
 */
#include "engine/drawing/_wintel/zprimcontrolwintel.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimstrips.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/ztexturedirectory.h"
#include "engine/drawing/ztrianglesink.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zscalar.h"

using R = ZPrimRecord;

namespace {

// Where a component lies in a 36-byte vertex; anything but position, normal and colour is the
// texture coordinates.
struct VertexField {
  u32 at;
  u32 bytes;
};

VertexField FieldOf(u32 component) {
  switch (component) {
    case PRIMCOMP_POSITION:
      return {0, 12};
    case PRIMCOMP_NORMAL:
      return {R::VertexNormalAt, 12};
    case PRIMCOMP_COLOUR:
      return {R::VertexColourAt, 4};
    default:
      return {R::VertexUvAt, 8};
  }
}

ZVec3 PositionAt(const u8* vertices, u32 index) {
  const u8* at = vertices + index * R::VertexBytes;
  return {R::Get<float>(at, 0), R::Get<float>(at, 4), R::Get<float>(at, 8)};
}

}  // namespace

u8* ZPrimControlWintel::VerticesFor(u32 offset, u32 count) {
  u8* mesh = Mesh(offset);
  if (!mesh || !count) return nullptr;
  u32 available = 0;
  u8* vertices = GetVertexArray(offset, R::VertexBytes, &available);
  // A request for more vertices than the record has is refused whole rather than cut short, so
  // callers copy all count elements or none.
  return Z_CHECK(count <= available) ? vertices : nullptr;
}

// Vertex components -------------------------------------------------------------------------------

void ZPrimControlWintel::GetVertexData(u32 offset, u32 component, void* dst, u32 count) {
  if (component == PRIMCOMP_INDICES) {
    // Here count is in 16-bit words from the start of the index block, the same unit in which
    // GetComponentCount reports this component.
    u32 words = 0;
    u8* indices = Mesh(offset) && count ? GetIndexBlock(offset, &words) : nullptr;
    if (indices && Z_CHECK(count <= words)) memcpy(dst, indices, size_t(count) * 2);
    return;
  }
  u8* vertices = VerticesFor(offset, count);
  if (!vertices) return;
  VertexField field = FieldOf(component);
  // The caller's array is packed while the vertices are interleaved: colour 2 is read at 2 * 36 +
  // VertexColourAt and written at byte 8.
  for (u32 i = 0; i < count; ++i)
    memcpy(static_cast<u8*>(dst) + i * field.bytes, vertices + i * R::VertexBytes + field.at, field.bytes);
}

void ZPrimControlWintel::SetVertexData(u32 offset, u32 component, const void* src, u32 count) {
  u8* vertices = VerticesFor(offset, count);
  // Writes go into the buffer itself, so a duplicate made without vertices of its own changes
  // along with this record.
  if (!vertices) return;
  VertexField field = FieldOf(component);
  for (u32 i = 0; i < count; ++i)
    memcpy(vertices + i * R::VertexBytes + field.at, static_cast<const u8*>(src) + i * field.bytes,
           field.bytes);
}

u32 ZPrimControlWintel::GetComponentCount(u32 offset, u32 component) {
  u8* header = Header(offset);
  if (!header || !Z_CHECK(R::GetType(header) == PRIMTYPE_MESH)) return 0;
  u8* mesh = Mesh(offset);
  if (!mesh) return 0;
  switch (component) {
    case PRIMCOMP_POSITION:
    case PRIMCOMP_COLOUR:
    case PRIMCOMP_NORMAL:
    case PRIMCOMP_TEXCOORD:
      return VertexTotal(mesh);
    case PRIMCOMP_INDICES:
      return R::Get<u32>(mesh, R::IndexWordsAt);
    default: {
      bool knownComponent = false;
      Z_CHECK(knownComponent);
      return 0;
    }
  }
}

u32 ZPrimControlWintel::GetStripPositions(u32 offset, ZVec3* dst, u32 max) {
  u32 total = 0;
  u8* vertices = Mesh(offset) ? GetVertexArray(offset, R::VertexBytes, &total) : nullptr;
  ZPrimStrips strips = vertices ? IndexStrips(offset) : ZPrimStrips(nullptr, 0);
  const u8* indices = nullptr;
  u32 length = 0;
  // Only the first strip is used. Positions follow its indices, so a vertex the strip names twice
  // is written twice.
  if (!strips.Next(&indices, &length)) return 0;
  u32 count = std::min(max, length);
  for (u32 i = 0; i < count; ++i) {
    u16 index = ZPrimStrips::Index(indices, i);
    // The check failed at i, so positions 0 to i - 1 have been written and i is their count.
    if (!Z_CHECK(index < total)) return i;
    dst[i] = PositionAt(vertices, index);
  }
  return count;
}

void ZPrimControlWintel::GetVertexColours(u32 offset, u32* dst, u32 count) {
  GetVertexData(offset, PRIMCOMP_COLOUR, dst, count);
}

// Strips ----------------------------------------------------------------------------------------------

void ZPrimControlWintel::EmitTriangles(ZTriangleSink* sink, u32 offset) {
  u32 total = 0;
  u8* vertices = Mesh(offset) ? GetVertexArray(offset, R::VertexBytes, &total) : nullptr;
  ZPrimStrips strips = vertices ? IndexStrips(offset) : ZPrimStrips(nullptr, 0);
  const u8* indices = nullptr;
  u32 length = 0;
  // Cleared by the first index past the vertices; it ends the strip loop and idles the remaining
  // runs, while triangles already added stay in the sink.
  bool intact = true;
  while (intact && strips.Next(&indices, &length)) {
    ForEachStripRun(indices, length, [&](u32 first, u32 count) {
      // The test is j + 3 <= count because count - 3 would wrap around for a run shorter than
      // three. A run of 5 gives j = 0, 1 and 2, and j = 1 takes run positions 1, 3, 2.
      for (u32 j = 0; intact && j + 3 <= count; ++j) {
        // Odd triangles swap their last two corners, so that all keep the strip's winding.
        u32 corner[3] = {ZPrimStrips::Index(indices, first + j),
                         ZPrimStrips::Index(indices, first + j + 1 + (j & 1)),
                         ZPrimStrips::Index(indices, first + j + 2 - (j & 1))};
        intact = Z_CHECK(corner[0] < total && corner[1] < total && corner[2] < total);
        float* slot = intact ? sink->AddTriangle(TRIKIND_STRIP) : nullptr;
        for (int k = 0; slot && k < 3; ++k) memcpy(slot + 3 * k, vertices + corner[k] * R::VertexBytes, 12);
      }
    });
  }
}

// Record copies ----------------------------------------------------------------------------------------

u32 ZPrimControlWintel::GetPrimHeaderSize(const u8* record) {
  u16 type = R::GetType(record);
  switch (type) {
    case PRIMTYPE_MESH:
      return R::MeshBytes;
    case PRIMTYPE_SKINNED:
      return R::SkinnedBytes;
    case PRIMTYPE_MESHEX:
      return R::MeshExBytes;
    case PRIMTYPE_LIGHT: {
      u8 kind = record[R::LightKindAt];
      // The size of a light record depends on its kind, so the kind byte is checked before it is
      // used; an answer of 0 makes DuplicatePrim copy nothing.
      return Z_CHECK(kind <= LIGHTKIND_CONSTANT) ? LightSize(kind) : 0;
    }
    default:
      SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to determine size of primitive type %d", int(type));
      Z_FAIL("a primitive type with a known size");
      return 0;
  }
}

u32 ZPrimControlWintel::DuplicatePrim(u32 offset, u32 flags) {
  u8* header = Header(offset);
  u32 size = header ? GetPrimHeaderSize(header) : 0;
  u8* record = size ? Span(offset, size) : nullptr;
  if (!record) return 0;
  bool withVertices = (flags & 0xF) != 0;
  if (withVertices && !Z_CHECK(R::GetType(record) == PRIMTYPE_MESH)) return 0;
  u32 total = 0;
  u8* vertices = withVertices ? GetVertexArray(offset, R::VertexBytes, &total) : nullptr;
  u32 copy = AppendDynamic(record, size);
  if (!copy || !vertices) return copy;
  u32 copiedVertices = AppendDynamic(vertices, total * R::VertexBytes);
  // The copy starts as a byte image of the source and so holds the source's vertex offset, which
  // has to be redirected to the new array. When the flags ask for no vertices, or appending them
  // fails, the two records go on sharing one array.
  if (copiedVertices) R::Put<u32>(Span(copy, size), R::VerticesAt, copiedVertices);
  return copy;
}

// Mesh fields -------------------------------------------------------------------------------------------

bool ZPrimControlWintel::HasVertexSets(u32 offset) {
  u8* mesh = Mesh(offset);
  return mesh && R::Get<u32>(mesh, R::VertexSetsAt) != 1;
}

bool ZPrimControlWintel::GetMeshCounts(u32 offset, u32* countA, u32* countB, u32* vertexSets) {
  u8* mesh = Mesh(offset);
  if (!mesh) return false;
  *countA = R::Get<u32>(mesh, R::CountAAt);
  *countB = R::Get<u32>(mesh, R::CountBAt);
  *vertexSets = R::Get<u32>(mesh, R::VertexSetsAt);
  return true;
}

void ZPrimControlWintel::MergeRange(u32 chain, u32 target) {
  // The starting values are the opposite ends of the range, so a chain without meshes yields start
  // 1 and end 0.
  float smallestStart = 1.0f, largestEnd = 0.0f;
  ForEachChainRecord(chain, [&](u32 offset, u8*) {
    if (u8* mesh = Mesh(offset)) {
      smallestStart = std::min(smallestStart, R::Get<float>(mesh, R::RangeStartAt));
      largestEnd = std::max(largestEnd, R::Get<float>(mesh, R::RangeEndAt));
    }
    return true;
  });
  u8* mesh = Mesh(target);
  if (!mesh) return;
  // The start moves in steps of 1/6375 (a 255-level value at 25 steps each), at most 64 of them.
  s32 steps = std::min(64, TruncToInt32((1.0f - smallestStart) * 255.0f * 25.0f + 0.5f) + 1);
  // Example: a smallest start of 0.998 gives 0.002 * 6375 + 0.5 = 13.25, truncated to 13, plus 1
  // makes 14 steps, and the stored start is about 0.9978, just below it. A smallest start of 0.9
  // hits the limit of 64 steps and is stored as about 0.98996.
  R::Put<float>(mesh, R::RangeEndAt, largestEnd);
  R::Put<float>(mesh, R::RangeStartAt, 1.0f - float(steps) * 0.00015686275f);
}

void ZPrimControlWintel::CopyMaterial(u32 target, u32 source) {
  u8* to = Header(target);
  u8* from = Header(source);
  if (!to || !from || !R::IsMeshType(R::GetType(to)) || !R::IsMeshType(R::GetType(from))) return;
  to = Span(target, R::MaterialWordAt + 4);
  from = Span(source, R::MaterialWordAt + 4);
  if (!to || !from) return;
  R::Put<u32>(to, R::MaterialWordAt, R::Get<u32>(from, R::MaterialWordAt));
  R::Put<u16>(to, R::MaterialIdAt, R::Get<u16>(from, R::MaterialIdAt));
}

void ZPrimControlWintel::SetTriangleCount(u32 offset, u32 n) {
  u8* mesh = Mesh(offset);
  u32 words = 0;
  u8* indices = mesh ? GetIndexBlock(offset, &words) : nullptr;
  if (!Z_CHECK(indices)) return;
  // The first index word and the vertex count are set together; GetTriangleCount reads the latter
  // back and divides it by 3. Both are 16 bits wide, so n may be at most 21845, which gives 65535
  // vertices.
  R::Put<u16>(indices, 0, u16(n));
  R::Put<u16>(mesh, R::VertexCountAt, u16(n * 3));
}

u32 ZPrimControlWintel::GetTriangleCount(u32 offset) {
  u8* mesh = Mesh(offset);
  return mesh ? R::Get<u16>(mesh, R::VertexCountAt) / 3u : 0;
}

bool ZPrimControlWintel::GetTextureListLength(u32 offset, u32* length) {
  u8* mesh = Mesh(offset);
  if (!mesh) return false;
  ZRenderBaseDll* renderer = GetRenderModule();
  ZTextureDirectory* textures = renderer ? renderer->GetTextureDirectory() : nullptr;
  u32 longest = 0;
  for (u32 at : {R::MaterialIdAt, R::Layer1TextureAt, R::Layer2TextureAt}) {
    u32 texture =
        (at == R::MaterialIdAt ? R::Get<u16>(mesh, at) : R::Get<u32>(mesh, at)) & R::MaterialTextureMask;
    if (texture && textures) longest = std::max(longest, textures->GetListLength(texture));
  }
  *length = longest;
  // A mesh whose textures have no list gets a length of 0 and the answer false; for a record that
  // is no mesh, *length is left as it was.
  return longest != 0;
}

void ZPrimControlWintel::SetPrimInstLevel(ZBaseGeom* node, float value) {
  // The node needs both a primitive and a draw id, and the level reaches the draw base of the
  // first render window only.
  ZRenderDraw* window = node && node->GetPrimitive() && node->GetDrawId() ? FirstRenderWindow() : nullptr;
  ZDrawBase* drawBase = window ? window->GetDrawBase() : nullptr;
  if (drawBase) drawBase->SetPrimInstLevel(node->GetDrawId(), node->GetPrimitive(), value);
}

// Skin data ----------------------------------------------------------------------------------------------

u8* ZPrimControlWintel::SkinData(u32 offset, int n) {
  u8* header = Header(offset);
  u16 type = header ? R::GetType(header) : 0;
  // PRIMTYPE_MESHEX records have blocks 0 and 1 only. A record that could not be found gets type
  // 0, the plain mesh type, which has no block, so the answer is null.
  bool hasBlock = type == PRIMTYPE_SKINNED || (type == PRIMTYPE_MESHEX && n <= 1);
  u8* record = hasBlock ? Span(offset, R::SkinDataAt(n) + 4) : nullptr;
  return record ? Block(record, R::SkinDataAt(n), 0) : nullptr;
}

u32 ZPrimControlWintel::GetSkinDataOffset(u32 offset) {
  u8* header = Header(offset);
  u16 type = header ? R::GetType(header) : 0;
  u8* record =
      type == PRIMTYPE_SKINNED || type == PRIMTYPE_MESHEX ? Span(offset, R::SkinData0At + 4) : nullptr;
  return record ? R::Get<u32>(record, R::SkinData0At) : 0;
}

u8* ZPrimControlWintel::GetSkinData0(u32 offset) { return SkinData(offset, 0); }
u8* ZPrimControlWintel::GetSkinData1(u32 offset) { return SkinData(offset, 1); }
u8* ZPrimControlWintel::GetSkinData1Alt(u32 offset) { return SkinData(offset, 1); }
u8* ZPrimControlWintel::GetSkinData2(u32 offset) { return SkinData(offset, 2); }
u8* ZPrimControlWintel::GetSkinData3(u32 offset) { return SkinData(offset, 3); }
u8* ZPrimControlWintel::GetSkinData4(u32 offset) { return SkinData(offset, 4); }
u8* ZPrimControlWintel::GetSkinData5(u32 offset) { return SkinData(offset, 5); }
u8* ZPrimControlWintel::GetSkinData6(u32 offset) { return SkinData(offset, 6); }

// Skeletons ----------------------------------------------------------------------------------------------

const u8* ZPrimControlWintel::SkeletonBlock(const u8* record, int n, u64 bytes) {
  // Skeleton data comes from the scene's files: a block that does not fit is damage the caller
  // reports, not a failed check.
  return RendererPrimBuffer().TrySpan(R::Get<u32>(record, R::SkinDataAt(n)), bytes);
}

bool ZPrimControlWintel::ReadSkeleton(const u8* record, ZSkeletonData* skeleton) {
  using B = ZSkeletonBlocks;
  // The fixed part is checked first because the map's size stands in it; the header is checked
  // again further down with the map included.
  const u8* header = SkeletonBlock(record, B::Header, B::MapAt);
  if (!header) return false;
  const u32 count = R::Get<u32>(header, B::BoneCountAt), mapSize = R::Get<u32>(header, B::MapSizeAt);
  // The limits are tested before block sizes are computed from these numbers. MaxBones also
  // protects arrays of that fixed size, such as the one ZDrawX86 fills.
  if (count == 0 || count > u32(ZSkeletonData::MaxBones) || mapSize > B::MaxMapSize) return false;
  const u64 bones = u64(count) * sizeof(ZMatPos);
  const u8* records = SkeletonBlock(record, B::BoneRecords, u64(count) * ZSkeletonData::BoneRecordBytes);
  const u8* bind = SkeletonBlock(record, B::BindBones, bones);
  const u8* pose = SkeletonBlock(record, B::DefaultPose, bones);
  if (!SkeletonBlock(record, B::Header, B::MapAt + mapSize) || !records || !bind || !pose) return false;
  // Boxes are optional: offset 0 means there are none, while another offset whose block does not
  // fit fails the whole skeleton.
  const bool hasBoxes = R::Get<u32>(record, R::SkinDataAt(B::BoneBoxes)) != 0;
  const u8* boxes = hasBoxes ? SkeletonBlock(record, B::BoneBoxes, u64(count) * sizeof(ZBoneBox)) : nullptr;
  if (hasBoxes && !boxes) return false;
  *skeleton = ZSkeletonData{};
  skeleton->boneCount = int(count);
  // The fields are filled in after the checks have passed, so a failure leaves the caller's
  // structure as it was. They point at the record's own blocks, not at copies.
  skeleton->boneRecords = records;
  skeleton->bindBones = reinterpret_cast<const ZMatPos*>(bind);
  skeleton->defaultPose = reinterpret_cast<const ZMatPos*>(pose);
  skeleton->boneBoxes = reinterpret_cast<const ZBoneBox*>(boxes);
  skeleton->boneMap = mapSize ? header + B::MapAt : nullptr;
  skeleton->boneMapSize = int(mapSize);
  return true;
}

const ZSkeletonData* ZPrimControlWintel::GetSkeleton(u32 primitive) {
  const u8* record = RecordOfType(primitive, PRIMTYPE_SKINNED, R::SkinnedBytes);
  if (!record) return nullptr;
  // The entry is made on the first request and read anew on each call, so its pointers follow the
  // current record. The result belongs to m_skeletons and is rewritten by the next good read of
  // the same primitive.
  SkeletonEntry& entry = m_skeletons[primitive];
  if (ReadSkeleton(record, &entry.data)) {
    entry.reported = false;
    return &entry.data;
  }
  // Damage is logged once, not on every call; a good read clears the mark, so later damage is
  // logged again.
  if (!entry.reported) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The skeleton of primitive %u is damaged", primitive);
    entry.reported = true;
  }
  return nullptr;
}

const u8* ZPrimControlWintel::GetBoneRecords(u32 primitive) {
  const ZSkeletonData* skeleton = GetSkeleton(primitive);
  return skeleton ? skeleton->boneRecords : nullptr;
}
