/*
 * Reads and edits primitive records by their offset in the running renderer's buffer, and appends
 * new ones through the renderer module. The usual path fetches the common header, tests the type
 * it holds, and only then asks for the longer span or the block a field names, so null or 0
 * travels up when a step fails. Searches, copying and the plane tests walk chains through
 * ForEachChainRecord, whose callback ends the walk by returning false. Draw memory comes from the
 * draw base of the first render window, looked up again on each call.
 */
#include "engine/drawing/zprimcontrolbase.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/ztexturedirectory.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

using R = ZPrimRecord;

// Buffer access ---------------------------------------------------------------------------------

u8* ZPrimControlBase::RecordOfType(u32 offset, u16 type, u32 bytes) {
  u8* header = Header(offset);
  // The type is tested on the header alone, so a shorter record of another type near the buffer's
  // end gives null without a failed check for the longer span.
  return header && R::GetType(header) == type ? Span(offset, bytes) : nullptr;
}

u8* ZPrimControlBase::Block(const u8* record, u32 at, u64 bytes) {
  u32 offset = R::Get<u32>(record, at);
  return offset ? Span(offset, bytes) : nullptr;
}

// One byte is asked for, so the answer proves only that the offset lies inside the buffer, not
// that a whole record does.
u8* ZPrimControlBase::GetPrimPointer(u32 offset) { return Span(offset, 1); }

const ZMoveTypeRecord* ZPrimControlBase::GetMoveTypeRecord(u32 id) {
  if (!id) return nullptr;
  const ZPrimBufferView buffer = RendererPrimBuffer();
  // The id comes from scene data: a record that does not fit is the data's fault, not ours.
  u8* bytes = id % alignof(ZMoveTypeRecord) == 0 ? buffer.TrySpan(id, sizeof(ZMoveTypeRecord)) : nullptr;
  // An id that is not a multiple of the record's alignment, such as 6 with the 4 of its s32 words,
  // is refused here along with one that does not fit.
  if (!bytes) {
    buffer.ReportDamagedBlock(id, "move-type record", id, sizeof(ZMoveTypeRecord));
    return nullptr;
  }
  return reinterpret_cast<const ZMoveTypeRecord*>(bytes);
}

u32 ZPrimControlBase::VertexTotal(const u8* record) {
  u16 type = R::GetType(record);
  u32 vertices = R::Get<u16>(record, R::VertexCountAt);
  if (R::IsMeshType(type)) return vertices * R::Get<u32>(record, R::VertexSetsAt);
  return type == PRIMTYPE_LINES ? vertices : 0;
}

u8* ZPrimControlBase::GetVertexArray(u32 offset, u32 stride, u32* count) {
  u8* header = Header(offset);
  u16 type = header ? R::GetType(header) : 0;
  u8* record = header && (R::IsMeshType(type) || type == PRIMTYPE_LINES)
                   ? Span(offset, R::IsMeshType(type) ? R::MeshBytes : R::LinesBytes)
                   : nullptr;
  *count = record ? VertexTotal(record) : 0;
  u8* vertices = *count ? Block(record, R::VerticesAt, u64(*count) * stride) : nullptr;
  // The count is cleared along with the pointer, so a nonzero count always comes with an array.
  if (!vertices) *count = 0;
  return vertices;
}

u8* ZPrimControlBase::GetIndexBlock(u32 offset, u32* words) {
  u8* header = Header(offset);
  u16 type = header ? R::GetType(header) : 0;
  u8* record =
      header && (R::IsMeshType(type) || type == PRIMTYPE_LINES) ? Span(offset, R::LinesBytes) : nullptr;
  *words = record ? R::Get<u32>(record, R::IndexWordsAt) : 0;
  u8* block = *words ? Block(record, R::IndicesAt, u64(*words) * 2) : nullptr;
  if (!block) *words = 0;
  return block;
}

