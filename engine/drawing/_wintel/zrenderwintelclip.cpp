// The render window's clip services: the window owns the clipper (zprimclipper.h), which keeps its
// one clip volume and the work buffers every gather reuses; these operations hand on to it.
#include "engine/drawing/_wintel/zrenderwintel.h"

ZClipVolume* ZRenderWintel::CreateClipVolume(u32 kind, u32 planeCount, const ZClipPlane* planes,
                                             u32 userValue) {
  return m_clipper.CreateClipVolume(kind, planeCount, planes, userValue);
}

void ZRenderWintel::FreeClipVolume() { m_clipper.FreeClipVolume(); }

void ZRenderWintel::GatherPrimTriangles(ZTriangleSink* sink, u32 planeCount, const ZClipPlane* planes,
                                        u32 firstPrim, const ZMat3& rotation, const ZVec3& position,
                                        const ZSkinMatrix* skin, u32 boneCount) {
  m_clipper.GatherPrimTriangles(sink, planeCount, planes, firstPrim, rotation, position, skin, boneCount);
}

void ZRenderWintel::ClipStrip(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount,
                              const ZVec3* vertices, u32 count, bool markEdges) {
  m_clipper.ClipStrip(sink, planes, planeCount, vertices, count, markEdges);
}

void ZRenderWintel::ClipTriangle(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount,
                                 const ZVec3 triangle[3], const ZVec3 source[3], bool markEdges) {
  m_clipper.ClipTriangle(sink, planes, planeCount, triangle, source, markEdges);
}
