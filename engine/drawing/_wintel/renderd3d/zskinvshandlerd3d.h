// The handler of skinned meshes (primitive type 1) when the render window uses vertex shaders: the
// primitive's 52-byte vertices are copied once into the render window's skinning vertex buffer and
// its strip indices into the strip index buffer; the drawers blend the bones on the device.
#pragma once

#include "engine/drawing/_wintel/renderd3d/zprimhandlerd3d.h"

class ZSkinVSHandlerD3D : public ZPrimHandlerD3D {
 public:
  // The index ranges and a vertex range from the skinning vertex allocator ("...Vertex buffer too
  // small!" and none when full), filled when they exist.
  ZSkinVSHandlerD3D(ZPrimEntry* entry, ZDrawD3D* drawBase);
  // Gives both ranges back.
  ~ZSkinVSHandlerD3D() override;

  // A ZBonesVSDrawerD3D.
  ZStripDrawerD3D* CreateDrawer(ZPrimInstEntry* instance, ZDrawD3D* drawBase) override;

  const ZIndexReservation& GetIndexRanges() const { return m_indices; }
  const ZVertexReservation& GetVertices() const { return m_vertices; }
  u32 GetVertexCount() const { return m_vertexCount; }

  // The maker the draw base calls for type-1 primitives with vertex shaders.
  static ZPrimDeviceX86* Make(ZPrimEntry* entry, ZDrawD3D* drawBase);

 private:
  ZIndexReservation m_indices;
  ZVertexReservation m_vertices;
  u32 m_vertexCount;
};
