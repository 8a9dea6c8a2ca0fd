// The aiming helper: its class record and set-up, the frame with its input, view turning, pointer
// modes, auto level, turn-to requests and look-at transition, and its saved record.
#include "LWBackground/zcamhelper.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/lwcamera1.h"
#include "LWBackground/zlookatpoint.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zplayercontrollers.h"
#include "LWBackground/zplayerhud.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zstring.h"

// The level data names the class by its owner and short name.
using ZGEOM_ZCamHelper = ZCamHelper;
ZROUT_CLASSINFO(ZGEOM_ZCamHelper, "ZCamHelper", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_MESSAGE);

namespace {

// A debug switch: the waypoints get markers one can see.
const ZOptionNumber ShowWayPointsOption("ShowWayPoints", AnyNumberRange);

// Scales a stick value of 127 to a full deflection of 1; a value of 64 gives about 0.5.
constexpr float AxisScale = 1.0f / 127.0f;
// What counts as zero for axes, angles and direction parts, about 0.00012.
constexpr float ZeroBand = 1.0f / 8192.0f;
constexpr float YawSpeed = 3.4906585f;    // 200 degrees per second at full deflection
constexpr float PitchSpeed = 1.7453293f;  // 100 degrees per second
// 60 degrees per second, the most the view turns sideways while m_precision is set.
constexpr float PrecisionYawCap = 1.0471976f;
// 3 degrees: how far the view pitch may stand above the target pitch before FollowTargetAngles
// pulls it in.
constexpr float PitchOvershoot = 0.05235988f;
constexpr float DeadPitchSpeed = 5.2359877f;
constexpr float TurnToSpeed = 1.0471976f;
// 15 degrees of yaw and, below, 7 degrees of pitch: how far the view may trail the target while
// aiming.
constexpr float AimYawLag = 0.2617994f;
constexpr float AimPitchLag = 0.1221730f;
constexpr ZTime LevelTicks = 2048;
constexpr ZTime TurnGraceTicks = 204;
// These two are 70 degrees down and 60 degrees up, each drawn in by ZeroBand, so that a pitch
// resting on such a limit despite rounding still ends the turn.
constexpr float TurnEndLow = -1.2216084f;
constexpr float TurnEndHigh = 1.0470755f;

// A non-finite input would stick in the angles for good: it counts as no input.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Turns a toward b by at most angle (both unit length).
ZVec3 TurnToward(const ZVec3& a, const ZVec3& b, float angle, bool* arrived) {
  // Rounding can push the dot product of two unit vectors just past 1, where acos would give NaN.
  const float cosine = std::clamp(Vec3Dot(a, b), -1.0f, 1.0f);
  const float between = std::acos(cosine);
  *arrived = between <= angle || between < ZeroBand;
  if (*arrived) return b;
  // The part of b at right angles to a. Once it has unit length, a * cos + side * sin is a unit
  // vector turned from a by exactly the angle, in the plane of both.
  ZVec3 side = b - a * cosine;
  // Exactly opposite vectors define no plane to turn in: a comes back unchanged and arrived stays
  // false.
  if (side.NormalizeUnlessZero() == 0.0f) return a;
  return a * std::cos(angle) + side * std::sin(angle);
}

}  // namespace

ZCamHelper::ZCamHelper() {
  m_view.SetIdentity();
  m_heroMat.SetIdentity();
  m_mainCameraMat.SetIdentity();
  m_levelView.SetDuration(LevelTicks);
  m_levelTarget.SetDuration(LevelTicks);
  zstring mode;
  // Only "a", in either case, selects a mode here; other values are reported and leave the
  // default. ClassInit2 may still replace the choice with mouse control.
  if (SysInterface && SysInterface->GetOption("LWControlMode", &mode)) {
    if (strcasecmp(mode.c_str(), "a") == 0) {
      m_controlMode = ControlClassic;
    } else {
      SysCom->SetSource(ZSRC)->Printf("ERROR: LWControlMode '%s' is no control mode (a); the default applies",
                                      mode.c_str());
    }
  }
  (void)EngineMessageId(RefMessageName);
  // The cone's angle in radians, up to half a turn.
  m_autoAimCommand = new CConsoleCommandFloat("AutoAimAngle", "Set sensitivity of auto aim", &m_autoAimAngle,
                                              ZSettingRange{0.0, 3.14159265});
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_autoAimCommand);
}

ZCamHelper::~ZCamHelper() {
  // The command holds the address of m_autoAimAngle, so it has to leave the console before it is
  // deleted and before this object goes.
  if (SysInterface) SysInterface->UnregisterConsoleCommand(m_autoAimCommand);
  delete m_autoAimCommand;
}

// ---- Set-up ------------------------------------------------------------------------------------

void ZCamHelper::ClassInit2() {
  m_multiplayer = CProfileStore::GetLong("Multiplayer", 0) ? 1 : 0;
  ZLWHERO* hero = Hero();
  m_mainCamera = hero ? hero->GetCameraRef() : 0;
  m_cameraDistance = DefaultCameraDistance;
  // A player without a game controller steers the view with the mouse.
  if (!UsesGameController()) m_controlMode = ControlMouse;
  ZGEOM* camera = ZGEOM::GeomOf(m_mainCamera);
  // Without a main camera the set-up ends here, so the hero's matrix and the pivot are not read
  // either.
  if (!camera) {
    ZLOG("WARNING: ZLWHERO::ClassInit2() ... No Main camera !!!");
    return;
  }
  camera->GetWorldMatPos(&m_mainCameraMat, &m_mainCameraPos);
  if (hero) hero->GetWorldMatPos(&m_heroMat, &m_pivot);
}

