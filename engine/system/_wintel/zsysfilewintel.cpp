#include "engine/system/_wintel/zsysfilewintel.h"

ZSysFileWintel::ZSysFileWintel() {}

ZSysFileWintel::~ZSysFileWintel() {}
