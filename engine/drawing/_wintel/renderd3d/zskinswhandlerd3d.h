// The handler of skinned meshes (primitive type 1) when the render window does not use vertex
// shaders: its drawers deform the vertices on the processor each frame. When the processor has
// SSE the handler keeps one record per vertex ready for the vector loop (16-byte aligned, the fourth
// weight computed, plain bone numbers); otherwise the drawers read the primitive's 52-byte vertices.
// The deformed vertices go to the dynamic 36-byte vertex buffer (at most 8,192 a draw) and each strip
// through the quad index buffer (at most 16,384 indices): a larger primitive is not drawn.
#pragma once

#include "engine/drawing/_wintel/renderd3d/zprimhandlerd3d.h"

// A skinned vertex made ready for the vector loop.
struct alignas(16) ZSkinRecordSSE {
  float position[4];  // x, y, z, 0
  float normal[4];    // x, y, z, 0
  float weights[4];   // w0, w1, w2, 1 - w0 - w1 - w2
  float u, v;
  u32 colour;
  u8 bones[4];  // plain bone numbers
};
static_assert(sizeof(ZSkinRecordSSE) == 64, "records are four vectors");

// A skinned vertex as the primitive stores it (52 bytes).
struct ZSkinVertex {
  ZVec3 position;
  float weights[3];
  u8 bones[4];  // bone number x 3
  ZVec3 normal;
  u32 colour;
  float u, v;
};
static_assert(sizeof(ZSkinVertex) == 52, "skinned vertices are 52 bytes");

class ZSkinSWHandlerD3D : public ZPrimHandlerD3D {
 public:
  // The processor records when the render window reports SSE.
  ZSkinSWHandlerD3D(ZPrimEntry* entry, ZDrawD3D* drawBase);
  // Frees them.
  ~ZSkinSWHandlerD3D() override;

  // A ZBonesSWDrawerD3D.
  ZStripDrawerD3D* CreateDrawer(ZPrimInstEntry* instance, ZDrawD3D* drawBase) override;

  // The records (null without SSE) and the vertex count they hold.
  const ZSkinRecordSSE* GetRecords() const { return m_records; }
  u32 GetVertexCount() const { return m_vertexCount; }
  // The record of a stored vertex.
  static ZSkinRecordSSE MakeRecord(const ZSkinVertex& vertex);

  // The maker the draw base calls for type-1 primitives without vertex shaders.
  static ZPrimDeviceX86* Make(ZPrimEntry* entry, ZDrawD3D* drawBase);

 private:
  ZSkinRecordSSE* m_records = nullptr;
  u32 m_vertexCount = 0;
};
