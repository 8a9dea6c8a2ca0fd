#include "engine/audio/soundengine/zdllsound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/soundengine/zsoundeventcontroller.h"
#include "engine/audio/soundengine/zsoundtime.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"

namespace {

// The notify message the module sends to geoms whose sound stopped.
constexpr const char* StopMessageName = "MSG_SOUNDNOTIFYSTOPPED";
// Seconds a start report takes off a sound's time left and a pending stream gives back.
constexpr float StreamLead = 2.0f;

// Takes the reply frame for the time of one walk: whatever way the walk ends (a fatal-error hook
// that throws included), the frame is marked empty and handed back to the sound thread.
class TakenReplyFrame {
 public:
  TakenReplyFrame(ZDllSound* module, u8* frame) : m_module(module), m_frame(frame) {}
  ~TakenReplyFrame() {
    MarkFrameConsumed(m_frame, SynthReplyFrameSize);
    m_module->ReleaseReplyBuffer();
  }
  TakenReplyFrame(const TakenReplyFrame&) = delete;
  TakenReplyFrame& operator=(const TakenReplyFrame&) = delete;

 private:
  ZDllSound* m_module;
  u8* m_frame;
};

}  // namespace

ZDllSound::ZDllSound() {
  m_listenerMat.SetIdentity();
  for (std::vector<REF>* ids : {&m_candidates, &m_audible, &m_pausedIds, &m_priorityIds})
    ids->reserve(ZSoundObjectManager::PoolSize);
  m_priorities.reserve(ZSoundObjectManager::PoolSize);
  for (std::vector<REF>* ids : {&m_passIds, &m_deferredIds, &m_fadeIds})
    ids->reserve(ZSoundObjectManager::PoolSize);
  m_displayStatusCommand = new CConsoleCommandFloat("sound_displaystatus", "Display sound engine status",
                                                    &m_displayStatus, SwitchRange);
  m_listenerModeCommand = new CConsoleCommandFloat("ListenerMode", "Listener mode", &m_listenerMode,
                                                   CConfiguration::ListenerModeOption.Range());
  if (SysInterface) {
    SysInterface->RegisterConsoleCommand(m_displayStatusCommand);
    SysInterface->RegisterConsoleCommand(m_listenerModeCommand);
  }
}

ZDllSound::~ZDllSound() {
  // Scene sound sources deleted from here on no longer call the module.
  m_shuttingDown = true;
  if (SysInterface) {
    SysInterface->UnregisterConsoleCommand(m_displayStatusCommand);
    SysInterface->UnregisterConsoleCommand(m_listenerModeCommand);
  }
  delete m_displayStatusCommand;
  delete m_listenerModeCommand;
  FreeSceneParts();
}

void ZDllSound::SetCmdFrame(u8* frame, u32 size) {
  m_cmdBufferSize = size;
  m_cmdWriter = ZSynthFrameWriter(frame, size);
}

void ZDllSound::PrintStatus() { SysCom->SetSource(ZSRC)->Printf("SoundDll Status:"); }

// Start-up --------------------------------------------------------------------------------------------

void ZDllSound::Initialize() {
  m_shuttingDown = false;
  RegisterStopMessage();
  ApplyUserConfiguration();
  if (InstallSynth()) {
    m_synthInstalled = true;
    return;
  }
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSound::Initialize() - Install synth failed");
}

void ZDllSound::RegisterStopMessage() {
  if (ZEngineDataBase* database = EngineDataBase())
    m_stopMessageId = database->RegisterMessageName(StopMessageName, 0, ZSRC);
}

void ZDllSound::ApplyUserConfiguration() {
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  if (!configuration) return;
  constexpr int ModeSetting = 0;
  // The configuration says which of its settings drives each group.
  for (int group = 0; group < SoundGroupCount; ++group)
    SetGroupVolume(group, float(configuration->GetGroupVolume(group)), ModeSetting);
  m_listenerMode = float(configuration->GetInt(CConfiguration::ListenerModeOption, int(DefaultListenerMode)));
}

// The frame -------------------------------------------------------------------------------------------

void ZDllSound::ProcessSynthReplies() {
  ReportSynthFaults();
  ProcessSynthCmdArray();
}

void ZDllSound::ReportSynthFaults() {
  // Sounds the data could not start are worth a line, not the hook: the game goes on without them.
  if (int dropped = TakeDroppedStarts()) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: ZDllSound::ProcessSynthReplies() - %d sound starts dropped on the sound thread", dropped);
  }
  // The sound thread never calls the hook itself: it may unwind, and only this thread can.
  int soundThreadFaults = TakeSynthFaults();
  if (soundThreadFaults == 0) return;
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSound::ProcessSynthReplies() - %d faults on the sound thread",
                                  soundThreadFaults);
  Z_CHECK(soundThreadFaults == 0);
}

