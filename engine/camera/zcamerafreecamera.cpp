// The free camera of the main camera control: a debug camera flown with the arrow keys (with Shift
// turning, with Ctrl sliding) and turned with the mouse, while the selected cameras are ignored.
#include <algorithm>

#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zscalar.h"
#include "platform/win/pwinkeys.h"

namespace {

constexpr float MaxAcceleration = 2.0f;
constexpr float AccelerationRate = 4.0f;
constexpr float MoveFactor = 7.5f;
constexpr float TurnFactor = 9.424778f * 0.005f;
constexpr float MoveScale = 4.0f;
constexpr float MouseFactor = 0.004f;
constexpr float MouseMoveThreshold = 0.00012207031f;
// The pitch stays within 89 degrees of the horizon.
constexpr float PitchLowDown = 4.729842f, PitchHighDown = 7.836529f;
constexpr float PitchLimitUp = 1.553343f;
const ZVec3 GroundLine = {0.0f, -200.0f, 0.0f};
constexpr uword GroundLineColour = 255;

// Shared by every main camera control of the program.
s32 g_rememberedCrossHairMode = 0;
float g_rememberedMouse[2] = {};
float g_turnAcceleration = 0.0f;
float g_moveAcceleration = 0.0f;

bool IsKeyDown(int key) { return SysInterface && SysInterface->KeyDown(key); }

// What one arrow key does: turn or move along an axis of the camera.
struct FlightKey {
  bool turns;
  ZVec3 axis;
};
constexpr int ArrowKeys[4] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT};
// Per modifier row, the arrow keys in the order Up, Down, Left, Right.
constexpr FlightKey PlainKeys[4] = {
    {false, {0, 0, 1}}, {false, {0, 0, -1}}, {true, {0, 1, 0}}, {true, {0, -1, 0}}};
constexpr FlightKey ShiftKeys[4] = {
    {true, {1, 0, 0}}, {true, {-1, 0, 0}}, {true, {0, 0, 1}}, {true, {0, 0, -1}}};
constexpr FlightKey CtrlKeys[4] = {
    {false, {0, -1, 0}}, {false, {0, 1, 0}}, {false, {-1, 0, 0}}, {false, {1, 0, 0}}};

// The arrow keys' movement and turn for the modifiers held; false when no key of the table acts.
bool ReadFlightKeys(float moveSpeed, float turnSpeed, ZVec3* move, ZVec3* turn) {
  bool alt = IsKeyDown(VK_MENU), ctrl = IsKeyDown(VK_CONTROL), shift = IsKeyDown(VK_SHIFT);
  const FlightKey* row = nullptr;
  if (!alt && !ctrl && !shift) {
    row = PlainKeys;
  } else if (shift && !ctrl) {
    row = ShiftKeys;
  } else if (ctrl && !shift) {
    row = CtrlKeys;
  } else {
    return false;
  }
  bool acted = false;
  for (int i = 0; i < 4; ++i) {
    if (!IsKeyDown(ArrowKeys[i])) continue;
    const FlightKey& key = row[i];
    *(key.turns ? turn : move) += key.axis * (key.turns ? turnSpeed : moveSpeed);
    acted = true;
  }
  return acted;
}

// Turns a viewing direction by the mouse's movement from p to c: yaw by x, pitch by y within the
// limits.
void TurnDirection(ZVec3* d, const float* p, const float* c, float fx, float fy, bool inverted) {
  ZVec3 h = {d->x, 0.0f, d->z};
  h.NormalizeUnlessZero();
  float pitch = AngleFromXY(Vec3Dot(h, *d), d->y);
  float yaw = AngleFromXY(h.z, h.x);
  Vec3RotateEuler(*d, {0.0f, -yaw, 0.0f});
  float low = d->y < 0.0f ? PitchLowDown - pitch : -PitchLimitUp - pitch;
  float high = d->y < 0.0f ? PitchHighDown - pitch : PitchLimitUp - pitch;
  float dp = -((c[1] - p[1]) * fy);
  if (inverted) dp = -2.0f * dp;
  dp = std::clamp(dp, low, high);
  Vec3RotateEuler(*d, {-dp, 0.0f, 0.0f});
  Vec3RotateEuler(*d, {0.0f, yaw, 0.0f});
  Vec3RotateEuler(*d, {0.0f, (c[0] - p[0]) * fx, 0.0f});
}

