// The synth's listener: a driver makes it when it initialises, and every SYNTHCMD_UPDATELISTENER of
// a frame reaches its Update. The base keeps the last orientation rows (facing, up, side) and
// position, which drivers and panned voices read back; a driver's listener passes them on to its
// device and calls the base first.
#pragma once

#include "engine/audio/synth/synthcmd.h"

class ZSynthListener {
 public:
  ZSynthListener() = default;
  ZSynthListener(const ZSynthListener&) = delete;
  ZSynthListener& operator=(const ZSynthListener&) = delete;
  virtual ~ZSynthListener() = default;

  // Takes the record's orientation and position.
  virtual void Update(const SynthCmdUpdateListener& record);

  // The last values, in world units; zero before the first update.
  const float* Position() const { return m_position; }
  const float* FacingRow() const { return m_rows[0]; }
  const float* UpRow() const { return m_rows[1]; }
  const float* SideRow() const { return m_rows[2]; }

 private:
  float m_rows[3][3] = {};
  float m_position[3] = {};
};
