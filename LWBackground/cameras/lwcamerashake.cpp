// The hero's game camera: the shake that "msgShakeCamera" starts, and the test camera that the
// console variable "TestCam" switches on.
#include <algorithm>
#include <cmath>

#include "LWBackground/camerashakerecord.h"
#include "LWBackground/lwcamera1.h"
#include "LWBackground/zcamhelper.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactorrecord.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"

namespace {

// Below this a delay counts as run out and a radius as not given.
constexpr float Tiny = 1.0f / 8192.0f;  // 2^-13
// A source 1000 units away is felt after 1000 * 0.00005 + 0.05 = 0.1 seconds.
constexpr float FarDelayPerUnit = 0.00005f, BaseDelay = 0.05f;
constexpr float LiftBase = 50.0f, LiftRandom = 25.0f;
constexpr float FlipRandom = 0.015f;
constexpr const char* TestCamListName = "TestCamList";

bool Finite(const ZVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- Messages and console variable -------------------------------------------------------------

void LWCamera1::RegisterMessages() {
  LWCam::RegisterMessages();
  m_shakeMessage = EngineMessageId("msgShakeCamera");
}

// A message of 0 never starts a shake, even while m_shakeMessage is itself 0. The base class sees
// every message but the shake.
int LWCamera1::OnMessage(u16 message, uword data) {
  if (message != 0 && message == m_shakeMessage) {
    // Any data word that is not a live shake record shakes nothing.
    if (const CameraShakeRecord* shake = ZMsgRecord<CameraShakeRecord>::From(data))
      StartShake(shake->source, shake->amplitude, shake->radius);
    return 0;
  }
  return LWCam::OnMessage(message, data);
}

// Each camera binds the variable to its own switch and withdraws only its own command.
void LWCamera1::CreateTestCamVariable() {
  // The command is given the address of m_testCam, so it must not outlive this camera.
  m_testCamCommand = new CConsoleCommandBool("TestCam", "Enables/Disables Test Camera", &m_testCam);
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_testCamCommand);
}

void LWCamera1::ReleaseTestCamVariable() {
  // Withdrawn before it is deleted, so that the console is not left with a freed command.
  if (SysInterface) SysInterface->UnregisterConsoleCommand(m_testCamCommand);
  delete m_testCamCommand;
  m_testCamCommand = nullptr;
}

// ---- Shake -------------------------------------------------------------------------------------

ZVec3 LWCamera1::TargetPosition() const {
  // Takes the target's position at the moment of the call; the stored one serves only when the
  // target is gone.
  ZGEOM* target = GetTarget();
  if (!target) return m_targetPos;
  ZMat3 mat;
  ZVec3 position{};
  target->GetWorldMatPos(&mat, &position);
  return position;
}

void LWCamera1::StartShake(const ZVec3& source, float amplitude, float radius) {
  // A NaN or infinity let in here would spread through the amplitude into the camera position.
  if (!Finite(source) || !std::isfinite(amplitude)) return;
  const float d = (TargetPosition() - source).Length();
  // Written as a negation so that NaN, like zero and negative radii, takes the default.
  if (!(radius > Tiny)) radius = DefaultShakeRadius;
  if (!(d < radius)) return;
  // The clock restarts even for a weaker shake, which lengthens the one under way without lowering
  // its amplitude.
  m_shakeTime = ShakeSeconds;
  m_shakeFlip = FirstFlipSeconds;
  // The shake arrives later from farther away; a running delay is not pushed back.
  if (m_shakeDelay < Tiny) m_shakeDelay = d * FarDelayPerUnit + BaseDelay;
  // Full strength up to 500 units, a tenth of it at the radius.
  const float t = std::max(d, FullShakeDistance);
  // With a radius of 5000 the exponent is -1, so a source 1000 units away gives (1000 / 500)^-1 =
  // half the amplitude. With a radius of 500 or less the base below is 1, and its power is 1
  // whatever the exponent.
  const float exponent = -std::log(10.0f) / (std::log(radius) - std::log(FullShakeDistance));
  const float strength = amplitude * std::pow(t / FullShakeDistance, exponent);
  // Compared by size, because StepShake turns the sign of the running amplitude.
  if (strength > std::fabs(m_shakeAmplitude)) m_shakeAmplitude = strength;
}

// Moves only the given position. While the delay runs, the shake clock and the flip clock stand
// still, so a late shake lasts as long as a near one.
void LWCamera1::StepShake(ZVec3* position) {
  if (!(m_shakeTime > 0.0f)) return;
  const float dt = FrameSeconds();
  if (m_shakeDelay > 0.0f) {
    m_shakeDelay -= dt;
    return;
  }
  position->y += (EngineRandomUnit() * LiftRandom + LiftBase) * m_shakeAmplitude;
  // Halved only on the turn back to positive, so each strength swings once each way: 1, -1, 0.5,
  // -0.5, 0.25.
  if (m_shakeFlip < 0.0f) {
    m_shakeAmplitude = -m_shakeAmplitude;
    if (m_shakeAmplitude > 0.0f) m_shakeAmplitude *= 0.5f;
    m_shakeFlip = EngineRandomUnit() * FlipRandom + FirstFlipSeconds;
  }
  m_shakeTime -= dt;
  m_shakeFlip -= dt;
}

// ---- Test camera -------------------------------------------------------------------------------

ZGEOM* LWCamera1::GetTestTarget() const { return ZGEOM::GeomOf(m_testTarget); }

// A null geom is skipped and a full list drops the rest. Duplicates are kept.
void LWCamera1::AddTestTarget(ZGEOM* geom) {
  if (geom && m_testCount < MaxTestTargets) m_testList[m_testCount++] = ZGEOM::RefOf(geom);
}

// The actors come first, then the members of the test list, then the camera's target, which is
// left out if the list is already full.
void LWCamera1::BuildTestList() {
  m_testCount = 0;
  if (GameData)
    for (int i = 0; i < GameData->actorRecords.count; i++)
      if (const ZActorRecord* record = GameData->actorRecords.entries[i])
        AddTestTarget(ZGEOM::GeomOf(u32(record->ref)));
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (auto* list = root ? dynamic_cast<ZLIST*>(root->FindChild(TestCamListName)) : nullptr)
    for (int i = 0; i < list->GetMemberCount(); i++) AddTestTarget(ZGEOM::GeomOf(list->GetMember(i)));
  AddTestTarget(GetTarget());
  m_testEntry = 0;
  m_testTarget = m_testCount > 0 ? m_testList[0] : m_target;
}

void LWCamera1::NextTestCamTarget() {
  // Entries whose geom has gone are passed over; a full round without one falls back to the target.
  for (int tried = 0; tried < m_testCount; tried++) {
    // Wraps at the end: from entry 2 of 3 the order tried is 0, 1, 2, so the current entry comes
    // last. An empty list never reaches this division.
    m_testEntry = (m_testEntry + 1) % m_testCount;
    if (ZGEOM::GeomOf(m_testList[m_testEntry])) {
      m_testTarget = m_testList[m_testEntry];
      return;
    }
  }
  m_testTarget = m_target;
}

void LWCamera1::StepTestCam() {
  ZGEOM* target = GetTestTarget();
  if (!target) return;
  ZMat3 mat;
  ZVec3 position{};
  target->GetWorldMatPos(&mat, &position);
  // The height is measured along the target's own up axis, so the pivot leans with the target.
  const ZVec3 pivot = position + mat.LocalToParent({0.0f, TestCamHeight, 0.0f});
  ZMat3 frame = m_frameMat;
  float back = m_current.z;
  if (ZCamHelper* helper = TargetHelper()) {
    frame = helper->GetViewMatrix();
    back += helper->GetMoveForward() * TestCamZoomStep;
  }
  // Behind the pivot is negative z, so the farthest limit is the lower bound.
  back = std::clamp(back, -TestCamFarthest, -TestCamNearest);
  ZVec3 camera = pivot + frame.LocalToParent({m_current.x, m_current.y, back});
  // Shaken before the look direction is taken, so the view still points at the pivot.
  StepShake(&camera);
  const ZVec3 look = pivot - camera;
  // No pivot, frame or zoom is stored before this check, so a bad frame leaves the last good view
  // in place.
  if (!Finite(pivot) || !Finite(camera) || !Finite(look)) return;
  m_pivot = m_framePos = pivot;
  m_frameMat = frame;
  // Kept for the next frame, where the zoom goes on from this distance.
  m_current.z = back;
  ZMat3 view;
  Mat3FromDirection(view, &look, nullptr);
  PlaceCamera(view, camera);
}
