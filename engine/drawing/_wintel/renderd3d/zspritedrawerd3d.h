// The drawer of one sprite instance. Each frame it rebuilds the instance's quads on the processor
// in camera space, so they face the camera, and appends them to the dynamic 36-byte vertex buffer
// in batches of at most MaxBatch quads (no-overwrite appends: the card never waits). The sprite
// kind (the primitive's word at +12) selects the particle records:
//   1  position, size, angle, colour: a turned square
//   5  position, u0, u1, v0, v1, width, height, colour: an upright rectangle scaled like the set
//   6  position, four (u, v), width, height, four colours: an upright rectangle, colours as given
//   7  template particles (ParticleBatch): position, size, angle and colour follow from their age
//   3, 4  weather (ZParticleBoxRecord): rain or snow, through the vertex program or the processor
// Colours go to the buffer halved, as the texture stage modulates twice (kind 6 excepted).
#pragma once

#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"
#include "engine/zstdlib/zmat3.h"

class ZRenderD3D;
class ZSpriteHandlerD3D;
struct ZUserVertex;
struct ZViewCamera;

// The sprite data of an instance (its source record): the particle count, then the records.
struct ZSpriteSet {
  u32 count;
  const void* records;
};

struct ZSpriteParticle1 {
  ZVec3 position;
  float size;
  float angle;
  u32 colour;
};
struct ZSpriteParticle5 {
  ZVec3 position;
  float u0, u1, v0, v1;
  float width, height;
  u32 colour;
};
struct ZSpriteParticle6 {
  ZVec3 position;
  float uv[4][2];
  float width, height;
  u32 colours[4];
};

class ZSpriteDrawerD3D : public ZPrimInstDrawEntryX86 {
 public:
  static constexpr u32 MaxBatch = 2048;
  // Item flag of an instance whose transform is already in camera space.
  static constexpr u8 CameraCoordinates = 0x04;
  enum Kind : u32 {
    KIND_TURNED = 1,
    KIND_RAIN = 3,
    KIND_SNOW = 4,
    KIND_SCALED = 5,
    KIND_CORNERS = 6,
    KIND_AGED = 7
  };

  explicit ZSpriteDrawerD3D(ZSpriteHandlerD3D* handler) : m_handler(handler) {}

  // Sprites are drawn only as a view's item (they read its source record and camera).
  void Draw(ZRenderWintel* window) override { (void)window; }
  // The item's sprites; a kind without drawing is logged with its value and fails the check
  // "a sprite kind with a drawing".
  void DrawItem(ZRenderWintel* window, const ZViewPrimInst* item) override;
  bool Relight(ZDrawBaseX86* drawBase, const ZVertexLight* lights, int count) override {
    (void)drawBase, (void)lights, (void)count;
    return false;
  }

  // The particles of the item's set; weather counts each particle once per box it is drawn in.
  u32 SpriteCount(const ZViewPrimInst* item) const override;

  // The item's set in camera space: its transform as given when it carries CameraCoordinates,
  // otherwise expressed in the frame of the camera that reached it.
  static ZMatPos CameraSpaceOf(const ZViewPrimInst* item);

 private:
  // The sprite record of the handler's primitive (a marker: kind and flags), read through the
  // buffer's checked view; null without one.
  const u8* SpriteRecord() const;
  void DrawWeather(ZRenderD3D* d3d, u32 flags, const ZMatPos& place, const void* source);
  void DrawAged(ZRenderD3D* d3d, u32 flags, const ZMatPos& place, const void* source);
  void DrawFlat(ZRenderD3D* d3d, u32 kind, u32 flags, const ZMatPos& place, const ZSpriteSet& set);

  ZSpriteHandlerD3D* m_handler;
};
