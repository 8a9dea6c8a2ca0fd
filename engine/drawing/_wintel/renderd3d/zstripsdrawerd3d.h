// The plain drawer of a static mesh instance: its own copy of the primitive's vertices in the strip
// vertex buffer, lit on the processor (and tweened between animation frames) by UpdateStrip, which
// the draw base's light pass calls while the instance's node carries the light-changed flag; drawn
// with the device's lighting off.
//
// Tweening: t = (animation time - start) / frame duration (0 when the animation time is 0); frame
// k = t truncated is blended toward frame k + 1 (at most the last frame) by t - k. k is held inside
// the frames the vertex data has, so a time past the animation's end shows the last frame.
#pragma once

#include "engine/drawing/_wintel/renderd3d/zstripdrawerd3d.h"

class ZMeshHandlerD3D;
class ZMeshRecordD3D;

class ZStripsDrawerD3D : public ZStripDrawerD3D {
 public:
  // Two frames and the blend between them.
  struct TweenFrames {
    u32 frame;
    u32 next;
    float blend;
  };

  // Allocates the drawer's vertices ("ZPrimInstDrawEntryX86::Create(): Vertex buffer too small!"
  // and none when full) and sets the light-changed flag on the instance's node.
  ZStripsDrawerD3D(ZPrimInstEntry* instance, ZMeshHandlerD3D* handler);
  // Frees the vertices.
  ~ZStripsDrawerD3D() override;

  using ZStripDrawerD3D::Draw;
  // Profile scope "Strips"; nothing without vertices or index ranges.
  void Draw(const ZViewD3DPrimInst* record, ZRenderD3D* window) override;
  // Profile scope "UpdateStrip": the vertices copied through the processor lighting, tweened when
  // the primitive has several frames (then true). False without vertices or index ranges.
  bool UpdateStrip(ZPrimInstEntry* instance, ZDrawD3D* drawBase, const ZVertexLight* lights,
                   int lightCount) override;

  static TweenFrames FramesAt(float time, float start, float duration, u32 frameCount);
  // count vertices of frame a blended toward frame b by f into out.
  static void Tween(ZStripVertex* out, const u8* a, const u8* b, int count, float f);
  const ZVertexReservation& GetVertices() const { return m_vertices; }
  ZMeshHandlerD3D* GetHandler() const { return m_handler; }

 protected:
  bool CanDraw() const;
  // Material, placement with the bias and pull-back, projection, lighting off, buffers and strips.
  void DrawStrips(const ZViewD3DPrimInst* record, ZRenderD3D* window, const d3d8::Matrix& eye, float zBias,
                  float pullBack);

  ZMeshHandlerD3D* m_handler;
  ZVertexReservation m_vertices;
};
