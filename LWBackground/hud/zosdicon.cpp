/*
 * Turns anchor rules into quads on a plane in front of the camera. Setters change placements and
 * mark the list dirty; the next Draw then computes pixel places and carries them through the
 * camera's projection into the quads. If only the projection has changed, Draw repeats the second
 * step from the kept pixel places. PlaceAll does both steps at once for lists refilled in bulk.
 * The pixel places, the layout size and the projection last used are working state that Load
 * clears and the next layout rebuilds.
 */
#include "LWBackground/zosdicon.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/zosddrawcache.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

ZOSDIcon::ZOSDIcon(int capacity) : ZOSDSpriteList(capacity) { m_layer = 3; }

void ZOSDIcon::Create(const ZOSDTexture* texture, int x, int y, int width, int height) {
  ZOSDSpriteList::Create(texture, x, y, width, height);
  // One placement per instance of the capacity, all back at absolute position 0, 0. Before this
  // the list is empty and the placement setters change nothing.
  m_placements.assign(size_t(m_capacity), Placement{});
}

void ZOSDIcon::ResetQuads() {
  ZOSDSpriteList::ResetQuads();
  for (ZSpriteQuad& quad : m_quads) quad.width = quad.height = 1.0f;
}

template <class Change>
void ZOSDIcon::ChangePlacements(int index, Change change) {
  // The index may name one instance or a range of them. The end is cut to the placements that
  // exist, which may be none.
  int first, end;
  IndexRange(index, &first, &end);
  if (end > int(m_placements.size())) end = int(m_placements.size());
  for (int i = first; i < end; ++i) {
    Placement& placement = m_placements[size_t(i)];
    const Placement before = placement;
    change(placement);
    // Setting the same values again costs no new layout, so callers may repeat their setters every
    // frame.
    if (!(before == placement)) MarkDirty();
  }
}

void ZOSDIcon::SetPosition(int x, int y, int index) {
  // Positions and offsets are stored in 16 bits, so values outside -32768 to 32767 do not survive
  // the cast.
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
  // Both anchors go back to 0 with no offsets, so an anchor set earlier no longer acts on this
  // instance.
  const Placement placed = {s16(x), s16(y), 0, 0, 0, 0};
  if (!(placement == placed)) {
    placement = placed;
    MarkDirty();
  }
  const Instance& instance = m_instances[size_t(index)];
  if (instance.scaleX != scale || instance.scaleY != scale) SetScale(scale, index);
  // The colour goes straight into the quad, which the layout does not recolour, so no new layout
  // is needed.
  SetQuadColour(index, colour);
}

bool ZOSDIcon::TakeLayoutSize(ZViewBase* view) {
  float width = 0.0f, height = 0.0f;
  LayoutSize(view, &width, &height);
  // A view without a width keeps the last size taken, so earlier pixel places stay valid until a
  // view with another size comes.
  if (width <= 0.0f || (width == m_layoutWidth && height == m_layoutHeight)) return false;
  m_layoutWidth = width;
  m_layoutHeight = height;
  return true;
}

// Without a camera the result is all zeros. hasCamera keeps that apart from a real camera, so
// gaining or losing one also counts as a change of projection.
ZOSDIcon::CameraProjection ZOSDIcon::ProjectionOf(ZCAMERA* camera) {
  if (!camera) return {};
  return {1u, camera->GetCameraFlags() & CAMFLAG_ORTHOGRAPHIC, camera->GetFocalFactor(), camera->GetScaleX(),
          camera->GetScaleY()};
}

void ZOSDIcon::Layout(ZViewBase* view, ZCAMERA* camera) {
  NoteChange();
  if (PlaceInPixels(view)) CarryOntoPlane(camera);
}

