// Doors along paths. A character that follows a path carries a blocker that speaks for it to doors:
// it asks a door whether its owner may open it ("CanOpen") and, when the character reaches the door,
// the door's record tells the door to open ("DoorOpen", or "ForceOpen71"), locking it first
// ("ForceLock") when the blocker says so. The doors answer through their own message handlers
// (routines or scripts attached to them). The pathfinder keeps one DoorRecord per door of its level.
//
// "CanOpen" carries the address of a 32-bit value, the owner's GeomRef, inside a ZMsgRecord<u32>
// scope: a handler that refuses sets it to 0. A door without handler thus lets pass every blocker
// with an owner. The other messages carry the owner's GeomRef (ForceLock: 0). Main thread only.
#pragma once

#include "engine/zstdlib/zvec3.h"

class ZGEOM;

class ZPathfinderBlocker {
 public:
  // The owner (may be null) as a geom or as its GeomRef; each registers the message "CanOpen".
  ZPathfinderBlocker();
  explicit ZPathfinderBlocker(ZGEOM* owner);
  explicit ZPathfinderBlocker(u32 ownerRef);
  virtual ~ZPathfinderBlocker() = default;

  // Asks the door whether the owner may open it; without a door to ask, whether there is an owner.
  virtual bool CanOpen(ZGEOM* door);
  virtual bool OpensEverything() { return false; }
  virtual ZGEOM* GetOwner() { return m_owner; }

  u16 GetCanOpenMessage() const { return m_canOpenMsg; }
  // Send "ForceLock" before opening; open with "ForceOpen71" instead of "DoorOpen". Off when made.
  bool forceLock = false;
  bool forceOpen = false;

 private:
  void RegisterMessages();

  u16 m_canOpenMsg = 0;
  ZGEOM* m_owner = nullptr;
};

// A blocker that may open every door without asking.
class ZPathfinderBlockerOpenAll : public ZPathfinderBlocker {
 public:
  using ZPathfinderBlocker::ZPathfinderBlocker;

  bool CanOpen(ZGEOM* door) override {
    (void)door;
    return true;
  }
  bool OpensEverything() override { return true; }
};

// One door of the level: its box geom, kept as a GeomRef and resolved at each use (a door that is gone
// is no door).
class DoorRecord {
 public:
  DoorRecord() = default;
  explicit DoorRecord(u32 doorRef) : m_doorRef(doorRef) {}
  virtual ~DoorRecord() = default;

  // Whether the blocker may pass the door: without a blocker always, else as it answers.
  virtual bool CanPass(ZPathfinderBlocker* blocker);
  // Opens the door for the blocker's owner (locking it first when the blocker forces a lock). A null
  // blocker or owner opens plainly, without a sender.
  virtual void Open(ZPathfinderBlocker* blocker);
  // The door's bound centre in world space; false, centre untouched, without a door.
  virtual bool GetCentre(ZVec3* centre);
  virtual int Kind() { return 1; }

  void SetDoor(u32 doorRef) { m_doorRef = doorRef; }
  u32 GetDoorRef() const { return m_doorRef; }
  // The door geom; null when there is none (any more).
  ZGEOM* GetDoor() const;

 private:
  u32 m_doorRef = 0;
};
