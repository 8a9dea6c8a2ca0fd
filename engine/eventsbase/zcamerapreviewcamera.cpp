/*
 * Each frame this moves and turns the owner camera from the debug keys and the mouse, then, when
 * the line test is on, casts a segment along the new view. The order in OnFrameUpdate matters: the
 * test reads the camera's pose after Fly has set it. Flight state sits in the one g_preview
 * object, while the line settings are members of each routine that the console commands reach
 * through pointers. Without a system interface keys read as up and frame time as zero, so the
 * camera stays where it is.
 */
#include "engine/eventsbase/zcamerapreviewcamera.h"

#include <algorithm>
#include <cstdio>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zmat3.h"
#include "platform/win/pwinkeys.h"

ZROUT_CLASSINFO(ZCAMERA_PreviewCamera, "PreviewCamera", "ZCAMERA", 0,
                EVENT_INIT | EVENT_FRAME | EVENT_RUNWHILEPAUSED);

namespace {

constexpr float Pi = 3.14159265f;
constexpr float TurnScale = 0.005f;
constexpr float MoveScale = 5.0f;
// The local move is applied four times over.
constexpr float MoveApplied = 4.0f;
// The platform layer reports no separate mouse time factor: the mouse moves the camera by its
// distance alone.
constexpr float MouseTimeFactor = 1.0f;
constexpr int LineKind = 0;
constexpr u32 LineClassMask = ~0u;
constexpr s32 LineSurface = -1;
constexpr u32 LineColour = 0xFFFF00;

struct SharedState {
  float moveSpeed = 1.5f;
  float turnSpeed = 3.0f;
  float mouse[2] = {};
  // False until a first position is stored, so that the first sample only sets the reference point
  // and the camera does not jump.
  bool mouseKnown = false;
  bool keyLatch = false;
};

SharedState g_preview;

bool Down(int key) { return SysInterface && SysInterface->DebugKeyDown(key); }

}  // namespace

ZCAMERA_PreviewCamera::ZCAMERA_PreviewCamera()
    : m_enableCommand(
          std::make_unique<CConsoleCommandBool>("cam_coli_enable", "Coli Line is enabled", &m_lineEnabled)),
      m_lengthCommand(std::make_unique<CConsoleCommandFloat>("cam_coli_len", "Length of line", &m_lineLength,
                                                             LineLengthRange)),
      m_staticCommand(std::make_unique<CConsoleCommandBool>(
          "cam_coli_check_static", "Colision against static objects", &m_checkStatic)),
      m_dynamicCommand(std::make_unique<CConsoleCommandBool>(
          "cam_coli_check_dynamic", "Colision against dynamic objects", &m_checkDynamic)) {
  // The interface is handed raw pointers; the unique_ptr members keep ownership of the commands.
  if (!SysInterface) return;
  SysInterface->RegisterConsoleCommand(m_dynamicCommand.get());
  SysInterface->RegisterConsoleCommand(m_staticCommand.get());
  SysInterface->RegisterConsoleCommand(m_enableCommand.get());
  SysInterface->RegisterConsoleCommand(m_lengthCommand.get());
}

ZCAMERA_PreviewCamera::~ZCAMERA_PreviewCamera() {
  // The commands are withdrawn here because the unique_ptr members destroy them right after this
  // body, which would leave the interface with dangling pointers.
  if (!SysInterface) return;
  SysInterface->UnregisterConsoleCommand(m_enableCommand.get());
  SysInterface->UnregisterConsoleCommand(m_lengthCommand.get());
  SysInterface->UnregisterConsoleCommand(m_staticCommand.get());
  SysInterface->UnregisterConsoleCommand(m_dynamicCommand.get());
}

void ZCAMERA_PreviewCamera::ResetSharedState() { g_preview = SharedState(); }
float ZCAMERA_PreviewCamera::GetMoveSpeed() { return g_preview.moveSpeed; }
float ZCAMERA_PreviewCamera::GetTurnSpeed() { return g_preview.turnSpeed; }

void ZCAMERA_PreviewCamera::OnFrameUpdate() {
  auto* camera = GetOwnerAs<ZCAMERA>();
  if (!camera) return;
  ToggleOnKey(camera);
  Fly(camera);
  if (m_lineEnabled) TestLine(camera);
}

// Acts on the press, not on the hold: the latch stays set until the key is seen up. Since the
// latch is shared, one press is used up by the first preview camera that updates.
void ZCAMERA_PreviewCamera::ToggleOnKey(ZCAMERA* camera) {
  if (!Down(ToggleKey)) {
    g_preview.keyLatch = false;
    return;
  }
  if (g_preview.keyLatch) return;
  g_preview.keyLatch = true;
  camera->SetCameraFlags(camera->GetCameraFlags() ^ ToggledCameraFlag, ToggledCameraFlag);
}

