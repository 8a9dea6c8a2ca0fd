// The camera: construction, settings, rooms, rendering switch, properties and the saved record.
// Projection, screen conversions, picking and debug drawing: engine/camera/zcameraprojection.cpp.
#include "engine/camera/zcamera.h"

#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZCAMERA, "ZGEOM", 0x400003, 0);

const char* const ZCAMERA::PropertyTemplate =
    "double Near=0.1;double Far=3000;int32 BackCol[3]={1,2,3};double m_TargetLen;double FOV;int32 "
    "TargetWindow=0;int32 TargetSubWindow=0;int32 WindowListPri=1000;enum "
    "Aspect={NORMAL,WIDESCREEN,PANAVISION,FORCE43};BOOL bFogEnabled=true;float fFogNear=0;float "
    "fFogFar=0;BOOL bDisableGates=false;float winpos[4]={0.0,0.0,1.0,1.0};bool RenderShadows=false;";

namespace {

// A reference to a geom that is not a room gives null.
ZROOM* RoomOf(u32 ref) { return dynamic_cast<ZROOM*>(ZGEOM::GeomOf(ref)); }

bool RunsFullScreen() {
  auto* system = dynamic_cast<ZSysInterfaceWintel*>(SysInterface);
  return system && system->IsFullScreen();
}

}  // namespace

void GetLayoutFlags(bool* wide, bool* split) {
  ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1);
  *wide = window && window->GetWideFlag();
  *split = window && window->GetSplitFlag();
}

bool GlobalWideScreen() {
  ZEngineDataBase* database = EngineDataBase();
  CSharedCom* values = database ? database->GetGlobalCom() : nullptr;
  // Stays 0, and so off, when there is no database or no set of global values.
  s32 wide = 0;
  if (values) values->GetInteger("WideScreen", &wide);
  return wide != 0;
}

float Force43Margin() {
  bool wide = false, split = false;
  GetLayoutFlags(&wide, &split);
  // Split is tested first and wins over wide: 0.333 off each side leaves the middle third. On a
  // 16:9 screen 0.125 off each side leaves 0.75 of the width, and 0.75 * 16 / 9 is 4:3.
  if (split) return 0.333f;
  return wide || GlobalWideScreen() ? 0.125f : 0.0f;
}

