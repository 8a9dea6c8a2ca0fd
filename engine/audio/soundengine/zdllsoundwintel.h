// The sound module of this platform. Nothing plays yet: it takes the commands the rest of the
// engine sends it.
#pragma once

#include "engine/zstdlib/zdllbase.h"
#include "engine/zstdlib/ztypes.h"

// Commands of the sound module.
enum : u32 { SYNTHCMD_PAUSEALLBUFFERS = 4608 };

class ZDllSoundWintel : public ZDllBase {
 public:
  ZDllSoundWintel();
  ~ZDllSoundWintel() override;

  void Init() override;
  void Shutdown() override;
  virtual void PrintStatus();
  virtual void SendCommand(u32 command);
  // The user's volume setting of a volume group (0 sound effects, 1 music, 2 speech, 3 the fourth
  // group). Mode 2: a setting from 0 to 100. Only kept so far: nothing plays yet.
  virtual void SetGroupVolume(int group, int setting, int mode);

  bool IsRunning() const { return m_running; }
  u32 LastCommand() const { return m_lastCommand; }
  static constexpr int VolumeGroupCount = 4;
  // The last setting of a group; -1 before any and for a group that does not exist.
  int GetGroupSetting(int group) const {
    return group >= 0 && group < VolumeGroupCount ? m_groupSettings[group] : -1;
  }

 private:
  bool m_running = false;
  u32 m_lastCommand = 0;
  int m_groupSettings[VolumeGroupCount] = {-1, -1, -1, -1};
};

// Pauses every playing sound buffer (the main window lost its activation).
void PauseAllSoundBuffers();
