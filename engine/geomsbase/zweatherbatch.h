// What the weather classes hand to the drawing primitives that draw them, through the view's draw
// context (ZViewDrawContext::AddPrimInst, the record as the instance's source). Records live in the
// geom that hands them over, are rewritten every frame and are never saved; their first word is the
// particle count, so an empty set draws nothing.
//
// - ZParticleBoxRecord alone: the box's particles in normalised box space [0, 1]^3, mapped into the
//   world through the box edges (minimum corner and three edge vectors) at the instance transform.
// - ZParticleBoxRecord with cells: the same particles replicated into each cell of the batch. A box
//   point (u, v, w) lands at b0 + u b1 + v b2 + w b3 + uv b4 + uw b5 + vw b6 + uvw b7 of the cell's
//   basis; a particle whose path mask shares no bit with the cell's neighbour mask came through a
//   sheltered neighbour and is left out. Cells lie in the grid's frame; the planes (q outside when
//   q . n + w > 0) bound what the camera sees.
// - ZOverlayCell array: the screen layer of a camera overlay (see ZCameraOverlay).
#pragma once

#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

// The trilinear shape of one open cell and its neighbour mask: bit (dx+1) + 3(dy+1) + 9(dz+1) is
// clear for each sheltered neighbour.
struct ZWeatherCellBasis {
  ZVec3 basis[8];
  u32 neighbourMask;
};

// One particle as the primitive reads it: 8 floats, or 12 for streaks.
struct ZWeatherParticle {
  static constexpr int PlainFloats = 8;
  static constexpr int StreakFloats = 12;
  ZVec3 pos;
  float size;
  float vStart, vEnd;
  u32 pathMask;
  u32 pathMaskHigh;  // path mask >> 16
  ZVec3 streak;      // streaks only: velocity x speed scale
  float spare;
};

struct ZParticleBoxRecord {
  static constexpr int MaxPlanes = 6;
  static constexpr int MaxCells = 32;

  s32 count = 0;
  const ZWeatherParticle* particles = nullptr;
  float viewWidth = 0.0f;  // the drawing view's size
  float viewHeight = 0.0f;
  s32 marker = -1;
  float speedScale = 0.0f;
  // Box edges for a box drawn on its own.
  ZVec3 boxMin = {};
  ZVec3 boxEdges[3] = {};
  // Cell batches only (cellCount 0 otherwise).
  float nearDepth = 0.0f;
  float farDepth = 0.0f;
  ZPlane planes[MaxPlanes] = {};
  s32 planeCount = 0;
  u32 colour = 0;
  s32 cellCount = 0;
  const ZWeatherCellBasis* cells = nullptr;
};

// One cell of the overlay layer.
struct ZOverlayCell {
  float pos[3];
  float uv[4][2];   // corner texture coordinates
  float extent[2];  // x and y of the camera-space point of the screen corner (1, -1) at depth 1000
  u32 colours[4];
};
static_assert(sizeof(ZOverlayCell) == 17 * 4, "an overlay cell is 17 words");

// The overlay draw item: the cells of the layer, all with the same texture coordinates and colour,
// drawn at depth 1e38 in front of everything. The sprite drawer reads it as any sprite set: the
// count first, the records' address second.
struct ZOverlayBatch {
  s32 cellCount = 0;
  const ZOverlayCell* cells = nullptr;
  s32 columns = 1;
  s32 rows = 1;
  ZVec3 zero = {};
  float depth = 1e38f;
};
