#include "engine/audio/synth/_wintel/zsynthwintel.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/synth/_wintel/zsynthhandover.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/zstdlib/zmalloc.h"
#include "platform/win/pwinthread.h"

namespace {

// Reads the whole file (size bytes) into a new block; null, with a log line, when the file is not
// there, shorter than the size the module gave, or cannot be read.
u8* ReadWaveFile(u32 size, const char* path) {
  if (size == 0 || !SysFile) return nullptr;
  int onDisk = SysFile->GetSize(path);
  u8* block = onDisk >= 0 && u32(onDisk) >= size ? static_cast<u8*>(EngineAlloc(size)) : nullptr;
  if (block && SysFile->ReadFile(path, block, int(size)) == int(size)) return block;
  EngineFree(block);
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynthWintel - unable to read %u bytes of %s", size, path);
  return nullptr;
}

}  // namespace

ZSynthWintel::ZSynthWintel() {
  SetCmdFrame(ZSynthHandOver::CmdFrameBuffer(), SynthCmdFrameSize);
  SetReplyFrame(ZSynthHandOver::ReplyFrameBuffer(), SynthReplyFrameSize);
}

bool ZSynthWintel::IsReplyBufferFree() { return ZSynthHandOver::IsReplyBufferFree(); }

void ZSynthWintel::SignalReplyReady() { ZSynthHandOver::SignalReplyReady(); }

bool ZSynthWintel::IsCmdFramePending() { return ZSynthHandOver::IsCmdFramePending(); }

void ZSynthWintel::ReleaseCmdFrame() { ZSynthHandOver::ReleaseCmdFrame(); }

bool ZSynthWintel::Initialize() {
  ZSynthHandOver::CreateSynthEvent();
  if (!Open()) return false;
  if (CreateListener()) return true;
  SysCom->SetSource(ZSRC)->Printf("ZSynthWintel::Initialize - Create listener failed");
  return false;
}

bool ZSynthWintel::CreateStreamer() {
  // Streamed waves need a streamer of the platform's; without one the synth drops them.
  return true;
}

void ZSynthWintel::ResetSceneState() {
  m_waveBank.Free();
  ZSynth::ResetSceneState();
}

bool ZSynthWintel::LoadWaveHeaderFile(u32 size, const char* path) {
  u8* block = ReadWaveFile(size, path);
  GiveWaveHeaders(block, size);
  return block != nullptr;
}

bool ZSynthWintel::LoadWaveBankFile(u32 size, const char* path) {
  u8* block = ReadWaveFile(size, path);
  GiveWaveBank(block, size);
  return block != nullptr;
}

const u8* ZSynthWintel::GetWaveData(u32 offset) {
  if (offset == 0 || !m_waveBank.Data() || offset >= m_waveBank.Size()) return nullptr;
  return m_waveBank.Data() + offset;
}

void ZSynthWintel::RemoveChains(const u8* ids, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    u32 id;
    memcpy(&id, ids + i * sizeof id, sizeof id);
    RemoveChain(id);
  }
}

void ZSynthWintel::SetVoiceCount(int count) {
  SynthInfo* info = GetInfo();
  SetVoiceCountValue(info ? std::min(count, int(info->voices3D)) : count);
}

bool ZSynthWintel::SetUseEax(bool flag) {
  SynthInfo* info = GetInfo();
  m_useEax = flag && info && info->eaxSupport;
  return m_useEax;
}

unsigned SoundThreadMain(void* start) {
  auto* run = static_cast<ZSoundThreadStart*>(start);
  ZSynth* synth = run->synth;
  while (synth->IsRunning()) {
    if (synth->IsCmdFramePending()) {
      synth->ProcessCmdFrame();
      synth->ReleaseCmdFrame();
    }
    if (!synth->IsRunning()) break;
    synth->Update();
    PThread::Sleep(run->periodMilliseconds);
  }
  return 0;
}
