/*
 * Picks the most visible light of a list each frame and sends its record to a group of flare
 * elements. OnInit publishes the window's ref as a scene value, through which LensFlareLights
 * finds it and sends the list; the list must arrive after OnInit, which clears it. OnFrameUpdate
 * evaluates each light for view edge, spot cone and occlusion and keeps the best in m_best. The
 * message goes out even when no light shows, which is what lets the elements fade out.
 */
#include "LWBackground/lensflarecontrol.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/levelobjectaids.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zcoliline.h"

// The level data names the class by its owner and short name.
using ZWINDOW_LensFlareControl = LensFlareControl;
ZROUT_CLASSINFO(ZWINDOW_LensFlareControl, "LensFlareControl", "ZWINDOW", 0, 0x35);

namespace {

const char* const ControllerNames[] = {"rLensFlareController", "rLensFlareController2",
                                       "rLensFlareController3", "rLensFlareController4"};

}  // namespace

// The range check keeps a view index from the level data from reading outside the table; OnInit
// does not publish a controller whose name is null.
const char* LensFlareControllerName(s32 view) {
  return view >= 0 && view < 4 ? ControllerNames[view] : nullptr;
}

void LensFlareControl::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_template = u32(reader->GetInt());
  m_view = reader->GetInt();
  m_firstWindowCamera = reader->GetBool();
}

void LensFlareControl::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<LensFlareControl*>(other);
  if (!source) return;
  m_template = source->m_template;
  m_view = source->m_view;
  m_firstWindowCamera = source->m_firstWindowCamera;
}

void LensFlareControl::OnInit() {
  ZGEOM* owner = GetAttachedGeom();
  ZEngineDataBase* database = EngineDataBase();
  if (!owner || !database) return;
  if (const char* name = LensFlareControllerName(m_view))
    database->GetSceneCom()->SetLongTyped(name, s32(ZGEOM::RefOf(owner)), COMTYPE_GEOMREF);
  m_update = LevelObjects::Message("LensFlare_Update");
  m_setLights = LevelObjects::Message("LensFlare_SetLights");
  m_setCamera = LevelObjects::Message("LensFlare_SetMainCamera");
  // The window itself is the group unless a template can be copied below, so flare elements placed
  // directly under the window work as well.
  m_group = ZGEOM::RefOf(owner);
  ZGEOM* flareTemplate = ZGEOM::GeomOf(m_template);
  auto* parent = dynamic_cast<ZGROUP*>(owner);
  if (flareTemplate && parent && flareTemplate->GetNode()) {
    const ZMat3 mat = flareTemplate->GetNode()->GetMat();
    const ZVec3 pos = flareTemplate->GetNode()->GetPos();
    // The copy takes the template's own local matrix and position, now relative to this window, so
    // each controller drives its own set of elements.
    if (ZGEOM* copy = flareTemplate->DuplicateAndInit(parent, &mat, &pos, nullptr, nullptr, nullptr, true)) {
      copy->Activate();
      copy->SetHidden(false);
      m_group = ZGEOM::RefOf(copy);
    }
  }
  m_lights = 0;
  m_frame = 0;
}

// The data of both messages is a GeomRef, resolved only when a frame needs it.
int LensFlareControl::OnMessage(u16 message, uword data) {
  if (message == 0) return 0;
  if (message == m_setLights)
    m_lights = u32(data);
  else if (message == m_setCamera)
    m_camera = u32(data);
  return 0;
}

// The camera is either the root geom of the first render window or the one set by message or
// SetMainCamera. Null when the ref does not lead to a camera.
ZCAMERA* LensFlareControl::ViewCamera() const {
  if (!m_firstWindowCamera) return dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_camera));
  ZRenderDraw* window = FirstRenderWindow();
  return window ? dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(window->GetRootGeom(0))) : nullptr;
}

// Coordinates are measured from the view centre, so the edges lie at half the width and height.
// The larger overshoot counts: with w at 1 and x at 0.515 it is 0.015, which leaves about half the
// intensity. The slope is 1 / EdgeFade, so the value reaches 0 just where the cut-off begins.
float LensFlareControl::EdgeIntensity(float x, float y, float w, float h) {
  const float ax = std::fabs(x), ay = std::fabs(y);
  if (!(ax > w * 0.5f) && !(ay >= h * 0.5f)) return 1.0f;
  const float d = std::max(ax - w * 0.5f, ay - h * 0.5f);
  return d < EdgeFade ? 1.0f - 33.333336f * d : 0.0f;
}

