// A camera direction eased from where it pointed toward its end direction, turning in the plane of
// the two (CEaseVector holds the common behaviour); the record's fourth vector is kept only for the
// record.
#pragma once

#include "engine/shared/moveutils/ceasevector.h"

class CEaseDirection : public CEaseVector {
 public:
  CEaseDirection() : CEaseVector({0.0f, 0.0f, 1.0f}) {}

 protected:
  void Restart() override;
  ZVec3 Place(float angle) override;
};
