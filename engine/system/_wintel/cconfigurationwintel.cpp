/*
 * Adds the EAX switch and the sound buffer count to the base configuration, and saves the graphics
 * options held by the system interface along with it.
 */
#include "engine/system/_wintel/cconfigurationwintel.h"

#include <string>

#include "engine/system/_wintel/zsysinterfacewintel.h"

const ZOptionNumber CConfigurationWintel::UseEaxOption("UseEAX", AnyNumberRange);
const ZOptionNumber CConfigurationWintel::NumSoundBuffersOption("NumSoundBuffers", AnyNumberRange);

CConfigurationWintel::CConfigurationWintel() { m_lineEnd = "\r\n"; }

void CConfigurationWintel::Load() {
  CConfiguration::Load();
  // The defaults come first, so an option that cannot be read leaves its default standing.
  m_numSoundBuffers = DefaultSoundBuffers;
  m_useEAX = 1;
  bool eax = true;
  if (UseEaxOption.ReadSwitch(&eax)) m_useEAX = eax ? 1 : 0;
  NumSoundBuffersOption.Read(&m_numSoundBuffers);
}

bool CConfigurationWintel::Save() {
  bool saved = CConfiguration::Save();
  auto* system = dynamic_cast<ZSysInterfaceWintel*>(SysInterface);
  std::string problem;
  bool graphics = system && system->SaveGraphicsOptions(&problem);
  // The graphics options are tried even when the base save failed, and both must succeed. Without
  // a system interface of this platform the noted text is empty.
  if (!graphics) NoteSaveProblem(problem.c_str());
  return saved && graphics;
}

void CConfigurationWintel::SetUseEAX(bool flag) {
  // An unchanged value does not touch the stored option.
  if ((m_useEAX != 0) == flag) return;
  m_useEAX = flag ? 1 : 0;
  SetBoolOption("UseEAX", flag);
}

void CConfigurationWintel::SetNumSoundBuffers(int count) {
  if (m_numSoundBuffers == count) return;
  m_numSoundBuffers = count;
  SetIntOption("NumSoundBuffers", count);
}
