/*
 * Picks, configures, runs and replaces the sound driver on Windows, which works on a thread of its
 * own. SetSynthFactory fills a table; Initialize probes the enabled entries into a list;
 * InstallSynth chooses from that list, hands the synth its settings and starts the thread.
 * Factories must therefore be registered before the probe. Commands and replies pass through
 * frames shared with the thread by way of ZSynthHandOver. A running synth is closed, deleted or
 * stripped of its waves only after EndSoundThread has joined its thread.
 */
#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/audio/synth/_wintel/zsynthhandover.h"
#include "engine/system/_wintel/cconfigurationwintel.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

// A factory is called for the probe and again for the installation, so it must make a new object
// every time; this module deletes it. A null entry leaves its driver out.
ZSynthFactory g_synthFactories[SYNTHDRIVER_COUNT] = {};

// Any number but 0 enables a driver.
const ZOptionNumber DriverOptions[SYNTHDRIVER_COUNT] = {{"EnableDirectSound", AnyNumberRange},
                                                        {"EnableOpenAL", AnyNumberRange},
                                                        {"EnableVodezaPower", AnyNumberRange}};
const ZOptionNumber NumberOfStreamsOption("NumberOfStreams",
                                          {1.0, double(ZSynth::MaxStreamedVoices), ZSettingRange::Held});
const ZOptionNumber ForceSoftBuffersOption("ForceSoftBuffers", AnyNumberRange);
constexpr bool DriverEnabledByDefault[SYNTHDRIVER_COUNT] = {true, false, false};
constexpr int DefaultVoices = 16;
constexpr int MinVoices = 4;
// Voices the synth keeps apart from those it is told to make.
constexpr int ReservedVoices = 4;
constexpr const char* SynthListLine = "---------------------------------------------------------------";

bool HasOption(const char* name) { return SysInterface && SysInterface->GetOption(name, nullptr); }

// The VodezaPower driver's flush switches from the option Dp_Flush.
u8 FlushMode() {
  struct Mode {
    const char* name;
    u8 switches;
  };
  // Names match without regard to case: "Engine" gives 2. A missing option or an unknown name
  // gives 15, as "all" does, and not the 3 of "default".
  static constexpr Mode Modes[] = {{"default", 3}, {"engine", 2}, {"allbutlistener", 7}, {"all", 15}};
  zstring value;
  if (!SysInterface || !SysInterface->GetOption("Dp_Flush", &value)) return 15;
  for (const Mode& mode : Modes) {
    if (StrCmpNoCase(value.c_str(), mode.name) == 0) return mode.switches;
  }
  return 15;
}

}  // namespace

// The previous factory is returned so that a caller can put it back. The driver list is not
// touched: a change shows there after the next ProbeSynths.
ZSynthFactory SetSynthFactory(int driver, ZSynthFactory factory) {
  if (driver < 0 || driver >= SYNTHDRIVER_COUNT) return nullptr;
  ZSynthFactory previous = g_synthFactories[driver];
  g_synthFactories[driver] = factory;
  return previous;
}

ZDllSoundWintel::ZDllSoundWintel() {
  // The commands are given the addresses of members of this object, so the destructor has to
  // unregister and delete them.
  m_environmentDefinitionCommand = new CConsoleCommandFloat("sound_envdef", "enables environment defenition",
                                                            &m_environmentDefinition, SwitchRange);
  // -1 names the system's default device.
  m_midiDeviceIdCommand = new CConsoleCommandFloat("sound_setmidideviceid", "sets the midi device id",
                                                   &m_midiDeviceId, {-1.0, 255.0});
  if (SysInterface) {
    SysInterface->RegisterConsoleCommand(m_environmentDefinitionCommand);
    SysInterface->RegisterConsoleCommand(m_midiDeviceIdCommand);
  }
  SetCmdFrame(ZSynthHandOver::CmdFrameBuffer(), SynthCmdFrameSize);
}

ZDllSoundWintel::~ZDllSoundWintel() {
  StopSynth();
  FreeCarriedWaves();
  if (SysInterface) {
    SysInterface->UnregisterConsoleCommand(m_environmentDefinitionCommand);
    SysInterface->UnregisterConsoleCommand(m_midiDeviceIdCommand);
  }
  delete m_environmentDefinitionCommand;
  delete m_midiDeviceIdCommand;
}

// Start-up --------------------------------------------------------------------------------------------

void ZDllSoundWintel::Initialize() {
  // The events are made anew below; no sound thread may use them meanwhile.
  StopSynth();
  ReadEngineOptions();  // environment morph, the drivers to probe, the stream slots
  // Needs the switches just read, because ProbeSynth skips a driver that is not enabled.
  ProbeSynths();        // the available drivers, in probing order
  ZSynthHandOver::CreateModuleEvents();
  CopyOptionsToConfiguration();
  ZDllSound::Initialize();  // volumes and listener mode, then the driver
}

