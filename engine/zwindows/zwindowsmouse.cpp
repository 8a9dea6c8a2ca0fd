// The window system's pointer: following the mouse, placing the pointer object, picking through
// the mouse cameras and turning the button into presses, releases and clicks of controls.
#include <cmath>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinobj.h"
#include "engine/zwindows/zwinpickquery.h"

namespace {

ZCONTROL* ControlOf(u32 ref) { return AsControl(ZGEOM::GeomOf(ref)); }

}  // namespace

void ZWINDOWS::ScreenSize(float* width, float* height) {
  ZRenderDraw* window = FirstRenderWindow();
  *width = float(window ? window->GetWidth() : ZRenderDraw::DefaultWidth);
  *height = float(window ? window->GetHeight() : ZRenderDraw::DefaultHeight);
}

void ZWINDOWS::GetMousePos(float* position) {
  position[0] = m_pointer[0];
  position[1] = m_pointer[1];
}

void ZWINDOWS::ShowPointer(bool on) {
  m_pointerShown = on;
  ShowPointerObject();
}

void ZWINDOWS::ShowPointerObject() {
  // A pointer that never moved stands in the screen's corner, not where the player's mouse is.
  if (ZGEOM* pointer = GeomOf(m_pointerRef)) pointer->SetHidden(!m_pointerShown || !m_pointerMoved);
}

void ZWINDOWS::MarkPointerMoved() {
  if (m_pointerMoved) return;
  m_pointerMoved = 1;
  ShowPointerObject();
}

u32 ZWINDOWS::UpdateMouse() {
  // Without the system the last position is compared with itself, which gives no movement.
  const float* mouse = SysInterface ? SysInterface->GetMousePosition() : m_lastMouse;
  for (int axis = 0; axis < 2; ++axis) {
    m_mouseDelta[axis] = mouse[axis] - m_lastMouse[axis];
    m_lastMouse[axis] = mouse[axis];
  }
  const bool moved = m_mouseDelta[0] != 0.0f || m_mouseDelta[1] != 0.0f;
  // Nothing to pick again: the answer is the hit kept by the last MouseStep or WarpPointer.
  if (!moved && !m_pointerDirty) return m_lastHitRef;
  // Cleared before the pick, so that a request raised during it lasts until the next update.
  m_pointerDirty = 0;
  if (moved) MarkPointerMoved();
  // The pointer keeps its own position and adds the scaled movement: at speed 2, a mouse move of 5
  // shifts it by 10.
  const float position[2] = {m_pointer[0] + m_mouseDelta[0] * m_mouseSpeed,
                             m_pointer[1] + m_mouseDelta[1] * m_mouseSpeed};
  return SetMousePos(position);
}

void ZWINDOWS::WarpPointer(const float* position) {
  // The system's mouse and the last position seen move together, so the next update sees no jump.
  if (SysInterface) {
    float* mouse = SysInterface->GetMousePosition();
    mouse[0] = position[0];
    mouse[1] = position[1];
  }
  m_lastMouse[0] = position[0];
  m_lastMouse[1] = position[1];
  MarkPointerMoved();
  // What the warp picked stays the hit until the mouse moves again.
  const u32 hit = SetMousePos(position);
  ZGEOM* geom = GeomOf(hit);
  // Keeps the hit only when its parent is a control, the same test MouseStep makes.
  m_lastHitRef = geom && AsControl(geom->GetParent()) ? hit : 0;
}

u32 ZWINDOWS::SetMousePos(const float* position) {
  float width, height;
  ScreenSize(&width, &height);
  // On a screen 640 wide, -5 becomes 0 and 700 becomes 640.
  m_pointer[0] = std::fmin(std::fmax(position[0], 0.0f), width);
  m_pointer[1] = std::fmin(std::fmax(position[1], 0.0f), height);
  // Only the drawn object depends on a change of place; the pick below runs on every call, since
  // the windows may have changed under a still pointer.
  if (m_pointer[0] != m_placed[0] || m_pointer[1] != m_placed[1]) {
    m_placed[0] = m_pointer[0];
    m_placed[1] = m_pointer[1];
    PlacePointerObject();
  }
  ClearDebugRows();
  return PickAt(m_pointer[0], m_pointer[1]);
}

