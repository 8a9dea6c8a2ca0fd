#include "engine/system/zsysinput.h"

ZSysInput* SysInput = nullptr;

ZSysInput::ZSysInput() { SysInput = this; }

ZSysInput::~ZSysInput() {
  if (SysInput == this) SysInput = nullptr;
}
