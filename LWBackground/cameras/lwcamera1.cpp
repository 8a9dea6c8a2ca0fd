// The hero's game camera: class record, activation, the frame, offsets and aim view, zoom and the
// saved record. The box pass is in lwcamera1boxes.cpp, the probes in lwcamera1probes.cpp.
#include "LWBackground/lwcamera1.h"

#include <algorithm>
#include <limits>

#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwhero.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

using ZCAMERA_LWCamera1 = LWCamera1;
ZROUT_CLASSINFO(ZCAMERA_LWCamera1, "LWCamera1", "ZCAMERA", 0, 0x37);

namespace {

constexpr float OneDegree = 0.017453292f;
constexpr float StillMagnitude = 0.05f;
constexpr float FirstPersonUp = -15.0f, FirstPersonBack = -1.0f;

bool Finite(const ZVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const ZMat3& m) { return Finite(m.r[0]) && Finite(m.r[1]) && Finite(m.r[2]); }

// The aim view's settings of a pointer mode.
struct AimViewMode {
  s32 mode;
  float smoothing;     // < 0: kept
  float aimDistance;   // < 0: kept
  float side, up;      // NaN: kept
  float viewAngle;     // < 0: kept; 0: the default view angle
  float offSmoothing;  // the smoothing time with the aim view off
};

constexpr float Kept = -1.0f;
// Negative offsets are real settings, such as the -4 of mode 7, so -1 cannot mark a kept offset.
// NaN equals nothing, itself included, and must be tested with isnan.
constexpr float KeptOffset = std::numeric_limits<float>::quiet_NaN();
constexpr float DefaultAngle = 0.0f;
constexpr s32 ScopeMode = 4, MountedGunMode = 5;

constexpr AimViewMode AimViewModes[] = {
    {4, 0.25f, 2.0f, 0.0f, 10.0f, Kept, 0.5f},
    {5, 0.5f, 200.0f, 0.0f, 10.0f, Kept, 1.0f},
    {7, Kept, Kept, KeptOffset, -4.0f, Kept, 1.0f},
    {8, Kept, Kept, KeptOffset, KeptOffset, DefaultAngle, 1.0f},
    {12, 0.25f, 2.0f, 0.0f, 10.0f, 0.17453294f, 0.25f},
};
// Every other mode in the aim view.
constexpr AimViewMode OtherAimViewMode = {-1, Kept, Kept, KeptOffset, KeptOffset, 0.5585054f, 1.0f};

// A mode without a row gets the shared fallback, so the result is a valid row for any number.
const AimViewMode& AimViewModeOf(s32 mode) {
  for (const AimViewMode& row : AimViewModes)
    if (row.mode == mode) return row;
  return OtherAimViewMode;
}

}  // namespace

LWCamera1::LWCamera1() {
  // The base constructor has already set its own radius of 10 and a distance of 100000; this
  // camera works with 5 and 1500.
  m_probeRadius = ProbeRadius;
  ClearHits(ProbeReach);
  CreateTestCamVariable();
}

LWCamera1::~LWCamera1() { ReleaseTestCamVariable(); }

// ---- Activation --------------------------------------------------------------------------------

void LWCamera1::OnInit() {
  LWCam::OnInit();
  // Must follow the base's initialisation, which resets the hit distances to UnsetDistance.
  m_probeRadius = ProbeRadius;
  ClearHits(ProbeReach);
  ZLIST* list = FindBoxList();
  m_boxList = ZGEOM::RefOf(list);
  if (list) HideBoxes(list);
  m_boxIndex = AtStart;
  m_passMinimum = RestingDistance;
  ChooseDefaultViewAngle();
}

void LWCamera1::ChooseDefaultViewAngle() {
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  ZRenderDraw* window = FirstRenderWindow();
  float angle = NarrowViewAngle;
  // The wide-screen setting goes before the split flag, which is looked at only when the setting
  // is off.
  if (configuration && configuration->IsWideScreen()) {
    angle = WideViewAngle;
    if (window) window->SetWideFlag(true);
  } else if (window && window->GetSplitFlag()) {
    angle = TripleViewAngle;
  }
  // Only the default and the target change here; the angle on the camera eases there through
  // SmoothOffsets.
  m_defaultViewAngle = m_targetViewAngle = angle;
}

