// The follow-camera base: target tracking, the frame and pivot, the five probes and the pull-in of
// a camera on its own; the saved record.
#include "LWBackground/lwcam.h"

#include <cmath>

#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/camera/zcamera.h"
#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"

using ZCAMERA_LWCam = LWCam;
ZROUT_CLASSINFO(ZCAMERA_LWCam, "LWCam", "ZCAMERA", 1001, 0x27);

namespace {

// Tolerance of the pull-in test, so a camera already standing at the hit distance still counts as
// held by the hit despite rounding.
constexpr float Nudge = 1.0f / 8192.0f;
constexpr const char* MainCameraName = "MainCamera";

// The corners around the pivot of a camera on its own (records 1-4), in the camera's side and up.
constexpr float CornerSigns[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

// Keeps the direction and adds to the length: (0, 0, -500) lengthened by 10 becomes (0, 0, -510).
ZVec3 Lengthened(const ZVec3& v, float by) {
  ZVec3 unit = v;
  const float length = unit.NormalizeUnlessZero();
  return unit * (length + by);
}

}  // namespace

// ---- Life cycle --------------------------------------------------------------------------------

LWCam::LWCam() {
  m_targetMat.SetIdentity();
  m_frameMat.SetIdentity();
  m_cameraMat.SetIdentity();
  // The distances start as zeros, which Probe would take for hits right at the probes' starts.
  ClearHits(UnsetDistance);
}

void LWCam::OnInit() {
  ZCAMERA_BaseCamera::OnInit();
  m_distance = UnsetDistance;
  ClearHits(UnsetDistance);
}

// Each distance gets the same value as the nearest one, so a probe that has not run yet cannot
// pass for a hit nearer than that value.
void LWCam::ClearHits(float nearest) {
  for (float& distance : m_hitDistances) distance = nearest;
  m_hit = 0;
  m_hitProbe = -1;
  m_centreHit = 0;
  m_nearest = nearest;
}

ZGEOM* LWCam::GetTarget() const { return ZGEOM::GeomOf(m_target); }
void LWCam::SetTarget(ZGEOM* target) { m_target = ZGEOM::RefOf(target); }

ZLWHERO* LWCam::TargetHero() const { return dynamic_cast<ZLWHERO*>(GetTarget()); }

ZCamHelper* LWCam::TargetHelper() const {
  ZLWHERO* hero = TargetHero();
  return hero ? hero->GetCamHelper() : nullptr;
}

float LWCam::FrameSeconds() const { return SysInterface ? SysInterface->GetFrameDuration() : 0.0f; }

void LWCam::OnActivateCamera(ZCAMERA_MainCameraControl* control) {
  ZCAMERA_BaseCamera::OnActivateCamera(control);
  m_target = control ? control->GetFollowGeom() : 0;
  ZGEOM* main = ZLWGameData::FindNamed(MainCameraName);
  if (!main)
    if (ZEngineDataBase* database = EngineDataBase())
      if (ZROOM* root = database->GetRootGroup()) main = root->FindChild(MainCameraName);
  // When this routine sits on the main camera itself, its geom already has the wanted pose.
  if (main && main != GetAttachedGeom()) {
    ZMat3 mat;
    ZVec3 position{};
    main->GetWorldMatPos(&mat, &position);
    PlaceCamera(mat, position);
  }
  // Without this the first velocity would include the jump from the old place to the new one.
  m_previousPos = m_cameraPos;
  m_nextCorner = 1;
  m_distance = UnsetDistance;
  ClearHits(UnsetDistance);
  // The class does not ask for frame updates when it is made; an active camera needs them to
  // follow its target.
  UpdateTimer(EVENT_FRAME);
}

// ---- Tracking ----------------------------------------------------------------------------------

ZGEOM* LWCam::UpdateTarget() {
  ZGEOM* target = GetTarget();
  if (!target) return nullptr;
  // The order matters: UpdateFrame copies this pose for a target without a helper, and UpdatePivot
  // builds on the frame position that UpdateFrame leaves.
  target->GetWorldMatPos(&m_targetMat, &m_targetPos);
  UpdateFrame();
  UpdatePivot();
  const float dt = FrameSeconds();
  // A frame of no length keeps the last velocity instead of dividing by zero. A move of 10 units
  // in 0.02 s gives 500 units a second.
  if (dt != 0.0f) m_velocity = (m_cameraPos - m_previousPos) * (1.0f / dt);
  m_previousPos = m_cameraPos;
  return target;
}

void LWCam::UpdateFrame() {
  if (ZCamHelper* helper = TargetHelper()) {
    helper->GetViewMatPos(&m_frameMat, &m_framePos);
    return;
  }
  m_frameMat = m_targetMat;
  m_framePos = m_targetPos;
}

// The raise follows the target's own up axis, not the world's, so the pivot leans with a tilted
// target.
void LWCam::UpdatePivot() { m_pivot = m_framePos + m_targetMat.LocalToParent({0.0f, PivotRaise, 0.0f}); }

ZVec3 LWCam::GetPosition() {
  if (ZGEOM* camera = GetAttachedGeom()) {
    ZMat3 mat;
    ZVec3 position{};
    camera->GetWorldMatPos(&mat, &position);
    return position;
  }
  return m_cameraPos;
}

void LWCam::PlaceCamera(const ZMat3& mat, const ZVec3& position) {
  // The placement is kept even without a geom, since GetPosition falls back on it.
  m_cameraMat = mat;
  m_cameraPos = position;
  if (ZGEOM* camera = GetAttachedGeom()) camera->SetRootTM(mat, position);
}

void LWCam::PlaceOverTarget() {
  ZGEOM* target = GetTarget();
  if (!target) return;
  ZMat3 mat;
  ZVec3 position{};
  target->GetWorldMatPos(&mat, &position);
  const ZVec3 down{0.0f, -1.0f, 0.0f};
  ZMat3 look;
  Mat3FromDirection(look, &down, nullptr);
  PlaceCamera(look, position + ZVec3{0.0f, OverTargetHeight, 0.0f});
}

void LWCam::OnFrameUpdate() {
  if (!IsActive() || !UpdateTarget()) return;
  // The geom's real position replaces the kept one, so a move made by other code is what gets
  // probed. UpdateTarget has already run, so that move enters the velocity a frame later.
  m_cameraPos = GetPosition();
  SetUpProbes();
  Probe();
  UpdatePreferredRoom();
}

// ---- Probes ------------------------------------------------------------------------------------

void LWCam::SetUpProbes() {
  const float r = m_probeRadius;
  // The lines reach one radius past the camera, so a wall just behind it is already met.
  const ZVec3 vector = Lengthened(m_cameraPos - m_pivot, r);
  m_probeDir = vector;
  m_probeDir.NormalizeUnlessZero();
  m_probes[0] = ZColiLine();
  m_probes[0].start = m_pivot;
  m_probes[0].delta = vector;
  for (int i = 0; i < 4; i++) {
    ZColiLine& line = m_probes[i + 1];
    line = ZColiLine();
    // The corners form a square across the camera's view, with radius 10 at plus and minus 10
    // sideways and up. As the lines share one delta they run parallel, and their hit distances can
    // be compared directly.
    line.start = m_pivot + m_cameraMat.LocalToParent({CornerSigns[i][0] * r, CornerSigns[i][1] * r, 0.0f});
    line.delta = vector;
  }
}

bool LWCam::QueryProbe(int index, float miss) {
  ZColiLine& line = m_probes[index];
  // The line is reused between queries, so the result of the last one is wiped first. Writing the
  // miss distance up front also covers the early return without a root.
  line.hitFraction = 1.0f;
  line.hitObject = nullptr;
  m_hitDistances[index] = miss;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root || !root->CollideQueryWithRenderer(&line, 0, ProbeMask, ProbeSurface, 1, 1)) return false;
  m_hitDistances[index] = (line.hitPoint - line.start).Length();
  // The record's object pointer is good only now; the saved form names it by GeomRef.
  return true;
}