ZPrimStrips ZPrimControlBase::IndexStrips(u32 offset) {
  u32 words = 0;
  const u8* block = GetIndexBlock(offset, &words);
  return ZPrimStrips(block, words);
}

u32 ZPrimControlBase::GetPrimBufferOffset(const void* pointer) {
  const ZPrimBufferView buffer = RendererPrimBuffer();
  if (!buffer.IsInstalled()) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: Tried to get prim buffer offset when primbuffer is not installed");
    return 0;
  }
  return buffer.OffsetOf(pointer);
}

bool ZPrimControlBase::IsInPrimBuffer(const void* pointer) { return RendererPrimBuffer().Contains(pointer); }

bool ZPrimControlBase::IsDynamicPrim(u32 offset) {
  const ZPrimBufferView buffer = RendererPrimBuffer();
  // The first record made at run time starts exactly at the end of the scene's records.
  return buffer.IsInstalled() && offset >= buffer.StaticEnd();
}

u32 ZPrimControlBase::AppendDynamic(const void* data, u32 size) {
  const ZPrimBufferView buffer = RendererPrimBuffer();
  // An installed buffer implies a renderer module, since RendererPrimBuffer gives an empty view
  // without one, so the module needs no test of its own below.
  if (!Z_CHECK(buffer.IsInstalled())) return 0;
  u8* record = GetRenderModule()->AppendRuntimePrim(data, size);
  if (!record) return 0;
  if (!data) memset(record, 0, size);
  return buffer.OffsetOf(record);
}

u32 ZPrimControlBase::GetPrimType(u32 offset) {
  u8* header = Header(offset);
  return header ? R::GetType(header) : 0;
}

// Chains ---------------------------------------------------------------------------------------------

u32 ZPrimControlBase::GetChainEntry(u32 chain, u32 n) {
  u32 found = 0;
  ForEachChainRecord(chain, [&](u32 offset, u8*) {
    // n counts down to the wanted record: for n = 2 the first two visits lower it to 0 and the
    // third is found. A chain that is too short leaves 0.
    if (n-- == 0) found = offset;
    return found == 0;
  });
  return found;
}

u32 ZPrimControlBase::DuplicateChain(u32 chain, u32 flags) {
  u32 first = 0, previous = 0;
  ForEachChainRecord(chain, [&](u32 offset, u8*) {
    u32 copy = DuplicatePrim(offset, flags);
    // A failed copy ends the walk, and the caller gets the shorter chain made so far, or 0 when
    // the first copy failed.
    if (!copy) return false;
    if (previous) R::Put<u32>(Header(previous), R::NextAt, copy);
    if (!first) first = copy;
    previous = copy;
    return true;
  });
  // The last copy is ended explicitly, so that it cannot run on into a record its source was
  // linked to.
  if (previous) R::Put<u32>(Header(previous), R::NextAt, 0);
  return first;
}

void ZPrimControlBase::EmitTrianglesMasked(ZTriangleSink* sink, u32 chain, u32 mask) {
  ForEachChainRecord(chain, [&](u32 offset, u8*) {
    // GetMeshFlags gives 0 for any record that is not a plain mesh, so such records are skipped
    // whatever the mask.
    if (GetMeshFlags(offset) & mask) EmitTriangles(sink, offset);
    return true;
  });
}

u32 ZPrimControlBase::GetMeshFlags(u32 offset) {
  u8* mesh = RecordOfType(offset, PRIMTYPE_MESH, R::MeshBytes);
  return mesh ? R::Get<u32>(mesh, R::MeshFlagsAt) : 0;
}

// Convex plane lists ------------------------------------------------------------------------------

u8* ZPrimControlBase::PlaneList(u32 offset) {
  u8* header = Header(offset);
  if (!header || !R::IsMeshType(R::GetType(header))) return nullptr;
  u8* mesh = Span(offset, R::PlanesAt + 4);
  u8* list = mesh ? Block(mesh, R::PlanesAt, 4) : nullptr;
  // The list is a count word followed by its planes; the count is read from a 4-byte span first
  // and then sizes the span of the whole list.
  return list ? Block(mesh, R::PlanesAt, 4 + u64(R::Get<u32>(list, 0)) * R::PlaneBytes) : nullptr;
}

