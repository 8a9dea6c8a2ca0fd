// A one-pixel line along one edge of the render window (0 top, 1 bottom, 2 left, 3 right).
#pragma once

#include "LWBackground/zosdicon.h"

class ZOSDEdgeLine : public ZOSDIcon {
 public:
  static constexpr u32 Colour = 0xFF202020u;

  ZOSDEdgeLine() : ZOSDIcon(1) { m_layer = 2; }

  void Layout(ZViewBase* view, ZCAMERA* camera) override;
  void SetSide(s32 side) { m_side = side; }
  s32 GetSide() const { return m_side; }

 private:
  void Place(int width, int height);

  s32 m_side = 0;
};