ZCAMERA::ZCAMERA(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZGEOM(info, name, node), m_room(GetDefaultRoom()) {}

ZROOM* ZCAMERA::GetDefaultRoom() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// The constructor may run before there is a root room; while m_room is null, the default is looked
// up on each call.
ZROOM* ZCAMERA::GetRoom() { return m_room ? m_room : GetDefaultRoom(); }

ZViewRect ZCAMERA::CombineRects(const ZViewRect& rect, const ZViewRect& base) {
  return {rect.x * base.w + rect.w * base.x, rect.y * base.h + rect.h * base.y, rect.w * base.w,
          rect.h * base.h};
}

// Settings -----------------------------------------------------------------------------------------

void ZCAMERA::SetNear(float distance) {
  // Raised before the comparison, so asking for 0.5 while the distance is 1.0 does not mark the
  // projection changed.
  if (distance < MinNear) distance = MinNear;
  if (distance == m_near) return;
  m_near = distance;
  m_cameraFlags |= CAMFLAG_PROJECTIONCHANGED;
}

void ZCAMERA::SetFar(float distance) {
  if (distance == m_far) return;
  m_far = distance;
  m_cameraFlags |= CAMFLAG_PROJECTIONCHANGED;
}

void ZCAMERA::SetTargetLength(float length) {
  if (length == m_targetLength) return;
  m_targetLength = length;
  m_cameraFlags |= CAMFLAG_PROJECTIONCHANGED;
}

void ZCAMERA::SetFov(float degrees) {
  // Converted first, because m_fov is in radians and the comparison must be in the same unit.
  float radians = degrees * DegreesToRadians;
  if (radians == m_fov) return;
  m_fov = radians;
  m_cameraFlags |= CAMFLAG_PROJECTIONCHANGED;
}

void ZCAMERA::SetWideFov(bool on) {
  m_wideFov = on ? 1 : 0;
  m_fov = on ? WideFov : NarrowFov;
}

void ZCAMERA::SetViewRect(float x, float y, float w, float h) {
  m_viewRect = {x, y, w, h};
  // Height over width of the fractions: a full-width rectangle 0.75 high gives 0.75. The width
  // must not be 0.
  m_rectAspect = h / w;
}

void ZCAMERA::SetViewportFromWindow(ZRenderDraw* window) {
  if (!window) return;
  m_viewportWidth = float(window->GetWidth());
  m_viewportHeight = float(window->GetHeight());
}

void ZCAMERA::SetWindowListPriority(float value) {
  m_windowListPriority = s32(value);
  // Windows are counted from 1, and the loop ends at the first number without a window.
  for (int n = 1; ZRenderDraw* window = ZRenderDraw::GetRenderWindow(n); ++n) {
    window->ResortRootGeom(this, float(m_windowListPriority));
  }
}

ZCAMERA* ZCAMERA::GetActiveCamera() {
  auto* control = dynamic_cast<ZCAMERA_MainCameraControl*>(FindEvent("MainCameraControl"));
  return control ? control->SelectActiveCamera() : nullptr;
}

void ZCAMERA::SetControlParam(s32 value) {
  if (auto* control = dynamic_cast<ZCAMERA_MainCameraControl*>(FindEvent("MainCameraControl")))
    control->SetControlParam(value);
}

// Rooms --------------------------------------------------------------------------------------------

void ZCAMERA::SelectRoom(ZROOM** rooms, int count) {
  // With no rooms to choose from, the camera keeps the room it had.
  if (!rooms || count <= 0) return;
  if (count == 1) {
    m_room = rooms[0];
    return;
  }
  // A null room never counts as found, so an unset preferred room cannot be chosen even if the
  // list holds a null.
  auto among = [rooms, count](ZROOM* room) {
    for (int i = 0; room && i < count; ++i) {
      if (rooms[i] == room) return true;
    }
    return false;
  };
  // Where rooms overlap, keeping the current room stops the choice from following the order of the
  // list. For {hall, yard} without a preferred room, a camera in the yard stays there, and one
  // coming from the cellar gets the hall.
  if (among(m_preferredRoom)) {
    m_room = m_preferredRoom;
  } else if (!among(m_room)) {
    m_room = rooms[0];
  }
}

ZGEOM* ZCAMERA::GetDrawRoom() {
  // Looked up anew on each call; a reference that finds no geom falls back to the default room.
  ZGEOM* room = m_drawRoomRef ? GeomOf(m_drawRoomRef) : nullptr;
  return room ? room : GetDefaultRoom();
}

// Rendering and attached nodes -----------------------------------------------------------------------

void ZCAMERA::EnableRendering() {
  if (m_cameraFlags & CAMFLAG_RENDERING) return;
  // Runs before the flag changes, so during the call IsRendering still gives the old answer. The
  // early return above keeps the window from being told when nothing changes.
  if (ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1)) window->OnCameraSetChanged();
  m_cameraFlags |= CAMFLAG_RENDERING;
}

void ZCAMERA::DisableRendering() {
  if (!(m_cameraFlags & CAMFLAG_RENDERING)) return;
  if (ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1)) window->OnCameraSetChanged();
  m_cameraFlags &= ~CAMFLAG_RENDERING;
}

void ZCAMERA::AddAttachedNode(ZBaseGeom* node) {
  if (!Z_CHECK(m_attachedCount < MaxAttachedNodes)) return;
  m_attached[m_attachedCount++] = node;
}

