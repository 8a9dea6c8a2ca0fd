/*
 * Shows a scrolled group through a camera of its own while the group itself stays hidden.
 * SetHidden(false) creates the camera if needed and activates it; SetHidden(true) only takes it
 * out of use. Scrolling from the scrollbar or from code meets in SetScroll, which stores the
 * offset and has UpdateCamera move the camera. m_active gates that movement, so it must be set
 * before UpdateCamera can have an effect.
 */
#include "engine/zwindows/zscrollarea.h"

#include <cmath>
#include <string>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zwindows/zscrollbar.h"
#include "engine/zwindows/zwindows.h"

ZGEOM_CLASSINFO(ZScrollArea, "ZCONTROL", WINTYPE_ZSCROLLAREA, 0);

ZScrollArea* AsScrollArea(ZGEOM* geom) { return dynamic_cast<ZScrollArea*>(geom); }

ZScrollArea::~ZScrollArea() { DeleteCamera(); }

ZCAMERA* ZScrollArea::GetCamera() { return dynamic_cast<ZCAMERA*>(GeomOf(m_cameraRef)); }

ZScrollbar* ZScrollArea::GetScrollbar() { return dynamic_cast<ZScrollbar*>(GeomOf(m_scrollbarRef)); }

// Properties and state ------------------------------------------------------------------------------------

void ZScrollArea::ReadProperties(DBLK* block) {
  ZCONTROL::ReadProperties(block);
  s32 value = 0;
  block->GetInts(&value, 1);
  m_width = float(value);
  block->GetInts(&value, 1);
  m_height = float(value);
  block->GetInts(&value, 1);
  // Only the reference is stored here; PostInit resolves it and attaches the scrollbar.
  m_scrollbarRef = u32(value);
  block->NextGroup();
}

bool ZScrollArea::Save(ZSaveGame* writer) {
  if (!ZCONTROL::Save(writer)) return false;
  writer->Write(m_scrollbarRef)->Write(m_cameraRef)->Write(m_priority)->Write(m_width)->Write(m_height);
  writer->Write(m_scroll)->Write(m_active);
  return true;
}

bool ZScrollArea::Load(ZLoadGame* reader) {
  if (!ZCONTROL::Load(reader)) return false;
  reader->Read(&m_scrollbarRef);
  reader->Read(&m_cameraRef);
  reader->Read(&m_priority);
  reader->Read(&m_width);
  reader->Read(&m_height);
  reader->Read(&m_scroll);
  // The offset was written directly, without SetScroll, so the placement change has to be noted
  // here.
  ZBaseGeom::NotePlacementChange();
  reader->Read(&m_active);
  return !reader->HasFailed();
}

void ZScrollArea::Reset() {
  ZCONTROL::Reset();
  SetHidden(true);
}

void ZScrollArea::PostInit() {
  ZCONTROL::PostInit();
  SetScrollbar(GetScrollbar());
}

void ZScrollArea::SetHidden(bool on) {
  // The base class is told to hide in both cases; whether the contents show depends on the camera
  // alone.
  ZCONTROL::SetHidden(true);
  if (on) {
    DeactivateCamera();
  } else {
    CreateCamera();
    ActivateCamera();
  }
}

void ZScrollArea::AddChild(ZBaseGeom* child, bool atFront, bool notifyEditor) {
  ZCONTROL::AddChild(child, atFront, notifyEditor);
  // A new child can make the contents tall enough to need the scrollbar.
  UpdateScrollbarVisibility();
}

// The position is the area's corner, so the centre equals the half extent: 200 by 100 gives (100,
// 50) for both.
void ZScrollArea::GetBounds2D(ZVec3* centre, ZVec3* halfExtent) {
  *centre = {m_width * 0.5f, m_height * 0.5f, 0.0f};
  *halfExtent = *centre;
}

// Camera ----------------------------------------------------------------------------------------------------