// Rebuilds the list from every geom in the store whose name fits the pattern. The list is emptied
// first, so without a store it ends up empty rather than stale.
void ZCamHelper::CollectWaypoints() {
  m_waypoints.clear();
  ZEngineDataBase* database = EngineDataBase();
  GeomBuffer* store = database ? database->GetGeomStore() : nullptr;
  if (!store) return;
  bool showMarkers = false;
  ShowWayPointsOption.ReadPresenceSwitch(&showMarkers);
  // Store indices start at 1 and include the node count itself.
  for (u32 index = 1; index <= store->GetNodeCount(); index++) {
    ZBaseGeom* node = store->NodeFromIndex(index);
    ZGEOM* geom = node ? node->GetOwner() : nullptr;
    if (!geom) continue;
    const char* name = geom->GetName() ? geom->GetName() : "<NONAME>";
    // WildcardCompare returns 0 for a match, in the manner of strcmp.
    if (WildcardCompare(name, WaypointPattern) == 0) AddWaypoint(geom, showMarkers);
  }
}

// Keeps the geom as a reference and its world position as it is now; a geom that moves later does
// not move its waypoint.
void ZCamHelper::AddWaypoint(ZGEOM* geom, bool showMarker) {
  ZCamWaypoint waypoint;
  waypoint.geom = ZGEOM::RefOf(geom);
  ZMat3 mat;
  geom->GetWorldMatPos(&mat, &waypoint.position);
  m_waypoints.push_back(waypoint);
  if (!showMarker) return;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root) return;
  ZMat3 identity;
  identity.SetIdentity();
  // A random colour helps to tell neighbouring markers apart; without the system interface they
  // are white.
  const u32 colour = SysInterface ? u32(SysInterface->RandomFloat(ZSRC) * float(0xFFFFFF)) : 0xFFFFFFu;
  const ZVec3 size{WaypointMarkerSize[0], WaypointMarkerSize[1], WaypointMarkerSize[2]};
  root->AddDebugBox(identity, waypoint.position, size, colour, 0);
}

// Answers the query for this helper by writing its own pointer into the slot of the message
// record. The return value is 0 either way, so the sender has to look at the slot.
int ZCamHelper::OnMessage(u16 message, uword data) {
  if (message != EngineMessageId(RefMessageName)) return 0;
  if (ZCamHelper** slot = ZMsgRecord<ZCamHelper*>::From(data)) *slot = this;
  return 0;
}

// ---- World hooks -------------------------------------------------------------------------------

ZLWHERO* ZCamHelper::Hero() { return dynamic_cast<ZLWHERO*>(GetAttachedGeom()); }
// Without a hero the question is asked for player 1.
bool ZCamHelper::UsesGameController() {
  ZLWHERO* hero = Hero();
  return ZPlayerControllers::UsesGameController(hero ? hero->GetPlayerNumber() : 1);
}
bool ZCamHelper::HeroDead() {
  ZLWHERO* hero = Hero();
  return hero && hero->IsDead();
}
s32 ZCamHelper::HeroWeaponKind() {
  ZLWHERO* hero = Hero();
  return hero ? hero->GetWeaponKind() : 0;
}
bool ZCamHelper::HeroFirstPerson() {
  ZLWHERO* hero = Hero();
  return hero && hero->IsFirstPersonView();
}
ZPlayerHud* ZCamHelper::Hud() {
  ZLWHERO* hero = Hero();
  return hero ? hero->GetPlayerHud() : nullptr;
}
LWCamera1* ZCamHelper::GameCamera() {
  ZLWHERO* hero = Hero();
  return hero ? hero->GetCamera() : nullptr;
}
float ZCamHelper::FrameSeconds() { return SysInterface ? SysInterface->GetFrameDuration() : 0.0f; }
ZTime ZCamHelper::Now() { return EngineNow(); }

// The hero finds its aim source; the floors above the cameras want it as this helper.
ZCamHelper* ZLWHERO::GetCamHelper() const { return dynamic_cast<ZCamHelper*>(GetAimSource()); }
float ZCamHelper::StepSeconds() {
  return SysInterface
             ? ZTimeToSeconds(ZTimeSub(SysInterface->GetEngineTime(), SysInterface->GetPreviousEngineTime()))
             : 0.0f;
}

float ZCamHelper::CameraDistance() {
  LWCamera1* camera = GameCamera();
  return camera ? camera->GetDistance() : DefaultCameraDistance;
}

ZVec3 ZCamHelper::CameraPosition() {
  LWCamera1* camera = GameCamera();
  return camera ? camera->GetPosition() : m_mainCameraPos;
}

// ---- Angles ------------------------------------------------------------------------------------

float ZCamHelper::WrapAngle(float a) {
  // Adds or takes off a single turn, so the input must lie within one and a half turns of zero.
  // For example 3.5 becomes 3.5 - 6.283 = -2.783.
  if (a > Pi) return a - Turn;
  if (a < -Pi) return a + Turn;
  return a;
}

// An oversized step of either sign becomes +Pi. Added to an angle already within -Pi..Pi it gives
// at most a full turn, which one WrapAngle can bring back.
float ZCamHelper::LimitStep(float step) { return std::fabs(step) > MaxStep ? Pi : step; }

// The way from b up to a in the positive direction, 0 to a full turn for wrapped angles. With a =
// -3 and b = 3 it is 3.283 - 3 = 0.283. Callers pass the result through WrapAngle to get the short
// way with its sign: a = 1, b = 2 gives 5.283 and then -1.
float ZCamHelper::AngleDist(float a, float b) {
  const float d = (a < b ? a + Turn : a) - b;
  if (d < -ZeroBand) ZLOG("WARNING: AngleDist: %f", static_cast<double>(d));
  return d;
}

