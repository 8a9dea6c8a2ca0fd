/*
 * Keeps the state of a window system: its camera, pointer, modal window, window stack and event
 * listeners, with geoms held as refs and resolved at use. The constructor publishes the system in
 * the scene's values, where windows look it up, and the destructor withdraws it. ReadProperties
 * stores the refs, Reset clears the run-time state and connects the camera, and Update does the
 * work of each frame. Load ends in the same ClearState that Reset begins with, so both start from
 * the same input state.
 */
#include "engine/zwindows/zwindows.h"

#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/zviewbasex86.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZWINDOWS, "ZWINGROUP", WINTYPE_ZWINDOWS, 0);

namespace {

// The name under which a window system publishes itself in the scene's values.
const char SystemValueName[] = "rWindows";
// The most refs a saved table may hold: a save that says more is damaged.
constexpr u32 MostSavedRefs = 0x10000;

// Null while there is no engine database, so callers test the result.
CCom* SceneValues() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetSceneCom() : nullptr;
}

}  // namespace

ZWINDOWS* AsWinSystem(ZGEOM* geom) { return dynamic_cast<ZWINDOWS*>(geom); }

ZWINDOWS::ZWINDOWS(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZWINGROUP(info, name, node),
      m_show2dCommand("Show2d", "When clear, all 2d objects are hidden", &m_show2dRequest, SwitchRange) {
  // The command is bound to m_show2dRequest, which Update looks at in each frame through
  // ApplyShow2d.
  if (SysInterface) SysInterface->RegisterConsoleCommand(&m_show2dCommand);
  // A system without a node is not published. A later system overwrites the name, which is why the
  // destructor compares refs before removing it.
  if (CCom* values = SceneValues(); values && node)
    values->SetLongTyped(SystemValueName, s32(RefOf(this)), COMTYPE_GEOMREF);
}

ZWINDOWS::~ZWINDOWS() {
  ReleaseActionMap();
  // Another window system may have published itself since; its name stays.
  if (CCom* values = SceneValues()) {
    s32 published = 0;
    values->GetLongValue(SystemValueName, &published);
    if (published && u32(published) == RefOf(this)) values->Remove(SystemValueName, 0);
  }
  // The command is a member bound to another member, so it must be unregistered before both are
  // destroyed.
  if (SysInterface) SysInterface->UnregisterConsoleCommand(&m_show2dCommand);
}

// Properties and state ------------------------------------------------------------------------------------

void ZWINDOWS::ReadProperties(DBLK* block) {
  ZWINGROUP::ReadProperties(block);
  s32 value = 0;
  block->GetInts(&value, 1);
  m_cameraRef = u32(value);
  if (ZCAMERA* camera = GetCamera()) AddMouseCamera(camera);
  block->GetInts(&value, 1);
  m_pointerRef = u32(value);
  block->GetInts(&value, 1);
  // Kept as read: the modal window may be made after the window system.
  m_modalRef = u32(value);
  block->GetInts(&value, 1);
  m_drawEnabled = value != 0;
  // Two optional longs may follow. Without the first, the override falls back to 0; without the
  // second, m_useActionMaps keeps its value.
  m_cameraOverride = 0;
  if (block->GetType() == DBLK_LONG) {
    block->GetInts(&value, 1);
    m_cameraOverride = value != 0;
    if (block->GetType() == DBLK_LONG) {
      block->GetInts(&value, 1);
      m_useActionMaps = value != 0;
    }
  }
  block->NextGroup();
}

ZCAMERA* ZWINDOWS::GetCamera() { return dynamic_cast<ZCAMERA*>(GeomOf(m_cameraRef)); }

void ZWINDOWS::ClearState() {
  ModifyGroupFlags(WINGROUPFLAG_OWNLAYER, 0);
  // SetDrawEnabled does not store its argument; passing the stored flag back applies it and the
  // override to the camera. After a load this is what brings the saved settings into effect.
  SetDrawEnabled(m_drawEnabled != 0);
  for (float& timer : m_keyTimers) timer = 0.0f;
  m_buttonDown = 0;
  m_show2dRequest = NoShow2dRequest;
  m_pointer[0] = m_pointer[1] = 0.0f;
  m_lastMouse[0] = m_lastMouse[1] = 0.0f;
  m_mouseDelta[0] = m_mouseDelta[1] = 0.0f;
  // The pointed, captured and focused refs are dropped because they belong to input that was under
  // way before the reset or load.
  m_pointedRef = m_capturedRef = 0;
  m_focusRef = 0;
  m_placed[0] = m_placed[1] = 0.0f;
  m_pointerMoved = 0;
  ShowPointerObject();
  SetActionMap(m_mapId);
}

void ZWINDOWS::Reset() {
  ClearState();
  ZWINGROUP::Reset();
  AddClassCall(EVENT_FRAME | EVENT_RUNWHILEPAUSED, 0);
  if (ZCAMERA* camera = GetCamera()) {
    // A camera made after the window system was not there when its properties were read.
    AddMouseCamera(camera);
    // The camera draws and picks this system's tree.
    camera->SetDrawRoomRef(RefOf(this));
    camera->SetCameraFlags(CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES,
                           CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES);
  }
  ModifyGroupFlags(WINGROUPFLAG_OWNLAYER, 0);
  // Without a configuration, mouse speed and pointer visibility stay as they were.
  if (CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr) {
    SetMouseSpeed(configuration->GetMouseSpeed());
    // The pointer belongs to the windows: a system reset with none open (a level's, while the mouse
    // turns the view) draws no arrow and presses nothing until a window opens and shows it.
    ShowPointer(configuration->GetUseMouse() && !m_windowStack.empty());
  }
}

void ZWINDOWS::Update() {
  ApplyShow2d();
  UpdateKeys();
  // A hidden pointer gets no mouse step.
  if (m_pointerShown) MouseStep();
  if (m_pulseEnabled) StepPulse();
}

void ZWINDOWS::ApplyShow2d() {
  // The sentinel means that nobody asked for a change. A request is used once and then put back to
  // it, so the camera's rendering state is not forced again in every frame. A request made while
  // there is no camera is dropped.
  if (m_show2dRequest == NoShow2dRequest) return;
  if (ZCAMERA* camera = GetCamera()) {
    m_show2dRequest != 0.0f ? camera->EnableRendering() : camera->DisableRendering();
  }
  m_show2dRequest = NoShow2dRequest;
}

// Camera
// ------------------------------------------------------------------------------------------------------

void ZWINDOWS::SetDrawEnabled(bool on) {
  ZCAMERA* camera = GetCamera();
  if (!camera) return;
  camera->SetLetterboxMode(m_cameraOverride ? ZViewBaseX86::CLEAR_ALL : ZViewBaseX86::CLEAR_DEPTH);
  // The flag is set only when drawing is on and no override is active; an override takes it away
  // whatever the argument says.
  const bool noClear = on && !m_cameraOverride;
  camera->SetCameraFlags(noClear ? ZViewBaseX86::NoClearFlag : 0, ZViewBaseX86::NoClearFlag);
}

bool ZWINDOWS::SetCameraOverride(bool on) {
  // The previous setting is returned so that a caller can put it back. The new one is stored even
  // without a camera and takes effect at the next SetDrawEnabled that finds one.
  const bool previous = m_cameraOverride != 0;
  m_cameraOverride = on;
  SetDrawEnabled(m_drawEnabled != 0);
  return previous;
}

void ZWINDOWS::SetBackColor(u32 colour) {
  if (ZCAMERA* camera = GetCamera()) camera->SetBackColor(colour);
}

void ZWINDOWS::AddMouseCamera(ZCAMERA* camera) {
  const u32 ref = RefOf(camera);
  if (!ref) return;
  for (u32 known : m_mouseCameras)
    if (known == ref) return;
  // Highest window priority first; a new camera after those of equal priority.
  auto sortValue = [](u32 cameraRef) {
    // A camera that no longer resolves sorts as priority 0.
    auto* other = dynamic_cast<ZCAMERA*>(GeomOf(cameraRef));
    return other ? -float(other->GetWindowListPriority()) : 0.0f;
  };
  // Priorities are negated so that ascending order puts the highest first. With cameras of
  // priority 5 and 2 stored as -5 and -2, a new one of 3 is not below -5 but is below -2, so it
  // goes between them.
  const float value = -float(camera->GetWindowListPriority());
  auto at = m_mouseCameras.begin();
  while (at != m_mouseCameras.end() && !(value < sortValue(*at))) ++at;
  m_mouseCameras.insert(at, ref);
}

void ZWINDOWS::RemoveMouseCamera(ZCAMERA* camera) { std::erase(m_mouseCameras, RefOf(camera)); }

// Modal window
// -------------------------------------------------------------------------------------------------

void ZWINDOWS::SetModalWindow(ZGEOM* window) {
  const u32 ref = RefOf(window);
  // Storing the window already stored must not delete it.
  if (ref && ref == m_modalRef) return;
  // Replacing the modal window deletes the one before it, so a caller must not go on using that
  // one. A ref that no longer resolves is simply overwritten.
  if (ZGEOM* previous = GeomOf(m_modalRef)) {
    if (ZBaseGeom* node = previous->GetNode()) node->Delete();
  }
  m_modalRef = ref;
}

// Input hold
// --------------------------------------------------------------------------------------------------

void ZWINDOWS::EnableInput() {
  // The flag makes the hold a switch, not a count: two calls of DisableInput suspend once, and a
  // single EnableInput resumes.
  if (m_inputEnabled) return;
  if (ZInputActions* actions = EngineInputActions()) actions->Resume();
  m_inputEnabled = 1;
}

void ZWINDOWS::DisableInput() {
  if (!m_inputEnabled) return;
  if (ZInputActions* actions = EngineInputActions()) actions->Suspend();
  m_inputEnabled = 0;
}

// Saved games ----------------------------------------------------------------------------------------------

void ZWINDOWS::SaveRefs(ZSaveGame* writer, const std::vector<u32>& refs) {
  // The count comes first, because LoadRefs needs it to know how many refs follow.
  writer->Write(s32(refs.size()));
  for (u32 ref : refs) writer->Write(ref);
}

bool ZWINDOWS::LoadRefs(ZLoadGame* reader, std::vector<u32>* refs) {
  s32 count = 0;
  reader->Read(&count);
  // Negative counts are rejected before the cast to u32. A count of 65536 still passes and 65537
  // does not; on refusal the list keeps its old contents.
  if (count < 0 || u32(count) > MostSavedRefs) return false;
  refs->clear();
  // Ends at the first failed read, so a truncated save does not fill the list up to its stated
  // count.
  for (s32 i = 0; i < count && !reader->HasFailed(); ++i) {
    u32 ref = 0;
    reader->Read(&ref);
    refs->push_back(ref);
  }
  return !reader->HasFailed();
}

bool ZWINDOWS::Save(ZSaveGame* writer) {
  if (!ZWINGROUP::Save(writer)) return false;
  writer->Write(m_cameraRef)->Write(m_pointerRef)->Write(m_modalRef);
  writer->Write(m_drawEnabled)->Write(m_cameraOverride)->Write(m_pointerShown);
  writer->Write(m_mouseSpeed);
  SaveRefs(writer, m_mouseCameras);
  SaveRefs(writer, m_windowStack);
  writer->Write(s32(m_listeners.size()));
  for (const Listener& listener : m_listeners) {
    writer->Write(listener.ref)->Write(listener.priority);
    // The trailing zero fills a slot that Load reads into spare; dropping it on one side only
    // would shift everything read after it.
    writer->Write(listener.mask)->Write(listener.key)->Write(listener.keyed)->Write(u32(0));
  }
  return true;
}

bool ZWINDOWS::Load(ZLoadGame* reader) {
  if (!ZWINGROUP::Load(reader)) return false;
  reader->Read(&m_cameraRef);
  reader->Read(&m_pointerRef);
  reader->Read(&m_modalRef);
  reader->Read(&m_drawEnabled);
  reader->Read(&m_cameraOverride);
  reader->Read(&m_pointerShown);
  reader->Read(&m_mouseSpeed);
  if (!LoadRefs(reader, &m_mouseCameras) || !LoadRefs(reader, &m_windowStack)) return false;
  s32 count = 0;
  reader->Read(&count);
  // The same limit as in LoadRefs, tested before the present listeners are cleared.
  if (count < 0 || u32(count) > MostSavedRefs) return false;
  m_listeners.clear();
  for (s32 i = 0; i < count && !reader->HasFailed(); ++i) {
    Listener listener = {};
    u32 spare = 0;
    reader->Read(&listener.ref);
    reader->Read(&listener.priority);
    reader->Read(&listener.mask);
    reader->Read(&listener.key);
    reader->Read(&listener.keyed);
    reader->Read(&spare);
    InsertListener(listener);
  }
  // A failed load returns with some fields already replaced and without ClearState, so the object
  // should not be used as if it had been loaded.
  if (reader->HasFailed()) return false;
  // Must come after the reads, since it applies the camera ref and drawing flags just loaded.
  ClearState();
  return true;
}
