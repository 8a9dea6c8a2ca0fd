// A bordered box of W x H pixels drawn as nine pieces of one border texture: four 8-pixel corners,
// four edges and the centre. The box is placed by anchors like an icon's (horizontal 0 keeps x,
// vertical 0 and 3 keep y).
#pragma once

#include "LWBackground/zosdicon.h"

class ZOSDFrame : public ZOSDIcon {
 public:
  static constexpr int Pieces = 9;
  static constexpr int Border = 8;

  ZOSDFrame();

  bool Load(ZLoadGame* reader) override;
  void Save(ZSaveGame* writer) override;
  void Layout(ZViewBase* view, ZCAMERA* camera) override;

  void SetFramePosition(float x, float y);
  void SetFrameAnchor(s32 horizontal, s32 vertical, s32 horizontalOffset, s32 verticalOffset);
  void SetFrameHorizontal(s32 anchor, s32 offset);
  void SetFrameVertical(s32 anchor, s32 offset);
  void SetWidth(s32 width) { Change(m_width, width); }
  void SetHeight(s32 height) { Change(m_height, height); }
  s32 GetWidth() const { return m_width; }
  s32 GetHeight() const { return m_height; }
  float GetX() const { return m_x; }
  float GetY() const { return m_y; }

 private:
  template <class T>
  void Change(T& field, T value) {
    if (field == value) return;
    field = value;
    MarkDirty();
  }

  float m_x = 0.0f;
  float m_y = 0.0f;
  s32 m_width = 256;
  s32 m_height = 256;
  s32 m_horizontalAnchor = 0;
  s32 m_verticalAnchor = 0;
  s32 m_horizontalOffset = 0;
  s32 m_verticalOffset = 0;
};