// Yaw runs from the x axis toward the z axis and pitch up from the horizontal plane, as
// AnglesToDirection expects them. A direction with almost no x is handled apart, to avoid dividing
// by it.
void ZCamHelper::DirectionToAngles(const ZVec3& v, float* yaw, float* pitch) {
  ZVec3 n = v;
  n.NormalizeUnlessZero();
  if (std::fabs(n.x) <= ZeroBand) {
    *yaw = n.z < 0.0f ? -Pi / 2 : Pi / 2;
  } else {
    *yaw = LimitStep(std::atan2(n.z / n.x, 1.0f));
    // The arc tangent covers only the half with positive x, so the other half is turned by Pi. For
    // x = z = -0.707 the quotient is 1, the angle Pi/4 and the yaw -3/4 Pi.
    if (n.x < 0.0f) *yaw = WrapAngle(*yaw - Pi);
  }
  const float flat = std::sqrt(n.x * n.x + n.z * n.z);
  *pitch = flat <= ZeroBand ? 0.0f : std::atan(n.y / flat);
}

// Yaw 0 and pitch 0 give +x, yaw Pi/2 gives +z; the result has unit length.
ZVec3 ZCamHelper::AnglesToDirection(float yaw, float pitch) {
  return {std::cos(pitch) * std::cos(yaw), std::sin(pitch), std::cos(pitch) * std::sin(yaw)};
}

void ZCamHelper::SetViewYawPitch(float yaw, float pitch) { m_viewYaw = yaw, m_viewPitch = pitch; }
void ZCamHelper::SetTargetYawPitch(float yaw, float pitch) { m_targetYaw = yaw, m_targetPitch = pitch; }

// The target limits bound the turning steps and the view limits bound FollowTargetAngles; setting
// them together keeps the view from being held short of its target.
void ZCamHelper::SetPitchLimits(float lo, float hi) {
  m_viewPitchMin = m_targetPitchMin = lo;
  m_viewPitchMax = m_targetPitchMax = hi;
}

// ---- Input -------------------------------------------------------------------------------------

void ZCamHelper::PointerRight(s32 value) {
  // Left and right share one axis, so a zero from one side must not wipe out the deflection the
  // other has just set.
  if (value == 0) return;
  // Marks a stick that leaves rest or changes sides; TurnFromPointer then drops the speed built up
  // before. The set flag below tells ClearStaleInput that the axis was fed.
  m_restartH = m_lookH <= ZeroBand;
  m_lookH = static_cast<float>(value) * AxisScale, m_setH = 1;
}
void ZCamHelper::PointerLeft(s32 value) {
  if (value == 0) return;
  m_restartH = m_lookH >= -ZeroBand;
  m_lookH = -static_cast<float>(value) * AxisScale, m_setH = 1;
}
void ZCamHelper::PointerUp(s32 value) {
  if (value == 0) return;
  m_restartV = m_lookV <= ZeroBand;
  m_lookV = static_cast<float>(value) * AxisScale, m_setV = 1;
}
void ZCamHelper::PointerDown(s32 value) {
  if (value == 0) return;
  m_restartV = m_lookV >= -ZeroBand;
  m_lookV = -static_cast<float>(value) * AxisScale, m_setV = 1;
}
bool ZCamHelper::MoveForward(s32 value) {
  // The first forward or backward call since the last Update wins; true tells the caller that the
  // axis was already taken and its value ignored. The sideways axis works the other way: there the
  // last call wins.
  if (m_setF) return true;
  m_moveF = static_cast<float>(value) * AxisScale, m_setF = 1;
  return false;
}
bool ZCamHelper::MoveBackward(s32 value) {
  if (m_setF) return true;
  m_moveF = -static_cast<float>(value) * AxisScale, m_setF = 1;
  return false;
}
void ZCamHelper::MoveRight(s32 value) { m_moveS = static_cast<float>(value) * AxisScale, m_setS = 1; }
void ZCamHelper::MoveLeft(s32 value) { m_moveS = -static_cast<float>(value) * AxisScale, m_setS = 1; }
// ClearStaleInput and ResetInput leave the mouse delta alone, so a resting mouse has to be
// reported as zero.
void ZCamHelper::SetMouseDelta(float x, float y) { m_mouseX = Finite(x), m_mouseY = Finite(y); }

bool ZCamHelper::AnyAxis() const {
  return m_lookH != 0.0f || m_lookV != 0.0f || m_moveF != 0.0f || m_moveS != 0.0f;
}

// Axes not fed since the last Update fall back to zero, and a look-at silences them all. The set
// flags are then cleared for the next round, so this must run once per Update and before the axes
// are read.
void ZCamHelper::ClearStaleInput() {
  if (!m_setH || m_lookAt) m_lookH = 0.0f;
  if (!m_setV || m_lookAt) m_lookV = 0.0f;
  if (!m_setF || m_lookAt) m_moveF = 0.0f;
  if (!m_setS || m_lookAt) m_moveS = 0.0f;
  m_setH = m_setV = m_setF = m_setS = 0;
}

void ZCamHelper::ResetInput() {
  m_lookH = m_lookV = m_moveF = m_moveS = 0.0f;
  if (LWCamera1* camera = GameCamera()) camera->SetAimView(false);
  m_pointerMode = 0;
  if (ZPlayerHud* hud = Hud()) hud->SetCrossHairMode(0);
}

// ---- Frame -------------------------------------------------------------------------------------

void ZCamHelper::UpdateTransition() {
  // A running transition writes the pivot and the view matrix itself. Once it has arrived with
  // m_lookAt still set, nothing is rebuilt and the view stays on the object; in other cases the
  // matrix follows the control mode.
  if (m_transitionRunning) {
    StepTransition();
  } else if (!m_lookAt) {
    if (m_controlMode == ControlMouse) {
      UpdateViewMatrixMouse();
    } else {
      UpdateViewMatrix();
    }
  }
}

void ZCamHelper::BuildViewMatrix() {
  ZVec3 forward = AnglesToDirection(m_viewYaw, m_viewPitch);
  Mat3FromDirection(m_view, &forward, nullptr);
}

// Placements come first because the later steps measure from them. Death outranks a look-at, and a
// look-at outranks control by the player. StepTurnTo runs after InputStep, so a requested turn has
// the last word on the angles of the frame.
void ZCamHelper::Update() {
  CopyPlacements();  // the hero, the aim origin and the main camera
  ClearStaleInput();
  const bool dead = HeroDead();
  if (!m_lookAt && !dead) InputStep();
  if (dead) {
    DeadStep();
  } else if (m_lookAt) {
    ResetInput();
  } else {
    StepTurnTo();
  }
}