// Other kinds of light are not limited here. For a spot light the angle between its axis, row 0 of
// its world matrix, and the direction to the camera must stay below the fall-off angle, and the
// camera must be within the far range.
bool LensFlareControl::SpotHides(ZGEOM* light, const ZVec3& lightPos, const ZVec3& cameraPos) {
  auto* spot = dynamic_cast<ZSPOTLIGHT*>(light);
  if (!spot) return false;
  ZVec3 v = cameraPos - lightPos;
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A camera exactly at the light keeps a zero vector instead of dividing by zero.
  if (length > 0.0f) v = v * (1.0f / length);
  ZMat3 mat;
  ZVec3 pos;
  spot->GetWorldMatPos(&mat, &pos);
  const ZVec3& d = mat.r[0];
  // Rounding can push the product of two unit vectors slightly past 1, for which acos has no
  // result.
  const float cosine = std::clamp(v.x * d.x + v.y * d.y + v.z * d.z, -1.0f, 1.0f);
  if (std::acos(cosine) >= spot->GetFallOffAngle()) return true;
  return spot->GetFarRange() < length;
}

// Without a root group there is nothing to test against and the light counts as visible.
bool LensFlareControl::Occluded(const ZVec3& from, const ZVec3& to) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root) return false;
  ZColiLine line;
  line.start = from;
  // The full offset to the light, not a unit direction, so the line ends at the light.
  line.delta = to - from;
  return root->CollideQueryWithRenderer(&line, 0, OccluderClassMask, uword(-1), 1, 1);
}

LensFlareRecord LensFlareControl::Evaluate(ZCAMERA* camera, ZGEOM* light) {
  LensFlareRecord record = {};
  const ZVec3 lightPos = WorldPositionOf(light);
  const ZVec3 view = camera->WorldToLocalPoint(lightPos);
  const ZViewRect rect = camera->GetViewRect();
  record.rectX = rect.x, record.rectY = rect.y, record.rectW = rect.w, record.rectH = rect.h;
  // A light behind the camera would project through the centre of the view: it casts no flare.
  if (!(view.z > 0.0f)) return record;
  ZVec3 screen;
  camera->ProjectToScreen(&screen, view);
  record.x = screen.x * rect.w;
  record.y = screen.y * rect.w;
  float intensity = EdgeIntensity(record.x, record.y, rect.w, rect.h);
  const ZVec3 cameraPos = WorldPositionOf(camera);
  // Each test runs only while the light still counts, so the scene query is spared for lights
  // already ruled out.
  if (intensity != 0.0f && SpotHides(light, lightPos, cameraPos)) intensity = 0.0f;
  if (intensity != 0.0f && Occluded(cameraPos, lightPos)) intensity = 0.0f;
  record.intensity = intensity;
  return record;
}

void LensFlareControl::OnFrameUpdate() {
  if (!m_lights) return;
  // Cleared before the camera check, so a frame without a camera does not leave the previous light
  // in GetBest.
  m_best = {};
  ZCAMERA* camera = ViewCamera();
  if (!camera) {
    SysCom->SetSource(ZSRC)->Printf("No maincam for LensFlare controller");
    return;
  }
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_lights));
  ++m_frame;
  const int count = list ? list->GetMemberCount() : 0;
  for (int i = 0; i < count; ++i) {
    ZGEOM* light = ZGEOM::GeomOf(list->GetMember(i));
    if (!light) continue;
    const LensFlareRecord record = Evaluate(camera, light);
    // The strict comparison keeps the first of equal lights and ignores those of intensity 0, so
    // with none visible the whole record stays zero, view rectangle included.
    if (record.intensity > m_best.intensity) m_best = record;
  }
  ZGEOM* group = ZGEOM::GeomOf(m_group);
  if (!group) return;
  // The scope has to stay alive until the message has been delivered, as the elements read the
  // record through it.
  ZMsgRecord<LensFlareRecord> scope(&m_best);
  // The posted form reaches the group's children too, where the flare elements are.
  group->ReceivePostedMessage(m_update, scope.Data(), GetAttachedGeom());
}
