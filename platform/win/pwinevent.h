// Events as the engine's threads use them to hand buffers over: a flag one thread sets or resets and
// another polls without waiting. A manual-reset event stays signalled until it is reset; an
// auto-reset event is cleared by the one poll that finds it signalled (a compare-exchange, so two
// pollers never both succeed). Set and Reset publish what the calling thread wrote before them
// (release); a poll reads the state with acquire, so the thread that sees the state it waits for
// also sees everything written before the event changed.
#pragma once

#include <atomic>

class PEvent {
 public:
  enum ResetMode { ManualReset, AutoReset };

  explicit PEvent(ResetMode mode = ManualReset, bool signalled = false);
  PEvent(const PEvent&) = delete;
  PEvent& operator=(const PEvent&) = delete;

  // Makes the event anew in the mode and state; only while no other thread uses it.
  void Create(ResetMode mode, bool signalled);
  void Set();
  void Reset();
  // Zero-time wait: true when the event is signalled. A successful poll clears an auto-reset event.
  bool TryWait();

 private:
  ResetMode m_mode;
  std::atomic<bool> m_signalled;
};