// Queries two lines a frame, the centre and one corner, while the other corners keep the distances
// of their last turn. The verdict is then taken over all five.
void LWCam::Probe() {
  const int corner = m_nextCorner;
  {
    ZQueryBitsOut scope({GetTarget()}, ProbeMask);
    QueryProbe(corner, UnsetDistance);
    m_centreHit = QueryProbe(0, UnsetDistance) ? 1 : 0;
  }
  // Steps through 1, 2, 3, 4 and back to 1, as 4 % 4 + 1 is 1; index 0 stays with the centre.
  m_nextCorner = corner % 4 + 1;
  // A centre hit is acted on at once. A hit on a corner alone waits until the round is complete,
  // so one found by corner 1 takes effect three frames later unless the centre hits first.
  if (m_nextCorner != 1 && !m_centreHit) return;
  m_hit = 0;
  m_hitProbe = -1;
  m_nearest = UnsetDistance;
  for (int i = 0; i < ProbeCount; i++) {
    // Misses hold exactly UnsetDistance and drop out here. On a tie the lower index wins, so the
    // centre goes before the corners.
    if (m_hitDistances[i] >= m_nearest) continue;
    m_nearest = m_hitDistances[i];
    m_hitProbe = i;
    m_hit = 1;
  }
  if (m_hit) PullIn();
}