void ZCAMERA_PreviewCamera::Fly(ZCAMERA* camera) {
  SharedState& s = g_preview;
  // The floor comes before the factors because speeds change only by multiplication: one that
  // reached zero could never grow again.
  s.moveSpeed = std::max(s.moveSpeed, MinSpeed);
  s.turnSpeed = std::max(s.turnSpeed, MinSpeed);
  // The factors apply once per update, whatever the frame time. They are near reciprocals
  // (0.8333333 * 1.2 is about 1), so equal numbers of Q and W frames restore the speed.
  if (Down('Q')) s.moveSpeed *= SlowerFactor;
  if (Down('W')) s.moveSpeed *= FasterFactor;
  if (Down('E')) s.turnSpeed *= SlowerFactor;
  if (Down('R')) s.turnSpeed *= FasterFactor;
  // Frame time in thirtieths of a second. At 1/60 s it is 0.5, so with the starting speeds step is
  // 1.5 * 5 * 0.5 = 3.75, which MoveApplied later raises to 15.
  float frames = (SysInterface ? SysInterface->GetFrameDuration() : 0.0f) * FramesPerSecond;
  float turn = s.turnSpeed * Pi * TurnScale * frames;
  float step = s.moveSpeed * MoveScale * frames;

  ZVec3 move = {0.0f, 0.0f, 0.0f};
  ZVec3 angles = {0.0f, 0.0f, 0.0f};  // pitch, yaw, roll
  bool alt = Down(VK_MENU), control = Down(VK_CONTROL), shift = Down(VK_SHIFT);
  float up = Down(VK_UP) ? 1.0f : 0.0f, down = Down(VK_DOWN) ? 1.0f : 0.0f;
  float left = Down(VK_LEFT) ? 1.0f : 0.0f, right = Down(VK_RIGHT) ? 1.0f : 0.0f;
  // Plain arrows move along z and yaw, control moves along y and x, and shift pitches and rolls.
  // Alt alone, or control with shift, leaves the arrows without effect; opposite arrows cancel
  // out.
  if (!alt && !control && !shift) {
    move.z += (up - down) * step;
    angles.y += (left - right) * turn;
  } else if (control && !shift) {
    move.y += (down - up) * step;
    move.x += (right - left) * step;
  } else if (shift && !control) {
    angles.x += (up - down) * turn;
    angles.z += (left - right) * turn;
  }

  float* mouse = SysInterface ? SysInterface->GetMousePosition() : nullptr;
  if (mouse) {
    // Mouse turning ignores the modifier keys and frame time: an x change of 0.5 gives a yaw of
    // -0.5 * 0.2 = -0.1.
    if (s.mouseKnown) {
      float scale = MouseScale * MouseTimeFactor;
      angles.y -= (mouse[0] - s.mouse[0]) * scale;
      angles.x -= (mouse[1] - s.mouse[1]) * scale;
    }
    s.mouse[0] = mouse[0];
    s.mouse[1] = mouse[1];
    s.mouseKnown = true;
  }

  // Speeds and mouse position are already stored by now, so an idle frame skips only the write to
  // the camera.
  if (move.LengthSq() == 0.0f && angles.LengthSq() == 0.0f) return;
  ZMat3 mat = camera->GetNode() ? camera->GetNode()->GetMat() : ZMat3{};
  ZVec3 pos = camera->GetNode() ? camera->GetNode()->GetPos() : ZVec3{};
  move.Scale(MoveApplied);
  // The move is turned into parent space with the matrix as it was before this frame's rotation;
  // rotating first would send it along the new view.
  pos += mat.LocalToParent(move);
  Mat3RotateRowsEuler(mat, angles);
  camera->SetMatPos(mat, pos);
}

void ZCAMERA_PreviewCamera::TestLine(ZCAMERA* camera) {
  ZCollisionBase* collision = GetRendererCollisionObject();
  ZVec3 start = camera->LocalToWorldPoint({0.0f, 0.0f, 0.0f});
  ZVec3 delta = camera->LocalToWorldPoint({0.0f, 0.0f, m_lineLength}) - start;
  ZCollisionBoxHit hit;
  bool found = false;
  s64 cycles[2] = {};
  // The same query runs twice to give two costs to compare. The hit is reset each time, so what is
  // drawn below comes from the second run alone.
  for (s64& cost : cycles) {
    hit = ZCollisionBoxHit();
    s64 begin = SysInterface ? SysInterface->ReadCycleCounter(ZSRC) : 0;
    found = collision && collision->CollideSegment(&hit, LineKind, start, delta, LineClassMask, LineSurface,
                                                   m_checkStatic != 0, m_checkDynamic != 0);
    cost = (SysInterface ? SysInterface->ReadCycleCounter(ZSRC) : 0) - begin;
  }
  char text[64];
  // The longest text is 12 + 11 + 1 + 11 characters plus the terminator, 36 bytes, so the buffer
  // cannot cut it short.
  std::snprintf(text, sizeof text, "Coli cycles %d %d", int(cycles[0]), int(cycles[1]));
  if (ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1)) window->PrintLine(text);
  // The debug geom draws the line, and the hit point when there was one.
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZVec3 end = start + delta;
  // The points travel as addresses of locals, valid only until this function returns; 0 stands for
  // no hit.
  if (root) root->DebugDraw4Create(uword(&start), uword(&end), LineColour, found ? uword(&hit.point) : 0);
}