void ZWINDOWS::PlacePointerObject() {
  ZGEOM* pointer = GeomOf(m_pointerRef);
  ZBaseGeom* node = pointer ? pointer->GetNode() : nullptr;
  if (!node) return;
  float width, height;
  ScreenSize(&width, &height);
  // Rounds to whole pixels and keeps the object 4 pixels inside the right and bottom edges: 99.5
  // gives 100, and 640 on a 640 wide screen gives 636. Picking still uses the unrounded position.
  const float x = std::fmin(std::floor(m_placed[0] + 0.5f), width - 4.0f);
  const float y = std::fmin(std::floor(m_placed[1] + 0.5f), height - 4.0f);
  // Read before SetPos, so the lists are handed the count as it stood without this move.
  const u64 before = ZBaseGeom::PlacementChanges();
  pointer->SetPos({x, y, node->GetPos().z});
  // A pointer whose look is always shown is never picked, wherever it stands: its move leaves
  // every pick list as it was gathered.
  auto* look = dynamic_cast<ZWINOBJ*>(pointer);
  if (look && look->GetTypeBit() & ZWINOBJ::AlwaysShownType)
    for (ZWinPickList& list : m_pickLists) list.KeepThrough(before);
}

void ZWINDOWS::ClearDebugRows() {
  ZRenderDraw* window = FirstRenderWindow();
  if (!window) return;
  char blanks[65];
  for (int i = 0; i < 64; ++i) blanks[i] = ' ';
  blanks[64] = 0;
  for (int row = 14; row <= 18; ++row) window->PrintAt(10, row, blanks);
}

// Tries the mouse cameras in turn. Each hit replaces the one before, so the last camera with a hit
// decides.
u32 ZWINDOWS::PickAt(float x, float y) {
  float width, height;
  ScreenSize(&width, &height);
  u32 result = 0;
  if (m_pickLists.size() < m_mouseCameras.size()) m_pickLists.resize(m_mouseCameras.size());
  // By index: a window object asked to test itself may change the cameras.
  for (size_t i = 0; i < m_mouseCameras.size() && i < m_pickLists.size(); ++i) {
    auto* camera = dynamic_cast<ZCAMERA*>(GeomOf(m_mouseCameras[i]));
    ZWINGROUP* root = camera ? AsWinGroup(GeomOf(camera->GetDrawRoomRef())) : nullptr;
    if (!root) continue;
    const ZViewRect rect = camera->GetViewRect();
    // The view rectangle is in fractions of the screen: x 0.25 and w 0.5 on a width of 640 span
    // 160 to 480.
    const float left = rect.x * width, top = rect.y * height;
    const float right = left + rect.w * width, bottom = top + rect.h * height;
    // The last two tests drop an empty view, which would make the divisions below divide by zero.
    if (x < left || x > right || y < top || y > bottom || !(right > left) || !(bottom > top)) continue;
    ZWinPickQuery query;
    query.camera = camera;
    query.root = root->GetParent();
    ZWINOBJ::ViewSize(camera, nullptr, &query.viewWidth, &query.viewHeight);
    // Runs from -0.5 at the left edge to 0.5 at the right: for a view from 160 to 480, x 400 gives
    // 0.25.
    query.x = (x - left) / (right - left) - 0.5f;
    query.y = (y - top) / (bottom - top) - 0.5f;
    ZWinPickList& list = m_pickLists[i];
    list.Refresh(root, &query);
    list.Pick(&query);
    // Testing may have deleted the geom that was hit, so it is resolved before it counts.
    if (query.hit && GeomOf(query.hit)) result = query.hit;
  }
  return result;
}

