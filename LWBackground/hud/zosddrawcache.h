// The draws of a display's last full pass over its widgets, kept to be handed to the view again. A
// widget that keeps its draw (a sprite list: one sprite draw made from its own state) is kept as that
// draw; any other widget keeps its place in the order and is drawn anew at every pass.
//
// The kept draws stand while nothing they were made from changed: no sprite list anywhere changed
// (ZOSDSpriteList::ChangeCount), and the pass draws into the same view, of the same size, for the
// same camera with the same projection. A widget's own draw checks nothing else, so a pass that
// hands on the kept draws gives the view exactly what drawing every widget would. Main thread only.
#pragma once

#include <initializer_list>
#include <vector>

#include "LWBackground/zosdicon.h"

// One sprite draw as a widget hands it to the view; HandTo makes the same call again. The quads are
// the widget's own: valid while the widget has not changed.
struct ZOSDSpriteDraw {
  const ZSpriteQuad* quads;
  ZSpriteRecord record;
  ZMat3 mat;  // DrawSprite's; unused on the plane
  ZVec3 pos;  // DrawSprite's position, or the plane's origin
  u32 sprite;
  u8 layer;
  bool onPlane;

  void HandTo(ZViewBase* view) const;
};

class ZOSDDrawCache {
 public:
  // What a pass draws for: the view and its layout size (ZOSDWidget::LayoutSize), the camera and
  // its projection; the cache adds the sprite lists' change count.
  struct Stand {
    ZViewBase* view = nullptr;
    ZCAMERA* camera = nullptr;
    ZOSDIcon::CameraProjection projection;
    float width = 0.0f, height = 0.0f;
    u64 changes = 0;
    bool operator==(const Stand&) const = default;
  };
  using Lists = std::initializer_list<const std::vector<ZOSDWidget*>*>;

  // Draws the widgets of the lists in order for the stand, or hands on the draws kept when they
  // stand. Draws are kept from the second pass of a stand on: a frame that changes something pays
  // nothing for keeping.
  void Draw(Lists lists, Stand stand);
  // Nothing is kept (the widgets are made anew).
  void Forget();

 private:
  struct Entry {
    ZOSDWidget* drawnAnew = nullptr;  // null: the draw is handed on
    ZOSDSpriteDraw draw;
  };

  void DrawAll(Lists lists, const Stand& stand);
  void DrawAndKeep(Lists lists, const Stand& stand);
  void HandOn(const Stand& stand);

  std::vector<Entry> m_entries;
  Stand m_stand;        // of the last pass, with the change count after it
  bool m_kept = false;  // the entries are the last pass's draws
};