void LWCamera1::Activate() {
  m_boxList = ZGEOM::RefOf(FindBoxList());
  m_boxIndex = AtStart;
  // Stays set until the next OnActivateCamera, which then skips its defaults and clears it.
  m_reinitPending = 1;
}

void LWCamera1::PostLoad(int pass) {
  if (pass == 0) Activate();
}

void LWCamera1::OnActivateCamera(ZCAMERA_MainCameraControl* control) {
  LWCam::OnActivateCamera(control);
  BuildTestList();
  if (m_reinitPending) {
    // A loaded camera keeps the place it was saved at.
    m_reinitPending = 0;
  } else {
    // The base's activation has just put the distance and the hits at 100000, so this camera's own
    // values have to come after it.
    m_distance = RestingDistance;
    ClearHits(ProbeReach);
    if (ZCamHelper* helper = TargetHelper()) helper->ResetView();
    if (ZGEOM* target = GetTarget()) target->GetWorldMatPos(&m_targetMat, &m_targetPos);
    m_probeRadius = ProbeRadius;
    m_smoothingTime = DefaultSmoothing;
    m_collisionLimit = ProbeReach;
  }
  BoxPassNow();
}

void LWCamera1::ResetToTarget() {
  // The frame and pivot must be fresh before the placement, and the placement must be done before
  // the probes, which aim at the camera's position. The shake is left out here, so the new place
  // is exact.
  if (!UpdateTarget()) return;
  m_current = m_targetOffsets = {0.0f, 0.0f, -RestingDistance};
  m_distance = RestingDistance;
  PlaceAtOffsets();
  SetUpProbes();
  Probe();
}

// ---- The frame ---------------------------------------------------------------------------------

void LWCamera1::OnFrameUpdate() {
  if (!IsActive()) return;
  // UpdateTarget overwrites these three, so the copies are taken first and put back if the new
  // values are not finite.
  const ZMat3 frame = m_frameMat;
  const ZVec3 framePos = m_framePos, pivot = m_pivot;
  ZGEOM* target = UpdateTarget();
  // Tested before the target, because the test camera can orbit another geom while the camera's
  // own target is gone.
  if (m_testCam) {
    StepTestCam();
    return;
  }
  if (!target) return;
  if (!Finite(m_frameMat) || !Finite(m_framePos) || !Finite(m_pivot)) {
    // What the helper handed over is no place for a camera: stay where the last frame left it.
    m_frameMat = frame, m_framePos = framePos, m_pivot = pivot;
    return;
  }
  // Places the camera with the offsets eased in the last frame, but in this frame's view; the
  // easing below shows one frame later.
  PlaceAtOffsets(true);
  StepBoxPass();
  // The limit comes from the last frame's probes. A hit at 208 leaves a limit of 200, which
  // overrides a resting distance of 500; without a hit the limit is 1500 and the 500 stands.
  m_distanceTarget = std::min(m_collisionLimit, m_aimView ? m_aimDistance : m_resting);
  // Uses the targets that ApplyAimView left in the last frame and adds the pitch terms to them.
  // ApplyAimView must follow, as it assigns the side and up targets anew; otherwise the additions
  // would pile up frame after frame.
  SmoothOffsets();
  ApplyAimView();
  SetUpProbes();
  Probe();
  // A hit nearer than the margin limits the distance to 0, never to behind the pivot.
  m_collisionLimit = m_hit ? std::max(0.0f, m_nearest - CollisionMargin) : ProbeReach;
  if (ZCamHelper* helper = TargetHelper()) helper->SetCameraDistance(GetDistance());
  UpdatePreferredRoom();
}

