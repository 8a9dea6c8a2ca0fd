// A camera point eased along the straight line from where it was to its end (CEaseVector holds the
// common behaviour); the record's fourth vector is the unit direction of that line.
#pragma once

#include "engine/shared/moveutils/ceasevector.h"

class CEasePosition : public CEaseVector {
 public:
  CEasePosition() : CEaseVector({0.0f, 0.0f, 0.0f}) {}

 protected:
  void Restart() override;
  ZVec3 Place(float distance) override { return m_snapshot + m_fourth * distance; }
};
