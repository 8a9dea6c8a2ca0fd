/*
 * Sends door messages on behalf of a character and turns the replies into path decisions. CanPass
 * leads to CanOpen, where the door's handler answers by changing a value on the caller's stack;
 * Open sends its messages and reads no answer. Doors are looked up again from their refs at each
 * use, while a blocker holds its owner as a plain pointer.
 */
#include "engine/pathfinder/zpathfinderblocker.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"

namespace {

u32 RefOf(ZGEOM* geom) {
  ZEngineDataBase* database = EngineDataBase();
  return geom && database ? database->RefFromGeom(geom) : 0;
}

// Message names are registered as they are used, so a door's handler finds them by name.
u16 MessageId(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->RegisterMessageName(name, 0, ZSRC) : 0;
}

}  // namespace

// ZPathfinderBlocker -------------------------------------------------------------------------------

ZPathfinderBlocker::ZPathfinderBlocker() { RegisterMessages(); }

ZPathfinderBlocker::ZPathfinderBlocker(ZGEOM* owner) : m_owner(owner) { RegisterMessages(); }

// The ref is resolved once, here, so the blocker stays bound to the geom found at that moment; an
// unknown or zero ref leaves it without owner.
ZPathfinderBlocker::ZPathfinderBlocker(u32 ownerRef) {
  RegisterMessages();
  ZEngineDataBase* database = EngineDataBase();
  m_owner = database && ownerRef ? database->GeomFromRef(s32(ownerRef)) : nullptr;
}

void ZPathfinderBlocker::RegisterMessages() { m_canOpenMsg = MessageId("CanOpen"); }

bool ZPathfinderBlocker::CanOpen(ZGEOM* door) {
  // The default answer: owner ref 57 left untouched gives true, a handler writing 0 gives false,
  // and a blocker without owner starts at 0, a refusal.
  u32 value = RefOf(m_owner);
  if (door) {
    ZMsgRecord<u32> record(&value);
    door->ReceiveMessage(m_canOpenMsg, record.Data(), nullptr);
  }
  return value != 0;
}

// DoorRecord --------------------------------------------------------------------------------------------

ZGEOM* DoorRecord::GetDoor() const {
  ZEngineDataBase* database = EngineDataBase();
  return database && m_doorRef ? database->GeomFromRef(s32(m_doorRef)) : nullptr;
}

// A door that is gone reaches CanOpen as null, so the base blocker then passes if it has an owner.
bool DoorRecord::CanPass(ZPathfinderBlocker* blocker) { return !blocker || blocker->CanOpen(GetDoor()); }

void DoorRecord::Open(ZPathfinderBlocker* blocker) {
  ZGEOM* door = GetDoor();
  if (!door) return;
  ZGEOM* owner = blocker ? blocker->GetOwner() : nullptr;
  // The door receives what the owner would send it; ReceiveMessage also serves a blocker without
  // owner. The door may go while it handles a message.
  if (blocker && blocker->forceLock) {
    door->ReceiveMessage(MessageId("ForceLock"), 0, owner);
    if (!(door = GetDoor())) return;
  }
  const char* open = blocker && blocker->forceOpen ? "ForceOpen71" : "DoorOpen";
  door->ReceiveMessage(MessageId(open), RefOf(owner), owner);
}

bool DoorRecord::GetCentre(ZVec3* centre) {
  ZGEOM* door = GetDoor();
  if (!door || !door->GetNode()) return false;
  *centre = door->LocalToWorldPoint(door->GetNode()->GetBoundCenter());
  return true;
}