void ZDllSoundWintel::ReadEngineOptions() {
  SetEnvironmentMorph(!HasOption("NoEnvMorph"));
  for (int driver = 0; driver < SYNTHDRIVER_COUNT; ++driver) {
    bool enabled = DriverEnabledByDefault[driver];
    DriverOptions[driver].ReadSwitch(&enabled);
    m_driverEnabled[driver] = enabled;
  }
  m_streamCount = DefaultStreams;
  NumberOfStreamsOption.Read(&m_streamCount);
}

void ZDllSoundWintel::ProbeSynths() {
  m_synthCount = 0;
  for (int driver = 0; driver < SYNTHDRIVER_COUNT; ++driver) ProbeSynth(driver);
}

// A driver is listed when it has a factory, is enabled, describes itself and passes its own Probe.
// eaxAllowed is set before Probe runs, and the test for a full list comes before Probe, so no
// driver is probed without a place for it.
void ZDllSoundWintel::ProbeSynth(int driver) {
  ZSynthFactory make = g_synthFactories[driver];
  if (!make || !m_driverEnabled[driver]) return;
  // The object is made for the probe only; the description it fills outlives it.
  ZSynthWintel* probe = make();
  SynthInfo* info = probe ? probe->GetInfo() : nullptr;
  if (info && driver == SYNTHDRIVER_DIRECTSOUND) info->eaxAllowed = HasOption("EaxDisable") ? 0 : 1;
  if (info && m_synthCount < MaxSynths && probe->Probe()) {
    info->listIndex = u32(m_synthCount);
    m_synths[m_synthCount++] = ListedSynth{info, driver};
    // For this driver the field carries the flush switches, not a voice count; ConfigureSynth
    // reads it as hardware support only for DirectSound.
    if (driver == SYNTHDRIVER_VODEZAPOWER) info->hardwareVoices = FlushMode();
  }
  delete probe;
}

// InstallSynth takes its wishes from the configuration, so the options are copied there before the
// base class starts.
void ZDllSoundWintel::CopyOptionsToConfiguration() {
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  if (!configuration) return;
  bool eax = false;
  CConfigurationWintel::UseEaxOption.ReadSwitch(&eax);
  configuration->SetBool("UseEAX", eax);
  s32 voices = DefaultVoices;
  CConfigurationWintel::NumSoundBuffersOption.Read(&voices);
  configuration->SetIntOption("NumSoundBuffers", voices);
  s32 mode = s32(DefaultListenerMode);
  CConfiguration::ListenerModeOption.Read(&mode);
  configuration->SetListenerMode(mode);
}

// The driver list --------------------------------------------------------------------------------------

const ZDllSoundWintel::ListedSynth* ZDllSoundWintel::FindListedSynth(const char* id) {
  // A null or unknown id falls back to the first listed driver, so the answer is null only for an
  // empty list. The pointer leads into m_synths, whose entries a new probe overwrites.
  if (m_synthCount == 0) return nullptr;
  for (int i = 0; id && i < m_synthCount; ++i) {
    if (StrCmpNoCase(m_synths[i].info->id, id) == 0) return &m_synths[i];
  }
  return &m_synths[0];
}

SynthInfo* ZDllSoundWintel::FindSynthInfo(const char* id) {
  const ListedSynth* listed = FindListedSynth(id);
  return listed ? listed->info : nullptr;
}

SynthInfo* ZDllSoundWintel::GetSynthInfo(int index) {
  return index >= 0 && index < m_synthCount ? m_synths[index].info : nullptr;
}

u32 ZDllSoundWintel::FindSynthInfoId(const char* id) {
  SynthInfo* info = FindSynthInfo(id);
  return info ? info->listIndex : 0;
}

void ZDllSoundWintel::LogAvailableSynths() {
  SysCom->SetSource(ZSRC)->Printf("Available Sound renderes:");
  SysCom->SetSource(ZSRC)->Printf("%s", SynthListLine);
  for (int i = 0; i < m_synthCount; ++i) {
    const SynthInfo* info = m_synths[i].info;
    SysCom->SetSource(ZSRC)->Printf("Name %s 3D Hardware voices %2d EAX support %d", info->displayName,
                                    info->voices3D, info->eaxSupport);
  }
  SysCom->SetSource(ZSRC)->Printf("%s", SynthListLine);
}

// Installing -----------------------------------------------------------------------------------------

