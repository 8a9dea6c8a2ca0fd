// The primitive control of the Direct3D renderer module: the primitive control of the platform's
// drawing layer, made by the module when the first primitive buffer arrives and owned by it.
#pragma once

#include "engine/drawing/_wintel/zprimcontrolwintel.h"

class ZPrimControlD3D : public ZPrimControlWintel {
 public:
  ZPrimControlD3D() = default;
  ~ZPrimControlD3D() override = default;
};