void ZCamHelper::CopyPlacements() {
  if (ZLWHERO* hero = Hero()) hero->GetWorldMatPos(&m_heroMat, &m_heroPos);
  m_aimOrigin = CameraPosition();
  // In mode 5 the origin moves along the aim direction by the camera distance plus 150, so with a
  // distance of 300 it lies 450 units in front of the camera. A zero aim direction leaves it at
  // the camera.
  if (m_pointerMode == 5) {
    ZVec3 reach = m_aimDir;
    reach.NormalizeUnlessZero();
    m_aimOrigin += reach * (CameraDistance() + 150.0f);
  }
  if (ZGEOM* camera = ZGEOM::GeomOf(m_mainCamera)) camera->GetWorldMatPos(&m_mainCameraMat, &m_mainCameraPos);
}

void ZCamHelper::InputStep() {
  switch (m_controlMode) {
    case ControlClassic:
      // Classic control borrows the aiming step for as long as either condition holds, then
      // returns to stick turning with both lags cleared.
      if (m_precision || m_pointerMode == 5) {
        StepAimMode();
        return;
      }
      m_aimMode = 0;
      SetLags(0.0f, 0.0f);
      TurnFromStick();
      // Sets the gain, sensitivity, lags and limits that FollowTargetAngles uses right after it;
      // the turning step above still worked with those of the previous frame.
      UpdatePointerMode();
      FollowTargetAngles();
      MountedGunAim();
      UpdateAimRay();
      AutoLevel();
      SteerHeroClassic();
      return;
    case ControlAim:
      StepAimMode();
      return;
    case ControlMouse:
      MouseLook();
      UpdatePointerMode();
      MountedGunAim();
      UpdateAimRayMouse();
      // No lag in mouse mode: the view is the target.
      m_viewYaw = m_targetYaw, m_viewPitch = m_targetPitch;
      SteerHeroMouse();
      UpdateViewMatrixMouse();
      return;
    default:
      return;
  }
}

// The target angles turn first, the view follows them, and only then are the view matrix and after
// it the aim ray brought up to date.
void ZCamHelper::StepAimMode() {
  m_aimMode = 2;
  TurnFromPointer();
  UpdatePointerMode();
  FollowTargetAngles();
  MountedGunAim();
  UpdateViewMatrix();
  UpdateAimRay();
  AutoLevel();
  SteerHero();
}

void ZCamHelper::DeadStep() {
  m_lookH = m_lookV = m_moveF = m_moveS = 0.0f;
  if (LWCamera1* camera = GameCamera()) camera->SetAimView(false);
  m_pointerMode = 0;
  if (ZPlayerHud* hud = Hud()) hud->SetCrossHairMode(0);
  const float step = DeadPitchSpeed * FrameSeconds();
  // The view drops at 300 degrees per second, 5 degrees per frame at 60 frames a second, until it
  // rests at MinPitch. The matrix is built here because a dead hero gets no InputStep.
  m_viewPitch = std::max(MinPitch, m_viewPitch - step);
  BuildViewMatrix();
}

// ---- Turning -----------------------------------------------------------------------------------

void ZCamHelper::TurnFromStick() {
  const float dt = FrameSeconds();
  // Sideways movement turns the view here, with a dead zone of 0.3 against 0.5 for pitch. Pushing
  // right lowers the yaw: a deflection of 0.5 at sensitivity 1 gives -1.745, or 100 degrees per
  // second.
  m_yawRate = std::fabs(m_moveS) < 0.3f ? 0.0f : m_sensitivity * m_moveS * -YawSpeed;
  m_pitchRate = std::fabs(m_lookV) < 0.5f ? 0.0f : m_lookV * m_sensitivity * PitchSpeed;
  // Any pitch by hand puts off auto level: AutoLevel has to count this second down again.
  if (m_pitchRate != 0.0f) m_levelTimer = 1.0f;
  m_targetYaw = WrapAngle(m_targetYaw + LimitStep(dt * m_yawRate));
  m_targetPitch = std::clamp(m_targetPitch + dt * m_pitchRate, m_targetPitchMin, m_targetPitchMax);
}

void ZCamHelper::TurnFromPointer() {
  const float dt = FrameSeconds();
  // While aiming, the stick sets an acceleration rather than a speed, so short pushes give fine
  // corrections and a held stick speeds up.
  if (m_precision || m_pointerMode == 5) {
    m_yawAccel = m_sensitivity * m_lookH * -10.0f;
    m_pitchAccel = m_sensitivity * m_lookV * 10.0f;
    m_yawRate += m_yawAccel * dt;
    m_pitchRate += m_pitchAccel * dt;
    // Letting go or changing sides stops the turn at once instead of letting the built-up speed
    // run out.
    if (m_lookV == 0.0f || m_restartV) m_pitchRate = 0.0f;
    if (m_lookH == 0.0f || m_restartH) m_yawRate = 0.0f;
    m_restartH = m_restartV = 0;
    // Leaves a tenth of the speed after one second whatever the frame rate; at 60 frames a second
    // the factor is about 0.962 per frame.
    const float fall = std::pow(0.1f, dt);
    m_yawRate *= fall, m_pitchRate *= fall;
  } else {
    m_yawRate = m_sensitivity * m_lookH * -YawSpeed;
    m_pitchRate = m_sensitivity * m_lookV * PitchSpeed;
  }
  if (m_yawRate != 0.0f || m_pitchRate != 0.0f) m_levelTimer = 1.0f;
  m_targetYaw = WrapAngle(m_targetYaw + LimitStep(dt * m_yawRate));
  m_targetPitch += dt * m_pitchRate;
  // Looking around by hand ends a requested turn at once here, without the grace time of
  // StepTurnTo.
  if (m_lookH != 0.0f || m_lookV != 0.0f) m_turnActive = 0;
  m_targetPitch = std::clamp(m_targetPitch, m_targetPitchMin, m_targetPitchMax);
}