void ZScrollArea::CreateCamera() {
  if (GetCamera()) return;
  ZWINDOWS* system = GetSystem();
  ZCAMERA* original = system ? system->GetCamera() : nullptr;
  ZEngineDataBase* database = EngineDataBase();
  ZGROUP* root = database ? database->GetRootGroup() : nullptr;
  if (!original || !root) return;
  const std::string name = std::string(GetShownName()) + "_Camera";
  ZGEOM* copy = original->DuplicateInto(root, nullptr, name.c_str(), original->GetClassInfo(), false);
  m_cameraRef = RefOf(dynamic_cast<ZCAMERA*>(copy));
  // On a first showing m_active is still 0, so this sets the view rectangle and binding but does
  // not move the camera; ActivateCamera does that.
  SetUpCamera(GetCamera());
}

void ZScrollArea::DeleteCamera() {
  // The camera is resolved before its reference is cleared, since afterwards GetCamera could no
  // longer find it.
  ZCAMERA* camera = GetCamera();
  m_cameraRef = 0;
  m_active = 0;
  if (ZBaseGeom* node = camera ? camera->GetNode() : nullptr) node->Delete();
}

void ZScrollArea::Pick(ZWinPickQuery* query, const ZVec3& offset, const ZMat3& matrix) {
  ZBaseGeom* node = GetNode();
  if (!node) return;
  // For a zero offset, a position of (30, 40) and a scroll of 25, the offset passed on is (-30,
  // -65).
  ZCONTROL::Pick(query, offset - node->GetPos() + GetContentsShift(), matrix);
}

void ZScrollArea::SetUpCamera(ZCAMERA* camera) {
  if (!camera) return;
  // The area's corner in the frame around the window system.
  ZVec3 corner = {0.0f, 0.0f, 0.0f};
  // Climbs through the enclosing window groups, turning the corner into each parent's frame, and
  // stops at the first geom that is not a window group or has no node.
  for (ZGEOM* geom = this; AsWinGroup(geom); geom = geom->GetParent()) {
    ZBaseGeom* node = geom->GetNode();
    if (!node) break;
    corner = node->GetMat().LocalToParent(corner) + node->GetPos();
  }
  float screenWidth, screenHeight;
  ZWINDOWS::ScreenSize(&screenWidth, &screenHeight);
  // The view rectangle is in fractions of the screen. A 400 by 300 area at (200, 150) on an 800 by
  // 600 screen gives 0.25, 0.25, 0.5, 0.5. At width 700 the fraction 0.875 is cut to 0.75, so the
  // view ends at the screen's edge. The minimum of 1 keeps an area without size from giving an
  // empty view.
  const float width = std::fmax(m_width, 1.0f), height = std::fmax(m_height, 1.0f);
  const float x = corner.x > 0.0f ? corner.x / screenWidth : 0.0f;
  const float y = corner.y > 0.0f ? corner.y / screenHeight : 0.0f;
  const float w = std::fmin(width / screenWidth, 1.0f - x);
  const float h = std::fmin(height / screenHeight, 1.0f - y);
  camera->SetViewRect(x, y, w, h);
  UpdateCamera(true);
  camera->SetDrawRoomRef(RefOf(this));
  camera->SetWindowListPriority(float(m_priority));
  camera->SetCameraFlags(AreaCameraFlag, AreaCameraFlag);
  camera->EnableRendering();
}

void ZScrollArea::UpdateCamera(bool updateScrollbar) {
  ZCAMERA* camera = GetCamera();
  if (!m_active || !camera) return;
  ZMat3 mat;
  ZVec3 pos;
  GetWorldMatPos(&mat, &pos);
  pos.y += m_scroll;
  // SetMatPos takes a placement relative to the camera's parent, so the world placement is
  // converted first.
  camera->WorldToParentMatPos(&mat, &pos);
  camera->SetMatPos(mat, pos);
  ZScrollbar* scrollbar = GetScrollbar();
  if (!updateScrollbar || !scrollbar) return;
  const s32 visible = s32(m_height), content = GetContentHeight();
  // SetFraction sends no event: the area does not hear its own scrolling back.
  if (content > visible) scrollbar->SetFraction(m_scroll / float(content - visible));
}

