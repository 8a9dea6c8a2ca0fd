// A window of fixed size onto a taller group of window objects. The area itself stays hidden: its
// subtree is drawn and picked only through a camera of its own, a copy of the window system's
// camera made when the area is first shown, whose view rectangle is the area's rectangle on the
// screen and which looks at the area's contents shifted by the scroll offset. An attached scrollbar
// drives the offset through its scrolled event, and follows it when the area is scrolled otherwise.
//
// The camera is owned by the area (deleted with it) and kept, like the scrollbar, as a GeomRef
// resolved at each use. The scroll offset is always a whole number of pixels.
#pragma once

#include "engine/zwindows/zcontrol.h"

class ZCAMERA;
class ZScrollbar;

class ZScrollArea : public ZCONTROL {
 public:
  static constexpr s32 DefaultPriority = 3000;
  static constexpr float ListenPriority = 10.0f;
  // Camera flag of the toolkit's own cameras.
  static constexpr u32 AreaCameraFlag = 0x8000;

  ZScrollArea(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZCONTROL(info, name, node) {}
  // Deletes the camera.
  ~ZScrollArea() override;

  // Overrides -----------------------------------------------------------------------------------------
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // The area stays hidden; showing it shows its contents through its camera, hiding takes the camera
  // off the screen.
  void SetHidden(bool on) override;
  // The control's reset; the area starts hidden.
  void Reset() override;
  // The control's set-up, then the scrollbar of the properties is attached.
  void PostInit() override;
  // Width, height, scrollbar.
  void ReadProperties(DBLK* block) override;
  void AddChild(ZBaseGeom* child, bool atFront = false, bool notifyEditor = true) override;
  // To its parents the area is its visible rectangle, its corner at its position.
  void GetBounds2D(ZVec3* centre, ZVec3* halfExtent) override;
  // The contents are shown moved up by the scroll offset.
  ZVec3 GetContentsShift() override { return {0.0f, -m_scroll, 0.0f}; }
  // Picked through its own camera, whose view starts at the area's corner: the contents are tested
  // where that view shows them, in the area's own frame moved up by the scroll offset.
  void Pick(ZWinPickQuery* query, const ZVec3& offset, const ZMat3& matrix) override;
  // The attached scrollbar's drag scrolls the contents.
  bool OnScrolled(u32 scrollbarRef, u32 fraction) override;

  // Scroll-area operations ----------------------------------------------------------------------------
  // Places the camera over the contents at the scroll offset; the scrollbar follows when asked.
  virtual void UpdateCamera(bool updateScrollbar);
  virtual void CreateCamera();
  // The camera draws and picks (named apart from the geom's Activate and Deactivate).
  virtual void ActivateCamera();
  virtual void DeactivateCamera();
  virtual void DeleteCamera();
  // The view rectangle, binding and priority of the camera.
  virtual void SetUpCamera(ZCAMERA* camera);
  // The scrollbar shows while the contents are at least as tall as the area and there is a camera.
  virtual void UpdateScrollbarVisibility();
  // Rounded up to a whole pixel; nothing when that is the offset already.
  virtual void SetScroll(float offset, bool updateScrollbar);
  virtual void SetHeight(s32 height);
  virtual void SetWidth(s32 width);
  virtual void SetSize(float width, float height);
  virtual void SetScrollbar(ZScrollbar* scrollbar);
  // The height of the contents in whole pixels.
  virtual s32 GetContentHeight();
  virtual void SetPriority(s32 priority);
  // Lays the camera out again (the area or a parent moved).
  void RefreshCamera() { SetUpCamera(GetCamera()); }

  // Accessors.
  ZCAMERA* GetCamera();
  ZScrollbar* GetScrollbar();
  float GetScroll() const { return m_scroll; }
  float GetWidth() const { return m_width; }
  float GetHeight() const { return m_height; }
  s32 GetPriority() const { return m_priority; }
  bool IsActive() const { return m_active != 0; }

 private:
  u32 m_scrollbarRef = 0;
  u32 m_cameraRef = 0;
  s32 m_priority = DefaultPriority;
  float m_width = 0.0f;
  float m_height = 0.0f;
  float m_scroll = 0.0f;
  u8 m_active = 0;
};

// The geom as a scroll area; null for any other geom.
ZScrollArea* AsScrollArea(ZGEOM* geom);
