#include "LWBackground/zosdframe.h"

#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

namespace {

// Each piece's texel rectangle in the border texture, and where it sits and how large it is, in
// whole borders and whole sizes: position = (x + ax * W + bx * 8, y + ay * H + by * 8), size =
// (sw * W + tw * 8, sh * H + th * 8).
struct Piece {
  int u, v, w, h;
  int ax, bx, ay, by;
  int sw, tw, sh, th;
};
constexpr Piece PieceTable[ZOSDFrame::Pieces] = {
    {24, 8, 8, 8, 0, 0, 0, 0, 0, 1, 0, 1},      // top-left
    {96, 8, 16, 8, 0, 1, 0, 0, 1, -2, 0, 1},    // top
    {32, 8, 8, 8, 1, -1, 0, 0, 0, 1, 0, 1},     // top-right
    {88, 0, 8, 16, 0, 0, 0, 1, 0, 1, 1, -2},    // left
    {0, 16, 16, 16, 0, 1, 0, 1, 1, -2, 1, -2},  // centre
    {112, 0, 8, 16, 1, -1, 0, 1, 0, 1, 1, -2},  // right
    {8, 0, 8, 8, 0, 0, 1, -1, 0, 1, 0, 1},      // bottom-left
    {64, 0, 16, 8, 0, 1, 1, -1, 1, -2, 0, 1},   // bottom
    {48, 0, 8, 8, 1, -1, 1, -1, 0, 1, 0, 1},    // bottom-right
};

}  // namespace

ZOSDFrame::ZOSDFrame() : ZOSDIcon(Pieces) { m_layer = 2; }

void ZOSDFrame::SetFramePosition(float x, float y) {
  Change(m_x, x);
  Change(m_y, y);
}

void ZOSDFrame::SetFrameAnchor(s32 horizontal, s32 vertical, s32 horizontalOffset, s32 verticalOffset) {
  SetFrameHorizontal(horizontal, horizontalOffset);
  SetFrameVertical(vertical, verticalOffset);
}

void ZOSDFrame::SetFrameHorizontal(s32 anchor, s32 offset) {
  Change(m_horizontalAnchor, anchor);
  Change(m_horizontalOffset, offset);
}

void ZOSDFrame::SetFrameVertical(s32 anchor, s32 offset) {
  Change(m_verticalAnchor, anchor);
  Change(m_verticalOffset, offset);
}

void ZOSDFrame::Layout(ZViewBase* view, ZCAMERA* camera) {
  TakeLayoutSize(view);
  const float width = m_layoutWidth, height = m_layoutHeight;
  switch (m_horizontalAnchor) {
    case 1:
      m_x = float(m_horizontalOffset);
      break;
    case 2:
      m_x = width - float(m_width) - float(m_horizontalOffset);
      break;
    case 3:
      m_x = width * 0.5f - float(m_width / 2) + float(m_horizontalOffset);
      break;
    default:
      break;
  }
  switch (m_verticalAnchor) {
    case 1:
      m_y = float(m_verticalOffset);
      break;
    case 2:
      m_y = height - float(m_height) - float(m_verticalOffset);
      break;
    default:
      break;
  }
  for (int i = 0; i < Pieces && i < int(m_instances.size()); ++i) {
    const Piece& p = PieceTable[i];
    SetTextureRect(p.u, p.v, p.w, p.h, i);
    SetSizeAt(p.sw * m_width + p.tw * Border, p.sh * m_height + p.th * Border, i);
    SetHorizontalAnchor(0, 0, i);
    SetVerticalAnchor(0, 0, i);
    SetPosition(int(m_x + float(p.ax * m_width + p.bx * Border)),
                int(m_y + float(p.ay * m_height + p.by * Border)), i);
  }
  ZOSDIcon::Layout(view, camera);
}

void ZOSDFrame::Save(ZSaveGame* writer) {
  ZOSDIcon::Save(writer);
  writer->Write(m_x)->Write(m_y)->Write(m_width)->Write(m_height)->Write(m_horizontalAnchor);
  writer->Write(m_verticalAnchor)->Write(m_horizontalOffset)->Write(m_verticalOffset);
}

bool ZOSDFrame::Load(ZLoadGame* reader) {
  if (!ZOSDIcon::Load(reader)) return false;
  reader->ReadRecord(&m_x, &m_y, &m_width, &m_height, &m_horizontalAnchor, &m_verticalAnchor,
                     &m_horizontalOffset, &m_verticalOffset);
  // The corner becomes whole pixels in the layout: it must be a number in their range.
  const auto inRange = [](float v) { return v > -32768.0f && v < 32768.0f; };
  return !reader->HasFailed() && inRange(m_x) && inRange(m_y);
}
