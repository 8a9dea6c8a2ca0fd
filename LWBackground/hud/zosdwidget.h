// A HUD widget: a small plain object (not a geom) that its owner makes, lays out, draws from its own
// draw pass and saves with itself. Widgets keep no pointer in their saved records; an owner makes
// its widgets anew before it loads them.
#pragma once

#include <utility>
#include <vector>

#include "engine/zstdlib/ztypes.h"

class ZCAMERA;
class ZLoadGame;
class ZSaveGame;
class ZViewBase;
struct ZOSDSpriteDraw;

// A texture of the owner's table: {sprite texture handle, width, height}. Widgets point into it;
// the table is not saved with them.
struct ZOSDTexture {
  s32 handle;
  s32 width;
  s32 height;
};

// Sprite handles a loaded record names and the handles that stand for them now: a saved handle
// named a sprite of the run that saved it. Every handle is translated at most once; 0 stays 0.
struct ZOSDTextureRemap {
  std::vector<std::pair<s32, s32>> pairs;  // {saved, now}

  s32 operator()(s32 handle) const {
    for (const auto& [saved, now] : pairs)
      if (handle != 0 && handle == saved) return now;
    return handle;
  }
};

class ZOSDWidget {
 public:
  ZOSDWidget() = default;
  ZOSDWidget(const ZOSDWidget&) = delete;
  ZOSDWidget& operator=(const ZOSDWidget&) = delete;
  virtual ~ZOSDWidget() = default;

  // Draws into the view's 2D pass, laid out in the view's pixels (LayoutSize).
  virtual u8 Draw(ZViewBase* view, ZCAMERA* camera) = 0;
  // The layout must be recomputed before the next draw.
  virtual void Invalidate() = 0;
  // The camera that draws the widget, or its projection, is not the last one: what the widget lays
  // out through the camera is recomputed before the next draw.
  virtual void CameraChanged() { Invalidate(); }
  // False when the record does not fit the widget (nothing is written past its capacity).
  virtual bool Load(ZLoadGame* reader) = 0;
  virtual void Save(ZSaveGame* writer) = 0;
  // Gives every texture the widget and its parts draw the handle that stands for it now.
  virtual void RemapTextures(const ZOSDTextureRemap& remap) { (void)remap; }
  // True for a widget whose drawing is at most one sprite draw made from its own state, which it
  // then writes (what Draw hands the view when it draws); false for one that must be drawn anew
  // each pass (its parts or text objects change on their own).
  virtual bool KeepDraw(ZOSDSpriteDraw* draw) const { return (void)draw, false; }

  // The screen a widget is laid out on, in pixels: the view's own (a split screen's half or quarter
  // is its player's screen), the render window's for a view without a viewport; 0 x 0 without either.
  static void LayoutSize(ZViewBase* view, float* width, float* height);
};
