// The user configuration of this platform: the sound output's EAX switch and buffer count, lines
// ended by carriage return and line feed, and the graphics options saved with the rest.
#pragma once

#include "engine/system/cconfiguration.h"

class CConfigurationWintel : public CConfiguration {
 public:
  static constexpr int DefaultSoundBuffers = 16;
  // Any number but 0 asks for EAX; the sound module keeps the buffer count within what it has.
  static const ZOptionNumber UseEaxOption, NumSoundBuffersOption;

  CConfigurationWintel();

  void Load() override;
  bool Save() override;
  virtual void SetUseEAX(bool flag);
  virtual void SetNumSoundBuffers(int count);

  bool GetUseEAX() const { return m_useEAX != 0; }
  int GetNumSoundBuffers() const { return m_numSoundBuffers; }

 protected:
  int m_numSoundBuffers = DefaultSoundBuffers;
  u8 m_useEAX = 1;
};