bool ZOSDIcon::StartPlacing(ZViewBase* view, float* vertical) {
  ZRenderDraw* window = view ? view->GetRenderWindow() : nullptr;
  TakeLayoutSize(view);
  if (m_layoutWidth <= 0.0f || m_layoutHeight <= 0.0f) return false;
  float horizontal = 1.0f;
  *vertical = 1.0f;
  // Without a window both factors stay 1 and the HUD scale has no effect.
  if (window) window->GetScaleFactors(vertical, &horizontal);
  m_horizontalScale = horizontal;
  // Only the shown instances: the quads past them are not drawn.
  m_pixelPlaces.resize(std::min({size_t(m_shown), m_placements.size(), m_instances.size()}));
  // Draw compares this with the shown count to find instances that have no pixel place yet.
  m_placedShown = m_shown;
  // The quads still hold the old places. PlaneCarrier sets this again when the new ones are
  // carried over.
  m_carried = false;
  return true;
}

bool ZOSDIcon::PlaceInPixels(ZViewBase* view) {
  float vertical = 1.0f;
  if (!StartPlacing(view, &vertical)) return false;
  for (size_t i = 0; i < m_pixelPlaces.size(); ++i)
    m_pixelPlaces[i] = PixelPlaceOf(m_instances[i], m_placements[i], vertical);
  return true;
}

ZOSDIcon::PixelPlace ZOSDIcon::PixelPlaceOf(const Instance& in, const Placement& p, float vertical) const {
  PixelPlace place = PixelSizeOf(in);
  place.x = PixelCentreX(in, p);
  place.y = PixelCentreY(in, p, vertical);
  return place;
}

ZOSDIcon::PixelPlace ZOSDIcon::PixelSizeOf(const Instance& in) const {
  PixelPlace place;
  // A fraction of the view, not pixels: a 64 pixel texture at scale 0.5 in a view 640 wide gives
  // 0.05. StartPlacing has already turned away a size of 0, which would divide by zero here.
  place.width = in.scaleX * TextureWidth() / m_layoutWidth;
  place.height = in.scaleY * TextureHeight() / m_layoutHeight;
  return place;
}

// Inline, as is PixelCentreY: a list refilled every frame its camera moves places each shown icon
// with both.
inline float ZOSDIcon::PixelCentreX(const Instance& in, const Placement& p) const {
  // The quad covers the whole texture, while anchors 2 and 3 align the instance's base width, so
  // the result is the texture's centre. With a texture and base width of 64, scale 1, a view 640
  // wide and an offset of 10, anchor 2 gives 32 + 640 - 64 - 10 = 598: the icon spans 566 to 630
  // and ends 10 pixels from the right edge.
  const float width = m_layoutWidth, tw = TextureWidth(), rx = in.x;
  switch (p.horizontalAnchor) {
    case 0:
      return tw * in.scaleX * 0.5f + float(p.x) - rx;
    case 1:
      return tw * in.scaleX * 0.5f - rx + float(p.horizontalOffset);
    case 2:
      return tw * in.scaleX * 0.5f + width - rx - float(in.baseWidth) * in.scaleX - float(p.horizontalOffset);
    case 3:
      return (tw - float(in.baseWidth)) * 0.5f * in.scaleX + width * 0.5f + float(p.horizontalOffset) + rx;
    default:
      return NAN;
  }
}

inline float ZOSDIcon::PixelCentreY(const Instance& in, const Placement& p, float vertical) const {
  const float height = m_layoutHeight, th = TextureHeight(), ry = in.y;
  switch (p.verticalAnchor) {
    case 0:
      return th * in.scaleY * 0.5f + float(p.y) - ry;
    case 1:
      return th * in.scaleY * 0.5f - ry + float(p.verticalOffset);
    case 2:
      return th * in.scaleY * 0.5f + height - ry - float(in.baseHeight) * in.scaleY - float(p.verticalOffset);
    // Only the centred anchor divides by the vertical scale, and only the distance from the
    // middle: with texture and base height equal, an offset of 50 at scale 1.25 in a view 480 high
    // gives 50 / 1.25 + 240 = 280.
    case 3:
      return ((th - float(in.baseHeight)) * 0.5f * in.scaleY + float(p.verticalOffset) + ry) / vertical +
             height * 0.5f;
    default:
      return NAN;
  }
}

