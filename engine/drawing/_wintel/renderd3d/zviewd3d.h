// The view of the Direct3D renderer, one per view of a render window (made by the Direct3D draw
// base). Its camera records also carry the camera's Direct3D view matrix and its two projections
// (with and without a far plane); its primitive-instance records point at the world, view and
// projection matrices their drawers draw with. Each pass starts with the debug display of texturing
// and lighting, which the render window's switch-off words turn off. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/drawing/_wintel/zrenderwintel.h"
#include "engine/drawing/_wintel/zviewx86.h"
#include "platform/d3d8/d3d8types.h"

class CConsoleCommand;
class ZBaseGeom;
struct ZShadowRecord;
class ZRenderD3D;

// A camera record with its Direct3D matrices.
struct ZViewD3DCamera : ZViewCamera {
  d3d8::Matrix view = {};
  d3d8::Matrix projection = {};       // with the camera's far plane
  d3d8::Matrix projectionNoFar = {};  // without a far plane
};

// A primitive-instance record with the matrices its drawer draws with.
struct ZViewD3DPrimInst : ZViewPrimInst {
  const d3d8::Matrix* world = nullptr;
  const d3d8::Matrix* view = nullptr;
  const d3d8::Matrix* projection = nullptr;
  const void* matrixRecord = nullptr;  // the instance's own transform, else its geom's
};

class ZViewD3D : public ZViewX86 {
 public:
  // Header word bit of a primitive drawn without a far plane.
  static constexpr u16 NoFarPlane = 0x1000;
  static constexpr u32 TexturingOff = 0x1;
  static constexpr u32 LightingOff = 0x2;

  // Registers r_show_shadow_receivers.
  ZViewD3D(ZRenderD3D* window, ZDrawBase* drawBase, u32 index, u32 key);
  // Unregisters it.
  ~ZViewD3D() override;

  // The camera and instance arrays of the larger records, then the base's others.
  void CreateDrawLists() override;
  // The debug display of texturing and lighting, then the processor layer's pass.
  bool RenderPass(int pass) override;
  // The base, then the instance's matrices from its geom and camera; the base's answer.
  bool AddDrawItem(ZViewPrimInst* inst) override;
  // The base capture, then the view matrix and the two projections of the camera.
  void CaptureCamera(ZViewCamera* camera) override;
  // The 2D pass over the scene drawn, then the queue emptied.
  void AfterPasses() override;
  // Debug shapes are world-space lines kept for the camera being drawn and drawn over the scene
  // after the passes (the renderer's debug line pass); the list empties each frame. A shape drawn
  // with the geom's debug bit 0x8 is highlighted.
  void DrawDebugBox(const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize) override;
  void DrawDebugLine(const ZVec3& from, const ZVec3& to, u32 debugBit) override;
  void DrawDebugColourLine(const ZVec3& from, const ZVec3& to, u32 colour) override;
  void DrawDebugColourBox(const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize, u32 colour) override;
  // The lines kept for this frame so far.
  size_t GetDebugLineCount() const;
  static constexpr u32 DebugColour = 0xFFFFFFFF;
  static constexpr u32 DebugHighlightColour = 0xFFFFFF00;
  static constexpr u32 OpaqueAlpha = 0xFF000000;
  // The item's material texture with modulate-twice on.
  void SetTexture(ZTextureEntry* texture, u32 state) override;
  // The instance's drawer draws with the item's record (its matrices).
  void DrawEntry(ZViewPrimInst* item, u32 state) override;

  // Draws the given receivers of a shadow once more with the shadow texture of the index projected
  // onto them, multiplying the picture by one minus the shadow's colour: only the instances of
  // meshes that take shadows (mesh flag ReceivesShadow). Nothing when the caster (owner) is not in
  // this view.
  virtual void DrawShadowReceivers(const uword* geoms, int count, ZBaseGeom* owner, ZBaseGeom* light,
                                   int textureIndex);
  static constexpr u32 ReceivesShadow = 0x800;

  // The debug display's step: switches from the window's two switch-off words.
  void ApplyDebugDisplay();
  bool ShowsShadowReceivers() const { return m_showShadowReceivers != 0; }
  ZRenderD3D* GetRenderD3D() const { return m_d3d; }

 private:
  // The receivers' shared states: blending that darkens what lies below, no depth writes, no fog.
  void BeginShadowReceivers();
  // A receiver's shadow record takes over: its viewport part, the projection and its fade.
  void ApplyShadowRecord(const ZShadowRecord* record, ZViewGeom* geom, int textureIndex);

  // One camera's debug lines: its matrices as captured, then its vertices, two a line.
  struct DebugLines {
    const ZViewCamera* camera;
    d3d8::Matrix view, projection;
    std::vector<ZUserVertex> vertices;
  };
  void AddDebugLine(const ZVec3& from, const ZVec3& to, u32 colour);
  void DrawDebugLines();

  ZRenderD3D* m_d3d;
  // The camera captured last: debug shapes drawn now belong to it.
  const ZViewCamera* m_debugCamera = nullptr;
  std::vector<DebugLines> m_debugLines;
  u8 m_showShadowReceivers = 0;
  std::unique_ptr<CConsoleCommand> m_shadowReceiversCommand;
};