void LWCam::PullIn() {
  const ZVec3 out = m_cameraPos - m_pivot;
  const float current = out.Length();
  // The camera is pulled in but not pushed out: at 300 from the pivot a hit at 200 moves it to
  // 200, while one at 305, within the lines' overshoot, leaves it. Written as a negation, the test
  // also returns when a distance is not a number.
  if (!(m_nearest < current + Nudge)) return;
  ZVec3 unit = out;
  unit.NormalizeUnlessZero();
  PlaceCamera(m_cameraMat, m_pivot + unit * m_nearest);
  m_distance = m_nearest;
}

// ---- Saved record ------------------------------------------------------------------------------

bool LWCam::SaveState(ZSaveGame* writer) {
  ZCAMERA_BaseCamera::SaveState(writer);
  // The record has no field names, so LoadState must read the same fields in the same order and
  // with the same types.
  writer->Write(m_nextCorner)->Write(m_distance)->Write(m_nearest)->Write(m_probeRadius);
  for (int i = 0; i < ProbeCount; i++) {
    SaveColiLine(writer, m_probes[i]);
    writer->Write(m_hitDistances[i]);
  }
  writer->Write(m_probeDir)->Write(m_hit)->Write(m_hitProbe)->Write(m_centreHit);
  writer->Write(m_frameMat)->Write(m_framePos)->Write(m_targetMat)->Write(m_targetPos)->Write(m_cameraMat);
  writer->Write(m_cameraPos)->Write(m_previousPos)->Write(m_velocity)->Write(m_pivot);
  writer->Write(m_target);
  return !writer->HasFailed();
}

bool LWCam::LoadState(ZLoadGame* reader) {
  ZCAMERA_BaseCamera::LoadState(reader);
  reader->Read(&m_nextCorner);
  reader->Read(&m_distance);
  reader->Read(&m_nearest);
  reader->Read(&m_probeRadius);
  for (int i = 0; i < ProbeCount; i++) {
    LoadColiLine(reader, &m_probes[i]);
    reader->Read(&m_hitDistances[i]);
  }
  reader->Read(&m_probeDir);
  reader->Read(&m_hit);
  reader->Read(&m_hitProbe);
  reader->Read(&m_centreHit);
  reader->Read(&m_frameMat);
  reader->Read(&m_framePos);
  reader->Read(&m_targetMat);
  reader->Read(&m_targetPos);
  reader->Read(&m_cameraMat);
  for (ZVec3* v : {&m_cameraPos, &m_previousPos, &m_velocity, &m_pivot}) reader->Read(v);
  reader->Read(&m_target);
  // A damaged record must not index past the probes.
  if (m_nextCorner < 1 || m_nextCorner > 4) m_nextCorner = 1;
  // Here -1 is a legal value, meaning that no probe has hit.
  if (m_hitProbe < -1 || m_hitProbe >= ProbeCount) m_hitProbe = -1;
  return !reader->HasFailed();
}
