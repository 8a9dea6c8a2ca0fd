// The drawer of one primitive instance of the Direct3D renderer: made by the primitive's handler
// (ZPrimHandlerD3D) for each instance entry, it owns what differs per instance (tweened and lit
// vertex copies) and issues the device calls. The Direct3D view draws it with the instance's view
// record (its world, view and projection matrices); the light pass of the draw base refreshes its
// vertices through UpdateStrip.
//
// Every drawer also offers the vertex converters the processor lighting calls (the lit entry points
// of zvertexlight.h): the unlit copies halve each colour channel, because the device buffers hold
// colours at half intensity and the texture stage modulates twice; the lit ones load the vertex
// colours into the kernels' batch arrays and store the accumulated light back at that scale
// (x 127.5, clamped). The stored alpha is always the source alpha halved. Main thread only.
#pragma once

#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"
#include "engine/drawing/_wintel/zvertexlight.h"
#include "engine/zstdlib/zvec3.h"
#include "platform/d3d8/d3d8types.h"

class ZDrawD3D;
class ZRenderD3D;
struct ZPrimInstEntry;
struct ZViewD3DPrimInst;

// A vertex of the static strips (format 0x152).
struct ZStripVertex {
  ZVec3 position;
  ZVec3 normal;
  u32 colour;  // A8R8G8B8
  float u, v;
};
static_assert(sizeof(ZStripVertex) == 36, "strip vertices are 36 bytes");

class ZStripDrawerD3D : public ZPrimInstDrawEntryX86, public ZLitStripDrawer {
 public:
  static constexpr u32 HalfMask = 0x7F7F7F7F;

  explicit ZStripDrawerD3D(ZPrimInstEntry* instance) : m_instance(instance) {}

  // Draws the instance as the view's record places it.
  virtual void Draw(const ZViewD3DPrimInst* record, ZRenderD3D* window) = 0;
  // Refreshes the instance's vertices with the item's lights (the lighting parameter is their
  // count); true when they were tweened and must be updated again next frame.
  virtual bool UpdateStrip(ZPrimInstEntry* instance, ZDrawD3D* drawBase, const ZVertexLight* lights,
                           int lightCount);

  // The instance draw entry: a drawer needs the view's record to draw, so the window alone draws
  // nothing; a relight is UpdateStrip.
  void Draw(ZRenderWintel* window) override;
  bool Relight(ZDrawBaseX86* drawBase, const ZVertexLight* lights, int count) override;

  // The vertex converters (target: the destination; vertices: 36-byte source vertices).
  // ExtractHalvedColours: count halved colours (u32 each) into target.
  void DrawUnlitNoResult(void* target, const u8* vertices, int count) final;
  // CopyVerticesHalved: count vertices with halved colours; answers count.
  u32 DrawUnlit(void* target, const u8* vertices, int count) final;
  // LoadColours, LoadColoursMMX, LoadColoursSSE: the colours as materials (x 1/255, with flag
  // 0x2000 x 2/255) and the accumulators cleared (with 0x2000: 2 - the scaled alpha).
  void PrepareFloat(const u8* vertices, int count, u32 flags) final;
  void PrepareFixed(const u8* vertices, int count, u32 flags) final;
  void PrepareVector(const u8* vertices, int count, u32 flags) final;
  // StoreColours: count lit colours (u32 each) into target.
  void FinishFloatNoResult(void* target, const u8* vertices, int count) final;
  // StoreVertices, StoreVerticesMMX, StoreVerticesSSE: the vertices with their lit colours; answer
  // count.
  u32 FinishFloat(void* target, const u8* vertices, int count) final;
  u32 FinishFixed(void* target, const u8* vertices, int count) final;
  u32 FinishVector(void* target, const u8* vertices, int count) final;

  // The processor lighting copy of count (at most 32) vertices into target, in the variant the
  // window's processor offers (SSE, else MMX, else plain).
  void LightCopy(const ZRenderD3D* window, void* target, const u8* vertices, int count,
                 const ZVertexLight* lights, int lightCount, u32 flags);

  ZPrimInstEntry* GetInstance() const { return m_instance; }

  // The instance's world matrix: its own transform when the record has one, else its geom's.
  static d3d8::Matrix WorldMatrixOf(const ZViewD3DPrimInst* record);
  // The world matrix in the camera's frame (the record's view applied; without a view the world
  // already is in that frame).
  static d3d8::Matrix EyeMatrixOf(const ZViewD3DPrimInst* record);
  // The device's world for the instance with the view as the identity: the z-bias, then the eye
  // matrix pulled toward the eye by pullBack.
  static void PlaceInEyeSpace(const d3d8::Matrix& eye, ZRenderD3D* window, float zBias, float pullBack);
  // Switches the device's lighting off when the window lights at all and the cache has it on (the
  // vertices are lit already).
  static void LightingOffForLitVertices(ZRenderD3D* window);
  // Vertex format 0x152; stream 0 = the strip vertex buffer (stride 36) and the strip index buffer
  // with the base vertex, each unlocked first and set only when it differs from the cache.
  static void BindStripBuffers(ZRenderD3D* window, u32 baseVertex);

 private:
  ZPrimInstEntry* m_instance;
};
