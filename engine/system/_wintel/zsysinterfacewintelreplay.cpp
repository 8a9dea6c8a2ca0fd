// The system interface's replay: the frame's input state, the values of the machine, and the
// recording's start and end.
#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysreplacefile.h"

// Offers each block of the frame's input to ReplayValue, which plays, records or leaves it alone.
// A non-empty active file name is what switches a mode on, and WriteRecording and EndPlayback
// leave their mode by emptying it. The generator is seeded from the logic counter before any input
// block is handled.
void ZSysInterfaceWintel::ReplayInputState(const char* file, int line) {
  SeedRandom(u32(ReadLogicCounter(file, line)), file, line);
  ReplayValue(m_keys, sizeof m_keys, REPLAY_KEYS, file, line);
  ReplayValue(m_inputs, sizeof m_inputs, REPLAY_INPUTS, file, line);
  ReplayValue(&m_wheelStep, sizeof m_wheelStep, REPLAY_WHEEL_STEP, file, line);
  ReplayValue(m_mousePosition, sizeof m_mousePosition, REPLAY_MOUSE_POSITION, file, line);
  ReplayValue(m_mouseMovement, sizeof m_mouseMovement, REPLAY_MOUSE_MOVEMENT, file, line);
}

uword ZSysInterfaceWintel::ReplayValue(void* data, u32 size, u32 id, const char* file, int line) {
  // A play file wins over a record file.
  if (IsReplayPlaying()) return m_replay.Play(data, size, id, file, line, m_wintel.activePlayFile.c_str());
  if (IsReplayRecording()) {
    const char* saveTo = m_wintel.saveRecordRuntime ? m_wintel.activeRecordFile.c_str() : nullptr;
    return m_replay.Record(data, size, id, file, line, saveTo);
  }
  // In neither mode the data stays as the caller filled it, so live values are used.
  return 0;
}

void ZSysInterfaceWintel::WriteRecording() {
  if (!IsReplayRecording()) return;
  const std::vector<u8>& recording = m_replay.GetRecording();
  const char* path = m_wintel.activeRecordFile.c_str();
  if (!ReplaceFileContents(path, recording.data(), recording.size())) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to write replay %s", path);
  }
  // Reached after a failed write too: the recording is dropped and the mode ends. The name is
  // emptied last because path points into it.
  m_replay.ClearRecording();
  m_wintel.activeRecordFile = "";
}

void ZSysInterfaceWintel::EndPlayback() {
  m_wintel.activePlayFile = "";
  m_replay.EndPlayback();
}