// Carries pixel places onto the plane in front of a camera, through its projection read once. The
// instances of a list mostly share their size: the size on the plane is found once per size.
class ZOSDIcon::PlaneCarrier {
 public:
  // Puts the icon's plane where the camera's projection has it now.
  PlaneCarrier(ZOSDIcon* icon, ZCAMERA* camera)
      : m_hasCamera(camera != nullptr),
        m_projection(camera ? camera->GetScreenProjection() : ZScreenProjection{}),
        m_depth(icon->m_planeDepth),
        m_horizontal(icon->m_horizontalScale),
        m_halfPixel(0.5f / m_horizontal) {
    // The origin is the view's corner at fractions -0.5, -0.5, and the step is what one pixel
    // measures on the plane. Both use the icon's layout size and horizontal scale, so StartPlacing
    // must have succeeded before a carrier is made.
    icon->m_planeOrigin = ToPlane(-0.5f, -0.5f);
    icon->m_pixelStep = ToPlane(1.0f / (icon->m_layoutWidth * m_horizontal), 1.0f / icon->m_layoutHeight);
    // Recorded together with the carried flag, so Draw can tell when the camera no longer matches
    // the quads.
    icon->m_carriedWith = ProjectionOf(camera);
    icon->m_carried = true;
    m_step = icon->m_pixelStep;
  }

  // Horizontally the half pixel is divided by the scale and the result multiplied by it, so half a
  // step is taken off at any scale: at scale 2, (x - 0.25) * 2 equals 2x - 0.5.
  void Carry(const PixelPlace& place, ZSpriteQuad* quad) {
    if (place.width != m_sizedX || place.height != m_sizedY) {
      m_size = ToPlane(place.width, place.height);
      m_sizedX = place.width, m_sizedY = place.height;
    }
    quad->width = m_size.x;
    quad->height = -m_size.y;
    // An axis its anchor does not place stays where it was.
    if (!std::isnan(place.x)) quad->x = (place.x - m_halfPixel) * m_step.x * m_horizontal;
    if (!std::isnan(place.y)) quad->y = (place.y - 0.5f) * m_step.y;
  }

 private:
  ZVec3 ToPlane(float x, float y) const {
    // Without a camera sizes and steps become zero, so the quads collapse to nothing.
    return m_hasCamera ? m_projection.ToView(x, y, m_depth) : ZVec3{0.0f, 0.0f, m_depth};
  }

  bool m_hasCamera;
  ZScreenProjection m_projection;
  // m_halfPixel is initialised from m_horizontal, so it must stay declared after it.
  float m_depth, m_horizontal, m_halfPixel;
  ZVec3 m_step = {0.0f, 0.0f, 0.0f};
  // NaN differs from every number, so the first Carry always computes the size.
  float m_sizedX = NAN, m_sizedY = NAN;
  ZVec3 m_size = {0.0f, 0.0f, 0.0f};
};

void ZOSDIcon::CarryOntoPlane(ZCAMERA* camera) {
  NoteChange();
  PlaneCarrier carrier(this, camera);
  for (size_t i = 0, count = m_pixelPlaces.size(); i < count; ++i)
    carrier.Carry(m_pixelPlaces[i], &m_quads[i]);
}

