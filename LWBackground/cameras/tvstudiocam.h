// The studio camera picture of the news broadcast: hidden, shown small (picture in picture) or grown
// to the whole TV area, on "StudioCam_Hide", "StudioCam_Small" and "StudioCam_Full". Showing from
// hidden is at once; between small and full the picture grows or shrinks over about 3 s along an
// eased curve. The camera renders only its studio set, attached to the render window while shown.
//
// The camera is looked up at every use: by its GeomRef, or with the find-by-name flag as the first
// camera of the render window with the same name. Nothing is saved.
#pragma once

#include "LWBackground/tvarea.h"
#include "engine/geomsbase/zroutinebase.h"

class ZRenderDraw;

class TVStudioCam : public ZRoutineBase {
 public:
  enum State : s32 { StateHidden = 0, StateSmall = 1, StateFull = 2 };
  // 1 + pi/6: where the growth curve reaches 1.
  static constexpr float FullT = 1.5235988f;
  static constexpr float TPerSecond = 0.5f;
  static constexpr float ShownPriority = 1500.0f;
  static constexpr float OnTopPriority = 2500.0f;
  static constexpr s32 OnTopDrawMode = 5;
  static constexpr u32 StudioCameraFlags = 0x218000;
  static constexpr u32 StudioSetFlag = 0x400;

  // Camera, studio set (GeomRefs), find-by-name flag, on-top flag, small rectangle (4 floats).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override;
  void OnStart() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;

  // The eased share of the growth at t: 0.75 t up to 1, then 0.75 (1 + sin(3 (t - 1)) / 3) up to
  // FullT, 1 beyond, 0 below 0.
  static float Ease(float t);
  // The picture's rectangle in TV fractions at t: the small one at 0, the whole area at FullT.
  ZViewRect RectAt(float t) const;

  s32 GetState() const { return m_state; }
  float GetT() const { return m_t; }

 private:
  ZCAMERA* Camera() const;
  void Show(ZCAMERA* camera, const ZViewRect& tv);
  void Hide();

  u32 m_cameraRef = 0;
  u32 m_setRef = 0;
  bool m_findByName = false;
  bool m_onTop = false;
  ZViewRect m_small = {0.0f, 0.0f, 1.0f, 1.0f};

  s32 m_state = StateHidden;
  float m_t = 0.0f;
  TVArea m_area;
  u16 m_hideMessage = 0;
  u16 m_smallMessage = 0;
  u16 m_fullMessage = 0;
};
