/*
 * Messages that name a charge become orders for geoms whose references come from the level's data
 * block. OnMessage filters on the ids taken in the constructor, resolves the charge and passes it
 * to ChargePlaced or ChargeBlown, which both measure its distance to the bridge with
 * CareTakers::Nearer. The members hold GeomRefs rather than pointers, so a geom deleted between
 * two messages is noticed when its reference is resolved.
 */
#include "LWBackground/zlwcaretaker_c03a.h"

#include <utility>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwcaretakeraids.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"

using ZGROUP_ZLWCareTaker_C03A = ZLWCareTaker_C03A;
ZROUT_CLASSINFO(ZGROUP_ZLWCareTaker_C03A, "ZLWCareTaker_C03A", "ZGROUP", 0,
                EVENT_INIT | EVENT_START | EVENT_MESSAGE);

ZLWCareTaker_C03A::ZLWCareTaker_C03A() {
  m_msgEventStarted = LevelObjects::Message("MSG_EVENT_STARTED");
  m_msgItemNotify = LevelObjects::Message("MSG_ITEMNOTIFY");
  // These ids are not kept; the handlers look each name up again when they send it.
  for (const char* name : {"BOMB_WAS_PLACED", "BLOW_BRIDGE", "CarKill", "TRAIN_STOP_NOW"})
    LevelObjects::Message(name);
}

void ZLWCareTaker_C03A::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  // Each read consumes one entry, so the order must stay bridge, train, car.
  m_bridge = CareTakers::ReadRef(reader);
  m_train = CareTakers::ReadRef(reader);
  m_car = CareTakers::ReadRef(reader);
  CareTakers::PublishAsItemNotify(owner);
}

void ZLWCareTaker_C03A::OnStart() { m_hero = ZGEOM::RefOf(ZLWGameData::FindNamed("ObjectHero")); }

int ZLWCareTaker_C03A::OnMessage(u16 message, uword data) {
  if (message != m_msgEventStarted && message != m_msgItemNotify) return 0;
  // A null here covers both foreign data and a charge that is gone, so the handlers below receive
  // a live charge.
  ZGEOM* charge = CareTakers::NotifiedCharge(data);
  if (!charge) return 0;
  if (message == m_msgEventStarted)
    ChargePlaced(charge);
  else
    ChargeBlown(charge);
  return 0;
}

void ZLWCareTaker_C03A::ChargePlaced(ZGEOM* charge) {
  ZGEOM* bridge = ZGEOM::GeomOf(m_bridge);
  // Nearer is also false for a missing bridge, so the bridge is known to exist after this test; a
  // distance of exactly BombReach counts as too far.
  if (!CareTakers::Nearer(charge, bridge)) {
    ZLOG("CareTaker_C03A..: A bomb was placed too far away from target");
    return;
  }
  GetAttachedGeom()->SendMessage(bridge, LevelObjects::Message("BOMB_WAS_PLACED"), 0);
  ZLOG("CareTaker_C03A..: A bomb was placed correctly");
}

void ZLWCareTaker_C03A::ChargeBlown(ZGEOM* charge) {
  // The reference is taken before any message goes out, because an answer may delete the charge
  // and leave the pointer dangling.
  const u32 chargeRef = ZGEOM::RefOf(charge);
  if (CareTakers::Nearer(charge, ZGEOM::GeomOf(m_bridge))) {
    // Each answer may delete what the next one needs: every target is resolved when its turn comes.
    const std::pair<u32, const char*> answers[] = {
        {m_bridge, "BLOW_BRIDGE"}, {m_car, "CarKill"}, {m_train, "TRAIN_STOP_NOW"}};
    for (const auto& [ref, name] : answers) {
      // An answer may also remove the caretaker's own geom, which ends the sending but not the
      // item removal below.
      ZGEOM* own = GetAttachedGeom();
      if (!own) break;
      if (ZGEOM* target = ZGEOM::GeomOf(ref)) own->SendMessage(target, LevelObjects::Message(name), 0);
    }
  }
  // This runs for a charge out of reach as well: it changes nothing at the bridge but still loses
  // its item.
  CareTakers::RemoveChargeItem(chargeRef);
}

bool ZLWCareTaker_C03A::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_hero)->Write(m_flag)->Write(m_spare[0]);
  // The car follows the second spare word, unlike in the data block; LoadState must read in this
  // same order.
  writer->Write(m_bridge)->Write(m_train)->Write(m_spare[1])->Write(m_car);
  return true;
}

bool ZLWCareTaker_C03A::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_hero);
  reader->Read(&m_flag);
  reader->Read(&m_spare[0]);
  reader->Read(&m_bridge);
  reader->Read(&m_train);
  reader->Read(&m_spare[1]);
  reader->Read(&m_car);
  // A failed read returns before publishing, so a broken record leaves the scene value alone.
  if (reader->HasFailed()) return false;
  CareTakers::PublishAsItemNotify(GetAttachedGeom());
  return true;
}
