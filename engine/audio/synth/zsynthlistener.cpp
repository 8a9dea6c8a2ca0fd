/*
 * Stores the listener's latest orientation and position by value for later readers.
 */
#include "engine/audio/synth/zsynthlistener.h"

#include <cstring>

void ZSynthListener::Update(const SynthCmdUpdateListener& record) {
  memcpy(m_rows, record.orientation, sizeof m_rows);
  memcpy(m_position, record.position, sizeof m_position);
}