template <class Reject>
bool ZPrimControlBase::NoPlaneRejects(u32 chain, Reject reject) {
  bool rejected = false;
  ForEachChainRecord(chain, [&](u32 offset, u8*) {
    const u8* list = PlaneList(offset);
    u32 count = list ? R::Get<u32>(list, 0) : 0;
    for (u32 i = 0; i < count && !rejected; ++i) {
      const u8* plane = list + 4 + i * R::PlaneBytes;
      ZVec3 normal = {R::Get<float>(plane, 0), R::Get<float>(plane, 4), R::Get<float>(plane, 8)};
      rejected = reject(normal, R::Get<float>(plane, 12));
    }
    return !rejected;
  });
  // A chain without planes rejects nothing and so answers true. The planes of all its records act
  // together as one volume, and the first rejection ends both loops.
  return !rejected;
}

bool ZPrimControlBase::IsSphereInside(u32 chain, const ZVec3& centre, float radius) {
  // The sphere must lie wholly behind each plane: with radius 2, a centre at distance -3 passes
  // and one at -1 is rejected, as -1 > -2.
  return NoPlaneRejects(chain, [&](const ZVec3& n, float d) { return Vec3Dot(n, centre) + d > -radius; });
}

bool ZPrimControlBase::IsBoxInside(u32 chain, const ZMat3& orientation, const ZVec3& centre,
                                   const ZVec3& halfSize) {
  float largest = std::max({halfSize.x, halfSize.y, halfSize.z});
  return NoPlaneRejects(chain, [&](const ZVec3& n, float d) {
    float e = Vec3Dot(n, centre) + d;
    if (e > largest) return true;
    // The rows are the z, y and x axes (the matrix convention), so they pair with the half sizes in
    // reverse order.
    float projected = std::fabs(Vec3Dot(orientation.r[0], n)) * halfSize.z +
                      std::fabs(Vec3Dot(orientation.r[1], n)) * halfSize.y +
                      std::fabs(Vec3Dot(orientation.r[2], n)) * halfSize.x;
    // projected is the box's reach along n, so this test rejects only a box wholly in front. With
    // half sizes 1, 2, 3 and n along the box's x axis it is 1, and a centre at distance 0.5
    // passes.
    return e > projected;
  });
}

// Draw memory ---------------------------------------------------------------------------------------

void* ZPrimControlBase::AllocDraw(u32 n, u32 entryBytes) {
  ZRenderDraw* window = n ? FirstRenderWindow() : nullptr;
  ZDrawBase* drawBase = window ? window->GetDrawBase() : nullptr;
  return drawBase ? drawBase->Alloc(n * entryBytes) : nullptr;
}

void ZPrimControlBase::FreeDraw(void* block, u32 n, u32 entryBytes) {
  ZRenderDraw* window = n && block ? FirstRenderWindow() : nullptr;
  ZDrawBase* drawBase = window ? window->GetDrawBase() : nullptr;
  // The size is worked out again from the count, so a block must be freed with the n and entry
  // size it was allocated with.
  if (drawBase) drawBase->Free(block, n * entryBytes);
}

void* ZPrimControlBase::AllocDraw24(u32 n) { return AllocDraw(n, 24); }
void* ZPrimControlBase::AllocDraw40(u32 n) { return AllocDraw(n, 40); }
void* ZPrimControlBase::AllocDraw68(u32 n) { return AllocDraw(n, 68); }
void* ZPrimControlBase::AllocDraw4(u32 n) { return AllocDraw(n, 4); }

