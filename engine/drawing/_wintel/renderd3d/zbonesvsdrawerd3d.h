// The drawer of a skinned instance blended by the render window's skinning vertex shader. Its
// inputs: the 52-byte vertices of the skinning vertex buffer; c0 to c3 the transposed product of
// world, view and projection; c7 (1, -1, 256, 0); c8 to c16 the geom's three lights in its own frame
// (direction and colour each, two zero registers, the ambient colour); c17 to c94 the bone palette,
// three registers a bone; c95 (fog end, 1 / (fog end - fog start), 0, 0).
#pragma once

#include "engine/drawing/_wintel/renderd3d/zstripdrawerd3d.h"

class ZSkinVSHandlerD3D;
struct ZGeomEntry;
namespace d3d8 {
class Device;
}

class ZBonesVSDrawerD3D : public ZStripDrawerD3D {
 public:
  static constexpr u32 MatrixRegister = 0;
  static constexpr u32 ConstantsRegister = 7;
  static constexpr u32 LightsRegister = 8;
  static constexpr u32 PaletteRegister = 17;
  static constexpr u32 FogRegister = 95;

  ZBonesVSDrawerD3D(ZPrimInstEntry* instance, ZSkinVSHandlerD3D* handler)
      : ZStripDrawerD3D(instance), m_handler(handler) {}

  using ZStripDrawerD3D::Draw;
  // Profile scope "BonesVS"; nothing without vertices or index ranges.
  void Draw(const ZViewD3DPrimInst* record, ZRenderD3D* window) override;

  // The nine light registers from the geom's light record, directions turned into its frame.
  static void LightRegisters(const ZGeomEntry* geom, float out[9][4]);

 private:
  void LoadPalette(d3d8::Device* device);

  ZSkinVSHandlerD3D* m_handler;
};
