/*
 * Keeps one fire slot registered for the routine's geom. Initialising and loading both go through
 * Kindle, which refreshes the box and lists its address, and the destructor takes that address out
 * again.
 */
#include "LWBackground/firedamagebox.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"

// The level data names the class by its owner and short name.
using ZGEOM_FireDamageBox = FireDamageBox;
ZROUT_CLASSINFO(ZGEOM_FireDamageBox, "FireDamageBox", "ZGEOM", 0, EVENT_INIT);

FireDamageBox::~FireDamageBox() {
  // The comparison with the level's current controller keeps a pointer to one that is already gone
  // from being followed.
  if (m_controller && m_controller == FireController::Level()) m_controller->RemoveFire(&m_slot);
}

void FireDamageBox::OnInit() { Kindle(); }

bool FireDamageBox::LoadState(ZLoadGame* reader) {
  const bool loaded = ZRoutineBase::LoadState(reader);
  Kindle();
  return loaded;
}

void FireDamageBox::Kindle() {
  ZGEOM* geom = GetAttachedGeom();
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  if (!node) return;
  ZVec3 position;
  geom->GetWorldMatPos(&m_slot.orientation, &position);
  m_slot.centre = geom->LocalToWorldPoint(node->GetBoundCenter());
  m_slot.halfSize = node->GetBoundSize();
  m_slot.owner = 0;
  m_slot.fBurnTime = BurnTime;
  FireController* controller = FireController::Level();
  // The controller holds the slot's address, so a listed slot is already up to date.
  if (!controller || controller->HasFire(&m_slot)) return;
  if (controller->AddFire(&m_slot)) m_controller = controller;
}
