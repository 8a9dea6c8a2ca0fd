#include "engine/system/_wintel/zsysinputwintel.h"

ZSysInputWintel::ZSysInputWintel() {}

ZSysInputWintel::~ZSysInputWintel() {}
