/*
 * Moves a camera picture between a small rectangle and the whole TV area in answer to three
 * messages. A message sets m_state and attaches or detaches the camera when the picture appears or
 * goes; the frame update then moves m_t toward the end that m_state names and places the picture
 * through RectAt. OnInit has to run before messages arrive, since it looks up their ids, and
 * OnStart before the first Show, since it reads the TV area.
 */
#include "LWBackground/tvstudiocam.h"

#include <strings.h>

#include <cmath>

#include "LWBackground/levelobjectaids.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_TVStudioCam = TVStudioCam;
ZROUT_CLASSINFO(ZGEOM_TVStudioCam, "TVStudioCam", "ZGEOM", 0, 0x817);

void TVStudioCam::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_cameraRef = u32(reader->GetInt());
  m_setRef = u32(reader->GetInt());
  m_findByName = reader->GetBool();
  m_onTop = reader->GetBool();
  float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  reader->GetFloatArray(rect, 4);
  m_small = {rect[0], rect[1], rect[2], rect[3]};
}

void TVStudioCam::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<TVStudioCam*>(other);
  // A source of another class leaves these properties alone; m_state and m_t are not copied here.
  if (!source) return;
  m_cameraRef = source->m_cameraRef;
  m_setRef = source->m_setRef;
  m_findByName = source->m_findByName;
  m_onTop = source->m_onTop;
  m_small = source->m_small;
}

void TVStudioCam::OnInit() {
  m_hideMessage = LevelObjects::Message("StudioCam_Hide");
  m_smallMessage = LevelObjects::Message("StudioCam_Small");
  m_fullMessage = LevelObjects::Message("StudioCam_Full");
  m_state = StateHidden;
  if (ZGEOM* geom = GetAttachedGeom()) geom->SetHidden(true);
}

ZCAMERA* TVStudioCam::Camera() const {
  auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_cameraRef));
  if (!camera || !m_findByName) return camera;
  ZRenderDraw* window = FirstRenderWindow();
  if (!window) return nullptr;
  for (ZGEOM* root : window->GetRootGeoms()) {
    // The first root of that name decides, letter case aside: if it is no camera the result is
    // null and later roots are not tried.
    if (root && strcasecmp(root->GetShownName(), camera->GetShownName()) == 0)
      return dynamic_cast<ZCAMERA*>(root);
  }
  return nullptr;
}

void TVStudioCam::OnStart() {
  ZCAMERA* camera = Camera();
  if (camera) {
    if (ZRenderDraw* window = FirstRenderWindow()) window->RemoveRootGeom(camera);
    if (auto* set = dynamic_cast<ZGROUP*>(ZGEOM::GeomOf(m_setRef))) {
      camera->SetDrawRoomRef(m_setRef);
      set->ModifyGroupFlags(StudioSetFlag, 0);
      camera->SetCameraFlags(StudioCameraFlags, StudioCameraFlags);
    }
    if (m_onTop) {
      camera->SetLetterboxMode(OnTopDrawMode);
      camera->SetWindowListPriority(OnTopPriority);
    }
  }
  m_area = TVArea::Current();
}

void TVStudioCam::Show(ZCAMERA* camera, const ZViewRect& tv) {
  m_area.Place(camera, tv);
  if (ZRenderDraw* window = FirstRenderWindow()) window->AddRootGeom(camera, ShownPriority);
  camera->EnableRendering();
}

void TVStudioCam::Hide() {
  ZCAMERA* camera = Camera();
  if (camera) {
    if (ZRenderDraw* window = FirstRenderWindow()) window->RemoveRootGeom(camera);
    camera->DisableRendering();
  }
  m_state = StateHidden;
}

int TVStudioCam::OnMessage(u16 message, uword data) {
  (void)data;
  if (message == 0) return 0;
  if (message == m_hideMessage) {
    Hide();
  } else if (message == m_smallMessage) {
    // From full m_t stays, so a growth caught halfway shrinks from the size it has reached.
    if (m_state != StateFull) m_t = 0.0f;
    ZCAMERA* camera = m_state == StateHidden ? Camera() : nullptr;
    if (camera) Show(camera, m_small);
    // From full the picture shrinks in the frame updates.
    m_state = StateSmall;
  } else if (message == m_fullMessage) {
    if (m_state != StateSmall) m_t = FullT;
    ZCAMERA* camera = m_state == StateHidden ? Camera() : nullptr;
    if (camera) Show(camera, {0.0f, 0.0f, 1.0f, 1.0f});
    // From small the picture grows in the frame updates.
    m_state = StateFull;
  }
  return 0;
}

float TVStudioCam::Ease(float t) {
  if (t < 0.0f) return 0.0f;
  if (t <= 1.0f) return 0.75f * t;
  // At t = 1 both pieces give 0.75 with slope 0.75, so the speed does not jump; at FullT the sine
  // is 1, which gives 0.75 * 4/3 = 1 with slope 0.
  if (t < FullT) return 0.75f * (1.0f + std::sin(3.0f * (t - 1.0f)) / 3.0f);
  return 1.0f;
}

ZViewRect TVStudioCam::RectAt(float t) const {
  const float e = Ease(t);
  // With a small rectangle of 0.6, 0.6, 0.3, 0.3 and t = 1, e is 0.75 and s 0.5625, so x is 0.2625
  // and w 0.69375.
  const float s = e * e;
  return {(1.0f - s) * m_small.x, (1.0f - s) * m_small.y, m_small.w + (1.0f - m_small.w) * s,
          m_small.h + (1.0f - m_small.h) * s};
}

void TVStudioCam::OnFrameUpdate() {
  const float step = (SysInterface ? SysInterface->GetTimeDelta() : 0.0f) * TPerSecond;
  // m_t may pass either end by part of a step; Ease clamps it, so the rectangle still lands
  // exactly.
  if (m_state == StateFull && m_t < FullT)
    m_t += step;
  else if (m_state == StateSmall && m_t > 0.0f)
    m_t -= step;
  if (ZCAMERA* camera = Camera()) m_area.Place(camera, RectAt(m_t));
}
