#include "LWBackground/zosdicon.h"

#include <algorithm>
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

ZOSDIcon::CameraProjection ZOSDIcon::ProjectionOf(ZCAMERA* camera) {
  if (!camera) return {};
  return {1u, camera->GetCameraFlags() & CAMFLAG_ORTHOGRAPHIC, camera->GetFocalFactor(), camera->GetScaleX(),
          camera->GetScaleY()};
}

void ZOSDIcon::Layout(ZViewBase* view, ZCAMERA* camera) {
  if (PlaceInPixels(view)) CarryOntoPlane(camera);
}

bool ZOSDIcon::PlaceInPixels(ZViewBase* view) {
  ZRenderDraw* window = view ? view->GetRenderWindow() : nullptr;
  TakeLayoutSize(view);
  if (m_layoutWidth <= 0.0f || m_layoutHeight <= 0.0f) return false;
  float vertical = 1.0f, horizontal = 1.0f;
  if (window) window->GetScaleFactors(&vertical, &horizontal);
  m_horizontalScale = horizontal;
  // Only the shown instances: the quads past them are not drawn.
  m_pixelPlaces.resize(std::min({size_t(m_shown), m_placements.size(), m_instances.size()}));
  m_placedShown = m_shown;
  for (size_t i = 0; i < m_pixelPlaces.size(); ++i)
    m_pixelPlaces[i] = PixelPlaceOf(m_instances[i], m_placements[i], vertical);
  m_carried = false;
  return true;
}

ZOSDIcon::PixelPlace ZOSDIcon::PixelPlaceOf(const Instance& in, const Placement& p, float vertical) const {
  const float width = m_layoutWidth, height = m_layoutHeight;
  const float tw = TextureWidth(), th = TextureHeight();
  const float rx = in.x, ry = in.y;
  PixelPlace place;
  place.width = in.scaleX * tw / width;
  place.height = in.scaleY * th / height;
  switch (p.horizontalAnchor) {
    case 0:
      place.x = tw * in.scaleX * 0.5f + float(p.x) - rx;
      break;
    case 1:
      place.x = tw * in.scaleX * 0.5f - rx + float(p.horizontalOffset);
      break;
    case 2:
      place.x =
          tw * in.scaleX * 0.5f + width - rx - float(in.baseWidth) * in.scaleX - float(p.horizontalOffset);
      break;
    case 3:
      place.x = (tw - float(in.baseWidth)) * 0.5f * in.scaleX + width * 0.5f + float(p.horizontalOffset) + rx;
      break;
    default:
      break;
  }
  switch (p.verticalAnchor) {
    case 0:
      place.y = th * in.scaleY * 0.5f + float(p.y) - ry;
      break;
    case 1:
      place.y = th * in.scaleY * 0.5f - ry + float(p.verticalOffset);
      break;
    case 2:
      place.y =
          th * in.scaleY * 0.5f + height - ry - float(in.baseHeight) * in.scaleY - float(p.verticalOffset);
      break;
    case 3:
      place.y = ((th - float(in.baseHeight)) * 0.5f * in.scaleY + float(p.verticalOffset) + ry) / vertical +
                height * 0.5f;
      break;
    default:
      break;
  }
  return place;
}

void ZOSDIcon::CarryOntoPlane(ZCAMERA* camera) {
  const float width = m_layoutWidth, height = m_layoutHeight, horizontal = m_horizontalScale;
  m_planeOrigin = ScreenToPlane(camera, -0.5f, -0.5f, m_planeDepth);
  m_pixelStep = ScreenToPlane(camera, 1.0f / (width * horizontal), 1.0f / height, m_planeDepth);
  const ZVec3 step = m_pixelStep;
  const float halfPixel = 0.5f / horizontal;
  // The instances of a list mostly share their size: the size on the plane is found once per size.
  float sizedX = NAN, sizedY = NAN;
  ZVec3 size = {0.0f, 0.0f, 0.0f};
  const PixelPlace* places = m_pixelPlaces.data();
  ZSpriteQuad* quads = m_quads.data();
  for (size_t i = 0, count = m_pixelPlaces.size(); i < count; ++i) {
    const PixelPlace& place = places[i];
    ZSpriteQuad& quad = quads[i];
    if (place.width != sizedX || place.height != sizedY) {
      size = ScreenToPlane(camera, place.width, place.height, m_planeDepth);
      sizedX = place.width, sizedY = place.height;
    }
    quad.width = size.x;
    quad.height = -size.y;
    // An axis its anchor does not place stays where it was.
    if (!std::isnan(place.x)) quad.x = (place.x - halfPixel) * step.x * horizontal;
    if (!std::isnan(place.y)) quad.y = (place.y - 0.5f) * step.y;
  }
  m_carriedWith = ProjectionOf(camera);
  m_carried = true;
}

u8 ZOSDIcon::Draw(ZViewBase* view, ZCAMERA* camera) {
  if (!m_record.quadCount || m_quads.empty()) return 0;
  // A view of another size (a window made larger, a split screen's part) lays it out anew.
  if (TakeLayoutSize(view)) m_dirty = 1;
  // Only the shown instances are laid out: more shown than laid out lays the list out again.
  if (m_shown > m_placedShown) m_dirty = 1;
  if (m_dirty) {
    Layout(view, camera);
    m_dirty = 0;
  } else if (m_carried && !(ProjectionOf(camera) == m_carriedWith)) {
    CarryOntoPlane(camera);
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
  m_pixelPlaces.clear();
  m_placedShown = 0;
  m_carried = false;
  m_dirty = 1;
  return !reader->HasFailed();
}
