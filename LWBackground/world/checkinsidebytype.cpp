/*
 * Watches the tracked characters of one team against the attached geom and reports crossings as
 * messages. The properties or a copy supply the team mask and the messages, and the start or a
 * flag change stores the reference to the tracker's list, without which the frame update returns
 * at once. Each frame then examines one character: the iterator picks it, its bit in m_insideBits
 * holds the last result, and a difference flips the bit and goes to Notify.
 */
#include "LWBackground/checkinsidebytype.h"

#include "LWBackground/entitytracker.h"
#include "LWBackground/levelobjectaids.h"
#include "LWBackground/triggervolume.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_CheckInsideByType = CheckInsideByType;
ZROUT_CLASSINFO(ZGEOM_CheckInsideByType, "CheckInsideByType", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME);

void CheckInsideByType::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  // Only the low five bits of the id count, which keeps the shift inside 32 bits: id 3 gives mask
  // 8, and id 33 gives the same mask as id 1.
  m_teamMask = 1u << (u32(reader->GetInt()) & 31u);
  m_msgEnter = reader->GetWord();
  m_msgLeave = reader->GetWord();
  m_toCharacter = reader->GetInt() != 0 ? 1 : 0;
  m_alsoNotify = u32(reader->GetInt());
}

void CheckInsideByType::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<CheckInsideByType*>(other);
  if (!source) return;
  // A copy takes the settings only; the inside flags, the iterator and the tracker reference stay
  // its own.
  m_teamMask = source->m_teamMask;
  m_msgEnter = source->m_msgEnter;
  m_msgLeave = source->m_msgLeave;
  m_toCharacter = source->m_toCharacter;
  m_alsoNotify = source->m_alsoNotify;
}

void CheckInsideByType::OnStart() { FindTracker(); }

void CheckInsideByType::OnFlag(bool value) {
  (void)value;
  FindTracker();
}

void CheckInsideByType::FindTracker() {
  ZLIST* list = TriggerVolume::TrackedCharacterList();
  auto* tracker = list ? dynamic_cast<EntityTracker*>(list->FindEvent("EntityTracker")) : nullptr;
  if (!tracker) {
    m_trackList = 0;
    SysCom->SetSource(ZSRC)->Printf("Warning: No EntityTracker");
    LevelObjects::StopFrameUpdates(this);
    return;
  }
  m_trackList = ZGEOM::RefOf(list);
  m_trackedCount = list->GetMemberCount();
}

EntityTracker* CheckInsideByType::Tracker() const {
  ZGEOM* list = ZGEOM::GeomOf(m_trackList);
  return list ? dynamic_cast<EntityTracker*>(list->FindEvent("EntityTracker")) : nullptr;
}

void CheckInsideByType::OnFrameUpdate() {
  EntityTracker* tracker = Tracker();
  if (!tracker) return;
  // The call moves the iterator on, so the index is read after it. A character who enters and
  // leaves between two of its turns is not reported.
  ZLNKOBJ* character = tracker->NextTracked(&m_trackIterator, m_teamMask);
  if (!character) return;
  const int index = m_trackIterator;
  if (index >= MaxTracked) {
    if (!m_warnedIndex)
      SysCom->SetSource(ZSRC)->Printf(
          "WARNING: CheckInsideByType on %s: tracked character %d has no inside flag",
          GetAttachedGeom() ? GetAttachedGeom()->GetShownName() : "<NONAME>", index);
    m_warnedIndex = true;
    return;
  }
  // Index 70 uses bit 6 of word 2: 70 / 32 is 2 and 70 % 32 is 6.
  u32& word = m_insideBits[index / 32];
  const u32 bit = 1u << (index % 32);
  const bool inside = TriggerVolume::Holds(GetAttachedGeom(), character);
  if (inside && !(word & bit)) {
    // The flag changes before the send because a receiver may delete this routine, and the word
    // with it.
    word |= bit;
    Notify(m_msgEnter, character);
  } else if (!inside && (word & bit)) {
    word &= ~bit;
    Notify(m_msgLeave, character);
  }
}

void CheckInsideByType::Notify(u16 message, ZLNKOBJ* character) {
  ZGEOM* own = GetAttachedGeom();
  if (!message || !own) return;
  // A receiver may delete the box and this routine with it: nothing of it is read after the sends.
  const u32 ownRef = ZGEOM::RefOf(own), characterRef = ZGEOM::RefOf(character), alsoNotify = m_alsoNotify;
  if (m_toCharacter)
    own->SendMessage(character, message, ownRef);
  else
    own->ReceiveMessage(message, characterRef, own);
  // Both references are resolved only now, since the first send may have deleted either geom.
  if (ZGEOM* target = ZGEOM::GeomOf(alsoNotify))
    target->ReceiveMessage(message, characterRef, ZGEOM::GeomOf(ownRef));
}

bool CheckInsideByType::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_trackedCount)->Write(m_trackIterator);
  for (u32 word : m_insideBits) writer->Write(word);
  writer->Write(m_msgEnter)->Write(m_msgLeave)->Write(m_teamMask)->Write(m_toCharacter);
  return true;
}

// The reads follow the order of the writes in SaveState; the further receiver and the tracker
// reference are not part of the record.
bool CheckInsideByType::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_trackedCount);
  reader->Read(&m_trackIterator);
  for (u32& word : m_insideBits) reader->Read(&word);
  reader->Read(&m_msgEnter);
  reader->Read(&m_msgLeave);
  reader->Read(&m_teamMask);
  reader->Read(&m_toCharacter);
  if (m_trackIterator < -1) m_trackIterator = -1;
  return true;
}
