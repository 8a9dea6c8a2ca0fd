/*
 * Moves one geom through the entries of the owner list at the press of a debug key. OnFrameUpdate
 * turns the key state into a direction, and Step does the index arithmetic, the lookups and the
 * placing. The geom is kept as a reference and resolved again on each step, so it may vanish
 * between presses.
 */
#include "engine/eventsbase/zlistteleportlist.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZLIST_TeleportList, "TeleportList", "ZLIST", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

void ZLIST_TeleportList::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_key = reader->GetInt();
  m_moved = u32(reader->GetInt());
  m_index = 0;
}

void ZLIST_TeleportList::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* list = dynamic_cast<ZLIST_TeleportList*>(other);
  if (!list) return;
  m_key = list->m_key;
  m_moved = list->m_moved;
  m_index = list->m_index;
}

void ZLIST_TeleportList::OnFrameUpdate() {
  if (!SysInterface || !SysInterface->DebugKeyPressed(m_key)) return;
  Step(SysInterface->DebugKeyDown(BackwardKey));
}

void ZLIST_TeleportList::Step(bool backwards) {
  ZLIST* list = GetOwnerAs<ZLIST>();
  int count = list ? list->GetMemberCount() : 0;
  if (count <= 0) return;
  u32 n = u32(count);
  // An index left past the end by a list that shrank counts as the last entry.
  if (backwards) {
    // With 5 entries, index 3 goes to 2, while 0 and a stale 7 both go to 4. An index equal to the
    // count also reaches 4, through the plain subtraction.
    m_index = m_index == 0 || m_index > n ? n - 1 : m_index - 1;
  } else {
    // With 5 entries, 4 wraps to 0. The first forward press after reading goes to entry 1, as the
    // index starts at 0.
    m_index = m_index + 1 >= n ? 0 : m_index + 1;
  }
  ZGEOM* entry = ZGEOM::GeomOf(list->GetMember(int(m_index)));
  ZGEOM* moved = ZGEOM::GeomOf(m_moved);
  // The index has moved by now, so an entry that is gone is passed over by the next press.
  if (!entry || !moved) return;
  ZMat3 mat;
  ZVec3 pos;
  entry->GetWorldMatPos(&mat, &pos);
  // A character is placed as characters are (its group moves); any other geom by SetRootTM.
  if (auto* character = dynamic_cast<ZIKLNKOBJ*>(moved)) {
    character->PlaceAt(mat, pos);
  } else {
    moved->SetRootTM(mat, pos);
  }
}

bool ZLIST_TeleportList::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_key)->Write(m_moved)->Write(m_index);
  return true;
}

bool ZLIST_TeleportList::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_key);
  reader->Read(&m_moved);
  reader->Read(&m_index);
  return true;
}