void LWCamera1::PlaceAtOffsets(bool shake) {
  // The offsets are in the view's frame with back as negative z, so (0, 0, -500) is 500 behind.
  // The shake moves only the resulting position and does not build up in the offsets.
  ZVec3 position = m_framePos + m_frameMat.LocalToParent(m_current);
  if (shake) StepShake(&position);
  if (!Finite(position)) return;
  PlaceCamera(m_frameMat, position);
}

void LWCamera1::UpdatePivot() {
  // Without a helper the last pivot stays in use.
  if (ZCamHelper* helper = TargetHelper()) m_pivot = helper->GetPivot();
}

void LWCamera1::SmoothOffsets() {
  ZLWHERO* hero = TargetHero();
  ZCamHelper* helper = TargetHelper();
  // The nearest hit counts here without the margin: a distance target of 200 and a hit at 150 give
  // -150.
  m_targetOffsets.z = -std::min(m_distanceTarget, m_nearest);
  if (hero && hero->IsFirstPersonView()) m_targetOffsets = {0.0f, FirstPersonUp, FirstPersonBack};
  if (m_aimView && helper) {
    const float p = helper->GetViewPitch();
    const bool walk = hero && hero->IsWalkModifier();
    // The pitch is in radians and one degree either way changes nothing. At -0.5 the side grows by
    // 6 and up by 5, or 2.5 with the walk modifier; at 0.5 the side grows by 5 and up by 10, or 20
    // with it.
    if (p < -OneDegree) {
      m_targetOffsets.x += -12.0f * p;
      m_targetOffsets.y += (walk ? -5.0f : -10.0f) * p;
    } else if (p > OneDegree) {
      m_targetOffsets.x += 10.0f * p;
      m_targetOffsets.y += (walk ? 40.0f : 20.0f) * p;
    }
  }
  for (int axis = 0; axis < 3; axis++)
    m_smoothing[axis].SetTarget(&m_current[axis], m_targetOffsets[axis], m_smoothingTime);
  // The angle is read from the camera, eased and written back, so a change made on the camera
  // directly is the start of the next step.
  float angle = GetViewAngle();
  m_smoothing[SmoothViewAngle].SetTarget(&angle, m_targetViewAngle, m_smoothingTime);
  SetViewAngle(angle);
  m_distance = -m_current.z;
  if (m_entering) {
    if (AimViewEnded())
      m_entering = 0;
    else if (m_pointerMode != MountedGunMode)
      TurnTowardAimPoint();
  }
  // Entering and leaving share one end time, so after a quick switch both flags can be set and
  // they clear together.
  if (m_leaving && AimViewEnded()) m_leaving = 0;
}

void LWCamera1::TurnTowardAimPoint() {
  ZCamHelper* helper = TargetHelper();
  // Only a nearly still hero has his view turned; from a magnitude of 0.05 on it is left alone.
  if (helper && helper->GetMoveMagnitude() < StillMagnitude)
    helper->TurnViewTo(m_aimPoint, AimTurnSpeed, true);
}

// ---- Aim view ----------------------------------------------------------------------------------

bool LWCamera1::AimViewEnded() const {
  const ZTime now = EngineNow();
  // Only the sign of the difference counts, and the end time itself already counts as ended.
  return s32(ZTimeSub(now, m_aimEndTime)) >= 0;
}

void LWCamera1::StartEntering() {
  m_entering = 1;
  const ZTime now = EngineNow();
  m_aimEndTime = ZTimeAddSeconds(now, m_smoothingTime);
}

void LWCamera1::SetAimView(bool on) {
  const bool changed = on != (m_aimView != 0);
  m_aimView = on ? 1 : 0;
  // Runs before the end time is worked out, because it sets the smoothing time that gives the
  // transition its length. A call with an unchanged state still applies the settings but does not
  // restart the transition.
  ApplyAimView();
  if (!changed) return;
  if (on) {
    StartEntering();
  } else {
    m_leaving = 1;
    const ZTime now = EngineNow();
    m_aimEndTime = ZTimeAddSeconds(now, m_smoothingTime);
  }
}

