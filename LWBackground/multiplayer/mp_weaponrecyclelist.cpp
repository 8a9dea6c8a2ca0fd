/*
 * Holds up to 128 dropped weapons with the time each is due, and deletes the overdue ones during
 * the frame update. A list enters a live set when constructed and leaves it when destroyed; OnInit
 * writes its memory handle into the scene's values, and Published turns that handle back into a
 * pointer by asking the same set. Add stamps a weapon using the delay held at that moment, so a
 * delay read later leaves existing entries as they are. OnFrameUpdate marks expired entries with 0
 * and lets Remove close the gaps.
 */
#include "LWBackground/mp_weaponrecyclelist.h"

#include <algorithm>
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zliveset.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_MP_WeaponRecycleList = MP_WeaponRecycleList;
ZROUT_CLASSINFO(ZGEOM_MP_WeaponRecycleList, "MP_WeaponRecycleList", "ZGEOM", 0, EVENT_INIT | EVENT_FRAME);

namespace {

// The lists alive, so that a published handle is taken back only as one of them.
ZLiveSet<MP_WeaponRecycleList>& LiveLists() {
  static ZLiveSet<MP_WeaponRecycleList> live;
  return live;
}

}  // namespace

MP_WeaponRecycleList::MP_WeaponRecycleList() { LiveLists().Add(this); }

// Once the list is out of the set, a handle still published for it no longer resolves to the
// destroyed object.
MP_WeaponRecycleList::~MP_WeaponRecycleList() { LiveLists().Remove(this); }

MP_WeaponRecycleList* MP_WeaponRecycleList::FromHandle(u32 handle) { return LiveLists().FromHandle(handle); }

MP_WeaponRecycleList* MP_WeaponRecycleList::Published() {
  ZEngineDataBase* database = EngineDataBase();
  s32 handle = 0;
  if (!database || !database->GetSceneCom()->GetLongValue(PublishedName, &handle)) return nullptr;
  return FromHandle(u32(handle));
}

ZDroppedWeapons* ZDroppedWeapons::OfScene() { return MP_WeaponRecycleList::Published(); }

void MP_WeaponRecycleList::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_recycleDelay = float(reader->GetFloat());
}

void MP_WeaponRecycleList::OnInit() {
  ZEngineDataBase* database = EngineDataBase();
  if (database && SysMem)
    database->GetSceneCom()->SetLongTyped(PublishedName, s32(SysMem->RefOf(this)), COMTYPE_REF);
}

void MP_WeaponRecycleList::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<MP_WeaponRecycleList*>(other);
  if (!source) return;
  m_entryCount = source->m_entryCount;
  std::copy_n(source->m_entries, m_entryCount, m_entries);
  m_recycleDelay = source->m_recycleDelay;
}

bool MP_WeaponRecycleList::Add(ZGEOM* weapon) {
  if (m_entryCount >= MaxEntries) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: the weapon recycle list is full; %s stays in the level\n",
                                    weapon ? weapon->GetShownName() : "(null)");
    return false;
  }
  // The delay is truncated toward zero to whole ticks before it is added.
  const ZTime due = ZTimeAddSeconds(EngineNow(), m_recycleDelay);
  m_entries[m_entryCount++] = {ZGEOM::RefOf(weapon), ZTimeToSeconds(due)};
  return true;
}

void MP_WeaponRecycleList::RemoveAt(u32 index) {
  // The index must be below the count. With 4 entries and index 1, entries 2 and 3 move down to 1
  // and 2, and the count becomes 3.
  std::copy(m_entries + index + 1, m_entries + m_entryCount, m_entries + index);
  --m_entryCount;
}

void MP_WeaponRecycleList::Remove(ZGEOM* weapon, bool emptyEntries) {
  if (emptyEntries) {
    RecycleEntry* end = std::remove_if(m_entries, m_entries + m_entryCount,
                                       [](const RecycleEntry& e) { return e.weapon == 0; });
    m_entryCount = u32(end - m_entries);
    return;
  }
  const u32 ref = ZGEOM::RefOf(weapon);
  for (u32 i = 0; i < m_entryCount; ++i) {
    // 0 marks an emptied entry, so a zero reference must not be matched against the list.
    if (ref == 0 || m_entries[i].weapon != ref) continue;
    RemoveAt(i);
    return;
  }
}

void MP_WeaponRecycleList::OnFrameUpdate() {
  const float now = ZTimeToSeconds(EngineNow());
  ZLWGameData* data = ZLWGameData::Get();
  for (u32 i = 0; i < m_entryCount; ++i) {
    RecycleEntry& entry = m_entries[i];
    // The comparison is strict: an entry due at 130.0 stays while now is 130.0 and goes on the
    // first update with a later time.
    if (entry.weapon == 0 || !(entry.removalTime < now)) continue;
    // A weapon deleted meanwhile by someone else no longer resolves: only its entry goes.
    if (ZGEOM* weapon = ZGEOM::GeomOf(entry.weapon)) {
      if (data) data->RemoveLooseWeapon(weapon);
      if (ZBaseGeom* node = weapon->GetNode()) {
        node->Delete();
        node->Release();
      }
    }
    // Marking instead of erasing keeps the index valid while the loop runs; the Remove after it
    // compacts the array in one pass.
    entry.weapon = 0;
  }
  Remove(nullptr, true);
}
