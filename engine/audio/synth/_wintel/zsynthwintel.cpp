/*
 * Ties the synth to the shared frames, the stream reader and the scene's wave files, and vets wave
 * headers before use. The sound thread loop executes a pending command frame, gives it back and
 * then runs Update, which services the streams ahead of the base's pass. The loaders stop the
 * voices on the old data before they replace it. GetWaveHeader judges a header against the header
 * file, bank and stream file loaded at that moment, so the answer for one offset can change with
 * them.
 */
#include "engine/audio/synth/_wintel/zsynthwintel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/synth/_wintel/zsoundstreamerwintel.h"
#include "engine/audio/synth/_wintel/zsynthhandover.h"
#include "engine/audio/synth/zsoundbuffer.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"
#include "platform/win/pwinthread.h"

namespace {

// Reads the whole file (size bytes) into a new block; null, with a log line, when the file is not
// there, shorter than the size the module gave, or cannot be read.
u8* ReadWaveFile(u32 size, const char* path) {
  if (size == 0 || !SysFile) return nullptr;
  int onDisk = SysFile->GetSize(path);
  // A negative size is ruled out before the cast, where -1 would become 4294967295 and pass. A
  // longer file is accepted, and its first size bytes are read.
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
  auto* streamer = new ZSoundStreamerWintel();
  streamer->SetSlotCount(m_streamCount);
  streamer->SetRunReader(m_runReader);
  streamer->SetReaderPeriod(m_readerPeriod);
  SetStreamer(streamer);
  // A failed start does not fail this call: the streamer has then logged it and called
  // SetEnabled(false).
  streamer->Start();
  return true;
}

void ZSynthWintel::Close() {
  // The reader goes first, since until it is joined it may write into a stream's ring and call
  // CompleteRead.
  if (GetStreamer()) GetStreamer()->Close();
  ZSynth::Close();
}

void ZSynthWintel::Update() {
  if (GetStreamer()) GetStreamer()->ServiceStreams();
  ZSynth::Update();
}

void ZSynthWintel::ResetSceneState() {
  m_waveBank.Free();
  // Offset 0 marks an empty slot; GetWaveHeader returns early on 0, so it never reaches the
  // report. The ring may go on from any slot, so m_nextReported stays as it is.
  memset(m_reportedWaves, 0, sizeof m_reportedWaves);
  ZSynth::ResetSceneState();
}

// Wave checks -------------------------------------------------------------------------------------------

const WaveHeader* ZSynthWintel::GetWaveHeader(u32 offset) {
  if (offset == 0) return nullptr;
  const WaveHeader* header = ZSynth::GetWaveHeader(offset);
  const char* why = nullptr;
  if (!header) {
    why = GetWaveHeaderBlock() ? "the header lies outside the header file" : "no wave headers are loaded";
  } else {
    why = CheckWave(*header);
  }
  if (!why) return header;
  ReportBadWave(offset, why);
  return nullptr;
}

const char* ZSynthWintel::CheckWave(const WaveHeader& header) {
  u32 size = GetWaveHeaderSize();
  const u8* block = GetWaveHeaderBlock();
  // The offset is compared first, which keeps the length given to memchr from wrapping and the
  // search inside the block.
  if (header.nameOffset >= size || !memchr(block + header.nameOffset, 0, size - header.nameOffset))
    return "its name does not end inside the header file";
  if (header.channels != 1 && header.channels != 2 && header.channels != 6) return "bad channel count";
  if (header.sampleRate < 1 || header.sampleRate > 192000) return "bad sample rate";
  // The layout has to pass before the data check, which divides by adpcmBlockSize; only then is
  // that known to be at least 4 for IMA ADPCM.
  if (const char* why = CheckLayout(header)) return why;
  return CheckData(header);
}

const char* ZSynthWintel::CheckLayout(const WaveHeader& header) {
  switch (header.GetCoding()) {
    case WAVECODING_PCM:
      return header.bitsPerSample == 8 || header.bitsPerSample == 16 ? nullptr : "bad bits per sample";
    case WAVECODING_IMAADPCM: {
      u32 block = header.adpcmBlockSize;
      if (header.bitsPerSample != 4 || header.channels != 1) return "IMA ADPCM must be 4-bit mono";
      if (block < 4 || block % 4 != 0) return "bad IMA ADPCM block size";
      // A mono block starts with 4 bytes that carry one sample, and each further byte holds two:
      // 36 bytes give 1 + 2 x 32 = 65 samples.
      if (header.adpcmSamplesPerBlock != 2 * block - 7) return "bad IMA ADPCM samples per block";
      // A streamed read block must hold a whole number of ADPCM blocks, so that none is split
      // between two of them.
      if (header.IsStreamed() && ZSoundBuffer::AdpcmReadBlock % block != 0) return "bad IMA ADPCM block size";
      return nullptr;
    }
    case WAVECODING_OGGVORBIS:
      return header.IsStreamed() ? nullptr : "Ogg Vorbis waves must be streamed";
    default:
      return "unknown coding";
  }
}

const char* ZSynthWintel::CheckData(const WaveHeader& header) {
  // No data, or a streamed wave without a streamer: the synth drops the start without a word.
  if (header.dataOffset == 0 || (header.IsStreamed() && !GetStreamer())) return nullptr;
  // Summed in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus 0x20 bytes would wrap to 0x10 and
  // pass the end tests.
  u64 end = u64(header.dataOffset) + header.storedSize;
  if (header.IsStreamed()) {
    if (header.storedSize == 0 || end > GetStreamer()->GetFileSize())
      return "its data lies past the stream file";
    return nullptr;
  }
  if (end > m_waveBank.Size()) return "its data lies past the wave bank";
  u64 decoded = header.storedSize;
  if (header.GetCoding() == WAVECODING_PCM && header.bitsPerSample == 8) decoded *= 2;
  // Counts a partial last block as a whole one: 100 stored bytes in blocks of 36 make 3 blocks, at
  // 65 samples each 195 samples or 390 bytes.
  if (header.GetCoding() == WAVECODING_IMAADPCM)
    decoded = (u64(header.storedSize) + header.adpcmBlockSize - 1) / header.adpcmBlockSize *
              header.adpcmSamplesPerBlock * 2;
  return header.pcmSize <= decoded ? nullptr : "its 16-bit size exceeds its data";
}

void ZSynthWintel::ReportBadWave(u32 offset, const char* why) {
  for (u32 reported : m_reportedWaves) {
    if (reported == offset) return;
  }
  // The ring holds 16 offsets; a seventeenth different one takes the place of the oldest.
  m_reportedWaves[m_nextReported] = offset;
  m_nextReported = (m_nextReported + 1) % ReportedWaveSlots;
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynthWintel - wave header at %u dropped: %s", offset, why);
}

// Conversions ----------------------------------------------------------------------------------------------

s32 ZSynthWintel::VolumeToMillibels(float percent) {
  // Written as a negated comparison so that NaN also ends as silence. Above the limit, 50 percent
  // gives 2000 x log10(0.5), cut to -602.
  if (!(percent > 0.001f)) return -10000;
  percent = std::min(percent, 100.0f);
  return s32(2000.0f * std::log10(percent / 100.0f));
}

s32 ZSynthWintel::PitchToFrequency(u32 rate, s32 pitch) {
  // The factor is linear in the pitch upwards and its reciprocal downwards: for a rate of 44100,
  // 600 gives 66150, 1200 gives 88200 and -1200 gives 22050. The result is capped because a double
  // beyond the s32 range has no defined conversion.
  double factor = pitch >= 0 ? 1.0 + pitch / 1200.0 : 1.0 / (1.0 - pitch / 1200.0);
  return s32(std::min(double(rate) * factor, 2147483647.0));
}

void ZSynthWintel::StopVoicesUsing(WaveSource source) {
  for (int i = 0; i < GetVoiceCount(); ++i) {
    ZSoundBuffer* voice = GetVoice(i);
    if (!voice || !voice->IsActive()) continue;
    // For the bank the left comparison is false, which matches voices that are not streamed; for
    // the stream file it is true and matches those that are.
    bool uses = source == SOURCE_HEADERS || (source == SOURCE_STREAMFILE) == voice->IsStreamed();
    if (uses) voice->Stop();
  }
}

bool ZSynthWintel::SetStreamFileName(u32 size, const char* path) {
  if (path) StopVoicesUsing(SOURCE_STREAMFILE);
  return ZSynth::SetStreamFileName(size, path);
}

bool ZSynthWintel::LoadWaveHeaderFile(u32 size, const char* path) {
  if (GetWaveHeaderBlock()) StopVoicesUsing(SOURCE_HEADERS);
  u8* block = ReadWaveFile(size, path);
  GiveWaveHeaders(block, size);
  return block != nullptr;
}

bool ZSynthWintel::LoadWaveBankFile(u32 size, const char* path) {
  if (m_waveBank.Data()) StopVoicesUsing(SOURCE_BANK);
  u8* block = ReadWaveFile(size, path);
  // A failed read hands over null here, so the old bank does not stay in use.
  GiveWaveBank(block, size);
  return block != nullptr;
}

const u8* ZSynthWintel::GetWaveData(u32 offset) {
  // Only the start is checked; that the wave's full length fits is settled by CheckData when the
  // header is fetched.
  if (offset == 0 || !m_waveBank.Data() || offset >= m_waveBank.Size()) return nullptr;
  return m_waveBank.Data() + offset;
}

void* ZSynthWintel::GetWindowHandle() { return SysInterface ? SysInterface->GetMainWindow() : nullptr; }

void ZSynthWintel::RemoveChains(const u8* ids, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    u32 id;
    // Copied bytewise because the ids may sit unaligned in a frame; the caller must supply 4 x
    // count readable bytes.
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

// The start record is read on every pass, so it and its synth must outlive the thread.
unsigned SoundThreadMain(void* start) {
  auto* run = static_cast<ZSoundThreadStart*>(start);
  ZSynth* synth = run->synth;
  while (synth->IsRunning()) {
    if (synth->IsCmdFramePending()) {
      synth->ProcessCmdFrame();
      // Given back only after execution, since from here on the main thread may overwrite the
      // frame; this also happens after a terminate command.
      synth->ReleaseCmdFrame();
    }
    // The frame just executed may have stopped the synth, in which case no further Update may run.
    if (!synth->IsRunning()) break;
    synth->Update();
    // A period of 0 only yields; else the next pass comes with the next command frame at the latest.
    if (run->periodMilliseconds)
      ZSynthHandOver::WaitForCmdFrame(run->periodMilliseconds);
    else
      PThread::Sleep(0);
  }
  return 0;
}
