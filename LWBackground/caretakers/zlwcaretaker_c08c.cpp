/*
 * A charge that goes off is made known to a list of references read from the level data. OnMessage
 * notes the charge, lets WarnAround walk the list and only then removes the charge's item. That
 * order matters, because distances are measured from the charge, which is deleted along with its
 * item.
 */
#include "LWBackground/zlwcaretaker_c08c.h"

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwcaretakeraids.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

// The level data names the class by its owner and short name.
using ZGROUP_ZLWCareTaker_C08C = ZLWCareTaker_C08C;
ZROUT_CLASSINFO(ZGROUP_ZLWCareTaker_C08C, "ZLWCareTaker_C08C", "ZGROUP", 0, EVENT_INIT | EVENT_MESSAGE);

ZLWCareTaker_C08C::ZLWCareTaker_C08C() {
  m_msgItemNotify = LevelObjects::Message("MSG_ITEMNOTIFY");
  m_msgBombWasBlown = LevelObjects::Message("BOMB_WAS_BLOWN");
}

void ZLWCareTaker_C08C::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  // Clearing first makes a repeated read replace the list instead of extending it.
  m_warned.clear();
  REFTAB table(16, 0);
  reader->GetRefTab(&table);
  for (int i = 0; i < table.GetCount(); i++) m_warned.push_back(u32(table.GetAt(i)));
  CareTakers::PublishAsItemNotify(owner);
}

int ZLWCareTaker_C08C::OnMessage(u16 message, uword data) {
  if (message != m_msgItemNotify) return 0;
  ZGEOM* charge = CareTakers::NotifiedCharge(data);
  if (!charge) return 0;
  m_lastItem = ZGEOM::RefOf(charge);
  WarnAround(charge);
  // The stored reference is passed, not the pointer, because a warned object may have deleted the
  // charge by now.
  CareTakers::RemoveChargeItem(m_lastItem);
  return 0;
}

void ZLWCareTaker_C08C::WarnAround(ZGEOM* charge) {
  const u32 chargeRef = ZGEOM::RefOf(charge);
  int number = 0;
  // The loop walks a copy, so a change to m_warned during an answer cannot invalidate the
  // iteration.
  for (u32 ref : std::vector<u32>(m_warned)) {
    ++number;
    // A warned object may answer by deleting the charge or the caretaker's own geom.
    charge = ZGEOM::GeomOf(chargeRef);
    ZGEOM* own = GetAttachedGeom();
    if (!charge || !own) return;
    ZGEOM* target = ZGEOM::GeomOf(ref);
    // Nearer is false for a missing target, so the send below has a live one.
    if (!CareTakers::Nearer(charge, target)) continue;
    own->SendMessage(target, m_msgBombWasBlown, 0);
    ZLOG("CareTaker_C07A..: The bomb was blown  %i", number);
  }
}
