// Instances placed on the screen by anchor rules (per axis: 0 absolute position, 1 offset from the
// left or top edge, 2 offset from the right or bottom edge to the instance's far side, 3 centred and
// shifted by the offset) and drawn on a plane in front of the camera. The layout is recomputed in
// the draw after a change only.
#pragma once

#include "LWBackground/zosdspritelist.h"

class ZRenderDraw;

class ZOSDIcon : public ZOSDSpriteList {
 public:
  static constexpr u32 LayoutBytes = 16;
  static constexpr float PlaneDepth = 10.0f;

  struct Placement {
    s16 x = 0, y = 0;
    s32 horizontalAnchor = 0, verticalAnchor = 0;
    s16 horizontalOffset = 0, verticalOffset = 0;
    bool operator==(const Placement&) const = default;
  };

  explicit ZOSDIcon(int capacity);

  u8 Draw(ZViewBase* view, ZCAMERA* camera) override;
  bool Load(ZLoadGame* reader) override;
  void Save(ZSaveGame* writer) override;
  void Create(const ZOSDTexture* texture, int x, int y, int width, int height) override;
  void ResetQuads() override;
  virtual void SetPosition(int x, int y, int index);
  virtual void Layout(ZViewBase* view, ZCAMERA* camera);

  void SetAnchor(s32 horizontal, s32 vertical, int horizontalOffset, int verticalOffset, int index);
  void SetHorizontalAnchor(s32 anchor, int offset, int index);
  void SetVerticalAnchor(s32 anchor, int offset, int index);
  // Instance index (one in range; no -1) at the pixel from the top-left corner, with the scale and
  // colour: a new place or scale has the list laid out again, a new colour does not.
  void PlaceAt(int index, int x, int y, float scale, u32 colour);
  const Placement& GetPlacement(int index) const { return m_placements[size_t(index)]; }
  const ZVec3& GetPlaneOrigin() const { return m_planeOrigin; }

 protected:
  // Changes the placements the index names; dirty when any of them changed.
  template <class Change>
  void ChangePlacements(int index, Change change);
  // The view's size (ZOSDWidget::LayoutSize), kept for the layout; true when it changed since.
  bool TakeLayoutSize(ZViewBase* view);

  ZVec3 m_planeOrigin = {0.0f, 0.0f, 0.0f};
  ZVec3 m_pixelStep = {0.0f, 0.0f, 0.0f};
  float m_planeDepth = PlaneDepth;
  float m_layoutWidth = 0.0f;
  float m_layoutHeight = 0.0f;
  std::vector<Placement> m_placements;
};
