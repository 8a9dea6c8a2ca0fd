// The sound module of this platform: the portable module with its sound drivers, the sound thread
// and the events that hand the shared frames over. At initialisation it probes the enabled drivers
// (DirectSound, OpenAL, VodezaPower, in that order), installs the one the user configuration names
// (the first available one otherwise) and runs it on the sound thread, which executes each command
// frame and then updates the synth every 15 ms. Only the sound thread touches the installed synth
// between the start of its thread and its join; the module configures, opens, closes and deletes it
// while no sound thread runs. A sound thread that outlives the join's time limit is logged and
// waited for: no synth is deleted under a running thread.
#pragma once

#include <string>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/audio/synth/_wintel/zsynthwintel.h"
#include "platform/win/pwinthread.h"

class CConsoleCommandFloat;

// The drivers the module knows, in probing order.
enum SynthDriver { SYNTHDRIVER_DIRECTSOUND, SYNTHDRIVER_OPENAL, SYNTHDRIVER_VODEZAPOWER, SYNTHDRIVER_COUNT };

// Makes a driver object (the module deletes it); null when it cannot be made.
using ZSynthFactory = ZSynthWintel* (*)();
// Sets the maker of a driver (null: the driver does not exist in this program); returns the maker
// before. The module consults the makers when it initialises and installs.
ZSynthFactory SetSynthFactory(int driver, ZSynthFactory factory);

class ZDllSoundWintel : public ZDllSound {
 public:
  static constexpr int MaxSynths = 3;
  static constexpr unsigned SoundThreadPeriod = 15;  // milliseconds between passes at most
  static constexpr unsigned SoundThreadJoinTime = 5000;
  static constexpr int DefaultStreams = 4;

  ZDllSoundWintel();
  // Stops a synth still installed.
  ~ZDllSoundWintel() override;

  void Shutdown() override { StopSynth(); }
  // The sound graph's tables as a new engine block the caller frees (its size in *size); null and
  // size 0 without a graph.
  u8* GetSoundGraphData(s32* size);
  // Options, driver probing, the events and the options the user configuration keeps; then the
  // portable module's start-up, which installs the driver.
  void Initialize() override;

  bool IsCmdFrameFree() override;
  void HandCmdFrameToSynth() override;
  void ReleaseReplyBuffer() override;
  bool IsReplyReady() override;
  u8* GetReplyBuffer() override;
  // Polls for the command frame; false when the sound thread ended without giving it back.
  bool WaitForCmdFrame() override;
  // Stops a running synth, then makes, configures and opens the chosen driver and starts the sound
  // thread. False (and no synth) when no driver is available, none could be made or opened, or no
  // thread could be started.
  bool InstallSynth() override;
  int TakeSynthFaults() override;
  int TakeDroppedStarts() override;

  // Ends the sound thread (SYNTHCMD_TERMINATE, a join of at most 5,000 ms, then to its end), closes
  // and deletes the synth. Nothing without one.
  virtual void StopSynth();
  // Available drivers.
  virtual int GetSynthCount() { return m_synthCount; }
  // The driver whose id matches (any case); the first driver for a null or unknown id; null when
  // no driver is available.
  virtual SynthInfo* FindSynthInfo(const char* id);
  // The driver at the list index; null outside the list.
  virtual SynthInfo* GetSynthInfo(int index);
  // FindSynthInfo's list index; 0 when no driver is available.
  virtual u32 FindSynthInfoId(const char* id);
  virtual void LogAvailableSynths();
  // The installed synth; null without one.
  virtual ZSynthWintel* GetSynth() { return m_synth; }
  // Replaces the synth by a new one of the configured driver that keeps the scene's wave headers,
  // wave bank and stream file. False without a synth (nothing changes), when no new synth could be
  // installed (the blocks are freed) or when the new synth could not open the stream file.
  virtual bool ReloadSynth();

  // The frame writers of this platform (zdllsoundwintelcmds.cpp): the chain block of the sound
  // graph's table (written whole or not at all), the start record of an object, the listener.
  void AddChainCommands() override;
  // Completes the start record by the object's type; false (the fatal-error path) for a type that
  // has no start record.
  bool FillStartCommand(const ZSoundObject& record, SynthCmdStartSound3D* command, u32* size) override;
  void AddListenerCommand() override;
  bool IsEnvironmentDefinitionOn() override { return m_environmentDefinition != 0.0f; }

  int GetStreamCount() const { return m_streamCount; }
  // The longest wait of the sound thread between passes (a handed command frame ends it) for threads
  // started from now on (0 only yields).
  void SetSoundThreadPeriod(unsigned milliseconds) { m_threadPeriod = milliseconds; }
  // How long StopSynth waits for the sound thread before it says so and waits on.
  void SetSoundThreadJoinTime(unsigned milliseconds) { m_joinTime = milliseconds; }

 private:
  struct ListedSynth {
    SynthInfo* info;
    int driver;
  };
  // What the user configuration asks of the driver.
  struct SynthWishes {
    zstring id;  // empty: the first driver
    bool eax = false;
    int voices = 0;
    bool hardwareBuffers = true;
  };
  // The scene's wave blocks and stream file, carried from one synth to its replacement.
  struct CarriedWaves {
    bool present = false;
    u8* headers = nullptr;
    u32 headerSize = 0;
    u8* bank = nullptr;
    u32 bankSize = 0;
    std::string streamFile;
    bool streamOpened = true;
  };

  // Appends the chain block's records, or with count only adds up their bytes.
  u32 WriteChainBlock(bool count);
  u32 WriteChainItem(const SoundChainItem& item, bool count);
  void ReadEngineOptions();
  void ProbeSynths();
  void ProbeSynth(int driver);
  void CopyOptionsToConfiguration();
  SynthWishes ReadSynthWishes();
  const ListedSynth* FindListedSynth(const char* id);
  ZSynthWintel* MakeSynth(const ListedSynth& listed);
  void ConfigureSynth(ZSynthWintel* synth, const ListedSynth& listed, const SynthWishes& wishes);
  bool StartSoundThread(ZSynthWintel* synth);
  void EndSoundThread();
  void CarryWavesFrom(ZSynthWintel* synth);
  void GiveCarriedWaves(ZSynthWintel* synth);
  void FreeCarriedWaves();

  ListedSynth m_synths[MaxSynths] = {};
  int m_synthCount = 0;
  bool m_driverEnabled[SYNTHDRIVER_COUNT] = {};
  float m_environmentDefinition = 0.0f;
  float m_midiDeviceId = 0.0f;
  CConsoleCommandFloat* m_environmentDefinitionCommand = nullptr;
  CConsoleCommandFloat* m_midiDeviceIdCommand = nullptr;
  int m_streamCount = DefaultStreams;
  PThread m_thread;
  ZSoundThreadStart m_threadStart = {nullptr, SoundThreadPeriod};
  unsigned m_threadPeriod = SoundThreadPeriod;
  unsigned m_joinTime = SoundThreadJoinTime;
  ZSynthWintel* m_synth = nullptr;
  int m_faultsOfEndedSynths = 0;
  int m_droppedStartsOfEndedSynths = 0;
  CarriedWaves m_carried;
};

// The program's factory of the sound module; null when it cannot be made.
extern "C" ZSoundDllBase* Create();

// Pauses every playing sound buffer (the main window lost its activation): SYNTHCMD_PAUSEALLBUFFERS
// through the installed module.
void PauseAllSoundBuffers();