void* ZPrimControlBase::AllocDraw8(u32 n) {
  void* block = AllocDraw(n, 8);
  // Of the draw allocators here only this one clears its block; the others return it as the draw
  // base gave it.
  if (block) memset(block, 0, size_t(n) * 8);
  return block;
}

void ZPrimControlBase::FreeDraw24(void* block, u32 n) { FreeDraw(block, n, 24); }
void ZPrimControlBase::FreeDraw40(void* block, u32 n) { FreeDraw(block, n, 40); }
void ZPrimControlBase::FreeDraw68(void* block, u32 n) { FreeDraw(block, n, 68); }
void ZPrimControlBase::FreeDraw4(void* block, u32 n) { FreeDraw(block, n, 4); }
void ZPrimControlBase::FreeDraw8(void* block, u32 n) { FreeDraw(block, n, 8); }

// Draw items ----------------------------------------------------------------------------------------

void ZPrimControlBase::SetDrawItemWord(ZBaseGeom* node, u32 value) {
  ZRenderDraw* window = node && node->GetDrawId() ? FirstRenderWindow() : nullptr;
  ZDrawBase* drawBase = window ? window->GetDrawBase() : nullptr;
  if (drawBase) drawBase->SetDrawItemWord(node->GetDrawId(), value);
}

// Materials -----------------------------------------------------------------------------------------

namespace {

ZTextureDirectory* Textures() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetTextureDirectory() : nullptr;
}

}  // namespace

ZTextureEntry* ZPrimControlBase::GetMaterial(u32 offset) {
  u8* header = Header(offset);
  u32 texture = header ? R::Get<u16>(header, R::MaterialIdAt) & R::MaterialTextureMask : 0;
  ZRenderBaseDll* renderer = GetRenderModule();
  return texture && renderer ? renderer->GetTexture(texture) : nullptr;
}

u32 ZPrimControlBase::FindPrimByMaterial(u32 chain, const char* pattern) {
  bool any = !pattern || strcmp(pattern, "*") == 0;
  ZTextureDirectory* textures = Textures();
  u32 found = 0;
  ForEachChainRecord(chain, [&](u32 offset, u8* header) {
    u32 texture = R::Get<u16>(header, R::MaterialIdAt) & R::MaterialTextureMask;
    // The name is looked up only when a pattern has to be compared, so a null pattern or * also
    // works without a texture directory. A record without a texture matches neither.
    const char* name = texture && !any && textures ? textures->GetName(texture) : nullptr;
    if (texture && (any || (name && WildcardCompare(name, pattern) == 0))) found = offset;
    return found == 0;
  });
  return found;
}

u32 ZPrimControlBase::FindMaterialId(u32 chain, const char* pattern) {
  u32 offset = FindPrimByMaterial(chain, pattern);
  u8* header = offset ? Header(offset) : nullptr;
  return header ? R::Get<u16>(header, R::MaterialIdAt) : 0;
}

bool ZPrimControlBase::GetPrimMaterialIndex(u32 offset, u32* materialIndex) {
  // Testing for a buffer first keeps a nonzero offset from becoming a failed check in Header.
  if (!offset || !RendererPrimBuffer().IsInstalled()) return false;
  u8* header = Header(offset);
  if (!header) return false;
  u32 texture = R::Get<u16>(header, R::MaterialIdAt) & R::MaterialTextureMask;
  ZTextureDirectory* textures = Textures();
  *materialIndex = texture && textures ? textures->GetMaterialIndex(texture) : 0;
  // True says only that the record was read; an index of 0 can come from a record without a
  // texture or a missing directory.
  return true;
}

// Records made at run time ----------------------------------------------------------------------------

void ZPrimControlBase::SetPrimTag(u32 offset, u32 value) {
  if (u8* record = Span(offset, R::TagAt + 4)) R::Put<u32>(record, R::TagAt, value);
}

void ZPrimControlBase::SetMaterialId(u32 offset, u32 materialId) {
  if (u8* header = Header(offset)) R::Put<u16>(header, R::MaterialIdAt, u16(materialId));
}