void LWCamera1::ShowHero(bool shown) {
  ZLWHERO* hero = TargetHero();
  ZBaseGeom* node = hero ? hero->GetNode() : nullptr;
  // True only when the present state differs from the wanted one, so SetHidden is called on a
  // change and not every frame.
  if (node && node->Has(ZBaseGeom::Hidden) == shown) hero->SetHidden(!shown);
}

bool LWCamera1::InTheHerosBody() const {
  // A wall behind a hero who backs up to it pulls the camera into his back: his body would fill the
  // picture, so he is not drawn until the camera has room again. The aim views come this near on
  // purpose, beside his shoulder; in split screen the other players still see him.
  return !m_aimView && m_collisionLimit < HeroBodyDistance &&
         !(SysInterface && SysInterface->MultiplayerMode);
}

void LWCamera1::ApplyAimView() {
  // Also brings the hero back after the scope: in the aim view InTheHerosBody is false, so he is
  // shown here, and only the scope branch below hides him again.
  ShowHero(!InTheHerosBody());
  const AimViewMode& mode = AimViewModeOf(m_pointerMode);
  if (!m_aimView) {
    m_targetOffsets.x = m_targetOffsets.y = 0.0f;
    // The pointer mode matters even with the aim view off, as it decides how fast the camera
    // returns: 0.25 s for mode 12, 0.5 s for mode 4, 1 s for the others.
    m_smoothingTime = mode.offSmoothing;
    m_targetViewAngle = m_defaultViewAngle;
  } else {
    ZLWHERO* hero = TargetHero();
    // These are the values for whatever a row keeps. Mode 7, for example, ends with 0.25 s, a
    // distance of 70 or 90, side 20 and its own up of -4.
    m_smoothingTime = DefaultSmoothing;
    m_aimDistance = hero && hero->IsWalkModifier() ? 90.0f : 70.0f;
    m_targetOffsets.x = 20.0f, m_targetOffsets.y = -15.0f;
    // A new pointer mode within the aim view starts the transition again, once per change, because
    // the applied mode is remembered.
    if (m_pointerMode != m_appliedPointerMode) {
      m_appliedPointerMode = m_pointerMode;
      StartEntering();
    }
    if (mode.smoothing >= 0.0f) m_smoothingTime = mode.smoothing;
    if (mode.aimDistance >= 0.0f) m_aimDistance = mode.aimDistance;
    if (!std::isnan(mode.side)) m_targetOffsets.x = mode.side;
    if (!std::isnan(mode.up)) m_targetOffsets.y = mode.up;
    // Zero selects the default angle and a positive value is taken as it stands. A kept angle
    // touches nothing, which lets the player's zoom in mode 4 last from frame to frame.
    if (mode.viewAngle == DefaultAngle) m_targetViewAngle = m_defaultViewAngle;
    if (mode.viewAngle > 0.0f) m_targetViewAngle = mode.viewAngle;
    if (m_pointerMode == ScopeMode) {
      // On entering the scope the target is still a normal view angle, such as 1.17, and is cut to
      // 0.419; later zoom values already lie within the range.
      m_targetViewAngle = std::clamp(m_targetViewAngle, ScopeMinAngle, ScopeMaxAngle);
      if (!(SysInterface && SysInterface->MultiplayerMode)) ShowHero(false);
    }
  }
  // Slow drift to a new box distance once no transition runs.
  if (!m_entering && !m_leaving && GetDistance() != m_resting) m_smoothingTime = DriftSmoothing;
}

// ---- View angle and zoom -----------------------------------------------------------------------

float LWCamera1::GetViewAngle() const {
  ZCAMERA* camera = GetCamera();
  return camera ? camera->GetFov() : m_viewAngle;
}

void LWCamera1::SetViewAngle(float angle) {
  // The copy serves GetViewAngle while there is no camera to ask.
  m_viewAngle = angle;
  if (ZCAMERA* camera = GetCamera()) camera->SetFovRadians(angle);
}

