/*
 * The mode decides whether a successful poll merely reads the shared atomic flag or also clears
 * it.
 */
#include "platform/win/pwinevent.h"

PEvent::PEvent(ResetMode mode, bool signalled) : m_mode(mode), m_signalled(signalled) {}

void PEvent::Create(ResetMode mode, bool signalled) {
  m_mode = mode;
  m_signalled.store(signalled, std::memory_order_release);
}

void PEvent::Set() { m_signalled.store(true, std::memory_order_release); }

void PEvent::Reset() { m_signalled.store(false, std::memory_order_release); }

bool PEvent::TryWait() {
  if (m_mode == ManualReset) return m_signalled.load(std::memory_order_acquire);
  bool expected = true;
  // Test and clear are one atomic step; an unsignalled event fails the exchange and stays
  // unchanged.
  return m_signalled.compare_exchange_strong(expected, false, std::memory_order_acq_rel,
                                             std::memory_order_acquire);
}