void ZPrimControlBase::ClearMaterialBits(u32 offset, u32 bits) {
  u8* header = Header(offset);
  u8* mesh = header && R::IsMeshType(R::GetType(header)) ? Span(offset, R::MaterialWordAt + 4) : nullptr;
  if (mesh) R::Put<u32>(mesh, R::MaterialWordAt, R::Get<u32>(mesh, R::MaterialWordAt) & ~bits);
}

void ZPrimControlBase::LinkToNodePrimitive(u32 offset, u32 nodePrimitive) {
  u8* decal = RecordOfType(offset, PRIMTYPE_MESH, R::MeshBytes);
  u8* mesh = decal ? RecordOfType(nodePrimitive, PRIMTYPE_MESH, R::MeshBytes) : nullptr;
  // The offset of the bounds block is copied, not its bytes, so both records then share one block
  // and a change to it shows in both.
  if (mesh) R::Put<u32>(decal, R::BoundsAt, R::Get<u32>(mesh, R::BoundsAt));
}

bool ZPrimControlBase::ExcludesDecals(u32 offset) {
  u8* header = Header(offset);
  if (!header || R::GetType(header) != PRIMTYPE_MESH) return true;
  u8* mesh = RecordOfType(offset, PRIMTYPE_MESH, R::MeshBytes);
  // True for every record except a plain mesh without the hidden bit; a mesh that cannot be read
  // in full counts as excluding too.
  return !mesh || (R::Get<u32>(mesh, R::MaterialWordAt) & R::MaterialHidden) != 0;
}

u32 ZPrimControlBase::CreateMarker(u32 materialId, u32 word28, u32 word12) {
  u8 marker[R::MarkerBytes] = {};
  marker[R::MarkerByteAt] = 1;
  R::Put<u16>(marker, R::TypeAt, PRIMTYPE_MARKER);
  R::Put<u16>(marker, R::MaterialIdAt, u16(materialId));
  R::Put<u32>(marker, R::MarkerWord12At, word12);
  R::Put<u32>(marker, R::MarkerWord28At, word28);
  return AppendDynamic(marker, sizeof marker);
}

u32 ZPrimControlBase::GetTemplate(u32 index) {
  const ZPrimBufferView buffer = RendererPrimBuffer();
  // The table's offset is kept in the header words at offset 0, which Span treats as naming
  // nothing, hence the separate call.
  u8* words = buffer.BufferWords();
  u32 table = words ? R::Get<u32>(words, R::TemplateTableAt) : 0;
  // 64-bit sums keep a large index from wrapping: in 32 bits, index 0x40000000 times 4 would come
  // to 0 and read the first entry.
  u8* entry = table ? buffer.Span(u64(table) + u64(index) * 4, 4) : nullptr;
  return entry ? R::Get<u32>(entry, 0) : 0;
}

u32 ZPrimControlBase::InstantiateTemplate(u32 index) { return DuplicateChain(GetTemplate(index), 0); }

// Bounds ---------------------------------------------------------------------------------------------

bool ZPrimControlBase::GetPrimBounds(u32 offset, ZVec3* centre, ZVec3* halfSize) {
  if (!offset) return false;
  u8* header = Header(offset);
  if (!header) return false;
  // A light takes its bounds from its own values; the bounds block is asked for from other types,
  // where lacking one is a failed check.
  if (R::GetType(header) == PRIMTYPE_LIGHT) {
    ZLightRecord light;
    return ReadLight(offset, &light) && GetLightBounds(light, centre, halfSize);
  }
  u8* record = Span(offset, R::BoundsAt + 4);
  u8* bounds = record ? Block(record, R::BoundsAt, R::BoundsBytes) : nullptr;
  if (!Z_CHECK(bounds)) return false;
  ZVec3 max = {R::Get<float>(bounds, R::BoundsMaxAt), R::Get<float>(bounds, R::BoundsMaxAt + 4),
               R::Get<float>(bounds, R::BoundsMaxAt + 8)};
  ZVec3 min = {R::Get<float>(bounds, R::BoundsMinAt), R::Get<float>(bounds, R::BoundsMinAt + 4),
               R::Get<float>(bounds, R::BoundsMinAt + 8)};
  *halfSize = (max - min) * 0.5f;
  *centre = max - *halfSize;
  // For max 5 and min 1 on an axis, the half size is 2 and the centre 5 - 2 = 3.
  return true;
}