void ZOSDIcon::PlaceAll(ZViewBase* view, ZCAMERA* camera, const PixelIcon* icons, int count) {
  NoteChange();
  // The count must be set first, because StartPlacing sizes the pixel places by it. The icons
  // array must hold at least as many entries as are then shown.
  SetShownCount(count);
  float vertical = 1.0f;
  if (!StartPlacing(view, &vertical)) {
    for (int i = 0; i < m_shown; ++i)
      PlaceAt(i, int(icons[i].x), int(icons[i].y), icons[i].scale, icons[i].colour);
    return;
  }
  // The shown instances past the placements or instances are not placed (PlaceAt's rule). The icons
  // of a list mostly share their scale: their size is found once per scale.
  PlaneCarrier carrier(this, camera);
  float sizedScale = NAN;
  PixelPlace sized;
  PixelPlace* places = m_pixelPlaces.data();
  ZSpriteQuad* quads = m_quads.data();
  for (size_t i = 0, placed = m_pixelPlaces.size(); i < placed; ++i) {
    const PixelIcon& icon = icons[i];
    Placement& placement = m_placements[i];
    // Fractions are dropped as in PlaceAt: 12.9 becomes 12.
    placement = {s16(int(icon.x)), s16(int(icon.y)), 0, 0, 0, 0};
    const Instance& instance = m_instances[i];
    if (instance.scaleX != icon.scale || instance.scaleY != icon.scale) SetScale(icon.scale, int(i));
    // Written as a negated equality so that the NaN start value counts as different. The instance
    // is a reference, so the size is found from the scale just set above.
    if (!(icon.scale == sizedScale)) {
      sized = PixelSizeOf(instance);
      sizedScale = icon.scale;
    }
    PixelPlace& pixels = places[i];
    pixels = {PixelCentreX(instance, placement), PixelCentreY(instance, placement, vertical), sized.width,
              sized.height};
    quads[i].colour = icon.colour;
    carrier.Carry(pixels, &quads[i]);
  }
  // The calls above may have marked the list dirty, but it is now laid out. Left set, the flag
  // would make the next Draw repeat the work.
  m_dirty = 0;
}

u8 ZOSDIcon::Draw(ZViewBase* view, ZCAMERA* camera) {
  if (!m_record.quadCount || m_quads.empty()) return 0;
  // A view of another size (a window made larger, a split screen's part) lays it out anew.
  if (TakeLayoutSize(view)) m_dirty = 1;
  // Only the shown instances are laid out: more shown than laid out lays the list out again.
  if (m_shown > m_placedShown) m_dirty = 1;
  // A full layout ends by carrying the quads, so the projection needs checking only when the list
  // is not dirty.
  if (m_dirty) {
    Layout(view, camera);
    m_dirty = 0;
  } else if (m_carried && !(ProjectionOf(camera) == m_carriedWith)) {
    CarryOntoPlane(camera);
  }
  // Tested after the layout, so a hidden list is kept up to date and can be shown without catching
  // up.
  if (!m_visible || !view) return 0;
  view->DrawSpriteOnPlane(u32(m_texture), m_record, m_quads.data(), m_planeOrigin, u8(m_layer));
  return 1;
}

bool ZOSDIcon::KeepDraw(ZOSDSpriteDraw* draw) const {
  *draw = {m_quads.data(), m_record, ZMat3{}, m_planeOrigin, u32(m_texture), u8(m_layer), true};
  return true;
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
  // A list has either no placements, when it was never created, or one per instance of its
  // capacity. Any other count is refused before it can size the vector.
  if (reader->HasFailed() || (count != 0 && count != m_capacity)) return false;
  m_placements.assign(size_t(count), Placement{});
  for (Placement& p : m_placements)
    reader->ReadRecord(&p.x, &p.y, &p.horizontalAnchor, &p.verticalAnchor, &p.horizontalOffset,
                       &p.verticalOffset);
  // What follows is derived from a view and camera and is not saved. With the layout size at zero,
  // the first view that has a size counts as changed.
  m_pixelStep = {0.0f, 0.0f, 0.0f};
  m_planeDepth = PlaneDepth;
  m_layoutWidth = m_layoutHeight = 0.0f;
  m_pixelPlaces.clear();
  m_placedShown = 0;
  m_carried = false;
  MarkDirty();
  return !reader->HasFailed();
}
