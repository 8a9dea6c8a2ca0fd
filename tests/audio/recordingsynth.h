// A synth driver for the tests and the frame fuzzer: no device, voices that are ready at their first
// service, a streamer that opens any file, and a record of what the synth was asked: the records of
// every command frame it executed (type and first payload word), the files, the configuration, the
// chains. The record is kept under a lock, so a test may read it while the sound thread runs.
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/synth/_wintel/zsynthwintel.h"
#include "engine/audio/synth/zsoundbuffer.h"
#include "engine/audio/synth/zsoundstreamer.h"
#include "engine/audio/synth/zsynthlistener.h"
#include "engine/zstdlib/zmalloc.h"

// Every voice can stream (the streamer has no slot limit).
class RecordingVoice : public ZSoundBuffer {
 public:
  using ZSoundBuffer::ZSoundBuffer;
  void Service() override {
    ZSoundBuffer::Service();
    m_ready = true;
  }

 protected:
  bool OpenStream() override { return true; }
};

class RecordingStreamer : public ZSoundStreamer {
 public:
  bool OpenFile(const char* path) override {
    file = path;
    return opens;
  }
  void ReleaseAll() override { ++releases; }
  void Close() override {}
  void RequestRead(ZSoundStream*, u32, u32, u32, int, int) override {}

  std::string file;
  bool opens = true;
  int releases = 0;
};

// What the tests read of a synth after it is gone.
struct RecordingSynthLog {
  std::mutex lock;
  std::vector<std::string> events;

  void Add(const std::string& event) {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(event);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<std::string> taken;
    taken.swap(events);
    return taken;
  }
};

inline RecordingSynthLog& SynthLog() {
  static RecordingSynthLog log;
  return log;
}

class RecordingSynth : public ZSynthWintel {
 public:
  // One command record as executed: its type and the first word after its head (0 for none).
  struct Executed {
    u32 type;
    u32 word;
    bool operator==(const Executed& other) const = default;
  };

  // The description every recording synth answers; tests change it before the module probes.
  static SynthInfo& Info() {
    static SynthInfo info = DefaultInfo();
    return info;
  }
  static SynthInfo DefaultInfo() {
    SynthInfo info{};
    strcpy(info.id, "DirectSound");
    strcpy(info.displayName, "Recording");
    info.voices3D = 32;
    return info;
  }
  static inline bool probeAnswer = true;
  static inline bool initAnswer = true;

  RecordingSynth() { SynthLog().Add("made"); }
  ~RecordingSynth() override { SynthLog().Add("deleted"); }

  bool InitDriver() override { return initAnswer; }
  ZSoundBuffer* CreateVoice() override { return new RecordingVoice(this); }
  bool CreateStreamer() override {
    SetStreamer(new RecordingStreamer());
    return true;
  }
  bool CreateListener() override {
    SetListener(new ZSynthListener());
    return true;
  }
  SynthInfo* GetInfo() override { return &Info(); }
  // The recording voices play nothing: their headers need no data behind them.
  const WaveHeader* GetWaveHeader(u32 offset) override { return ZSynth::GetWaveHeader(offset); }
  bool Probe() override { return probeAnswer; }
  void SetVoiceCount(int count) override {
    voiceCountAsked = count;
    ZSynthWintel::SetVoiceCount(count);
  }
  void SetUseHardwareBuffers(bool flag) override { hardwareBuffers = flag; }
  void Close() override {
    SynthLog().Add("close");
    ZSynthWintel::Close();
  }
  void ProcessCmdFrame() override {
    RecordFrame();
    ZSynthWintel::ProcessCmdFrame();
  }
  bool LoadWaveHeaderFile(u32 size, const char* path) override {
    Record("headers " + std::to_string(size) + " " + path);
    GiveWaveHeaders(Block(size, 'h'), size);
    return true;
  }
  bool LoadWaveBankFile(u32 size, const char* path) override {
    Record("bank " + std::to_string(size) + " " + path);
    GiveWaveBank(Block(size, 'b'), size);
    return true;
  }
  bool SetStreamFileName(u32 size, const char* path) override {
    Record(std::string("stream ") + (path ? path : "(none)"));
    return ZSynthWintel::SetStreamFileName(size, path);
  }
  void InstallChain(const FilterChain& chain, int index) override {
    Record("chain " + std::to_string(index) + " of " + std::to_string(chain.elementCount));
  }
  void RemoveChain(u32) override { ++removedChains; }

  std::vector<Executed> GetExecuted() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_executed;
  }
  // Each frame as the list of its record types.
  std::vector<std::vector<u32>> GetFrames() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_frames;
  }
  std::vector<std::string> GetRecords() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_records;
  }

  int voiceCountAsked = -1;
  bool hardwareBuffers = false;
  int removedChains = 0;

 private:
  static u8* Block(u32 size, char fill) {
    auto* block = static_cast<u8*>(EngineAlloc(size ? size : 1));
    memset(block, fill, size);
    return block;
  }
  void Record(const std::string& text) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_records.push_back(text);
  }
  void RecordFrame() {
    ZSynthFrameReader reader(GetCmdFrame(), GetCmdCapacity());
    std::vector<u32> types;
    SynthCmdView record;
    std::lock_guard<std::mutex> hold(m_lock);
    while (reader.Next(&record)) {
      u32 word = 0;
      if (record.size >= 12) memcpy(&word, record.data + 8, sizeof word);
      m_executed.push_back(Executed{record.type, word});
      types.push_back(record.type);
      if (record.type == SYNTHCMD_TERMINATE) SynthLog().Add("terminate");
    }
    m_frames.push_back(types);
  }
  std::mutex m_lock;
  std::vector<Executed> m_executed;
  std::vector<std::vector<u32>> m_frames;
  std::vector<std::string> m_records;
};

inline ZSynthWintel* MakeRecordingSynth() { return new RecordingSynth(); }
