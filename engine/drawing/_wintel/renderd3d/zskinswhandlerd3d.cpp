/*
 * Prepares skinned vertices once so that the drawers can deform them on the processor each frame.
 * The constructor counts the vertices the primitive really holds and, with SSE, converts each
 * through MakeRecord into an aligned array. The drawers made by CreateDrawer get a pointer to the
 * handler, so it must outlive their use of those records.
 */
#include "engine/drawing/_wintel/renderd3d/zskinswhandlerd3d.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zbonesswdrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

const bool s_registered =
    (ZDrawD3D::SetHandlerFactory(ZDrawD3D::HANDLER_SKIN_SW, ZSkinSWHandlerD3D::Make), true);

}  // namespace

ZPrimDeviceX86* ZSkinSWHandlerD3D::Make(ZPrimEntry* entry, ZDrawD3D* drawBase) {
  (void)s_registered;
  return new ZSkinSWHandlerD3D(entry, drawBase);
}

ZSkinRecordSSE ZSkinSWHandlerD3D::MakeRecord(const ZSkinVertex& vertex) {
  // Zeroing first matters: the copies below fill three floats of position and normal, and the
  // fourth must stay 0.
  ZSkinRecordSSE record = {};
  memcpy(record.position, &vertex.position, sizeof vertex.position);
  memcpy(record.normal, &vertex.normal, sizeof vertex.normal);
  memcpy(record.weights, vertex.weights, sizeof vertex.weights);
  // The four weights sum to 1: stored 0.5, 0.25 and 0.125 give a fourth of 0.125.
  record.weights[3] = 1.0f - vertex.weights[0] - vertex.weights[1] - vertex.weights[2];
  record.u = vertex.u;
  record.v = vertex.v;
  record.colour = vertex.colour;
  // Undoes the stored scale of three, so 21 becomes bone 7.
  for (int i = 0; i < 4; ++i) record.bones[i] = u8(vertex.bones[i] / ZPrimRecord::SkinnedBoneScale);
  return record;
}

ZSkinSWHandlerD3D::ZSkinSWHandlerD3D(ZPrimEntry* entry, ZDrawD3D* drawBase)
    : ZPrimHandlerD3D(entry, drawBase) {
  const ZMeshRecordD3D record = Record();
  u32 total = 0;
  const u8* vertices = record.GetVertices(sizeof(ZSkinVertex), &total);
  m_vertexCount = vertices ? std::min<u32>(record.GetVertexCount(), total) : 0;
  // Logged but not refused here: the records are still built for an oversized primitive.
  if (m_vertexCount > ZRenderD3D::DynamicVertices)
    ZLOG("ERROR: skinned primitive %u has %u vertices; at most %u are drawn on the processor",
         record.GetOffset(), m_vertexCount, ZRenderD3D::DynamicVertices);
  ZRenderD3D* window = GetWindow();
  if (!window || !window->IsSseInUse() || !m_vertexCount) return;
  m_records = static_cast<ZSkinRecordSSE*>(AlignedAlloc(sizeof(ZSkinRecordSSE) * m_vertexCount));
  // A failed allocation leaves the records null, just as a processor without SSE does.
  if (!m_records) return;
  for (u32 i = 0; i < m_vertexCount; ++i) {
    ZSkinVertex vertex;
    memcpy(&vertex, vertices + size_t(i) * sizeof vertex, sizeof vertex);
    m_records[i] = MakeRecord(vertex);
  }
}

ZSkinSWHandlerD3D::~ZSkinSWHandlerD3D() { AlignedFree(m_records); }

ZStripDrawerD3D* ZSkinSWHandlerD3D::CreateDrawer(ZPrimInstEntry* instance, ZDrawD3D* drawBase) {
  (void)drawBase;
  return new ZBonesSWDrawerD3D(instance, this);
}
