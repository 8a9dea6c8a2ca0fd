// A permanent fire the size of its geom: on initialise and after a load it fills its fire slot from
// the geom's bounding box in world space (owner none, 5 s burn time) and registers it with the
// level's fire controller. Without a controller the slot stays unregistered and burns nobody. The
// slot is removed when the routine goes. No properties, no saved state.
#pragma once

#include "LWBackground/firecontroller.h"
#include "engine/geomsbase/zroutinebase.h"

class FireDamageBox : public ZRoutineBase {
 public:
  static constexpr float BurnTime = 5.0f;

  ~FireDamageBox() override;
  void OnInit() override;
  bool LoadState(ZLoadGame* reader) override;

  const FireSlot& GetSlot() const { return m_slot; }

 private:
  void Kindle();

  FireSlot m_slot;
  // The controller the slot is registered with; null while unregistered.
  FireController* m_controller = nullptr;
};