void ZScrollArea::ActivateCamera() {
  ZCAMERA* camera = GetCamera();
  if (!camera || m_active) return;
  m_active = 1;
  if (ZRenderDraw* window = FirstRenderWindow()) {
    // Removing the camera before adding it keeps it from being listed twice.
    window->RemoveRootGeom(camera);
    window->AddRootGeom(camera, float(camera->GetWindowListPriority()));
  }
  // The pointer picks the contents through the area's camera.
  if (ZWINDOWS* system = GetSystem()) system->AddMouseCamera(camera);
  UpdateCamera(true);
  UpdateScrollbarVisibility();
}

void ZScrollArea::DeactivateCamera() {
  ZCAMERA* camera = GetCamera();
  if (!camera) return;
  // The camera itself is kept for the next showing.
  m_active = 0;
  if (ZRenderDraw* window = FirstRenderWindow()) window->RemoveRootGeom(camera);
  if (ZWINDOWS* system = GetSystem()) system->RemoveMouseCamera(camera);
}

void ZScrollArea::SetPriority(s32 priority) {
  // The priority is stored even while inactive; SetUpCamera passes it to the camera.
  m_priority = priority;
  ZCAMERA* camera = GetCamera();
  if (!m_active || !camera) return;
  camera->SetWindowListPriority(float(priority));
  if (ZRenderDraw* window = FirstRenderWindow()) {
    window->RemoveRootGeom(camera);
    window->AddRootGeom(camera, float(priority));
  }
}

// Scrolling and size --------------------------------------------------------------------------------------

s32 ZScrollArea::GetContentHeight() {
  // Every call invalidates the area, so this is more than a plain getter. The bound size is a half
  // extent: 150.25 gives 300.5, rounded down to 300.
  Invalidate();
  ZBaseGeom* node = GetNode();
  return node ? s32(std::floor(2.0f * node->GetBoundSize().y)) : 0;
}

void ZScrollArea::UpdateScrollbarVisibility() {
  ZScrollbar* scrollbar = GetScrollbar();
  if (!scrollbar) return;
  const bool show = GetContentHeight() >= s32(m_height) && GetCamera();
  scrollbar->SetHidden(!show);
}

void ZScrollArea::SetScroll(float offset, bool updateScrollbar) {
  // An offset of 10.2 becomes 11. No range is applied here, so negative offsets and offsets past
  // the end of the contents are stored as well.
  const float whole = std::ceil(offset);
  if (whole == m_scroll) return;
  m_scroll = whole;
  // The contents are picked where the scroll shows them.
  ZBaseGeom::NotePlacementChange();
  UpdateCamera(updateScrollbar);
}

void ZScrollArea::SetHeight(s32 height) {
  m_height = float(height);
  // The view rectangle depends on the size, so each size change lays the camera out again.
  SetUpCamera(GetCamera());
  UpdateScrollbarVisibility();
}

void ZScrollArea::SetWidth(s32 width) {
  m_width = float(width);
  SetUpCamera(GetCamera());
  UpdateScrollbarVisibility();
}

void ZScrollArea::SetSize(float width, float height) {
  m_width = width;
  m_height = height;
  SetUpCamera(GetCamera());
  UpdateScrollbarVisibility();
}

void ZScrollArea::SetScrollbar(ZScrollbar* scrollbar) {
  ZWINDOWS* system = GetSystem();
  // The listener is registered under the old reference, so it must be removed before that
  // reference is replaced. This also keeps attaching the same scrollbar again, as PostInit may do,
  // from registering the area twice.
  if (system && m_scrollbarRef) system->RemoveListener(WINEVENT_SCROLLED, m_scrollbarRef, this);
  m_scrollbarRef = RefOf(scrollbar);
  if (scrollbar) {
    scrollbar->SetOwnerRef(RefOf(this));
    if (system) system->AddListener(WINEVENT_SCROLLED, m_scrollbarRef, this, ListenPriority, true);
  }
  UpdateScrollbarVisibility();
}

bool ZScrollArea::OnScrolled(u32 scrollbarRef, u32 fraction) {
  if (!m_scrollbarRef || scrollbarRef != m_scrollbarRef || !GetScrollbar()) return false;
  // The inverse of the fraction in UpdateCamera: contents of 500 in an area of 300 at fraction
  // 0.25 scroll to 50.
  SetScroll(float(GetContentHeight() - s32(m_height)) * WinEventFloat(fraction), true);
  return true;
}
