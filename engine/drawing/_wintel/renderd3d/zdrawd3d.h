// The draw base of the Direct3D renderer. Every Direct3D render window draws through the one
// instance the first of them made (ZRenderD3D keeps it; the draw base lists the windows that share
// it, and the last to go deletes it). Over the processor
// layers it adds the Direct3D views, the primitive handlers that draw the scene's primitives (one per
// primitive, chosen by its type), each geom entry's device world matrix, and the allocators of the
// strip buffers, which live while the draw base is initialised.
#pragma once

#include <memory>
#include <vector>

#include "engine/drawing/_wintel/zdrawx86.h"
#include "engine/drawing/_wintel/zrangeallocator.h"
#include "platform/d3d8/d3d8types.h"

class ZBaseGeom;
class ZRenderD3D;
class ZShadowRenderTexture;

// What the views draw a shadow's receivers with: the part of the view its receivers are drawn in
// (fractions {x0, y0, x1, y1}) and the fog that fades it out with distance from the camera (from
// range x fadeStart to range x fadeEnd, toward a colour that leaves the scene as it is).
struct ZShadowRecord {
  float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  float range = 1000.0f;
  float fadeStart = 0.7f;
  float fadeEnd = 1.0f;
  u32 fadeColour = 0;
};

// A geom entry of the Direct3D draw base: the drawing core's record, the geom's device world
// matrix (PrepareItemMatrix) and, for a shadow receiver, the record of the shadow drawn onto it.
struct ZGeomEntryD3D : ZGeomEntry {
  d3d8::Matrix world = {};
  const ZShadowRecord* shadow = nullptr;
};

// Where a light casts a caster's shadow from: its position, its range and how strongly the shadow
// is drawn (1 at the light, 0 at its range).
struct ZShadowLight {
  ZVec3 position;
  float range;
  float fade;
};

class ZDrawD3D : public ZDrawX86 {
 public:
  static constexpr u32 StripVertexCapacity = 131072;
  static constexpr u32 SkinVertexCapacity = 32768;
  static constexpr u32 StripIndexCapacity = 229376;

  // The handlers of the primitive types, chosen by CreatePrimHandler.
  enum HandlerKind : int {
    HANDLER_MESH,
    HANDLER_SKIN_VS,
    HANDLER_SKIN_SW,
    HANDLER_SPRITE,
    HANDLER_LINE,
    HANDLER_COUNT
  };
  // Makes the handler of a kind for the primitive entry; null when it cannot.
  using HandlerFactory = ZPrimDeviceX86* (*)(ZPrimEntry* entry, ZDrawD3D* drawBase);

  ZDrawD3D() = default;
  ~ZDrawD3D() override;

  // Nothing when initialised; otherwise the allocators, then the drawing core's initialisation.
  void Init() override;
  // Nothing when not initialised; otherwise the drawing core's release, then the allocators go.
  void Release() override;
  // The geom array of the larger records, then the rest.
  void CreateDrawArrays() override;
  // A ZViewD3D of the render window (a Direct3D one); null when it cannot be made.
  ZViewBase* CreateViewObject(ZRenderDraw* window, int index, int key) override;
  // The entry's device world matrix from its orientation and position.
  void PrepareItemMatrix(ZGeomEntry* entry) override;
  // The Direct3D views bracket their own scenes.
  void ViewsBeginScene() override {}
  void ViewsEndScene() override {}
  ZPrimDeviceX86* CreateDeviceData(ZPrimEntry* entry) override { return CreatePrimHandler(entry); }

  // The handler for the type word of the primitive's header: 0 mesh; 1 skinned on the device when
  // the render window can use vertex shaders, else on the processor; 2 sprites; 3 and 4 lines.
  // Null for other types and for a kind whose handler is not registered.
  virtual ZPrimDeviceX86* CreatePrimHandler(ZPrimEntry* entry);
  // The handler kind of a primitive type; HANDLER_COUNT for a type without one.
  static HandlerKind HandlerKindOf(u32 type, bool vertexShaders);
  // The handler code of each kind registers its maker here.
  static void SetHandlerFactory(HandlerKind kind, HandlerFactory factory);

  // Draws the caster's silhouette as the light sees it into the render window's first shadow texture,
  // then lets every Direct3D view draw the receivers with it. Nothing for a caster the light cannot
  // reach, a shadow texture that could not be made or a lost device.
  void RenderShadowTexture(uword light, uword caster, const uword* receivers, int count) override;
  // The light's side of a shadow onto target: kinds 0 to 2 from the light's position (false when the
  // target lies beyond its range), kind 3 (directional) from 5000 back along its direction at full
  // strength. Other kinds raise the fatal-error hook and cast nothing.
  static bool ShadowLightOf(ZBaseGeom* light, const ZVec3& target, ZShadowLight* out);
  // The texture factor a shadow is drawn in: opaque, each colour (1 - the caster's light) x fade / 2.
  static u32 ShadowColour(const ZVec3& casterLight, float fade);
  static constexpr float DirectionalDistance = 5000.0f;
  static constexpr float DirectionalRange = 10000.0f;
  static constexpr int MaxAttachedCasters = 8;

  // The Direct3D windows that share this draw base, in the order they took it. The first of them is
  // the window whose device draws (the buffers the allocators hand out are its device's): the
  // window that made the draw base while it lives, then the next. Null without windows.
  ZRenderD3D* GetRenderD3D() const { return m_windows.empty() ? nullptr : m_windows.front(); }
  void AddWindow(ZRenderD3D* window);
  // Forgets the window (a failed check for one that does not share it); answers how many are left.
  size_t RemoveWindow(ZRenderD3D* window);
  ZRangeAllocator* GetStripVertexAllocator() const { return m_stripVertices.get(); }
  ZRangeAllocator* GetSkinVertexAllocator() const { return m_skinVertices.get(); }
  ZRangeAllocator* GetStripIndexAllocator() const { return m_stripIndices.get(); }
  // The device world matrix of a geom entry of this draw base.
  static const d3d8::Matrix& WorldOf(const ZGeomEntry* entry) {
    return static_cast<const ZGeomEntryD3D*>(entry)->world;
  }

 private:
  // Draws the instances of a geom entry into the shadow texture, seen from the light.
  void DrawCasterInstances(ZRenderD3D* window, ZGeomEntry* entry, const d3d8::Matrix& toLight);
  // Draws the caster and what hangs on its bones into the prepared shadow texture.
  void DrawCaster(ZRenderD3D* window, ZGeomEntry* entry, const ZMat3& orientation, const ZVec3& light);
  void MarkReceivers(const uword* receivers, int count);

  ZShadowRecord m_shadowRecord;
  std::vector<ZRenderD3D*> m_windows;
  std::unique_ptr<ZRangeAllocator> m_stripVertices;
  std::unique_ptr<ZRangeAllocator> m_skinVertices;
  std::unique_ptr<ZRangeAllocator> m_stripIndices;
};
