/*
 * Keeps a doubly linked list of camera entries, moved towards descending priority, so that the
 * head is the camera to prefer. Messages add and remove entries, and the owning ZLIST's references
 * are changed along with them. AskPriorities asks the cameras for their current priority and moves
 * the entries whose answer changed; entries added with a fixed priority are not asked. Other geoms
 * get hold of this routine through the list request message.
 */
#include "engine/camera/zlistsortcameracontrols.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZLIST_SortCameraControls, "SortCameraControls", "ZLIST", 10000, 0x837);

namespace {

// Id 0 stands for a message that is not set, so it matches nothing, not even message 0.
bool IsMessage(u16 message, u16 id) { return id != 0 && message == id; }

}  // namespace

ZLIST_SortCameraControls::~ZLIST_SortCameraControls() { FreeEntries(); }

// Null when the owner is not a ZLIST; the callers then work on the entries alone.
ZLIST* ZLIST_SortCameraControls::OwnerList() const { return dynamic_cast<ZLIST*>(GetOwner()); }

// Parameters -------------------------------------------------------------------------------------------

void ZLIST_SortCameraControls::ReadProperties(DBREAD* reader) {
  m_msgAdd = reader->GetWord();
  m_msgRemove = reader->GetWord();
  // This word is not used, but it has to be read to bring the reader to the next property.
  reader->GetWord();
  m_msgPriorityQuery = reader->GetWord();
  m_msgListRequest = reader->GetWord();
  m_msgListReply = reader->GetWord();
  m_msgSeventh = reader->GetWord();
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  // Publishes the owner's reference in the scene's settings, where the active camera list can be
  // looked up by name.
  if (GetOwner())
    database->GetSceneCom()->SetLongTyped("rActiveCameraList", s32(ZGEOM::RefOf(GetOwner())),
                                          COMTYPE_GEOMREF);
  m_msgAddWithPriority = database->RegisterMessageName("Camera_AddWithPrio", 0, ZSRC);
}

void ZLIST_SortCameraControls::CopyFrom(ZEventBase* other) {
  auto* routine = dynamic_cast<ZLIST_SortCameraControls*>(other);
  if (!routine) return;
  m_msgAdd = routine->m_msgAdd;
  m_msgRemove = routine->m_msgRemove;
  m_msgPriorityQuery = routine->m_msgPriorityQuery;
  m_msgListRequest = routine->m_msgListRequest;
  m_msgListReply = routine->m_msgListReply;
  m_msgSeventh = routine->m_msgSeventh;
}

// The cameras are members of the ZLIST already, so they get entries without another AddRef. Each
// starts at priority 0 in member order until AskPriorities runs.
void ZLIST_SortCameraControls::OnInit() {
  ZLIST* list = OwnerList();
  int count = list ? list->GetMemberCount() : 0;
  for (int i = 0; i < count; ++i) AppendEntry(list->GetMember(i), 0.0f, false);
}

// The list -------------------------------------------------------------------------------------------

ZLIST_SortCameraControls::Entry* ZLIST_SortCameraControls::AppendEntry(u32 cameraRef, float priority,
                                                                       bool fixed) {
  auto* entry = new Entry{cameraRef, priority, nullptr, nullptr, this, u8(fixed ? 1 : 0)};
  InsertAfter(entry, m_tail);
  return entry;
}

// A null after means the front of the list. Where a neighbour is missing, m_head or m_tail is set
// instead, which also covers the first entry of an empty list.
void ZLIST_SortCameraControls::InsertAfter(Entry* entry, Entry* after) {
  entry->prev = after;
  entry->next = after ? after->next : m_head;
  (entry->next ? entry->next->prev : m_tail) = entry;
  (after ? after->next : m_head) = entry;
}

void ZLIST_SortCameraControls::Unlink(Entry* entry) {
  (entry->prev ? entry->prev->next : m_head) = entry->next;
  (entry->next ? entry->next->prev : m_tail) = entry->prev;
  entry->prev = entry->next = nullptr;
}

