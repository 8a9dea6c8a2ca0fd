// Instances placed on the screen by anchor rules (per axis: 0 absolute position, 1 offset from the
// left or top edge, 2 offset from the right or bottom edge to the instance's far side, 3 centred and
// shifted by the offset) and drawn on a plane in front of the camera. The layout has two steps: the
// shown instances are placed in the view's pixels after a change of a placement, an instance, the
// shown count or the view's size; the pixels are carried onto the plane after that and whenever the
// camera's projection is not the one they were carried with (a new field of view moves the plane,
// not the pixels). A list refilled whenever its camera moves is placed and carried in one step
// (PlaceAll). Quads past the shown count keep what they held.
#pragma once

#include <cmath>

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
  // What the plane's coordinates read of the camera; all zero without one.
  struct CameraProjection {
    u32 hasCamera = 0, orthographic = 0;
    float focal = 0.0f, scaleX = 0.0f, scaleY = 0.0f;
    bool operator==(const CameraProjection&) const = default;
  };
  static CameraProjection ProjectionOf(ZCAMERA* camera);
  // An instance's place by its centre in pixels from the top-left corner, its scale and colour.
  struct PixelIcon {
    float x, y;
    float scale;
    u32 colour;
  };

  explicit ZOSDIcon(int capacity);

  u8 Draw(ZViewBase* view, ZCAMERA* camera) override;
  // On the camera's plane at the plane's origin.
  bool KeepDraw(ZOSDSpriteDraw* draw) const override;
  bool Load(ZLoadGame* reader) override;
  void Save(ZSaveGame* writer) override;
  void Create(const ZOSDTexture* texture, int x, int y, int width, int height) override;
  void ResetQuads() override;
  // Nothing to do: the draw carries the layout onto the plane of the projection it is drawn with.
  void CameraChanged() override {}
  virtual void SetPosition(int x, int y, int index);
  // Places the instances in the view's pixels and carries them onto the camera's plane.
  virtual void Layout(ZViewBase* view, ZCAMERA* camera);

  void SetAnchor(s32 horizontal, s32 vertical, int horizontalOffset, int verticalOffset, int index);
  void SetHorizontalAnchor(s32 anchor, int offset, int index);
  void SetVerticalAnchor(s32 anchor, int offset, int index);
  // Instance index (one in range; no -1) at the pixel from the top-left corner, with the scale and
  // colour: a new place or scale has the list laid out again, a new colour does not.
  void PlaceAt(int index, int x, int y, float scale, u32 colour);
  // Shows the first count instances (at most the capacity), each placed as PlaceAt places it, and
  // lays them out and carries them onto the camera's plane at once, as this class's Layout would at
  // the next draw. Without a view size they are only placed, and laid out when a view with a size
  // draws them.
  void PlaceAll(ZViewBase* view, ZCAMERA* camera, const PixelIcon* icons, int count);
  const Placement& GetPlacement(int index) const { return m_placements[size_t(index)]; }
  const ZVec3& GetPlaneOrigin() const { return m_planeOrigin; }

 protected:
  // Changes the placements the index names; dirty when any of them changed.
  template <class Change>
  void ChangePlacements(int index, Change change);
  // The view's size (ZOSDWidget::LayoutSize), kept for the layout; true when it changed since.
  bool TakeLayoutSize(ZViewBase* view);

  // An instance laid out in the view's pixels: its centre (NaN on an axis whose anchor leaves the
  // quad where it was) and its size in fractions of the view.
  struct PixelPlace {
    float x = NAN, y = NAN;
    float width = 0.0f, height = 0.0f;
  };
  // Takes the view's size and scale for placing the shown instances in pixels (vertical: the
  // window's vertical HUD scale); false when the view has no size.
  bool StartPlacing(ZViewBase* view, float* vertical);
  // False when the view has no size: nothing is placed.
  bool PlaceInPixels(ZViewBase* view);
  PixelPlace PixelPlaceOf(const Instance& instance, const Placement& placement, float vertical) const;
  // The parts of a pixel place: the size alone (x and y NaN), and the centre on each axis.
  PixelPlace PixelSizeOf(const Instance& instance) const;
  float PixelCentreX(const Instance& instance, const Placement& placement) const;
  float PixelCentreY(const Instance& instance, const Placement& placement, float vertical) const;
  // The quads' places and sizes on the plane from the pixel places, through the camera.
  void CarryOntoPlane(ZCAMERA* camera);
  // Carries pixel places onto the plane of a camera's projection, read once for a whole list.
  class PlaneCarrier;

  ZVec3 m_planeOrigin = {0.0f, 0.0f, 0.0f};
  ZVec3 m_pixelStep = {0.0f, 0.0f, 0.0f};
  float m_planeDepth = PlaneDepth;
  float m_layoutWidth = 0.0f;
  float m_layoutHeight = 0.0f;
  float m_horizontalScale = 1.0f;  // the window's horizontal HUD scale of the pixel places
  std::vector<Placement> m_placements;
  std::vector<PixelPlace> m_pixelPlaces;
  s32 m_placedShown = 0;           // the shown count the pixel places were made for
  CameraProjection m_carriedWith;  // the projection the quads were carried onto the plane with
  bool m_carried = false;          // false: the pixel places are newer than the quads
};
