// The handler of static meshes (primitive type 0). It owns the primitive's strip indices in the
// render window's strip index buffer (copied once, at construction) and, while instances draw the
// primitive's first frame unchanged, one shared copy of those vertices in the strip vertex buffer
// (made for the first such user, freed with the last). Each instance gets one of three drawers:
// lit by the device with the instance's dynamic lights (StripsDyn); with a depth bias, pull-back,
// reflection pass or cull planes (StripsEx); else the plain Strips drawer.
#pragma once

#include "engine/drawing/_wintel/renderd3d/zprimhandlerd3d.h"

class ZMeshHandlerD3D : public ZPrimHandlerD3D {
 public:
  enum DrawerKind { DRAWER_STRIPS, DRAWER_STRIPS_EX, DRAWER_STRIPS_DYN };

  // Reserves and copies the strip indices ("ZPrimInstDrawEntryX86::Create(): Index buffer too
  // small!" and no ranges when the allocator is full). The shared vertices stay unallocated.
  ZMeshHandlerD3D(ZPrimEntry* entry, ZDrawD3D* drawBase);
  // Gives the index ranges and the shared vertices back.
  ~ZMeshHandlerD3D() override;

  ZStripDrawerD3D* CreateDrawer(ZPrimInstEntry* instance, ZDrawD3D* drawBase) override;
  // The first drawer kind whose condition holds: dynamic lights; a z-bias other than 1, a pull-back
  // other than 0, a reflection pass or cull planes; else the plain strips.
  static DrawerKind DrawerKindOf(const ZMeshRecordD3D& record, bool dynamicLights);

  // One more user of the shared first-frame vertices; the first allocates them from the strip
  // vertex allocator and copies them into the strip vertex buffer.
  void AddVertexUser();
  // One user fewer; the last frees the shared vertices.
  void ReleaseVertexUser();

  const ZIndexReservation& GetIndexRanges() const { return m_indices; }
  const ZVertexReservation& GetSharedVertices() const { return m_shared; }
  u32 GetVertexUsers() const { return m_users; }
  u32 GetVertexCount() const { return m_vertexCount; }

  // The maker the draw base calls for type-0 primitives.
  static ZPrimDeviceX86* Make(ZPrimEntry* entry, ZDrawD3D* drawBase);

 private:
  ZIndexReservation m_indices;
  ZVertexReservation m_shared;
  u32 m_users = 0;
  u32 m_vertexCount;
};