bool ZDllSoundWintel::InstallSynth() {
  // Returning here leaves a running synth alone. A failure further down does not: the old synth is
  // already stopped, and none is installed.
  if (m_synthCount == 0) return false;
  LogAvailableSynths();
  StopSynth();
  // No sound thread runs: the frames start afresh, whatever the synth before left in them.
  ZSynthHandOver::CreateModuleEvents();
  MarkFrameConsumed(GetReplyBuffer(), SynthReplyFrameSize);
  SynthWishes wishes = ReadSynthWishes();
  const ListedSynth* listed = FindListedSynth(wishes.id.length() ? wishes.id.c_str() : nullptr);
  ZSynthWintel* synth = MakeSynth(*listed);
  // Without a driver object nobody would take the frames: that is a failed installation.
  if (!synth) return false;
  ConfigureSynth(synth, *listed, wishes);
  if (!synth->Initialize()) {
    delete synth;
    return false;
  }
  // Done after Initialize and before the thread starts, so the blocks change hands while no sound
  // thread reads them.
  GiveCarriedWaves(synth);
  if (!StartSoundThread(synth)) {
    // Initialize succeeded, so the synth is closed before it is deleted; the failure above deletes
    // it without Close.
    synth->Close();
    delete synth;
    return false;
  }
  SetSynthInstalled(true);
  return true;
}

ZDllSoundWintel::SynthWishes ZDllSoundWintel::ReadSynthWishes() {
  SynthWishes wishes;
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  if (!configuration) return wishes;
  configuration->GetOptionText("SoundRender", &wishes.id);
  wishes.eax = configuration->GetBool(CConfigurationWintel::UseEaxOption, false);
  wishes.voices = configuration->GetInt(CConfigurationWintel::NumSoundBuffersOption, 0);
  if (configuration->GetBool(ForceSoftBuffersOption, false)) {
    wishes.hardwareBuffers = false;
    wishes.eax = false;
  }
  return wishes;
}

ZSynthWintel* ZDllSoundWintel::MakeSynth(const ListedSynth& listed) {
  ZSynthFactory make = g_synthFactories[listed.driver];
  ZSynthWintel* synth = make ? make() : nullptr;
  if (!synth) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSoundWintel::InstallSynth() - no driver object for %s",
                                    listed.info->id);
  }
  return synth;
}

void ZDllSoundWintel::ConfigureSynth(ZSynthWintel* synth, const ListedSynth& listed,
                                     const SynthWishes& wishes) {
  const SynthInfo* info = listed.info;
  SysCom->SetSource(ZSRC)->Printf("Synth: Name %s (id=%s) 3d Sources=%d EAX=%d ", info->displayName, info->id,
                                  info->voices3D, info->eaxSupport);
  // No wish (0) gives 16 voices, and the synth is told 12. A wish of 100 on a driver with 64 is
  // held to 64 and gives 60; a wish of 2 is raised to 4 and gives 0.
  int voices =
      wishes.voices == 0 ? DefaultVoices : std::min(std::max(wishes.voices, MinVoices), int(info->voices3D));
  synth->SetVoiceCount(voices - ReservedVoices);
  synth->SetUseEax(wishes.eax && info->eaxSupport);
  if (listed.driver == SYNTHDRIVER_DIRECTSOUND)
    synth->SetUseHardwareBuffers(info->hardwareVoices ? wishes.hardwareBuffers : false);
  synth->SetStreamCount(m_streamCount);
}

bool ZDllSoundWintel::StartSoundThread(ZSynthWintel* synth) {
  // Kept in a member because the thread receives its address, which must stay good after this
  // method returns.
  m_threadStart = ZSoundThreadStart{synth, m_threadPeriod};
  if (!m_thread.Start(SoundThreadMain, &m_threadStart)) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: ZDllSoundWintel::InstallSynth() - unable to start the sound thread");
    return false;
  }
  m_thread.SetHighestPriority();
  // Set only once the thread has started: a synth whose thread did not start stays with
  // InstallSynth, which deletes it.
  m_synth = synth;
  return true;
}

// Stopping --------------------------------------------------------------------------------------------

void ZDllSoundWintel::StopSynth() {
  if (!m_synth) return;
  EndSoundThread();
  // The counts would go with the synth, so they are added to totals that TakeSynthFaults and
  // TakeDroppedStarts hand out later.
  m_faultsOfEndedSynths += m_synth->TakeFaultCount();
  m_droppedStartsOfEndedSynths += m_synth->TakeDroppedStartCount();
  m_synth->Close();
  delete m_synth;
  m_synth = nullptr;
  SetSynthInstalled(false);
}

