// The input system of this platform.
#pragma once

#include "engine/system/zsysinput.h"

class ZSysInputWintel : public ZSysInput {
public:
  ZSysInputWintel();
  ~ZSysInputWintel() override;
};
