#include "engine/system/_wintel/cconfigurationwintel.h"

#include <cstdlib>

#include "engine/system/_wintel/zsysinterfacewintel.h"

CConfigurationWintel::CConfigurationWintel() { m_lineEnd = "\r\n"; }

void CConfigurationWintel::Load() {
  CConfiguration::Load();
  m_numSoundBuffers = DefaultSoundBuffers;
  m_useEAX = 1;
  if (!SysInterface) return;
  zstring value;
  if (SysInterface->GetOption("UseEAX", &value)) m_useEAX = atoi(value.c_str()) != 0 ? 1 : 0;
  if (SysInterface->GetOption("NumSoundBuffers", &value)) m_numSoundBuffers = atoi(value.c_str());
}

bool CConfigurationWintel::Save() {
  bool saved = CConfiguration::Save();
  auto* system = dynamic_cast<ZSysInterfaceWintel*>(SysInterface);
  bool graphics = system && system->SaveGraphicsOptions();
  return saved && graphics;
}

void CConfigurationWintel::SetUseEAX(bool flag) {
  if ((m_useEAX != 0) == flag) return;
  m_useEAX = flag ? 1 : 0;
  SetBoolOption("UseEAX", flag);
}

void CConfigurationWintel::SetNumSoundBuffers(int count) {
  if (m_numSoundBuffers == count) return;
  m_numSoundBuffers = count;
  SetIntOption("NumSoundBuffers", count);
}
