#include "LWBackground/zosdicon.h"

#include <cmath>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

ZOSDIcon::ZOSDIcon(int capacity) : ZOSDSpriteList(capacity) { m_layer = 3; }

void ZOSDIcon::Create(const ZOSDTexture* texture, int x, int y, int width, int height) {
  ZOSDSpriteList::Create(texture, x, y, width, height);
  m_placements.assign(size_t(m_capacity), Placement{});
}

void ZOSDIcon::ResetQuads() {
  ZOSDSpriteList::ResetQuads();
  for (ZSpriteQuad& quad : m_quads) quad.width = quad.height = 1.0f;
}

template <class Change>
void ZOSDIcon::ChangePlacements(int index, Change change) {
  int first, end;
  IndexRange(index, &first, &end);
  if (end > int(m_placements.size())) end = int(m_placements.size());
  for (int i = first; i < end; ++i) {
    Placement& placement = m_placements[size_t(i)];
    const Placement before = placement;
    change(placement);
    if (!(before == placement)) m_dirty = 1;
  }
}

void ZOSDIcon::SetPosition(int x, int y, int index) {
  ChangePlacements(index, [&](Placement& p) { p.x = s16(x), p.y = s16(y); });
}

void ZOSDIcon::SetAnchor(s32 horizontal, s32 vertical, int horizontalOffset, int verticalOffset, int index) {
  ChangePlacements(index, [&](Placement& p) {
    p.horizontalAnchor = horizontal, p.verticalAnchor = vertical;
    p.horizontalOffset = s16(horizontalOffset), p.verticalOffset = s16(verticalOffset);
  });
}

void ZOSDIcon::SetHorizontalAnchor(s32 anchor, int offset, int index) {
  ChangePlacements(index,
                   [&](Placement& p) { p.horizontalAnchor = anchor, p.horizontalOffset = s16(offset); });
}

void ZOSDIcon::SetVerticalAnchor(s32 anchor, int offset, int index) {
  ChangePlacements(index, [&](Placement& p) { p.verticalAnchor = anchor, p.verticalOffset = s16(offset); });
}

void ZOSDIcon::PlaceAt(int index, int x, int y, float scale, u32 colour) {
  if (index < 0 || index >= int(m_placements.size()) || index >= int(m_instances.size())) return;
  Placement& placement = m_placements[size_t(index)];
  const Placement placed = {s16(x), s16(y), 0, 0, 0, 0};
  if (!(placement == placed)) {
    placement = placed;
    m_dirty = 1;
  }
  const Instance& instance = m_instances[size_t(index)];
  if (instance.scaleX != scale || instance.scaleY != scale) SetScale(scale, index);
  m_quads[size_t(index)].colour = colour;
}

bool ZOSDIcon::TakeLayoutSize(ZViewBase* view) {
  float width = 0.0f, height = 0.0f;
  LayoutSize(view, &width, &height);
  if (width <= 0.0f || (width == m_layoutWidth && height == m_layoutHeight)) return false;
  m_layoutWidth = width;
  m_layoutHeight = height;
  return true;
}

namespace {

ZVec3 ScreenToPlane(ZCAMERA* camera, float x, float y, float depth) {
  ZVec3 out = {0.0f, 0.0f, depth};
  if (camera) camera->ScreenToView(&out, {x, y, depth});
  return out;
}

}  // namespace