void ZCamHelper::FollowTargetAngles() {
  const float dt = FrameSeconds();
  // The signed short way from view to target, so a target just across the -Pi/Pi seam does not
  // send the view all the way round.
  const float d = WrapAngle(AngleDist(m_targetYaw, m_viewYaw));
  // With a lag the speed grows with the gap. In mode 5 outside precision aim, a gap of half the
  // lag gives 0.5 * 0.3 * 0.35 * 200 = 10.5 degrees per second. Without a lag the view turns at
  // the target's own rate.
  m_yawStep = m_yawLag > 0.0f ? d / m_yawLag * m_gain * m_sensitivity * YawSpeed : m_yawRate;
  if (m_precision) {
    m_yawStep = std::clamp(m_yawStep, -PrecisionYawCap, PrecisionYawCap);
    // The stored rate is capped as well, because TurnFromPointer goes on accelerating from it in
    // the next frame.
    m_yawRate = std::clamp(m_yawRate, -PrecisionYawCap, PrecisionYawCap);
  }
  m_viewYaw = WrapAngle(m_viewYaw + LimitStep(dt * m_yawStep));
  const float after = WrapAngle(AngleDist(m_targetYaw, m_viewYaw));
  // A view still too far behind is set exactly one lag from the target, on the side it was on:
  // target 1.0, view 0.5 and lag 0.262 give 0.738. With a lag of 0 the test is always met, so the
  // view lands on the target.
  if (std::fabs(after) >= m_yawLag) {
    m_yawStep = m_yawRate;
    const float lag = LimitStep(m_yawLag);
    m_viewYaw = WrapAngle(after < 0.0f ? m_targetYaw + lag : m_targetYaw - lag);
  }
  m_pitchStep = m_pitchLag > 0.0f
                    ? (m_targetPitch - m_viewPitch) / m_pitchLag * m_gain * m_sensitivity * PitchSpeed
                    : m_pitchRate;
  m_viewPitch += dt * m_pitchStep;
  // The band is uneven: the view may stand up to 3 degrees above the target but a whole pitch lag
  // below it. Outside the band it is put on the edge and takes over the target's rate.
  const float gap = m_targetPitch - m_viewPitch;
  if (gap < -PitchOvershoot) {
    m_viewPitch = m_targetPitch + PitchOvershoot, m_pitchStep = m_pitchRate;
  } else if (gap > m_pitchLag) {
    m_viewPitch = m_targetPitch - m_pitchLag, m_pitchStep = m_pitchRate;
  }
  m_viewPitch = std::clamp(m_viewPitch, m_viewPitchMin, m_viewPitchMax);
}

// The mouse delta is already the movement of a frame, so it is used as an angle in radians without
// the frame time. Both signs are turned round: a positive delta lowers yaw and pitch.
void ZCamHelper::MouseLook() {
  float yaw = m_mouseX * m_sensitivity, pitch = m_mouseY * m_sensitivity;
  // Weapon kind 9 turns at most 0.05 radians, about 2.9 degrees, per call on either axis; a faster
  // sweep is cut off, not carried over.
  if (HeroWeaponKind() == 9) yaw = std::clamp(yaw, -0.05f, 0.05f), pitch = std::clamp(pitch, -0.05f, 0.05f);
  m_targetYaw = WrapAngle(m_targetYaw - LimitStep(yaw));
  m_targetPitch = std::clamp(m_targetPitch - pitch, MinPitch, MaxPitch);
}

// ---- Pointer modes -----------------------------------------------------------------------------

void ZCamHelper::SetCrossHair(ZPlayerHud* display, s32 mode) { display->SetCrossHairMode(mode); }

void ZCamHelper::UpdatePointerMode() {
  ZPlayerHud* display = Hud();
  // Without a display the step ends here, and gain, lags, limits and auto aim keep their last
  // values.
  if (!display || !display->HasDisplay()) {
    ZLOG("ZCamHelper::UpdatePointerMode() -> m_lpDrawOSD=0");
    return;
  }
  LWCamera1* camera = GameCamera();
  if (camera) camera->SetPointerMode(m_pointerMode);
  m_autoAimRange = 3000.0f;
  // The square is kept beside the range and saved with it, so the two have to change together.
  m_kept.autoAimRangeSq = m_autoAimRange * m_autoAimRange;
  m_autoAimCone = m_autoAimAngle;
  bool aimView = false;
  if (m_precision) {
    PrecisionPointerMode(display, &aimView);
    if (m_pointerMode == 10) return;
  } else {
    NormalPointerMode(display, &aimView);
  }
  if (camera) camera->SetAimView(aimView);
  // Comes after the mode steps because NormalPointerMode switches auto aim on; weapon kind 11
  // overrides that.
  if (HeroWeaponKind() == 11) m_autoAim = 0;
  if (m_pointerMode == 9) CheckPointerTarget();
}

void ZCamHelper::PrecisionPointerMode(ZPlayerHud* display, bool* aimView) {
  SetPitchLimits(-WidePitch, WidePitch);
  *aimView = true;
  m_autoAim = 0;
  // Common values for precision aim; the modes below change only what differs, so this has to come
  // before the switch.
  m_gain = 0.3f, m_sensitivity = 0.25f;
  SetLags(AimYawLag, AimPitchLag);
  // Indexed by the pointer mode, with -1 leaving the cross hair as it is. Mode 4 shows 16 and mode
  // 12 shows 17, while mode 5 changes nothing.
  static constexpr s32 Codes[] = {0, 1, 3, 18, 16, -1, 5, 7, 9, 0, -1, 13, 17};
  switch (m_pointerMode) {
    case 4:
      m_gain = 1.0f, m_sensitivity = 0.1f, SetLags(0.0f, 0.0f);
      break;
    case 5:
      // Off and on again: the camera's aim transition starts anew every frame.
      if (LWCamera1* camera = GameCamera()) camera->SetAimView(false);
      break;
    case 10:
      // Not a valid pairing: the aim view stays off and the step ends.
      if (LWCamera1* camera = GameCamera()) camera->SetAimView(false);
      ZLOG("ERROR: This should not happen!!");
      CallFatalErrorHook();
      return;
    case 12:
      m_gain = 1.0f, m_sensitivity = 0.25f, SetLags(0.0f, 0.0f);
      break;
    default:
      break;
  }
  if (m_pointerMode >= 0 && m_pointerMode <= 12 && Codes[m_pointerMode] >= 0)
    SetCrossHair(display, Codes[m_pointerMode]);
}