void ZLIST_SortCameraControls::RemoveEntry(Entry* entry) {
  if (!entry) return;
  // Has to come before Unlink, which clears entry->next. Removing the last entry leaves m_current
  // null.
  if (m_current == entry) m_current = entry->next;
  Unlink(entry);
  delete entry;
}

void ZLIST_SortCameraControls::FreeEntries() {
  while (m_head) {
    Entry* next = m_head->next;
    delete m_head;
    m_head = next;
  }
  m_tail = m_current = nullptr;
}

ZLIST_SortCameraControls::Entry* ZLIST_SortCameraControls::FindEntry(u32 cameraRef) {
  for (Entry* entry = m_head; entry; entry = entry->next) {
    if (entry->cameraRef == cameraRef) return entry;
  }
  return nullptr;
}

// Compares addresses and never reads through the argument, so it may be asked about an entry that
// has been deleted.
bool ZLIST_SortCameraControls::Contains(const Entry* entry) const {
  for (Entry* at = m_head; at; at = at->next) {
    if (at == entry) return true;
  }
  return false;
}

std::vector<u32> ZLIST_SortCameraControls::GetCameraRefs() const {
  std::vector<u32> refs;
  for (Entry* entry = m_head; entry; entry = entry->next) refs.push_back(entry->cameraRef);
  return refs;
}

int ZLIST_SortCameraControls::GetCount() const {
  int count = 0;
  for (Entry* entry = m_head; entry; entry = entry->next) ++count;
  return count;
}

void ZLIST_SortCameraControls::SetEntryPriority(Entry* entry, float priority) {
  // An unchanged priority keeps the entry's place, so cameras of equal priority do not swap from
  // pass to pass.
  if (entry->priority == priority) return;
  entry->priority = priority;
  MoveEntry(entry);
}

// An entry that moves goes behind the entries of equal priority.
void ZLIST_SortCameraControls::MoveEntry(Entry* entry) {
  Entry* start = nullptr;
  // Only a neighbour in the wrong order causes a move. A raised entry searches from its
  // predecessor towards the head, a lowered one from the tail.
  if (entry->prev && entry->prev->priority < entry->priority) {
    start = entry->prev;
  } else if (entry->next && entry->next->priority > entry->priority) {
    start = m_tail;
  } else {
    return;
  }
  // Stops at the nearest entry whose priority is not lower. With priorities 5, 3, 1, raising the
  // last to 4 puts it behind the 5; lowering the first to 2 passes the 1 and puts it behind the 3.
  // The entry itself is skipped, so after stays valid once the entry is unlinked; null means the
  // new place is the head.
  Entry* after = start;
  while (after && (after == entry || after->priority < entry->priority)) after = after->prev;
  Unlink(entry);
  InsertAfter(entry, after);
}

// Priorities -------------------------------------------------------------------------------------------

float ZLIST_SortCameraControls::AskPriority(u32 cameraRef) {
  ZGEOM* camera = ZGEOM::RefAlive(cameraRef) ? ZGEOM::GeomOf(cameraRef) : nullptr;
  if (!camera) return LostCameraPriority;
  // The camera writes its priority into this variable through the record; one that does not answer
  // counts as 0.
  float answer = 0.0f;
  ZMsgRecord<float> record(&answer);
  camera->ReceiveMessage(m_msgPriorityQuery, record.Data(), nullptr);
  return answer;
}

void ZLIST_SortCameraControls::AskPriorities() {
  // Answers move entries and may remove them: the pass works on the entries it started with.
  std::vector<Entry*> entries;
  for (Entry* entry = m_head; entry && int(entries.size()) < PriorityPassLimit; entry = entry->next)
    entries.push_back(entry);
  for (Entry* entry : entries) {
    if (!Contains(entry) || entry->fixed) continue;
    float priority = AskPriority(entry->cameraRef);
    // The camera's handler may have removed its own entry while it was asked, so the entry is
    // looked up again before it is touched.
    if (Contains(entry)) SetEntryPriority(entry, priority);
  }
}