void ZWINDOWS::MouseStep() {
  if (ControlOf(m_capturedRef))
    SendEvent(WINEVENT_POINTERMOVE, WinEventFloatBits(m_pointer[0]), WinEventFloatBits(m_pointer[1]),
              ControlOf(m_capturedRef));
  ZKeyRecord* record = SysInterface ? SysInterface->GetKeyRecord(WINKEY_LBUTTON) : nullptr;
  const bool button = record && (record->flags & KEYREC_DOWN);
  // Held in a local because UpdateMouse may return m_lastHitRef itself, which the next line
  // clears.
  const u32 ref = UpdateMouse();
  m_lastHitRef = 0;
  ZGEOM* hit = GeomOf(ref);
  // The pick finds a window object; the control that reacts is its parent.
  ZCONTROL* under = hit && m_pointerMoved ? AsControl(hit->GetParent()) : nullptr;
  if (under) m_lastHitRef = ref;
  const u32 underRef = RefOf(under);
  if (button) {
    PointerButtonDown(underRef);
  } else {
    PointerButtonUp(underRef);
  }
}

void ZWINDOWS::PointerButtonDown(u32 underRef) {
  if (!underRef) {
    // The capture is kept while the button is held outside, so the control can still be recognised
    // when the pointer comes back.
    if (ZCONTROL* captured = ControlOf(m_capturedRef)) captured->OnPointerLeave();
    m_pointedRef = 0;
  } else if (!ControlOf(m_capturedRef) && !m_buttonDown) {
    // Only a button that was up in the last step starts a press. True marks this first press,
    // false the steps in which it is held.
    if (ZCONTROL* under = ControlOf(underRef)) under->OnPress(true);
    // OnPress may have deleted the control, which is then not captured.
    m_capturedRef = ControlOf(underRef) ? underRef : 0;
  } else {
    if (underRef == m_capturedRef) {
      if (ZCONTROL* under = ControlOf(underRef)) under->OnPress(false);
    }
    if (m_pointedRef != m_capturedRef) {
      if (ZCONTROL* captured = ControlOf(m_capturedRef)) captured->OnPointerLeave();
    }
  }
  // Set over empty space too, so a button pressed there and dragged onto a control does not press
  // it.
  m_buttonDown = 1;
}

// Runs in every step with the button up, so it handles hovering as well as the release. A full
// click goes through three steps: hovering makes the control the pointed one, the press captures
// it, and the release finds it both pointed and captured.
void ZWINDOWS::PointerButtonUp(u32 underRef) {
  if (!underRef) {
    if (ZCONTROL* pointed = ControlOf(m_pointedRef)) pointed->OnPointerLeave();
    m_pointedRef = 0;
  } else if (underRef != m_pointedRef) {
    // Copied first, because the OnFocus handler runs before the old control is told that the
    // pointer left.
    const u32 pointedRef = m_pointedRef;
    if (ZCONTROL* under = ControlOf(underRef)) under->OnFocus(false);
    if (ZCONTROL* pointed = ControlOf(pointedRef)) pointed->OnPointerLeave();
    m_pointedRef = ControlOf(underRef) ? underRef : 0;
  } else {
    if (underRef == m_capturedRef) {
      // The control is looked up again before each call, as any of them may delete it.
      if (ZCONTROL* under = ControlOf(underRef)) under->OnRelease();
      if (ZCONTROL* under = ControlOf(underRef)) under->OnFocus(true);
      // Dropped before the click goes out, so that the code at the end does not tell the clicked
      // control the pointer left.
      m_capturedRef = 0;
      if (ZCONTROL* under = ControlOf(underRef))
        SendEvent(WINEVENT_CLICK, WinEventFloatBits(m_pointer[0]), WinEventFloatBits(m_pointer[1]), under);
    }
    // The click's handlers may have deleted the control.
    m_pointedRef = ControlOf(underRef) ? underRef : 0;
  }
  // Reached with a capture only when the press did not end in a click, such as a release
  // elsewhere: the control is told the pointer left.
  if (ZCONTROL* captured = ControlOf(m_capturedRef)) captured->OnPointerLeave();
  m_capturedRef = 0;
  m_buttonDown = 0;
}