bool InvertedMouse() {
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  return configuration && configuration->GetInvertMouse();
}

}  // namespace

bool ZCAMERA_MainCameraControl::UpdateFreeCamera(ZCAMERA* main) {
  if (m_freeCamToggleRequest || ActionFired("ToggleFreeCam")) ToggleFreeCamera();
  if (!m_freeCamera) return false;
  FlyByKeyboard(main);
  if (SysInterface) TurnByMouse(main, SysInterface->GetMousePosition());
  if (IsKeyDown(VK_SPACE)) DrawGroundLine(main);
  return true;
}

void ZCAMERA_MainCameraControl::ToggleFreeCamera() {
  m_freeCamera = !m_freeCamera;
  m_freeCamToggleRequest = 0;
  if (!m_freeCamera) {
    SetCrossHairMode(g_rememberedCrossHairMode);
    return;
  }
  if (ZGEOM* owner = GetOwner(); owner && ZGEOM::RefAlive(m_currentCamera))
    owner->SendMessageToRef(m_currentCamera, m_msgDeactivateCamera, 0);
  g_rememberedCrossHairMode = m_storedCrossHairMode;
  m_currentCamera = 0;
  SetCrossHairMode(CrossHairFree);
  if (SysInterface) std::copy_n(SysInterface->GetMousePosition(), 2, g_rememberedMouse);
}

void ZCAMERA_MainCameraControl::FlyByKeyboard(ZCAMERA* main) {
  float t = SysInterface ? SysInterface->GetFrameDuration() : 0.0f;
  g_turnAcceleration = std::min(g_turnAcceleration + AccelerationRate * t, MaxAcceleration);
  g_moveAcceleration = std::min(g_moveAcceleration + AccelerationRate * t, MaxAcceleration);
  float moveSpeed = t * 30.0f * (g_moveAcceleration * MoveFactor);
  float turnSpeed = t * 30.0f * (g_turnAcceleration * TurnFactor);
  ZVec3 move = {0.0f, 0.0f, 0.0f}, turn = {0.0f, 0.0f, 0.0f};
  if (!ReadFlightKeys(moveSpeed, turnSpeed, &move, &turn)) {
    g_turnAcceleration = g_moveAcceleration = 0.0f;
    return;
  }
  ZBaseGeom* node = main->GetNode();
  if (!node) return;
  ZMat3 mat = node->GetMat();
  ZVec3 pos = node->GetPos() + mat.LocalToParent(move * MoveScale);
  // Each column, read in the camera's own axes (x, y, z), turns about those axes.
  for (int column = 0; column < 3; ++column) {
    ZVec3 axes = {mat.r[2][column], mat.r[1][column], mat.r[0][column]};
    Vec3RotateEuler(axes, turn);
    mat.r[2][column] = axes.x;
    mat.r[1][column] = axes.y;
    mat.r[0][column] = axes.z;
  }
  main->SetMatPos(mat, pos);
}

void ZCAMERA_MainCameraControl::TurnByMouse(ZCAMERA* main, const float* mouse) {
  float dx = mouse[0] - g_rememberedMouse[0], dy = mouse[1] - g_rememberedMouse[1];
  if (dx * dx + dy * dy > MouseMoveThreshold) {
    ZMat3 mat;
    ZVec3 pos;
    main->GetWorldMatPos(&mat, &pos);
    ZVec3 direction = mat.r[0];
    TurnDirection(&direction, g_rememberedMouse, mouse, MouseFactor, MouseFactor, InvertedMouse());
    Mat3FromDirection(mat, &direction, nullptr);
    main->WorldToParentMatPos(&mat, &pos);
    main->SetMatPos(mat, pos);
  }
  std::copy_n(mouse, 2, g_rememberedMouse);
}

void ZCAMERA_MainCameraControl::DrawGroundLine(ZCAMERA* main) {
  ZROOM* room = ZCAMERA::GetDefaultRoom();
  if (!room) return;
  ZMat3 mat;
  ZColiLine line;
  main->GetWorldMatPos(&mat, &line.start);
  line.delta = GroundLine;
  bool hit = room->CollideQueryWithRenderer(&line, 0, 5, uword(-1), 1, 0);
  ZVec3 end = hit ? line.hitPoint : line.start + line.delta;
  room->DebugDraw3(uword(&line.start), uword(&end), GroundLineColour);
}
