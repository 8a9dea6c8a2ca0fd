// What the level caretakers share: publishing a caretaker as the object placed charges report to,
// reading the charge a notice names, distances between world positions, and the end of a charge's
// C4 item once the caretaker has answered its explosion.
//
// Every geom is looked up at the call through its GeomRef; a reference that no longer resolves
// makes the step that needs it do nothing.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class DBREAD;
class ZGEOM;

namespace CareTakers {

// The scene value naming the object placed charges report to.
constexpr const char* NotifyValue = "ObjectItemNotify";
// A charge this near (strictly) to an object counts as at it.
constexpr float BombReach = 1000.0f;

// Publishes the geom's GeomRef under NotifyValue; nothing without an engine database.
void PublishAsItemNotify(ZGEOM* geom);
// The next entry of the data block as a GeomRef (0 when the block has no more entries).
u32 ReadRef(DBREAD* reader);
// The charge geom a "MSG_ITEMNOTIFY" or "MSG_EVENT_STARTED" record names; null for any other data
// or a charge that is gone.
ZGEOM* NotifiedCharge(uword data);
// Whether both geoms exist and their world positions lie strictly nearer than the reach.
bool Nearer(ZGEOM* a, ZGEOM* b, float reach = BombReach);
// Takes the C4 item holding the charge out of its owner's inventory and deletes it (the charge
// goes with it). Nothing when the charge is gone or its parent is no item: a charge laid straight
// into a room never deletes the room.
void RemoveChargeItem(u32 chargeRef);
// The locale's text for the key, "N/A" when it has none.
const char* TextOrMissing(const char* key);
// The message from the sender to the geom the reference names; nothing when either is missing.
void Tell(ZGEOM* sender, u32 targetRef, u16 message, uword data = 0);

}  // namespace CareTakers
