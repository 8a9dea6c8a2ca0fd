/*
 * Keeps a table of tracked characters and a store of memory blocks for the camera it sits on.
 * Reset empties both and publishes the handle, OnStart fills the table and moves the waiting
 * blocks into the main store, and OnDeinit sends the farewell messages and frees the blocks. A
 * load takes the same path: LoadState ends in Reset, and PostLoad then repeats OnStart. Marks
 * start at zero and are not raised by the routine itself, which offers them through Entries().
 */
#include "engine/eventsbase/zcameraviewnotify.h"

#include <algorithm>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zliveset.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"

ZROUT_CLASSINFO(ZCAMERA_ViewNotify, "ViewNotify", "ZCAMERA", 100, EVENT_INIT | EVENT_START | EVENT_DEINIT);

namespace {

constexpr u32 ListTypeId = 0x800001A;  // ZLIST itself, not its subclasses

// The view-notify routines alive, so that a published handle is only ever turned into one of them.
ZLiveSet<ZCAMERA_ViewNotify>& LiveRoutines() {
  // Built on first call, so the set exists before the first routine adds itself, whatever the
  // order of static initialisation.
  static ZLiveSet<ZCAMERA_ViewNotify> live;
  return live;
}

}  // namespace

ZCAMERA_ViewNotify::ZCAMERA_ViewNotify() { LiveRoutines().Add(this); }

ZCAMERA_ViewNotify::~ZCAMERA_ViewNotify() {
  FreeCheckBoxes();
  LiveRoutines().Remove(this);
}

ZCAMERA_ViewNotify* ZCAMERA_ViewNotify::FromHandle(REF handle) { return LiveRoutines().FromHandle(handle); }

void ZCAMERA_ViewNotify::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_msgInView = u16(reader->GetShort());
  m_msgOutOfView = u16(reader->GetShort());
}

void ZCAMERA_ViewNotify::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  // Only the message ids are copied. The blocks have a single owner that frees them, so sharing
  // them with a copy would free them twice.
  if (auto* source = dynamic_cast<ZCAMERA_ViewNotify*>(other)) {
    m_msgInView = source->m_msgInView;
    m_msgOutOfView = source->m_msgOutOfView;
  }
}

void ZCAMERA_ViewNotify::Reset() {
  m_entries.clear();
  FreeCheckBoxes();
  ZEngineDataBase* database = EngineDataBase();
  if (database && SysMem)
    database->GetSceneCom()->SetLongTyped(PublishedName, s32(SysMem->RefOf(this)), COMTYPE_REF);
}

void ZCAMERA_ViewNotify::OnInit() { Reset(); }

void ZCAMERA_ViewNotify::FreeCheckBoxes() {
  for (u8* block : m_pending) EngineFree(block);
  for (u8* block : m_checkBoxes) EngineFree(block);
  m_pending.clear();
  m_checkBoxes.clear();
  // Blocks that arrive after this wait in m_pending again until the next OnStart.
  m_takenOver = false;
}

void ZCAMERA_ViewNotify::AddCheckBox(u8* block) {
  if (!block) return;
  (m_takenOver ? m_checkBoxes : m_pending).push_back(block);
}

// Remembering opened lists by reference ends the recursion when lists contain each other. Only
// lists are checked this way: a character in two lists gets two entries.
void ZCAMERA_ViewNotify::Gather(ZLIST* list, std::vector<u32>* opened) {
  u32 listRef = ZGEOM::RefOf(list);
  if (std::find(opened->begin(), opened->end(), listRef) != opened->end()) return;
  opened->push_back(listRef);
  for (int i = 0; i < list->GetMemberCount(); ++i) {
    u32 ref = list->GetMember(i);
    ZGEOM* member = GeomOfRef(s32(ref));
    if (!member || member->IsKindOf(ZPlayer::TypeId)) continue;
    if (member->GetTypeId() == ListTypeId) {
      if (auto* nested = dynamic_cast<ZLIST*>(member)) Gather(nested, opened);
      continue;
    }
    m_entries.push_back({ref, 0, 0});
  }
}

void ZCAMERA_ViewNotify::OnStart() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  auto* tracked = root ? dynamic_cast<ZLIST*>(root->FindChild("TrackLinkObjects")) : nullptr;
  // Without the tracking list the pending blocks stay pending and m_takenOver keeps its value.
  if (!tracked) return;
  m_entries.clear();
  std::vector<u32> opened;
  Gather(tracked, &opened);
  m_checkBoxes.insert(m_checkBoxes.end(), m_pending.begin(), m_pending.end());
  m_pending.clear();
  m_takenOver = true;
}

void ZCAMERA_ViewNotify::OnDeinit() {
  ZGEOM* camera = GetAttachedGeom();
  u32 cameraRef = ZGEOM::RefOf(camera);
  std::vector<Entry> entries;
  // The table is emptied before any message goes out, so a handler that reaches Entries() cannot
  // disturb the loop. Each reference is resolved just before use, since an earlier message may
  // have removed that character.
  entries.swap(m_entries);
  for (const Entry& entry : entries) {
    ZGEOM* character = GeomOfRef(s32(entry.ref));
    if (entry.inView && character && camera) camera->SendMessage(character, m_msgOutOfView, cameraRef);
  }
  FreeCheckBoxes();
}

void ZCAMERA_ViewNotify::PostLoad(int pass) {
  // The entries are not saved, so they are gathered anew, once, on the first pass.
  if (pass == 0) OnStart();
}

bool ZCAMERA_ViewNotify::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_msgInView)->Write(m_msgOutOfView);
  return true;
}

bool ZCAMERA_ViewNotify::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_msgInView);
  reader->Read(&m_msgOutOfView);
  // Drops whatever was held before the load and publishes this object's current handle.
  Reset();
  return true;
}
