// The drawer of a static mesh instance lit by the device with its geom's dynamic lights (the light
// record the drawing core keeps for geoms with a skinning block): it draws the handler's shared,
// unchanged first-frame vertices and needs no update of its own.
#pragma once

#include "engine/drawing/_wintel/renderd3d/zstripdrawerd3d.h"

class ZMeshHandlerD3D;
struct ZD3DLightSet;
struct ZGeomEntry;

class ZStripsDynDrawerD3D : public ZStripDrawerD3D {
 public:
  // One more user of the handler's shared vertices.
  ZStripsDynDrawerD3D(ZPrimInstEntry* instance, ZMeshHandlerD3D* handler);
  // One user fewer.
  ~ZStripsDynDrawerD3D() override;

  using ZStripDrawerD3D::Draw;
  // Profile scope "StripsDyn"; nothing without shared vertices or index ranges.
  void Draw(const ZViewD3DPrimInst* record, ZRenderD3D* window) override;

  // Whether the instance's geom has a dynamic light set.
  static bool HasDynamicLights(const ZPrimInstEntry* instance);
  // The geom's light record as the device's light set: the two strongest lights, the light group's
  // direction with the ambient colour, and the second ambient colour; false without a record.
  static bool LightSetOf(const ZGeomEntry* geom, ZD3DLightSet* out);

 private:
  ZMeshHandlerD3D* m_handler;
};