void ZOSDIcon::Layout(ZViewBase* view, ZCAMERA* camera) {
  ZRenderDraw* window = view ? view->GetRenderWindow() : nullptr;
  TakeLayoutSize(view);
  const float width = m_layoutWidth, height = m_layoutHeight;
  if (width <= 0.0f || height <= 0.0f) return;
  float vertical = 1.0f, horizontal = 1.0f;
  if (window) window->GetScaleFactors(&vertical, &horizontal);
  m_planeOrigin = ScreenToPlane(camera, -0.5f, -0.5f, m_planeDepth);
  m_pixelStep = ScreenToPlane(camera, 1.0f / (width * horizontal), 1.0f / height, m_planeDepth);
  const float tw = TextureWidth(), th = TextureHeight();
  // The instances of a list mostly share their scale: the size on the plane is found once per scale.
  float sizedX = NAN, sizedY = NAN;
  ZVec3 size = {0.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < m_placements.size() && i < m_instances.size(); ++i) {
    const Instance& in = m_instances[i];
    const Placement& p = m_placements[i];
    ZSpriteQuad& quad = m_quads[i];
    if (in.scaleX != sizedX || in.scaleY != sizedY) {
      size = ScreenToPlane(camera, in.scaleX * tw / width, in.scaleY * th / height, m_planeDepth);
      sizedX = in.scaleX, sizedY = in.scaleY;
    }
    quad.width = size.x;
    quad.height = -size.y;
    const float rx = in.x, ry = in.y;
    float x = 0.0f, y = 0.0f;
    switch (p.horizontalAnchor) {
      case 0:
        x = tw * in.scaleX * 0.5f + float(p.x) - rx;
        break;
      case 1:
        x = tw * in.scaleX * 0.5f - rx + float(p.horizontalOffset);
        break;
      case 2:
        x = tw * in.scaleX * 0.5f + width - rx - float(in.baseWidth) * in.scaleX - float(p.horizontalOffset);
        break;
      case 3:
        x = (tw - float(in.baseWidth)) * 0.5f * in.scaleX + width * 0.5f + float(p.horizontalOffset) + rx;
        break;
      default:
        x = NAN;
        break;
    }
    switch (p.verticalAnchor) {
      case 0:
        y = th * in.scaleY * 0.5f + float(p.y) - ry;
        break;
      case 1:
        y = th * in.scaleY * 0.5f - ry + float(p.verticalOffset);
        break;
      case 2:
        y = th * in.scaleY * 0.5f + height - ry - float(in.baseHeight) * in.scaleY - float(p.verticalOffset);
        break;
      case 3:
        y = ((th - float(in.baseHeight)) * 0.5f * in.scaleY + float(p.verticalOffset) + ry) / vertical +
            height * 0.5f;
        break;
      default:
        y = NAN;
        break;
    }
    // Any other anchor leaves that axis where it was.
    if (!std::isnan(x)) quad.x = (x - 0.5f / horizontal) * m_pixelStep.x * horizontal;
    if (!std::isnan(y)) quad.y = (y - 0.5f) * m_pixelStep.y;
  }
}

u8 ZOSDIcon::Draw(ZViewBase* view, ZCAMERA* camera) {
  if (!m_record.quadCount || m_quads.empty()) return 0;
  // A view of another size (a window made larger, a split screen's part) lays it out anew.
  if (TakeLayoutSize(view)) m_dirty = 1;
  if (m_dirty) {
    Layout(view, camera);
    m_dirty = 0;
  }
  if (!m_visible || !view) return 0;
  view->DrawSpriteOnPlane(u32(m_texture), m_record, m_quads.data(), m_planeOrigin, u8(m_layer));
  return 1;
}

void ZOSDIcon::Save(ZSaveGame* writer) {
  ZOSDSpriteList::Save(writer);
  writer->Write(m_planeOrigin)->Write(s32(m_placements.size()));
  for (const Placement& p : m_placements) {
    writer->Write(p.x)->Write(p.y)->Write(p.horizontalAnchor)->Write(p.verticalAnchor);
    writer->Write(p.horizontalOffset)->Write(p.verticalOffset);
  }
}

bool ZOSDIcon::Load(ZLoadGame* reader) {
  if (!ZOSDSpriteList::Load(reader)) return false;
  s32 count = 0;
  reader->Read(&m_planeOrigin), reader->Read(&count);
  if (reader->HasFailed() || (count != 0 && count != m_capacity)) return false;
  m_placements.assign(size_t(count), Placement{});
  for (Placement& p : m_placements)
    reader->ReadRecord(&p.x, &p.y, &p.horizontalAnchor, &p.verticalAnchor, &p.horizontalOffset,
                       &p.verticalOffset);
  m_pixelStep = {0.0f, 0.0f, 0.0f};
  m_planeDepth = PlaneDepth;
  m_layoutWidth = m_layoutHeight = 0.0f;
  m_dirty = 1;
  return !reader->HasFailed();
}