// Messages ---------------------------------------------------------------------------------------------

void ZLIST_SortCameraControls::AddCamera(u32 cameraRef, float priority, bool fixed) {
  if (ZLIST* list = OwnerList()) list->AddRef(cameraRef);
  Entry* entry = AppendEntry(cameraRef, priority, fixed);
  // A fixed entry is placed now because AskPriorities skips it. Others wait at the tail until they
  // are asked.
  if (fixed) MoveEntry(entry);
}

void ZLIST_SortCameraControls::RemoveCamera(u32 cameraRef) {
  if (ZLIST* list = OwnerList()) list->RemoveRef(cameraRef);
  // A camera without an entry gives null, which RemoveEntry ignores.
  RemoveEntry(FindEntry(cameraRef));
}

int ZLIST_SortCameraControls::OnMessage(u16 message, uword data) {
  if (IsMessage(message, m_msgAdd)) {
    AddCamera(u32(data), 0.0f, false);
  } else if (IsMessage(message, m_msgRemove)) {
    RemoveCamera(u32(data));
  } else if (IsMessage(message, m_msgListRequest)) {
    if (ZGEOM* asking = ZGEOM::GeomOf(u32(data))) {
      // The record lives only for this call, so the asking geom has to take the routine out of it
      // while it handles the reply.
      ZMsgRecord<ZLIST_SortCameraControls> record(this);
      asking->ReceiveMessage(m_msgListReply, record.Data(), GetOwner());
    }
  } else if (IsMessage(message, m_msgAddWithPriority)) {
    if (const auto* record = ZMsgRecord<ZCameraPriorityRecord>::From(data))
      AddCamera(record->cameraRef, record->priority, true);
  }
  return 0;
}

// Saved state ------------------------------------------------------------------------------------------

bool ZLIST_SortCameraControls::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // The current entry is saved as its position from the head, since its address means nothing in a
  // later session; -1 stands for none.
  s32 currentPosition = -1, position = 0;
  for (Entry* entry = m_head; entry; entry = entry->next, ++position) {
    writer->Write(s32(entry->cameraRef))->Write(entry->fixed)->Write(entry->priority);
    if (entry == m_current) currentPosition = position;
  }
  // Reference -1 ends the entries, as no count is written. LoadState reads the fields in this same
  // order.
  writer->Write(s32(-1))->Write(currentPosition);
  return true;
}

bool ZLIST_SortCameraControls::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // The saved list replaces the one the scene started with.
  FreeEntries();
  for (;;) {
    s32 ref = 0;
    reader->Read(&ref);
    if (ref == -1) break;
    // Without this check, data that breaks off before the end mark would keep the loop running.
    if (reader->HasFailed()) {
      ZLOG("ERROR: the camera list of a saved game does not end");
      FreeEntries();
      return false;
    }
    u8 fixed = 0;
    float priority = 0.0f;
    reader->Read(&fixed);
    reader->Read(&priority);
    ZGEOM* camera = ZGEOM::RefAlive(u32(ref)) ? ZGEOM::GeomOf(u32(ref)) : nullptr;
    ZLOG("camera loaded into list:%s", camera ? camera->GetShownName() : "<NONAME>");
    // Entries are appended in saved order, which brings back the old sequence without sorting. A
    // camera that is gone still gets its entry; the lookup above serves only the log.
    AppendEntry(u32(ref), priority, fixed != 0);
  }
  s32 currentPosition = -1;
  reader->Read(&currentPosition);
  Entry* entry = m_head;
  // Position 2 takes two steps from the head. With -1, or a position past the end, m_current stays
  // null as FreeEntries left it.
  for (s32 i = 0; entry && i < currentPosition; ++i) entry = entry->next;
  if (currentPosition >= 0 && entry) m_current = entry;
  return true;
}
