// A synth driver whose voices play into plain memory, for the tests of the voice layer: a voice's
// output buffer is a byte vector, its play position is whatever the test sets, and a lock hands out
// the vector's bytes (two regions when the range wraps). The streamer is the platform's own, reading
// the stream file without its reader thread: the test serves each read (Pump), so nothing waits on
// a clock. The driver reports 32 voices and no EAX.
#pragma once

#include <cstring>
#include <vector>

#include "engine/audio/synth/_wintel/zsoundbufferwintel.h"
#include "engine/audio/synth/_wintel/zsoundstreamerwintel.h"
#include "engine/audio/synth/_wintel/zsynthwintel.h"
#include "engine/audio/synth/zsynthlistener.h"

class MemoryVoice : public ZSoundBufferWintel {
 public:
  using ZSoundBufferWintel::ZSoundBufferWintel;

  bool Create(const WaveHeader* header, s32 mode) override {
    bool made = ZSoundBufferWintel::Create(header, mode);
    // Unwritten bytes show as 0x55 (a fill writes silence as 0).
    output.assign(GetBufferLength(), 0x55);
    position = 0;
    return made;
  }
  void SetPosition(u32 at) { position = at; }

  std::vector<u8> output;
  u32 position = 0;

 protected:
  s32 GetPlayPosition() override { return s32(position); }
  bool LockOutput(u32 offset, u32 length, ZOutputRegions* regions) override {
    u32 size = u32(output.size());
    if (offset >= size || length > size) return false;
    u32 first = std::min(length, size - offset);
    *regions = ZOutputRegions{output.data() + offset, first, first < length ? output.data() : nullptr,
                              length - first};
    return true;
  }
};

class MemorySynth : public ZSynthWintel {
 public:
  MemorySynth() { SetStreamReader(false, 0); }
  bool InitDriver() override { return true; }
  ZSoundBuffer* CreateVoice() override { return new MemoryVoice(this); }
  bool CreateListener() override {
    SetListener(new ZSynthListener());
    return true;
  }
  SynthInfo* GetInfo() override {
    static SynthInfo info = [] {
      SynthInfo made{};
      strcpy(made.id, "Memory");
      made.voices3D = 32;
      return made;
    }();
    return &info;
  }
  ZSoundStreamerWintel* Streamer() { return static_cast<ZSoundStreamerWintel*>(GetStreamer()); }
  // One pass of the sound thread, then the read it asked for.
  void Pump(int passes = 1) {
    for (int i = 0; i < passes; ++i) {
      Update();
      Streamer()->ServeRead();
    }
  }
};
