#include "engine/system/_wintel/zsysinterfacewintel.h"

#include <string>

#include "engine/system/zsyscom.h"
#include "platform/win/pwin.h"

ZSysInterfaceWintel::ZSysInterfaceWintel(void* instance) : m_instance(instance) {
  std::string exe = PlatformExecutablePath();
  size_t slash = exe.find_last_of('/');
  m_rootFolder = slash == std::string::npos ? "" : exe.substr(0, slash).c_str();
}

ZSysInterfaceWintel::~ZSysInterfaceWintel() {}

bool ZSysInterfaceWintel::Initialise() {
  m_restartPending = true;
  return true;
}

void ZSysInterfaceWintel::RunMain(const char* optionString) {
  SetCommandLine(optionString);
  SysCom->SetSource(ZSRC)->Printf("Starting engine, Commandline=\"%s\"\n", optionString);
}
