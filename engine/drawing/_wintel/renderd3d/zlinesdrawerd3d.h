// The drawer of one line instance: its handler's index lists drawn as line strips from the strip
// buffers, with the primitive's material, unlit (the vertex colours are final).
#pragma once

#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"

class ZLineHandlerD3D;

class ZLinesDrawerD3D : public ZPrimInstDrawEntryX86 {
 public:
  // Material word bit of a line set that is not drawn.
  static constexpr u32 Hidden = 0x800000;
  static constexpr u32 FlagsAt = 32;
  static constexpr u32 TextureFactorAt = 56;
  static constexpr u32 AlphaReferenceAt = 68;
  // The part of the record the drawer reads.
  static constexpr u32 RecordBytes = AlphaReferenceAt + 4;

  explicit ZLinesDrawerD3D(ZLineHandlerD3D* handler) : m_handler(handler) {}

  // Lines are drawn only as a view's item (its transform and projection).
  void Draw(ZRenderWintel* window) override { (void)window; }
  // Nothing for a hidden set or an inert handler; profile scope "RenderLines".
  void DrawItem(ZRenderWintel* window, const ZViewPrimInst* item) override;
  bool Relight(ZDrawBaseX86* drawBase, const ZVertexLight* lights, int count) override {
    (void)drawBase, (void)lights, (void)count;
    return false;
  }

 private:
  ZLineHandlerD3D* m_handler;
};
