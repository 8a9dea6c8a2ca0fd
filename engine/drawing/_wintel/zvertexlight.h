// Processor lighting of static geometry. When an item's lights change, the draw base collects them
// into ZVertexLight records expressed in the item's own frame (so the kernels never transform a
// vertex); the strip drawers then light their vertices in batches of at most 32 with one of three
// interchangeable kernels and turn the accumulated light into vertex colours.
//
// Model, per vertex V with normal N and per light (LightVerticesFloat is the reference):
//   point (1)      D = V - P counts when N.D < 0 and |D|^2 <= far^2; factor 1 inside near, else
//                  (far - |D|) / (far - near); intensity = -(N.D) / |D| x factor.
//   spot (0)       as point with |D|^2 < far^2 and |D| <= near for the full factor; c = (D / |D|) .
//                  axis (orientation row 0) must reach the outer cosine; below the inner cosine the
//                  intensity is scaled by s^2 (3 - 2s), s = (c - outer) / (inner - outer).
//   projector (2)  Q = V - P in the light's frame; counts when -(N.(V-P)) > 0, Q.z > 0, |Q| <= far;
//                  u = |Q.x xs / Q.z|, v = |Q.y ys / Q.z| at most 1, each past the edge start scaled
//                  to (u - e) / (1 - e); the soft edge (1 - u)(1 - v) (only the sides past the edge)
//                  scales the intensity as above.
//   ambient (3)    flags 0x2000: + colour; flags 0x1000000: + material x colour; else + material x
//                  (colour + t x difference), t = (1 - N.axis) / 2.
// Kinds 0 to 2 add material x colour x intensity. With flags 0x2000 only lights whose flag bit 0 is
// set light, and kinds above 3 are skipped.
//
// The kernels' batch arrays are process-wide: one drawer at a time fills them, runs a kernel and
// reads them back (main thread only). Nothing here allocates.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"

struct ZLightRecord;

enum : u32 {
  VERTEXLIGHT_ONLY_FLAGGED = 0x2000,     // kernel flags: only lights with flag bit 0; ambient unmodulated
  VERTEXLIGHT_FLAT_AMBIENT = 0x1000000,  // kernel flags: ambient without the hemisphere term
  VERTEXLIGHT_LIT = 0x80,                // entry-point flags: the vertices are lit at all
};
inline constexpr int VERTEXLIGHT_MAX_LIGHTS = 12;  // lights collected for an item
inline constexpr int VERTEXLIGHT_BATCH = 32;       // vertices of one kernel call

// One collected light in the item's frame. The records lie in arrays aligned to 16 bytes: the
// vector kernel loads the splatted fields with aligned loads.
struct alignas(16) ZVertexLight {
  // The splatted vectors: each scalar below in four lanes, in this order.
  enum Splat : int {
    SPLAT_POS_X,
    SPLAT_POS_Y,
    SPLAT_POS_Z,
    SPLAT_ROW2_X,
    SPLAT_ROW2_Y,
    SPLAT_ROW2_Z,
    SPLAT_ROW1_X,
    SPLAT_ROW1_Y,
    SPLAT_ROW1_Z,
    SPLAT_ROW0_X,
    SPLAT_ROW0_Y,
    SPLAT_ROW0_Z,
    SPLAT_COLOUR_R,
    SPLAT_COLOUR_G,
    SPLAT_COLOUR_B,
    SPLAT_DIFF_R,
    SPLAT_DIFF_G,
    SPLAT_DIFF_B,
    SPLAT_X_SCALE,
    SPLAT_Y_SCALE,
    SPLAT_EDGE_START,
    SPLAT_EDGE_SCALE,
    SPLAT_FAR,
    SPLAT_FALLOFF,
    SPLAT_OUTER_COS,
    SPLAT_CONE_INVERSE,
    SPLAT_COUNT
  };

  float splat[SPLAT_COUNT][4];
  u32 kind;
  u32 flags;               // the light geom's flags (bit 0: on)
  ZVec3 position;          // relative to the item, in its frame
  ZMat3 orientation;       // the light's axes in the item's frame, rows in the engine's order
  ZVec3 colour;            // r, g, b: byte x intensity / 255 (ambient: the second colour)
  ZVec3 difference;        // ambient: first colour - second colour
  s16 fixedColour[4];      // 4.12: blue, green, red, 4096
  s16 fixedDifference[4];  // 4.12: blue, green, red, 0
  float nearRadius, nearSquared;
  float farRadius, farSquared;
  float falloff;  // 1 / (far - near)
  float outerCos, innerCos, halfAngle, coneInverse;
  float xScale, yScale, edgeStart, edgeScale;