void ZCamHelper::NormalPointerMode(ZPlayerHud* display, bool* aimView) {
  m_autoAim = 1;
  // Most cross hairs show only in first person or with mouse control; modes 5 and 7 show theirs
  // regardless.
  const bool show = HeroFirstPerson() || m_controlMode == ControlMouse;
  if (m_controlMode == ControlMouse) m_autoAim = 0;
  // Undoes what precision aim or mode 5 set earlier. The cross hair is likewise cleared first, so
  // modes without a case show none.
  m_sensitivity = 1.0f, m_gain = 1.0f;
  SetPitchLimits(MinPitch, MaxPitch);
  SetLags(0.0f, 0.0f);
  SetCrossHair(display, 0);
  switch (m_pointerMode) {
    case 1:
      if (show) SetCrossHair(display, 1);
      break;
    case 2:
    case 4:
      if (show) SetCrossHair(display, 3);
      break;
    case 3:
      if (show) SetCrossHair(display, 18);
      break;
    case 5:
      *aimView = true;
      m_autoAim = 0;
      m_gain = 0.3f, m_sensitivity = 0.35f;
      SetLags(AimYawLag, AimPitchLag);
      SetPitchLimits(-WidePitch, WidePitch);
      SetCrossHair(display, 5);
      break;
    case 6:
      if (show) SetCrossHair(display, 5);
      break;
    case 7:
      m_autoAim = 0;
      SetCrossHair(display, 7);
      break;
    case 8:
      if (show) SetCrossHair(display, 9);
      break;
    default:
      break;
  }
}

// ---- Precision aim, auto level, turn-to --------------------------------------------------------

void ZCamHelper::SetPrecisionAim(bool on) {
  const bool was = m_precision != 0;
  // Drops the lag that is left, so the view does not drift on after the switch.
  if (on != was) m_targetYaw = m_viewYaw, m_targetPitch = m_viewPitch;
  // Traced before anything moves: on entering, the camera aims at this point; on leaving with a
  // game controller, the view turns to it, so the player keeps looking at the same spot.
  const ZVec3 point = TraceAimFromMainCamera(CameraDistance() + 10000.0f);
  if (on && !was) {
    if (LWCamera1* camera = GameCamera()) camera->SetAimPoint(point);
  } else if (!on && was && UsesGameController()) {
    TurnViewTo(point, TurnToSpeed, false);
  }
  m_precision = on ? 1 : 0;
}

void ZCamHelper::AutoLevel() {
  // A requested turn or precision aim owns the pitch, and levelling would work against it.
  if (m_turnActive || m_precision || !m_autoLevel) return;
  const float dt = FrameSeconds();
  if (m_moving) {
    const float down = -0.5235988f, up = 0.17453293f;
    // Outside classic control the countdown runs only below -30 or above +10 degrees, so a nearly
    // level view is left alone. A view at -40 degrees starts to level after one second of walking,
    // counted from the last turn by hand.
    if (m_controlMode == ControlClassic || m_viewPitch <= down || m_viewPitch >= up) m_levelTimer -= dt;
  } else {
    // Standing still makes both eases begin afresh the next time, instead of going on from the
    // middle.
    m_levelView.RequestRestart();
    m_levelTarget.RequestRestart();
  }
  m_levelTimer = std::max(0.0f, m_levelTimer);
  if (!m_moving || m_levelTimer > 0.0f) return;
  m_levelView.SetTarget(LevelPitch);
  m_levelTarget.SetTarget(LevelPitch);
  // View and target are levelled by two eases of the same length; if only the view moved,
  // FollowTargetAngles would draw it back to the old target.
  m_levelView.Update(&m_viewPitch);
  m_levelTarget.Update(&m_targetPitch);
}

// Only stores the request, replacing one still running; StepTurnTo carries it out frame by frame.
void ZCamHelper::TurnViewTo(const ZVec3& point, float speed, bool fromCamera) {
  m_turnActive = 1;
  m_turnSpeed = speed;
  m_turnFromCamera = fromCamera ? 1 : 0;
  m_turnStart = Now();
  m_turnPoint = point;
}

void ZCamHelper::StepTurnTo() {
  if (!m_turnActive) return;
  // A stick still held when the turn is requested does not cancel it; only input after the grace
  // time does.
  if (Now() - m_turnStart >= TurnGraceTicks && AnyAxis()) {
    m_turnActive = 0;
    return;
  }
  LWCamera1* camera = m_turnFromCamera ? GameCamera() : nullptr;
  ZVec3 to = m_turnPoint - (camera ? camera->GetPosition() : m_pivot);
  // A point right at the eye gives no direction to turn to, so the request ends.
  if (to.NormalizeUnlessZero() == 0.0f) {
    m_turnActive = 0;
    return;
  }
  bool arrived = false;
  // Starts from the matrix, not from the angles. At TurnToSpeed and 60 frames a second this is one
  // degree per frame.
  const ZVec3 dir = TurnToward(m_view.ZAxis(), to, m_turnSpeed * FrameSeconds(), &arrived);
  DirectionToAngles(dir, &m_viewYaw, &m_viewPitch);
  // Moving the target along leaves no gap that FollowTargetAngles would close by turning back.
  m_targetYaw = m_viewYaw, m_targetPitch = m_viewPitch;
  BuildViewMatrix();
  // A point steeper than the pitch limits could never be reached, so the turn also ends on coming
  // to either of them.
  if (arrived || m_viewPitch <= TurnEndLow || m_viewPitch >= TurnEndHigh) m_turnActive = 0;
}