bool ZDllSound::Update() {
  ProcessSynthReplies();
  UpdateListenerAndSources();
  return true;
}

void ZDllSound::ProcessSynthCmdArray() {
  u8* replies = GetReplyBuffer();
  if (!replies || !IsReplyReady()) return;
  TakenReplyFrame taken(this, replies);
  ZSynthFrameReader reader(replies, SynthReplyFrameSize);
  SynthCmdView record;
  while (reader.Next(&record)) HandleReply(record);
  const char* replyFault = reader.GetFault();
  if (!replyFault) return;
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSound::ProcessSynthCmdArray() - reply frame: %s at byte %u",
                                  replyFault, reader.GetPosition());
  Z_CHECK(replyFault == nullptr);
}

void ZDllSound::HandleReply(const SynthCmdView& record) {
  SynthCmdWord reply;
  bool withId = record.Read(&reply);
  switch (record.type) {
    case SYNTHCMD_SOURCESTARTED:
      if (withId) return OnSourceStarted(reply.value);
      break;
    case SYNTHCMD_SOURCESTOPPED:
      if (withId) return OnSourceStopped(reply.value);
      break;
    case SYNTHCMD_STREAMPENDING:
      if (withId) return OnStreamPending(reply.value);
      break;
    case SYNTHCMD_DVDERROR:
      return;
    default:
      break;
  }
  bool accepted = ProcessSynthCmdUnknown(record);
  if (accepted) return;
  SysCom->SetSource(ZSRC)->Printf("ZDllSound::ProcessSynthCmdArray Unknown SynthCmd type=%u size=%u",
                                  record.type, record.size);
  Z_CHECK(accepted);
}

bool ZDllSound::ProcessSynthCmdUnknown(const SynthCmdView& record) {
  SysCom->SetSource(ZSRC)->Printf("ZDllSound::ProcessSynthCmdUnknown SynthCmd type=%u size=%u", record.type,
                                  record.size);
  return true;
}

// Sending ---------------------------------------------------------------------------------------------

void ZDllSound::SendCommand(u32 type) {
  if (!m_synthInstalled || !WaitForCmdFrame()) return;
  BeginCmdFrame();
  m_cmdWriter.AppendPlain(type);
  SendCmdFrameBuffer();
}

bool ZDllSound::SendCmdFrameBuffer() {
  if (!m_synthInstalled) return false;
  if (!m_cmdWriter.IsBegun()) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSound::SendCmdFrameBuffer() Command array uninitialized");
    return false;
  }
  u32 position = m_cmdWriter.GetPosition();
  if (u64(position) + sizeof(SynthCmdHead) > m_cmdBufferSize) {
    SysCom->SetSource(ZSRC)->Printf("ERROR ZDllSound::SendCmdFrameBuffer() CmdFrame buffer overflow size %u",
                                    position);
    return false;
  }
  bool endRecordInPlace = m_cmdWriter.EndsAtPosition();
  if (!endRecordInPlace) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSound::SendCmdFrameBuffer() - Command frame corrupt");
    // A frame without its end would send the sound thread past it.
    Z_CHECK(endRecordInPlace);
    return false;
  }
  HandCmdFrameToSynth();
  return true;
}

// The file frame: the stream file, the wave headers and the wave bank travel together, in that order.

bool ZDllSound::SetStreamFileName(s32 size, const char* path) {
  return AddFileCmd(SYNTHCMD_SETSTREAMFILENAME, size, path, true);
}

bool ZDllSound::LoadWaveHeaders(s32 size, const char* path) {
  return AddFileCmd(SYNTHCMD_LOADWAVEHEADERS, size, path, false);
}

bool ZDllSound::LoadWaveBank(s32 size, const char* path) {
  if (!m_synthInstalled) return true;
  bool added = AddFileCmd(SYNTHCMD_LOADWAVEBANK, size, path, false);
  // The stream file and headers go even when the scene has no wave bank.
  SendFileFrame();
  return added;
}

bool ZDllSound::AddFileCmd(u32 type, s32 size, const char* path, bool restart) {
  if (!m_synthInstalled) return true;
  if (size < 0) return false;
  SynthCmdFile record;
  memset(&record, 0, sizeof record);
  record.head = SynthCmdHead{type, sizeof record};
  record.fileSize = u32(size);
  if (path && strlen(path) >= sizeof record.path) {
    // A shortened path would name another file.
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSound - file path too long: %s", path);
    return false;
  }
  if (path) memcpy(record.path, path, strlen(path));
  if (restart || !m_fileFrameOpen) {
    if (!WaitForCmdFrame()) return false;
    BeginCmdFrame();
    m_fileFrameOpen = true;
  }
  return AddCmd(record);
}

