// ZRenderD3D: the debug line pass, drawn after a view's passes over the scene it drew.
#include <algorithm>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"

namespace {

// Lines a batch holds: the user vertex buffer takes a few hundred vertices at a time.
constexpr int BatchVertices = ZRenderD3D::InOrderIndexCount;

// The projection with clip z moved by -DebugLineDepthLead x clip w (row vectors: column 2 less column 3).
d3d8::Matrix LeadingDepth(const d3d8::Matrix& projection) {
  d3d8::Matrix lead = projection;
  for (auto& row : lead.m) row[2] -= ZRenderD3D::DebugLineDepthLead * row[3];
  return lead;
}

}  // namespace

void ZRenderD3D::DrawDebugLines(const ZUserVertex* vertices, int vertexCount, const d3d8::Matrix& view,
                                const d3d8::Matrix& projection) {
  vertexCount -= vertexCount % 2;
  if (!m_device || !vertices || vertexCount <= 0) return;
  ResetStateCache();
  SetFlatPassState();
  SetVertexColourStage();
  D3DStateCache().SetRenderState(m_device, d3d8::RenderState::AlphaBlendEnable, 0);
  // Lines behind a wall stay hidden, so a box shows where it stands in the room.
  SetZTest(true);
  SetView(&view);
  const d3d8::Matrix leading = LeadingDepth(projection);
  SetProjection(&leading);
  for (int first = 0; first < vertexCount; first += BatchVertices) {
    const int count = std::min(BatchVertices, vertexCount - first);
    DrawUserPrimitive(USERPRIM_LINE_LIST, vertices + first, count, InOrderIndices(), count);
  }
  SetProjection(nullptr);
  SetView(nullptr);
}
