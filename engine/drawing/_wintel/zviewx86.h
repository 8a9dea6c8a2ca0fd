// The processor-side view of the device layer: the render pass over the sorted entries, the strip
// and triangle counts of the statistics line, and the viewport limited to a shadow's rectangle.
#pragma once

#include "engine/drawing/_wintel/zviewbasex86.h"

class ZViewX86 : public ZViewBaseX86 {
 public:
  // first: the object the view was made for (the draw base's first argument), kept for the device
  // layer.
  ZViewX86(ZRenderDraw* window, ZDrawBase* drawBase, u32 index, u32 key, void* first = nullptr);

  // Pass 0 starts the walk at the first entry; each pass draws up to the next stop entry and
  // answers whether entries remain.
  bool RenderPass(int pass) override;
  // The base's counts, then each entry's (AddEntryStatistics).
  void AddFrameStatistics() override;
  // One sorted entry's counts by its state kind: a static mesh's strips and triangles, a skinned
  // one as a character (its strips count as sprites), or the sprites of a sprite set.
  static void AddEntryStatistics(u32 key, const ZViewPrimInst* item, s32* stats);
  void SetTexture(ZTextureEntry* texture, u32 state) override { (void)texture, (void)state; }
  // The window's viewport becomes the part of the view inside the rectangle (fractions of the view
  // {x0, y0, x1, y1}, clamped to 0..1).
  virtual void LimitViewport(const float rect[4]);
  void* GetFirstObject() const { return m_first; }

  // The strips of a mesh primitive and their triangles (index count - 2 each); false for a record
  // without strips.
  static bool CountStrips(u32 primitive, u32* strips, u32* triangles);

 private:
  void* m_first;
};
