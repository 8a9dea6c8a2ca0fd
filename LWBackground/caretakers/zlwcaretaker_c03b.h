// The caretaker of level C03B: when the fuel tank explodes ("FuelTankExploded") the mission
// variable "C03BS_Helipad" becomes 1 through the level controller; without one nothing is set.
// It keeps no state.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZLWCareTaker_C03B : public ZRoutineBase {
 public:
  ZLWCareTaker_C03B();
  int OnMessage(u16 message, uword data) override;

 private:
  u16 m_msgFuelTankExploded = 0;
};
