#include "engine/audio/soundengine/zdllsoundwintel.h"

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

ZDllSoundWintel::ZDllSoundWintel() {}

ZDllSoundWintel::~ZDllSoundWintel() {}

void ZDllSoundWintel::Init() { m_running = true; }

void ZDllSoundWintel::Shutdown() { m_running = false; }

void ZDllSoundWintel::PrintStatus() {
  SysCom->SetSource(ZSRC)->Printf("Sound: %s\n", m_running ? "running" : "stopped");
}

void ZDllSoundWintel::SendCommand(u32 command) { m_lastCommand = command; }

void ZDllSoundWintel::SetGroupVolume(int group, int setting, int mode) {
  (void)mode;
  if (group >= 0 && group < VolumeGroupCount) m_groupSettings[group] = setting;
}

void PauseAllSoundBuffers() {
  ZDllSoundWintel* sound = SysInterface ? SysInterface->GetSoundModule() : nullptr;
  if (sound) sound->SendCommand(SYNTHCMD_PAUSEALLBUFFERS);
}
