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

  // What the engine database's frame and scene queries use. Nothing plays yet, so they have
  // nothing to do.
  virtual void ProcessSynthReplies() {}
  virtual void Update() {}
  virtual void UpdateSoundEvents() {}
  // 1 holds the output while the engine does a long piece of work, 0 resumes it.
  virtual void Pause(int hold) { (void)hold; }
  virtual uword GetSoundObject(uword value) {
    (void)value;
    return 0;
  }
  virtual uword NextSoundObjectLink(uword value) {
    (void)value;
    return 0;
  }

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