bool ZCAMERA::RemoveAttachedNode(ZBaseGeom* node) {
  for (int i = 0; i < m_attachedCount; ++i) {
    if (m_attached[i] != node) continue;
    m_attached[i] = m_attached[--m_attachedCount];
    // If the node was the last one, the line above copied it onto itself, and this line removes
    // it. Slots from m_attachedCount on are kept null.
    m_attached[m_attachedCount] = nullptr;
    return true;
  }
  return false;
}

// Properties -----------------------------------------------------------------------------------------

void ZCAMERA::ReadProperties(DBLK* block) {
  // The base class's entries come first in the block. Those below are read by position, so their
  // order has to match PropertyTemplate.
  ZGEOM::ReadProperties(block);
  float distances[2] = {};
  block->GetFloats(distances, 2);
  // The template's default of 0.1 becomes 1.0 here.
  m_near = distances[0] < MinNear ? MinNear : distances[0];
  m_far = distances[1];
  s32 rgb[3] = {};
  block->GetInts(rgb, 3);
  // Red ends up in the highest of the three bytes: the default {1, 2, 3} gives 0x00010203.
  m_backColour = u32(rgb[0] & 0xFF) << 16 | u32(rgb[1] & 0xFF) << 8 | u32(rgb[2] & 0xFF);
  float lengthAndFov[2] = {};
  block->GetFloats(lengthAndFov, 2);
  m_targetLength = lengthAndFov[0];
  m_fov = lengthAndFov[1] * DegreesToRadians;
  s32 windows[3] = {};  // TargetWindow (not used), TargetSubWindow, WindowListPri
  block->GetInts(windows, 3);
  m_windowListPriority = windows[2];
  // The priority and back colour must be read by now, since AttachToWindow passes both on. Window
  // number 0 attaches the camera to none.
  if (windows[1] != 0) AttachToWindow(windows[1]);
  ReadOptionalProperties(block);
  block->NextGroup();
}

void ZCAMERA::AttachToWindow(int n) {
  ZRenderDraw* window = ZRenderDraw::GetRenderWindow(n);
  if (!window) return;
  if (ZROOM* room = GetDefaultRoom()) room->SetColour(m_backColour);
  window->AddRootGeom(this, float(m_windowListPriority));
}

// Older scene files end before some of these entries.
void ZCAMERA::ReadOptionalProperties(DBLK* block) {
  s32 value = 0;
  // An entry is taken only when the next one in the block has its type; otherwise the member keeps
  // its value. Neighbours of one type, such as the two fog distances, are told apart by order
  // alone.
  if (block->GetType() == DBLK_LONG) {
    block->GetInts(&value, 1);
    ApplyAspect(value);
  }
  if (block->GetType() == DBLK_LONG) {
    block->GetInts(&value, 1);
    // The property says enabled but the flag says disabled, so a file without this entry leaves
    // the flag as it was.
    if (value == 0) m_cameraFlags |= CAMFLAG_FOGDISABLED;
  }
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(&m_fogNear, 1);
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(&m_fogFar, 1);
  // A string at this place is taken and dropped so that the entries behind it can be reached.
  if (block->GetType() == DBLK_STRING) block->GetString();
  if (block->GetType() == DBLK_LONG) {
    block->GetInts(&value, 1);
    if (value != 0) m_cameraFlags |= CAMFLAG_GATESDISABLED;
  }
  if (block->GetType() == DBLK_FLOAT) {
    float winpos[4] = {};
    block->GetFloats(winpos, 4);
    // Laid into the rectangle that ApplyAspect may have cut above, so the aspect has to come
    // first. The default {0, 0, 1, 1} gives that rectangle back unchanged.
    ZViewRect rect = CombineRects({winpos[0], winpos[1], winpos[2], winpos[3]}, m_viewRect);
    SetViewRect(rect.x, rect.y, rect.w, rect.h);
  }
  if (block->GetType() == DBLK_LONG) {
    block->GetInts(&value, 1);
    m_renderShadows = value != 0 ? 1 : 0;
  }
}