// Spline shapes ----------------------------------------------------------------------------------------

int ZPrimControlBase::GetShapeKeyCount(u32 offset) {
  u32 count = 0;
  return offset && GetPrimType(offset) == PRIMTYPE_LINES && GetVertexArray(offset, sizeof(ZShapeKey), &count)
             ? int(count)
             : 0;
}

ZShapeKey* ZPrimControlBase::GetShapeKeys(u32 offset) {
  u32 count = 0;
  // The keys are the record's own bytes in the buffer, not a copy, so writing to them changes the
  // shape.
  return offset && GetPrimType(offset) == PRIMTYPE_LINES
             ? reinterpret_cast<ZShapeKey*>(GetVertexArray(offset, sizeof(ZShapeKey), &count))
             : nullptr;
}

// Operations of the mesh layout: nothing in the base --------------------------------------------------

void ZPrimControlBase::GetVertexData(u32, u32, void*, u32) {}
u32 ZPrimControlBase::GetPrimHeaderSize(const u8*) { return 0; }
// Where this answer stands, DuplicateChain stops at the first record, so it and
// InstantiateTemplate give 0.
u32 ZPrimControlBase::DuplicatePrim(u32, u32) { return 0; }
u32 ZPrimControlBase::GetComponentCount(u32, u32) { return 0; }
void ZPrimControlBase::SetVertexData(u32, u32, const void*, u32) {}
void ZPrimControlBase::MergeRange(u32, u32) {}
u32 ZPrimControlBase::GetSkinDataOffset(u32) { return 0; }
u8* ZPrimControlBase::GetSkinData0(u32) { return nullptr; }
u8* ZPrimControlBase::GetSkinData1(u32) { return nullptr; }
u8* ZPrimControlBase::GetSkinData1Alt(u32) { return nullptr; }
u8* ZPrimControlBase::GetSkinData2(u32) { return nullptr; }
u8* ZPrimControlBase::GetSkinData3(u32) { return nullptr; }
u8* ZPrimControlBase::GetSkinData4(u32) { return nullptr; }
u8* ZPrimControlBase::GetSkinData5(u32) { return nullptr; }
u8* ZPrimControlBase::GetSkinData6(u32) { return nullptr; }
u32 ZPrimControlBase::GetStripPositions(u32, ZVec3*, u32) { return 0; }
void ZPrimControlBase::GetVertexColours(u32, u32*, u32) {}
// The false answers here leave the output words unwritten, so a caller must test the answer before
// reading them.
bool ZPrimControlBase::GetMeshCounts(u32, u32*, u32*, u32*) { return false; }
bool ZPrimControlBase::GetTextureListLength(u32, u32*) { return false; }
void ZPrimControlBase::SetPrimInstLevel(ZBaseGeom*, float) {}
void ZPrimControlBase::CopyMaterial(u32, u32) {}
void ZPrimControlBase::SetTriangleCount(u32, u32) {}
u32 ZPrimControlBase::GetTriangleCount(u32) { return 0; }

ZPrimControlBase* GetRendererPrimControl() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetPrimControl() : nullptr;
}

bool ReadNodeLight(ZBaseGeom* node, ZLightRecord* record) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  // The tests run left to right, so record is left as the caller had it when there is no primitive
  // control, node or primitive.
  return prims && node && node->GetPrimitive() && prims->GetLightAsStored(node->GetPrimitive(), record);
}
