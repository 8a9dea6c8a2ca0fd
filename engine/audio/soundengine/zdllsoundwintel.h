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

  bool IsRunning() const { return m_running; }
  u32 LastCommand() const { return m_lastCommand; }

 private:
  bool m_running = false;
  u32 m_lastCommand = 0;
};

// Pauses every playing sound buffer (the main window lost its activation).
void PauseAllSoundBuffers();
