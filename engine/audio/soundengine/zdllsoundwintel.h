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

 private:
  bool m_running = false;
  u32 m_lastCommand = 0;
};

// Pauses every playing sound buffer (the main window lost its activation).
void PauseAllSoundBuffers();