void LWCamera1::ZoomIn() {
  // During the transition the angle is still easing into the scope's range, and setting it
  // directly would cut that short.
  if (m_entering) return;
  const float angle = std::max(GetViewAngle() - ZoomSpeed * FrameSeconds(), ScopeMinAngle);
  SetViewAngle(angle);
  // The target moves along with the angle, or the smoothing would pull the zoom back. A frame of
  // 0.02 s zooms by about 0.6 degrees.
  m_targetViewAngle = angle;
}

void LWCamera1::ZoomOut() {
  const float angle = std::min(GetViewAngle() + ZoomSpeed * FrameSeconds(), ScopeMaxAngle);
  SetViewAngle(angle);
  m_targetViewAngle = angle;
}

// Only the target moves, so SmoothOffsets eases the view there. Ten steps lead from 24 degrees to
// 4.
void LWCamera1::ZoomInStep() { m_targetViewAngle = std::max(m_targetViewAngle - ZoomStep, ScopeMinAngle); }
void LWCamera1::ZoomOutStep() { m_targetViewAngle = std::min(m_targetViewAngle + ZoomStep, ScopeMaxAngle); }

// ---- Saved record ------------------------------------------------------------------------------

bool LWCamera1::SaveState(ZSaveGame* writer) {
  // The box list, the place in it and the test list are not written: PostLoad and OnActivateCamera
  // find or build them again.
  LWCam::SaveState(writer);
  writer->Write(m_targetOffsets)->Write(m_current);
  writer->Write(m_defaultViewAngle)->Write(m_targetViewAngle)->Write(m_viewAngle);
  for (float value : {m_resting, m_distanceTarget, m_collisionLimit, m_aimDistance, m_passMinimum})
    writer->Write(value);
  writer->Write(m_hasWaterPlane)->Write(m_waterPlane)->Write(m_smoothingTime)->Write(s32(m_aimEndTime));
  for (float value : {m_shakeTime, m_shakeAmplitude, m_shakeFlip, m_shakeDelay}) writer->Write(value);
  writer->Write(m_aimView)->Write(m_aimPoint)->Write(m_pointerMode)->Write(m_appliedPointerMode);
  for (CSmoothApproach& smoothing : m_smoothing) smoothing.Save(writer);
  writer->Write(m_entering)->Write(m_leaving)->Write(m_testCam);
  return !writer->HasFailed();
}

bool LWCamera1::LoadState(ZLoadGame* reader) {
  LWCam::LoadState(reader);
  reader->Read(&m_targetOffsets);
  reader->Read(&m_current);
  for (float* value : {&m_defaultViewAngle, &m_targetViewAngle, &m_viewAngle, &m_resting, &m_distanceTarget,
                       &m_collisionLimit, &m_aimDistance, &m_passMinimum})
    reader->Read(value);
  reader->Read(&m_hasWaterPlane);
  reader->Read(&m_waterPlane);
  reader->Read(&m_smoothingTime);
  // The end time is stored as a signed 32-bit value, so it is read into one of that width before
  // it is converted.
  s32 endTime = 0;
  reader->Read(&endTime);
  m_aimEndTime = endTime;
  for (float* value : {&m_shakeTime, &m_shakeAmplitude, &m_shakeFlip, &m_shakeDelay}) reader->Read(value);
  reader->Read(&m_aimView);
  reader->Read(&m_aimPoint);
  reader->Read(&m_pointerMode);
  reader->Read(&m_appliedPointerMode);
  for (CSmoothApproach& smoothing : m_smoothing) smoothing.Load(reader);
  reader->Read(&m_entering);
  reader->Read(&m_leaving);
  reader->Read(&m_testCam);
  return !reader->HasFailed();
}

// The hero knows its camera geom; the routine on it is this floor's, so the lookup stands here.
LWCamera1* ZLWHERO::GetCamera() const {
  ZGEOM* camera = GetCameraGeom();
  // The lookup goes by name alone; the cast gives null for a routine of another class.
  return camera ? dynamic_cast<LWCamera1*>(camera->FindEvent(LWCamera1::ShortName)) : nullptr;
}
