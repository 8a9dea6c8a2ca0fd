// The mixer's way out: one SDL audio device, 44,100 Hz stereo 16-bit, whose callback renders one
// 1,024-frame period of the mixer at a time. Opened paused; without an audio device (no SDL audio
// driver, or none that opens) Open answers null and the caller goes silent.
#pragma once

#include <cstdint>
#include <memory>

class PMixer;

class PSdlAudioOut {
 public:
  // An open device rendering the mixer (which outlives it); null when there is none.
  static std::unique_ptr<PSdlAudioOut> Open(PMixer* mixer);
  // Whether SDL audio can be brought up at all (the subsystem is left as it was).
  static bool IsAvailable();
  PSdlAudioOut(const PSdlAudioOut&) = delete;
  PSdlAudioOut& operator=(const PSdlAudioOut&) = delete;
  // Closes the device: its callback has ended when this returns.
  ~PSdlAudioOut();

  void SetRunning(bool running);

 private:
  explicit PSdlAudioOut(uint32_t device) : m_device(device) {}
  uint32_t m_device;
};