void ZDllSoundWintel::EndSoundThread() {
  if (!m_thread.IsStarted()) return;
  // The thread is asked to end by a command in a frame of its own. If it has already ended and the
  // frame is not free, no command is written and the join alone finishes the work.
  if (WaitForCmdFrame()) {
    BeginCmdFrame();
    m_cmdWriter.AppendPlain(SYNTHCMD_TERMINATE);
    HandCmdFrameToSynth();
  }
  if (m_thread.Join(m_joinTime)) return;
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: ZDllSoundWintel::StopSynth() - the sound thread did not end within %u ms, waiting for it",
      m_joinTime);
  // Waits without a limit: StopSynth deletes the synth next, which the thread must not still be
  // using.
  m_thread.JoinToEnd();
}

int ZDllSoundWintel::TakeSynthFaults() {
  int faults = m_faultsOfEndedSynths + (m_synth ? m_synth->TakeFaultCount() : 0);
  m_faultsOfEndedSynths = 0;
  return faults;
}

int ZDllSoundWintel::TakeDroppedStarts() {
  int dropped = m_droppedStartsOfEndedSynths + (m_synth ? m_synth->TakeDroppedStartCount() : 0);
  m_droppedStartsOfEndedSynths = 0;
  return dropped;
}

// Reloading ------------------------------------------------------------------------------------------

bool ZDllSoundWintel::ReloadSynth() {
  if (!m_synth) return false;
  // The blocks change hands only while no sound thread reads them.
  EndSoundThread();
  // The old synth still exists here, but its thread has ended. Its blocks are taken out before
  // InstallSynth closes and deletes it.
  CarryWavesFrom(m_synth);
  bool installed = InstallSynth();
  // Read before FreeCarriedWaves resets the record. The reload counts as done only if the stream
  // file opened as well.
  bool opened = m_carried.streamOpened;
  FreeCarriedWaves();
  return installed && opened;
}

void ZDllSoundWintel::CarryWavesFrom(ZSynthWintel* synth) {
  FreeCarriedWaves();
  m_carried.present = true;
  m_carried.headers = synth->TakeWaveHeaders(&m_carried.headerSize);
  m_carried.bank = synth->TakeWaveBank(&m_carried.bankSize);
  m_carried.streamFile = synth->GetStreamFilePath();
}

void ZDllSoundWintel::GiveCarriedWaves(ZSynthWintel* synth) {
  if (!m_carried.present) return;
  synth->GiveWaveHeaders(m_carried.headers, m_carried.headerSize);
  synth->GiveWaveBank(m_carried.bank, m_carried.bankSize);
  // Dropping the pointers keeps FreeCarriedWaves from freeing blocks the synth now has.
  m_carried.headers = m_carried.bank = nullptr;
  if (!m_carried.streamFile.empty())
    m_carried.streamOpened = synth->SetStreamFileName(0, m_carried.streamFile.c_str());
}

void ZDllSoundWintel::FreeCarriedWaves() {
  EngineFree(m_carried.headers);
  EngineFree(m_carried.bank);
  m_carried = CarriedWaves();
}

// The hand-over ----------------------------------------------------------------------------------------

bool ZDllSoundWintel::IsCmdFrameFree() { return ZSynthHandOver::IsCmdFrameFree(); }

void ZDllSoundWintel::HandCmdFrameToSynth() { ZSynthHandOver::HandCmdFrameToSynth(); }

void ZDllSoundWintel::ReleaseReplyBuffer() { ZSynthHandOver::ReleaseReplyBuffer(); }

bool ZDllSoundWintel::IsReplyReady() { return ZSynthHandOver::IsReplyReady(); }

u8* ZDllSoundWintel::GetReplyBuffer() { return ZSynthHandOver::ReplyFrameBuffer(); }

bool ZDllSoundWintel::WaitForCmdFrame() {
  while (!IsCmdFrameFree()) {
    // The frame is asked for once more, because the thread may have released it between the loop's
    // test and its end.
    if (!m_thread.IsStarted() || m_thread.HasEnded()) return IsCmdFrameFree();
    PThread::Yield();
  }
  return true;
}

extern "C" ZSoundDllBase* Create() { return new (std::nothrow) ZDllSoundWintel(); }

void PauseAllSoundBuffers() {
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->SendCommand(SYNTHCMD_PAUSEALLBUFFERS);
}

u8* ZDllSoundWintel::GetSoundGraphData(s32* size) {
  *size = 0;
  // Without a graph the caller gets null and size 0. Otherwise the block comes from EngineAlloc
  // and passes to the caller, who frees it with EngineFree.
  if (!GetSoundGraph()) return nullptr;
  const std::vector<u8> tables = GetSoundGraph()->SaveData();
  auto* block = static_cast<u8*>(EngineAlloc(tables.size()));
  memcpy(block, tables.data(), tables.size());
  *size = s32(tables.size());
  return block;
}