// ---- Look-at transition and placing anew -------------------------------------------------------

ZGEOM* ZCamHelper::CameraPointOf(ZGEOM* object) {
  // Null when there is no object, when it has no look-at routine, or when that routine names no
  // live geom; BeginLookAt then uses its default place.
  auto* point = object ? dynamic_cast<ZLookAtPoint*>(object->FindEvent(ZLookAtPoint::RoutineName)) : nullptr;
  return point ? ZGEOM::GeomOf(point->GetCameraPosition()) : nullptr;
}

void ZCamHelper::BeginLookAt(ZGEOM* object) {
  // Split screen has no room for a view taken away from a player.
  if (SysInterface && SysInterface->MultiplayerMode) return;
  // Kept for EndLookAt, which leads the view back to this pivot and direction.
  m_storedPivot = m_pivot;
  m_storedForward = m_view.ZAxis();
  m_lookAtObject = ZGEOM::RefOf(object);
  // Default for an object without a camera point: 400 units above the pivot, looking back the way
  // the view came from.
  ZVec3 position = m_pivot + ZVec3{0.0f, 400.0f, 0.0f};
  ZVec3 direction = -m_storedForward;
  if (ZGEOM* point = CameraPointOf(object)) {
    ZMat3 mat;
    ZVec3 at{};
    point->GetWorldMatPos(&mat, &at);
    // The transition moves the pivot, not the camera. With the pivot one camera distance along the
    // marker's negative z axis and the view along that same axis, a camera that far behind the
    // pivot stands on the marker itself.
    position = at + mat.LocalToParent({0.0f, 0.0f, -CameraDistance()});
    direction = -mat.ZAxis();
  }
  StartTransition(position, direction, LookAtSeconds, LookAtEase);
  m_lookAt = 1;
}

void ZCamHelper::EndLookAt() {
  // Without this a second call would send the view back to an old pivot.
  if (!m_lookAt) return;
  m_lookAt = 0;
  m_transitionRunning = 0;
  StartTransition(m_storedPivot, m_storedForward, LookBackSeconds, LookAtEase);
}

// Begins at the present pivot and direction, so a transition cut short by EndLookAt turns round
// from where it is, without a jump. Position and direction share one duration and one ease, so
// they arrive together.
void ZCamHelper::StartTransition(const ZVec3& position, const ZVec3& direction, float seconds, s32 easeType) {
  const ZTime ticks = ZTimeSecondsToTicks(seconds);
  const ZVec3 forward = m_view.ZAxis();
  for (CEaseVector* ease :
       {static_cast<CEaseVector*>(&m_lookPosition), static_cast<CEaseVector*>(&m_lookDirection)}) {
    ease->GetEase().SetPower(easeType);
    ease->SetDuration(ticks);
  }
  m_lookPosition.SetStart(m_pivot);
  m_lookPosition.SetEnd(position);
  m_lookDirection.SetStart(forward);
  m_lookDirection.SetEnd(direction);
  m_transitionRunning = 1;
}

void ZCamHelper::StepTransition() {
  const bool placed = m_lookPosition.Update(&m_pivot);
  ZVec3 direction = m_view.ZAxis();
  // Both updates run before the test below; joined in one condition, an unfinished position would
  // keep the direction from being stepped.
  const bool turned = m_lookDirection.Update(&direction);
  Mat3FromDirection(m_view, &direction, nullptr);
  if (placed && turned) m_transitionRunning = 0;
}

void ZCamHelper::ResetView() {
  ZLWHERO* hero = Hero();
  if (hero) {
    ZMat3 mat;
    ZVec3 position{};
    hero->GetWorldMatPos(&mat, &position);
    // The hero faces along its matrix's first row, negated.
    ZVec3 facing = -mat.ZAxis();
    facing.y = 0.0f;
    // A hero whose facing has no horizontal part gives no yaw, and the view keeps the one it had.
    if (facing.NormalizeUnlessZero() != 0.0f) DirectionToAngles(facing, &m_viewYaw, &m_viewPitch);
  }
  m_viewPitch = 0.0f;
  m_targetYaw = m_viewYaw, m_targetPitch = m_viewPitch;
  // Clears speed left over from before, which would otherwise go on turning the newly placed view.
  m_yawRate = m_pitchRate = m_yawStep = m_pitchStep = 0.0f;
  // The matrix has to match the new angles before Update runs, since a requested turn reads it.
  // The camera is reset last, when everything it follows has its new place.
  UpdateViewMatrix();
  Update();
  if (LWCamera1* camera = GameCamera()) camera->ResetToTarget();
}

void ZCamHelper::SetCrossHairOffset(float x, float y) {
  if (ZPlayerHud* hud = Hud()) hud->SetCrossHairOffset(x, y);
}

// ---- Saved record ------------------------------------------------------------------------------

bool ZCamHelper::Save(ZSaveGame* writer) {
  if (!ZRoutineBase::Save(writer)) return false;
  SaveRecord(writer);
  return !writer->HasFailed();
}

bool ZCamHelper::Load(ZLoadGame* reader) { return ZRoutineBase::Load(reader) && LoadRecord(reader); }