  // Fills the record from a light primitive's data, the light geom's flags and the light's and the
  // item's world transforms; the splatted vectors last.
  void Fill(const ZLightRecord& data, u32 lightFlags, const ZMatPos& light, const ZMatPos& item);
  // Copies the scalar fields into the splatted vectors.
  void FillSplats();
};

// The per-vertex batch arrays of the kernels, filled by the drawer before a kernel call.
struct ZLightBatchFloat {
  float material[VERTEXLIGHT_BATCH][4];  // r, g, b, (unused)
  float light[VERTEXLIGHT_BATCH][4];     // accumulated r, g, b, (unused)
};
struct ZLightBatchFixed {
  s16 material[VERTEXLIGHT_BATCH][4];   // 4.12: blue, green, red, alpha
  s16 light[VERTEXLIGHT_BATCH][4];      // 4.12 accumulators, same order
  s16 intensity[VERTEXLIGHT_BATCH][4];  // 4.12: the current light's intensity in four lanes
};
struct alignas(16) ZLightBatchVector {
  enum Component : int { PX, PY, PZ, NX, NY, NZ, MR, MG, MB, INPUTS };
  float input[INPUTS][VERTEXLIGHT_BATCH];  // positions and normals (the kernel loads them), material
  float light[3][VERTEXLIGHT_BATCH];       // accumulated r, g, b
};
// A float as 4.12 fixed point (1.0 = 4096), held within the 16-bit range.
s16 VertexLightFixed(float value);

ZLightBatchFloat& LightBatchFloat();
ZLightBatchFixed& LightBatchFixed();
ZLightBatchVector& LightBatchVector();

// The kernels: vertices are 36-byte records {position, normal, 12 further bytes}; count is at most
// 32. Each adds the lights into its batch's accumulators.
void LightVerticesFloat(const u8* vertices, int count, const ZVertexLight* lights, int lightCount, u32 flags);
void LightVerticesFixed(const u8* vertices, int count, const ZVertexLight* lights, int lightCount, u32 flags);
void LightVerticesVector(const u8* vertices, int count, const ZVertexLight* lights, int lightCount,
                         u32 flags);

// What a strip drawer gives the lit entry points: its unlit drawing, and per kernel the filling of
// the batch arrays before and the write-back of the lit colours after.
class ZLitStripDrawer {
 public:
  virtual ~ZLitStripDrawer() = default;
  virtual void DrawUnlitNoResult(void* target, const u8* vertices, int count) = 0;
  virtual u32 DrawUnlit(void* target, const u8* vertices, int count) = 0;
  virtual void PrepareFloat(const u8* vertices, int count, u32 flags) = 0;
  virtual void PrepareFixed(const u8* vertices, int count, u32 flags) = 0;
  virtual void PrepareVector(const u8* vertices, int count, u32 flags) = 0;
  virtual void FinishFloatNoResult(void* target, const u8* vertices, int count) = 0;
  virtual u32 FinishFloat(void* target, const u8* vertices, int count) = 0;
  virtual u32 FinishFixed(void* target, const u8* vertices, int count) = 0;
  virtual u32 FinishVector(void* target, const u8* vertices, int count) = 0;
};

// Without VERTEXLIGHT_LIT in flags the drawer's unlit drawing; otherwise its preparation, the
// kernel and its finishing step, whose result they answer.
u32 DrawLitFloat(ZLitStripDrawer* drawer, void* target, const u8* vertices, int count,
                 const ZVertexLight* lights, int lightCount, u32 flags);
u32 DrawLitFixed(ZLitStripDrawer* drawer, void* target, const u8* vertices, int count,
                 const ZVertexLight* lights, int lightCount, u32 flags);
u32 DrawLitVector(ZLitStripDrawer* drawer, void* target, const u8* vertices, int count,
                  const ZVertexLight* lights, int lightCount, u32 flags);
void DrawLitFloatNoResult(ZLitStripDrawer* drawer, void* target, const u8* vertices, int count,
                          const ZVertexLight* lights, int lightCount, u32 flags);