void ZCAMERA::ApplyAspect(s32 aspect) {
  bool wide = false, split = false;
  GetLayoutFlags(&wide, &split);
  float x = 0.0f, y = 0.0f;
  switch (aspect) {
    case CAMASPECT_WIDESCREEN: {
      float cut = 0.125f;
      ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1);
      if (RunsFullScreen() && window && window->GetHeight() > 0) {
        if (wide) cut = 0.01f;
        // Scales the cut by how far the screen is from 4:3: 1600 by 1200 keeps 0.125, 1280 by 1024
        // gets about 0.133. With the wide flag, 1920 by 1080 gets 0.01 * 1.333 / 1.778, or 0.0075.
        cut *= WideScreenFactor / (float(window->GetWidth()) / float(window->GetHeight()));
      }
      y = cut;
      m_letterboxMode = Letterbox;
      break;
    }
    case CAMASPECT_PANAVISION:
      // Both cuts give a picture of about 2.35 to 1: 0.216 leaves 0.568 of a 4:3 screen's height,
      // and 0.122 leaves 0.756 of a 16:9 one's.
      y = wide || GlobalWideScreen() ? 0.122f : 0.216f;
      m_letterboxMode = Letterbox;
      // Across three screens the sides are cut instead, leaving 0.588 of the width at full height,
      // so the letterbox mode is taken back.
      if (split) {
        x = 0.206f;
        y = 0.0f;
        m_letterboxMode = 0;
      }
      break;
    case CAMASPECT_FORCE43:
      x = Force43Margin();
      break;
    default:
      // The normal aspect and unknown values leave the rectangle and letterbox mode alone.
      return;
  }
  // The margin comes off both sides: y = 0.125 gives a height of 0.75 and a rectangle aspect of
  // 0.75.
  SetViewRect(x, y, 1.0f - 2.0f * x, 1.0f - 2.0f * y);
}

void ZCAMERA::CopyFrom(ZGEOM* other) {
  // A geom of another class passes on only what ZGEOM copies. The current and preferred rooms,
  // attached nodes, viewport, scale and clip planes stay this camera's own.
  if (auto* camera = dynamic_cast<ZCAMERA*>(other)) {
    m_viewRect = camera->m_viewRect;
    m_rectAspect = camera->m_rectAspect;
    m_fov = camera->m_fov;
    m_targetLength = camera->m_targetLength;
    m_backColour = camera->m_backColour;
    m_letterboxMode = camera->m_letterboxMode;
    m_reserved[0] = camera->m_reserved[0];
    m_reserved[1] = camera->m_reserved[1];
    m_drawRoomRef = camera->m_drawRoomRef;
    m_windowListPriority = camera->m_windowListPriority;
    m_cameraFlags = camera->m_cameraFlags;
    m_near = camera->m_near;
    m_far = camera->m_far;
    m_fogNear = camera->m_fogNear;
    m_fogFar = camera->m_fogFar;
    m_renderShadows = camera->m_renderShadows;
  }
  ZGEOM::CopyFrom(other);
}

// The saved record -------------------------------------------------------------------------------------

bool ZCAMERA::Save(ZSaveGame* writer) {
  if (!ZGEOM::Save(writer)) return false;
  SaveRefs(writer);
  // The order and types of these writes are the record's layout. Load reads them back in the same
  // sequence, so a change here needs the same change there.
  writer->Write(m_letterboxMode)->Write(m_reserved[0])->Write(m_reserved[1])->Write(m_reservedFloat);
  writer->Write(m_scale);
  writer->Write(s32(m_cameraFlags))->Write(m_windowListPriority);
  writer->Write(m_viewportWidth)->Write(m_viewportHeight)->Write(m_focalFactor)->Write(m_fov);
  writer->Write(m_targetLength)->Write(m_near)->Write(m_far)->Write(s32(m_backColour));
  writer->Write(m_fogNear)->Write(m_fogFar);
  m_planes.Save(writer);
  writer->Write(m_renderShadows);
  writer->Write(m_viewRect.x)->Write(m_viewRect.y)->Write(m_viewRect.w)->Write(m_viewRect.h);
  writer->Write(m_rectAspect)->Write(m_auxScale);
  writer->Write(m_cutFlag)->Write(s32(m_auxValue))->Write(m_wideFov);
  return true;
}

