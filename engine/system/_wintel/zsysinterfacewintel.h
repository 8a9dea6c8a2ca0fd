// The system interface of this platform: main window, message pump, main loop and frame.
#pragma once

#include "engine/system/zsysinterface.h"

class ZSysInterfaceWintel : public ZSysInterfacePack {
public:
  explicit ZSysInterfaceWintel(void* instance);
  ~ZSysInterfaceWintel() override;

  bool Initialise() override;
  void RunMain(const char* optionString) override;

private:
  void* m_instance;
};
