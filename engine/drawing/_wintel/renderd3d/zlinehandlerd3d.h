// The device object of a line primitive (types 3 and 4): its vertices and index lists copied once
// into ranges of the render window's strip vertex and index buffers, which every instance draws
// from as line strips (ZLinesDrawerD3D). A range the buffers cannot take leaves the handler inert:
// its instances draw nothing.
#pragma once

#include "engine/drawing/_wintel/zdrawbasex86.h"
#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"

class ZDrawD3D;
class ZRenderD3D;

class ZLineHandlerD3D : public ZPrimDeviceX86 {
 public:
  // Reserves and fills the ranges (see the file's model).
  ZLineHandlerD3D(ZPrimEntry* entry, ZDrawD3D* drawBase);
  // Gives the ranges back.
  ~ZLineHandlerD3D() override;
  ZLineHandlerD3D(const ZLineHandlerD3D&) = delete;
  ZLineHandlerD3D& operator=(const ZLineHandlerD3D&) = delete;

  // A lines drawer for the instance.
  ZPrimInstDrawEntryX86* CreateDrawEntry(ZPrimInstEntry* instance, ZDrawBaseX86* drawBase) override;

  bool IsDrawable() const { return m_vertices.start != 0 && m_indices.ranges != nullptr; }
  ZPrimEntry* GetEntry() const { return m_entry; }
  const ZVertexReservation& Vertices() const { return m_vertices; }
  const ZIndexReservation& Indices() const { return m_indices; }

 private:
  void CopyIndices(ZRenderD3D* d3d, const u8* block);
  void CopyVertices(ZRenderD3D* d3d, const u8* vertices);

  ZPrimEntry* m_entry;
  ZVertexReservation m_vertices;
  ZIndexReservation m_indices;
};
