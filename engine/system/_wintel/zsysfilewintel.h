// The file system object of this platform.
#pragma once

#include "engine/system/zsysfile.h"

class ZSysFileWintel : public ZSysFile {
public:
  ZSysFileWintel();
  ~ZSysFileWintel() override;
};