void ZDllSound::SendFileFrame() {
  if (!m_fileFrameOpen) return;
  m_fileFrameOpen = false;
  if (SendCmdFrameBuffer()) WaitForCmdFrame();
}

// Scenes ----------------------------------------------------------------------------------------------

void ZDllSound::PushScene(const char* sceneName) {
  m_sceneName = sceneName ? sceneName : "";
  RegisterStopMessage();
  m_objects.Reset();
  m_links.Reset();
  // The new pool issues the old ids again: none of the old scene's may stay on the lists.
  m_playingList.Clear();
  m_deferredStopList.Clear();
  ++m_playingChanges;
  delete m_eventController;
  m_eventController = new ZSoundEventController(this);
  m_listenerGeom = 0;
  DiscardReadyReplies();
  SendCommand(SYNTHCMD_PUSHSCENE);
  if (m_synthInstalled) WaitForCmdFrame();
}

void ZDllSound::DiscardReadyReplies() {
  // Replies of the scene before are of no use to the new one. The reply frame is touched only when
  // a reply waits, so it is the module's.
  u8* replies = GetReplyBuffer();
  if (!replies || !IsReplyReady()) return;
  MarkFrameConsumed(replies, SynthReplyFrameSize);
  ReleaseReplyBuffer();
}

void ZDllSound::PopScene() {
  FreeSceneParts();
  m_objects.Release();
  m_links.Reset();
  Reset();
  SendCommand(SYNTHCMD_POPSCENE);
  if (m_synthInstalled) WaitForCmdFrame();
}

void ZDllSound::Reset() {
  m_listenerGeom = 0;
  m_playingList.Clear();
  m_deferredStopList.Clear();
  m_volumesChanged = false;
  m_fadeActive = false;
  m_fadeGroups = 0;
  m_extraListenerMode = false;
  for (ExtraListener& listener : m_extraListeners) listener.active = false;
}

void ZDllSound::Pause(bool paused) {
  if (paused == m_paused) return;
  s32 now = SoundClockTicks();
  m_pauseTime = paused ? now : now - m_pauseTime;
  m_paused = paused;
  // Delayed objects wait out the pause before their delay runs on.
  if (!paused) m_objects.ShiftPausedTimes(ZTimeToSeconds(m_pauseTime));
  SetPausedFlags(paused);
}

void ZDllSound::SetPausedFlags(bool paused) {
  ForEachPlayingRecord([paused](REF, ZSoundObject* record) {
    record->flags = paused ? record->flags | SOUNDFLAG_PAUSED : record->flags & ~SOUNDFLAG_PAUSED;
  });
}

// Replies ---------------------------------------------------------------------------------------------

void ZDllSound::OnSourceStarted(u32 soundId) {
  ZSoundObject* record = m_objects.GetObject(soundId);
  if (!record) return;
  record->startLatency = ZTimeToSeconds(ZTimeSub(SoundClockTicks(), record->startTime));
  record->timeLeft += record->startLatency - record->startDelay - StreamLead;
}

void ZDllSound::OnSourceStopped(u32 soundId) {
  ZSoundObject* record = m_objects.GetObject(soundId);
  if (!record || (record->flags & SOUNDFLAG_LOOPING) || record->group == SOUNDGROUP_MUSIC ||
      record->state == SOUNDSTATE_MUTED)
    return;
  record->state = SOUNDSTATE_ENDED;
}

void ZDllSound::OnStreamPending(u32 soundId) {
  if (ZSoundObject* record = m_objects.GetObject(soundId)) record->timeLeft += StreamLead;
}

s32 ZDllSound::ComputeObstruction(s32 a, s32 b, s32 percent) {
  // A divisor below 1 counts as 1 and the result saturates, so no input makes the conversion undefined.
  const double numerator = a == 0 ? 1.0 : a;
  const double divisor = b < 1 ? 1.0 : b;
  const double r = numerator > b ? numerator / divisor : 0.0;
  const double result = -100.0 * (100.0 - percent) - 10.0 * r * r;
  return static_cast<s32>(std::clamp(result, -2147483648.0, 2147483647.0));
}

s32 ZDllSound::PercentToMillibels(s32 percent) {
  // A negative percentage has no logarithm: it is as silent as 0.
  if (percent <= 0) return -10000;
  return static_cast<s32>(3000.0 * std::log10(static_cast<double>(percent) * 0.01));
}
