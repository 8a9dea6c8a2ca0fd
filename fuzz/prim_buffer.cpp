// Arbitrary bytes as the running scene's primitive buffer, installed in the Direct3D module at their
// exact size (so any read past the end is caught). Every 4-byte offset of the buffer is then read as
// a record by each reader of the buffer: its checked view, the draw base's record header, the
// primitive control (types, chains and their plane lists, lights, strips, vertex arrays, bounds,
// skeletons, templates) and the strip drawers' mesh record. A damaged record is a failed check or
// a refusal; the fatal-error hook returns here, so the code behind every failed check runs too.
// Every offset is also taken as a chain by the scene load's check: the drawers read a chain it
// passes without a single failed check, or the target aborts.
#include <cstdint>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zmeshrecordd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zprimbufferview.h"
#include "engine/drawing/zprimchaincheck.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimheader.h"
#include "engine/drawing/zprimstrips.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/drawing/ztrianglesink.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"
#include "fuzz/fuzzenvironment.h"

namespace {

// Offsets read per input: enough for every record of a small buffer.
constexpr u32 MaxOffsets = 2048;

class FuzzSystem : public FuzzSystemBase {
 public:
  void InstallRenderer(ZDllBase* renderer) { m_renderer = renderer; }
};

// Takes every triangle and touches its corners, so a vertex read from outside shows.
class CountingSink : public ZTriangleSink {
 public:
  float* AddTriangle(u32) override {
    ++triangles;
    return corners;
  }
  float corners[9] = {};
  u32 triangles = 0;
};

int g_hookCalls = 0;

void ReturningHook() { ++g_hookCalls; }

ZRenderD3DDll* Renderer() {
  static ZRenderD3DDll* renderer = [] {
    FuzzCoreOnce();
    auto* system = new FuzzSystem();
    auto* module = new ZRenderD3DDll();
    system->InstallRenderer(module);
    return module;
  }();
  return renderer;
}

// What the view itself answers: each rule at the offset, and its header fields.
u32 ReadThroughView(const ZPrimBufferView& view, u32 offset, u32 length) {
  u32 sum = 0;
  if (const u8* span = view.Span(offset, length)) sum += span[length ? length - 1 : 0];
  if (const u8* header = view.Header(offset))
    sum += ZPrimRecord::GetType(header) + ZPrimRecord::GetNext(header);
  if (const u8* block = view.TrySpan(offset, length)) sum += block[0];
  return sum;
}

// The draw base's view of the record.
u32 ReadPrimHeader(u32 offset) {
  u8* record = ZPrimHeader::At(offset);
  if (!record) return 0;
  const ZPrimHeader header(record);
  return header.GetType() + header.GetDrawId() + header.GetNext() + header.GetVisible() +
         header.GetAnimatedValue() + header.GetLodMask() + (header.IsHidden() ? 1 : 0);
}

// The primitive control's readers, the offset taken as a record and as the start of a chain.
u32 ReadThroughControl(ZPrimControlBase* control, u32 offset) {
  u32 sum = control->GetPrimType(offset) + control->GetMeshFlags(offset) + control->GetChainEntry(offset, 3);
  sum += control->FindPrimByMaterial(offset, "*");
  sum += control->IsSphereInside(offset, {1.0f, 2.0f, 3.0f}, 4.0f) ? 1 : 0;
  ZLightRecord light;
  if (control->GetLightAsStored(offset, &light)) sum += light.kind;
  if (control->GetSpotLight(offset, &light)) sum += light.colour;
  sum += control->GetLightStrength(offset, 10.0f) > 0.0f ? 1 : 0;  // damaged data may give any float
  ZVec3 centre, half;
  if (control->GetPrimBounds(offset, &centre, &half)) sum += u32(half.x != 0.0f);
  CountingSink sink;
  control->EmitTriangles(&sink, offset);
  control->EmitTrianglesMasked(&sink, offset, ~0u);
  sum += sink.triangles;
  ZVec3 positions[8];
  sum += control->GetStripPositions(offset, positions, 8);
  u32 counts[3] = {};
  if (control->GetMeshCounts(offset, &counts[0], &counts[1], &counts[2])) sum += counts[2];
  u32 words = 0;
  if (const u8* indices = control->GetIndexBlock(offset, &words)) {
    ZPrimStrips strips(indices, words);
    const u8* strip = nullptr;
    u32 length = 0;
    while (strips.Next(&strip, &length)) sum += length ? ZPrimStrips::Index(strip, length - 1) : 0;
  }
  if (const ZSkeletonData* skeleton = control->GetSkeleton(offset)) sum += u32(skeleton->boneCount);
  sum += control->GetShapeKeyCount(offset);
  return sum;
}

// The strip drawers' reading of a mesh record and the blocks it names.
u32 ReadMeshRecord(u32 offset) {
  const ZMeshRecordD3D record(offset);
  if (!record.IsValid()) return 0;
  u32 sum = record.GetType() + record.GetVertexCount() + record.GetFlags();
  ZVec3 normals[2];
  float distances[2];
  if (record.GetCullPlanes(normals, distances)) sum += u32(distances[1] != 0.0f);
  u32 groups = 0;
  if (const u8* palette = record.GetBoneGroups(&groups))
    sum += ZMeshRecordD3D::BoneGroupAt(palette, groups - 1).count;
  u32 vertices = 0;
  if (record.GetVertices(ZPrimRecord::VertexBytes, &vertices)) sum += vertices;
  if (const u16* strips = record.GetStrips(vertices)) sum += strips[0];
  return sum;
}

// What drawing reads of a record of a chain that the scene load's check passed.
u32 ReadAsDrawing(ZPrimControlBase* control, const u8* header, u32 offset) {
  const u16 type = ZPrimRecord::GetType(header);
  u32 sum = ReadPrimHeader(offset) + (ZPrimRecord::IsMeshType(type) ? ReadMeshRecord(offset) : 0);
  ZPrimStrips strips = control->IndexStrips(offset);
  const u8* strip = nullptr;
  u32 length = 0;
  while (strips.Next(&strip, &length)) sum += length;
  const u32 stride = type == PRIMTYPE_SKINNED ? ZPrimRecord::SkinnedVertexBytes : ZPrimRecord::VertexBytes;
  u32 vertices = 0;
  if (control->GetVertexArray(offset, stride, &vertices)) sum += vertices;
  return sum;
}

// Aborts when drawing fails a check on a chain that the load's check passed.
u32 DrawPassedChain(ZPrimControlBase* control, const ZPrimBufferView& view, u32 chain) {
  ZPrimChainCheck check(view);
  if (!check.Chain(chain)) return check.GetFailedRecord();
  const int before = g_hookCalls;
  u32 sum = 0;
  for (u32 offset = chain; offset;) {
    const u8* header = view.Header(offset);
    sum += ReadAsDrawing(control, header, offset);
    offset = ZPrimRecord::GetNext(header);
  }
  if (g_hookCalls != before) abort();
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > 1 << 16) return 0;
  ZRenderD3DDll* renderer = Renderer();
  auto* buffer = static_cast<u8*>(EngineAlloc(size));
  memcpy(buffer, data, size);
  renderer->SetPrimBuffer(buffer, u32(size));
  FatalErrorHook = ReturningHook;

  ZPrimControlBase* control = renderer->GetPrimControl();
  const ZPrimBufferView view = RendererPrimBuffer();
  volatile u32 sum = 0;
  for (u32 offset = 0; offset < size && offset / 4 < MaxOffsets; offset += 4) {
    u32 length = offset + 8 <= size ? ZPrimRecord::Get<u32>(buffer, offset + 4) % 256 : 0;
    sum = sum + ReadThroughView(view, offset, length) + ReadPrimHeader(offset);
    sum = sum + ReadThroughControl(control, offset) + ReadMeshRecord(offset);
    sum = sum + DrawPassedChain(control, view, offset);
  }
  sum = sum + control->GetTemplate(0) + control->GetTemplate(1);

  FatalErrorHook = nullptr;
  renderer->FreeSceneData();
  return 0;
}