// The order and types here are the saved format: a value added, moved or retyped must change in
// LoadRecord at the same place. The calls are grouped differently there, but the sequence is the
// same.
void ZCamHelper::SaveRecord(ZSaveGame* writer) {
  // The values of m_kept are written among the live ones at their own places in the record.
  Kept& k = m_kept;
  writer->Write(m_targetYaw)->Write(k.secondYaw)->Write(m_targetPitch)->Write(m_yawRate)->Write(m_pitchRate);
  writer->Write(m_yawAccel)->Write(m_pitchAccel)->Write(m_restartH)->Write(m_restartV);
  writer->Write(m_aimDir)->Write(k.aimEnd)->Write(k.aimHit);
  writer->Write(m_viewPitchMin)->Write(m_viewPitchMax)->Write(m_targetPitchMin)->Write(m_targetPitchMax);
  writer->Write(k.floats[0])
      ->Write(m_turnActive)
      ->Write(m_pointerMode)
      ->Write(k.floats[1])
      ->Write(m_sensitivity);
  writer->Write(m_autoLevel)->Write(k.refs[0])->Write(k.refs[1]);
  writer->Write(m_viewYaw)->Write(m_viewPitch)->Write(m_yawStep)->Write(m_pitchStep)->Write(m_yawLag);
  writer->Write(m_pitchLag)->Write(m_gain)->Write(m_levelTimer);
  writer->Write(k.floats[2])->Write(k.floats[3])->Write(k.floats[4])->Write(m_cameraDistance);
  writer->Write(m_moving)->Write(k.flags[0]);
  writer->Write(m_lookH)->Write(m_lookV)->Write(m_moveF)->Write(m_moveS);
  writer->Write(m_setH)->Write(m_setV)->Write(m_setF)->Write(m_setS)->Write(k.flags[1])->Write(k.flags[2]);
  writer->Write(k.moveMagnitude)->Write(k.moveVector);
  writer->Write(m_precision)->Write(k.flags[3])->Write(k.flags[4])->Write(k.floats[5])->Write(k.flags[5]);
  writer->Write(k.refs[2])->Write(m_mainCamera);
  writer->Write(m_pivot)->Write(k.vecs[0])->Write(m_view)->Write(m_mainCameraPos)->Write(m_mainCameraMat);
  writer->Write(m_heroMat)->Write(m_heroPos);
  writer->Write(k.refs[3])->Write(k.refs[4])->Write(k.vecs[1])->Write(k.flags[6])->Write(m_aimOrigin);
  writer->Write(k.refs[5])->Write(m_autoAim)->Write(k.flags[7])->Write(m_transitionRunning)->Write(m_lookAt);
  writer->Write(m_autoAimAngle)->Write(m_autoAimCone)->Write(m_autoAimRange)->Write(k.autoAimRangeSq);
  writer->Write(k.floats[6])->Write(k.floats[7])->Write(k.flags[8])->Write(k.flags[9]);
  writer->Write(m_multiplayer)->Write(k.refs[6])->Write(m_controlMode);
}

bool ZCamHelper::LoadRecord(ZLoadGame* reader) {
  Kept& k = m_kept;
  reader->ReadRecord(&m_targetYaw, &k.secondYaw, &m_targetPitch, &m_yawRate, &m_pitchRate, &m_yawAccel,
                     &m_pitchAccel, &m_restartH, &m_restartV);
  reader->Read(&m_aimDir), reader->Read(&k.aimEnd), reader->Read(&k.aimHit);
  reader->ReadRecord(&m_viewPitchMin, &m_viewPitchMax, &m_targetPitchMin, &m_targetPitchMax, &k.floats[0],
                     &m_turnActive, &m_pointerMode, &k.floats[1], &m_sensitivity, &m_autoLevel, &k.refs[0],
                     &k.refs[1]);
  reader->ReadRecord(&m_viewYaw, &m_viewPitch, &m_yawStep, &m_pitchStep, &m_yawLag, &m_pitchLag, &m_gain,
                     &m_levelTimer, &k.floats[2], &k.floats[3], &k.floats[4], &m_cameraDistance);
  reader->ReadRecord(&m_moving, &k.flags[0], &m_lookH, &m_lookV, &m_moveF, &m_moveS, &m_setH, &m_setV,
                     &m_setF, &m_setS, &k.flags[1], &k.flags[2], &k.moveMagnitude);
  reader->Read(&k.moveVector);
  reader->ReadRecord(&m_precision, &k.flags[3], &k.flags[4], &k.floats[5], &k.flags[5], &k.refs[2],
                     &m_mainCamera);
  reader->Read(&m_pivot), reader->Read(&k.vecs[0]), reader->Read(&m_view), reader->Read(&m_mainCameraPos);
  reader->Read(&m_mainCameraMat), reader->Read(&m_heroMat), reader->Read(&m_heroPos);
  reader->ReadRecord(&k.refs[3], &k.refs[4]);
  reader->Read(&k.vecs[1]);
  reader->ReadRecord(&k.flags[6]);
  reader->Read(&m_aimOrigin);
  reader->ReadRecord(&k.refs[5], &m_autoAim, &k.flags[7], &m_transitionRunning, &m_lookAt, &m_autoAimAngle,
                     &m_autoAimCone, &m_autoAimRange, &k.autoAimRangeSq, &k.floats[6], &k.floats[7],
                     &k.flags[8], &k.flags[9], &m_multiplayer, &k.refs[6], &m_controlMode);
  // A failed read returns before the repairs below, with the members possibly overwritten in part.
  if (reader->HasFailed()) return false;
  // One bad angle would otherwise stick in the view for good.
  for (float* yaw : {&m_targetYaw, &k.secondYaw, &m_viewYaw})
    if (!(std::fabs(*yaw) <= MaxStep)) *yaw = Pi;
  // A pitch only has to be finite here, since the turning steps clamp its range. The yaw test
  // above is a negated comparison so that NaN, for which every comparison is false, is caught as
  // well.
  for (float* pitch : {&m_targetPitch, &m_viewPitch})
    if (!std::isfinite(*pitch)) *pitch = 0.0f;
  // A reference to a geom that is not in the loaded scene names nothing.
  for (u32* ref :
       {&k.refs[0], &k.refs[1], &k.refs[2], &k.refs[3], &k.refs[4], &k.refs[5], &k.refs[6], &m_mainCamera})
    if (!ZGEOM::RefAlive(*ref)) *ref = 0;
  return true;
}