void ZCAMERA::SaveRefs(ZSaveGame* writer) {
  writer->Write(m_attachedCount);
  for (int i = 0; i < m_attachedCount; ++i) {
    ZEngineDataBase* database = EngineDataBase();
    // Nodes are stored as references because pointers mean nothing in a later run. Without a
    // database a 0 is still written, which keeps the number of values equal to the count.
    writer->Write(s32(database ? database->RefFromNode(m_attached[i]) : 0));
  }
  writer->Write(s32(RefOf(m_room)))->Write(s32(RefOf(m_preferredRoom)))->Write(s32(m_drawRoomRef));
}

bool ZCAMERA::Load(ZLoadGame* reader) {
  if (!ZGEOM::Load(reader) || !LoadRefs(reader)) return false;
  s32 flags = 0, backColour = 0, auxValue = 0;
  reader->Read(&m_letterboxMode);
  reader->Read(&m_reserved[0]);
  reader->Read(&m_reserved[1]);
  reader->Read(&m_reservedFloat);
  reader->Read(&m_scale);
  reader->Read(&flags);
  reader->Read(&m_windowListPriority);
  for (float* value :
       {&m_viewportWidth, &m_viewportHeight, &m_focalFactor, &m_fov, &m_targetLength, &m_near, &m_far})
    reader->Read(value);
  reader->Read(&backColour);
  reader->Read(&m_fogNear);
  reader->Read(&m_fogFar);
  // The result is kept until the end so that the rest of the record is read even when the planes
  // are damaged.
  bool planesSound = m_planes.Load(reader);
  reader->Read(&m_renderShadows);
  for (float* value :
       {&m_viewRect.x, &m_viewRect.y, &m_viewRect.w, &m_viewRect.h, &m_rectAspect, &m_auxScale})
    reader->Read(value);
  reader->Read(&m_cutFlag);
  reader->Read(&auxValue);
  reader->Read(&m_wideFov);
  m_cameraFlags = u32(flags);
  m_backColour = u32(backColour);
  m_auxValue = u32(auxValue);
  // The member starts at 1.0, so -1.0 marks a camera that was loaded from a saved game.
  m_loadMarker = -1.0f;
  return planesSound && !reader->HasFailed();
}

bool ZCAMERA::LoadRefs(ZLoadGame* reader) {
  s32 count = 0;
  reader->Read(&count);
  // Refused before anything is stored: a larger count would let m_attachedCount run past the
  // array, and the values after the references would be read out of step.
  if (count < 0 || count > MaxAttachedNodes) {
    ZLOG("ERROR: camera %s of a saved game has %d attached nodes", GetShownName(), int(count));
    return false;
  }
  ZEngineDataBase* database = EngineDataBase();
  m_attachedCount = count;
  // Goes over all slots, not just the count, so nodes attached before the load do not linger.
  // References are read even without a database, to stay in step with the record.
  for (int i = 0; i < MaxAttachedNodes; ++i) {
    s32 ref = 0;
    if (i < count) reader->Read(&ref);
    m_attached[i] = database && ref ? database->NodeFromRef(u32(ref)) : nullptr;
  }
  s32 room = 0, preferred = 0, drawRoom = 0;
  reader->Read(&room);
  reader->Read(&preferred);
  reader->Read(&drawRoom);
  m_room = RoomOf(u32(room));
  m_preferredRoom = RoomOf(u32(preferred));
  // Kept as a reference; GetDrawRoom resolves it when it is needed.
  m_drawRoomRef = u32(drawRoom);
  return true;
}
