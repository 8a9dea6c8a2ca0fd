/*
 * Plays one voice on an OpenAL source fed from two queued buffers. The voice layer writes into a
 * scratch block between LockOutput and UnlockOutput, and the unlock hands the bytes to OpenAL: a
 * full-length write fills both buffers, a shorter one refills m_nextBuffer. For a stream,
 * GetRefillRegion checks for a played buffer, takes it off the queue and asks for half a buffer of
 * data, which the next lock and unlock deliver. m_made tells whether the source and buffers exist,
 * and the methods that use them test it first.
 */
#include "engine/audio/synth/_wintel/openal/zsoundbufferopenal.h"

#include <algorithm>

#include "engine/audio/synth/_wintel/openal/zopenallibrary.h"
#include "engine/audio/synth/_wintel/openal/zsynthopenal.h"
#include "engine/audio/synth/_wintel/zeaxproperties.h"
#include "engine/system/zsyscom.h"
#include "platform/dsound/pdsound.h"

namespace {

const char* StateName(ALint state) {
  switch (state) {
    case AL_INITIAL:
      return "State=Initial";
    case AL_PLAYING:
      return "State=Playing";
    case AL_PAUSED:
      return "State=Paused";
    case AL_STOPPED:
      return "State=Stopped";
    default:
      return "Unknown state";
  }
}

}  // namespace

ZSoundBufferOpenAL::ZSoundBufferOpenAL(ZSynthOpenAL* owner) : ZSoundBufferWintel(owner) {}

ZSoundBufferOpenAL::~ZSoundBufferOpenAL() { ReleaseSource(); }

bool ZSoundBufferOpenAL::Create(const WaveHeader* header, s32 mode) {
  if (!ZSoundBufferWintel::Create(header, mode)) return false;
  const OpenALFunctions& al = OpenAL();
  // A null entry means that no library is loaded.
  if (!al.alGenSources) return false;
  ReleaseSource();
  al.alGenSources(1, &m_source);
  if (ReportALError("ZSoundBufferOpenAL::Create - Gen sources")) return false;
  al.alGenBuffers(2, m_buffers);
  if (ReportALError("ZSoundBufferOpenAL::Create - Gen buffers")) {
    // m_made is still false, so ReleaseSource would skip this source; it is deleted by hand.
    al.alDeleteSources(1, &m_source);
    return false;
  }
  // From here on ReleaseSource answers for the source and both buffers.
  m_made = true;
  m_nextBuffer = m_buffers[0];
  // Only 2D voices hang on the listener; panned 3D voices are placed like 3D ones.
  if (mode != SYNTHVOICE_3D && mode != SYNTHVOICE_3DPANNED) {
    al.alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    if (ReportALError("ZSoundBufferOpenAL::Create - set AL_SOURCE_RELATIVE")) {
      ReleaseSource();
      return false;
    }
  }
  // The scratch block grows but does not shrink: a voice reused with a shorter buffer keeps the
  // larger block.
  if (m_scratchSize < GetBufferLength()) {
    m_scratch.reset(new u8[GetBufferLength()]);
    m_scratchSize = GetBufferLength();
  }
  return true;
}

void ZSoundBufferOpenAL::ReleaseSource() {
  if (!m_made) return;
  m_made = false;
  const OpenALFunctions& al = OpenAL();
  if (!al.alSourceStop) return;  // the library went first: its objects went with it
  // The order is forced by OpenAL: a queued buffer cannot be deleted, and a buffer can be unqueued
  // once it counts as processed, which stopping the source brings about for the whole queue.
  al.alSourceStop(m_source);
  ReportALError("ZSoundBufferOpenAL::Free() - stop : ");
  ALint queued = 0;
  al.alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
  for (ALint i = 0; i < queued; ++i) {
    ALuint buffer = 0;
    al.alSourceUnqueueBuffers(m_source, 1, &buffer);
    ReportALError("ZSoundBufferOpenAL::Free():");
  }
  al.alDeleteBuffers(1, &m_buffers[0]);
  ReportALError("ZSoundBufferOpenAL::Free() - delete buffer 0 : ");
  al.alDeleteBuffers(1, &m_buffers[1]);
  ReportALError("ZSoundBufferOpenAL::Free() - delete buffer 1 : ");
  al.alDeleteSources(1, &m_source);
  ReportALError("ZSoundBufferOpenAL::Free() - delete source : ");
  m_source = 0;
  m_buffers[0] = m_buffers[1] = 0;
}

// Output ------------------------------------------------------------------------------------------

int ZSoundBufferOpenAL::Format() const {
  // What the voice layer writes: 16-bit, Ogg Vorbis as stereo.
  u32 channels = m_header->GetCoding() == WAVECODING_OGGVORBIS ? 2 : m_header->channels;
  if (channels == 2) return AL_FORMAT_STEREO16;
  // The 5.1 format belongs to an extension, so its value is asked for by name at run time. Channel
  // counts other than 2 and 6 are taken as mono.
  if (channels == 6 && OpenAL().alGetEnumValue) return OpenAL().alGetEnumValue("AL_FORMAT_51CHN16");
  return AL_FORMAT_MONO16;
}

bool ZSoundBufferOpenAL::LockOutput(u32 offset, u32 length, ZOutputRegions* regions) {
  (void)offset;
  // There is no ring to lock, so the offset plays no part: the write starts at the head of the
  // scratch block and comes as a single region. A length of 0, or one beyond the block, is
  // refused.
  if (!m_made || length == 0 || length > m_scratchSize) return false;
  *regions = ZOutputRegions{m_scratch.get(), length, nullptr, 0};
  return true;
}

void ZSoundBufferOpenAL::Queue(u32 buffer, const u8* data, u32 length, const char* dataStep,
                               const char* queueStep) {
  const OpenALFunctions& al = OpenAL();
  // OpenAL copies the data during this call, so the scratch block can be overwritten straight
  // afterwards.
  al.alBufferData(buffer, Format(), data, ALsizei(length), ALsizei(m_header->sampleRate));
  // A buffer that took no data is not queued.
  if (ReportALError(dataStep)) return;
  al.alSourceQueueBuffers(m_source, 1, &buffer);
  ReportALError(queueStep);
}

void ZSoundBufferOpenAL::UnlockOutput(const ZOutputRegions& regions) {
  if (!m_made || !m_header) return;
  u32 length = regions.firstLength;
  if (length == GetBufferLength()) {
    // The first fill: half into each buffer, split at a whole frame.
    u32 frame =
        2 * (m_header->GetCoding() == WAVECODING_OGGVORBIS ? 2 : std::max<u32>(m_header->channels, 1));
    // Rounds the half down to whole frames: 1,004 bytes of stereo give 502 / 4 * 4 = 500, and the
    // second buffer takes the remaining 504. A split inside a frame would swap or tear the
    // channels.
    u32 first = length / 2 / frame * frame;
    Queue(m_buffers[0], regions.first, first, "ZSoundBufferOpenAL::UnlockBuffer bufferdata failed 1:",
          "ZSoundBufferOpenAL::UnlockBuffer queue failed:");
    Queue(m_buffers[1], regions.first + first, length - first,
          "ZSoundBufferOpenAL::UnlockBuffer bufferdata failed 2:",
          "ZSoundBufferOpenAL::UnlockBuffer queue failed:");
    return;
  }
  Queue(m_nextBuffer, regions.first, length,
        "ZSoundBufferOpenAL::UnlockBuffer : ", "ZSoundBufferOpenAL::UnlockBuffer  queue buffer failed: ");
  // A source that ran dry stopped: with data queued again, it goes on.
  ALint state = 0;
  OpenAL().alGetSourcei(m_source, AL_SOURCE_STATE, &state);
  // A refill must not set off a voice that has not been started or is being held; Resume restarts
  // a paused one.
  if (IsStarted() && !IsPaused() && state != AL_PLAYING) OpenAL().alSourcePlay(m_source);
}

bool ZSoundBufferOpenAL::GetRefillRegion(u32* offset) {
  *offset = 0;
  // The question has a side effect: a yes has already taken a buffer off the queue, so a write
  // must follow to put it back.
  return GetQueuedStreamSamples() != 0;
}

u32 ZSoundBufferOpenAL::GetQueuedStreamSamples() {
  if (IsPaused() || !m_made) return 0;
  const OpenALFunctions& al = OpenAL();
  ALint processed = 0;
  al.alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
  // With two buffers queued, 0 means the first is still playing, 1 that it is free for new data,
  // and 2 that the source has run dry.
  if (processed <= 0) return 0;
  if (processed == 1) {
    // The name of the freed buffer lands in m_nextBuffer, which is where UnlockOutput puts the
    // next write.
    al.alSourceUnqueueBuffers(m_source, 1, &m_nextBuffer);
    ReportALError("ZSoundBufferOpenAL::GetNumStreamSamples() Unqueue:");
    return GetBufferLength() / 2;
  }
  RestartDrySource();
  return GetBufferLength() / 2;
}

// Takes both played buffers off the queue, logging its state after each, and points the next write
// at the first buffer. Playback does not restart here: UnlockOutput does that once there is data
// in the queue.
void ZSoundBufferOpenAL::RestartDrySource() {
  const OpenALFunctions& al = OpenAL();
  ALuint buffer = 0;
  al.alSourceUnqueueBuffers(m_source, 1, &buffer);
  LogQueueState();
  al.alSourceUnqueueBuffers(m_source, 1, &buffer);
  ReportALError("ZSoundBufferOpenAL::GetNumStreamSamples():");
  LogQueueState();
  m_nextBuffer = m_buffers[0];
}

void ZSoundBufferOpenAL::LogQueueState() {
  const OpenALFunctions& al = OpenAL();
  ALint processed = 0;
  ALint queued = 0;
  ALint state = 0;
  al.alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
  al.alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
  al.alGetSourcei(m_source, AL_SOURCE_STATE, &state);
  SysCom->SetSource(ZSRC)->Printf("buffer %d processed %d queued %d", int(m_source), int(processed),
                                  int(queued));
  SysCom->SetSource(ZSRC)->Printf("%s", StateName(state));
}

// Playing -----------------------------------------------------------------------------------------

void ZSoundBufferOpenAL::Start() {
  ZSoundBufferWintel::Start();
  if (!m_made) return;
  const OpenALFunctions& al = OpenAL();
  al.alSourceStop(m_source);
  // A looping source does not report its buffers as processed, and the refill of a stream depends
  // on that count. So a looping stream is left unlooped in OpenAL.
  al.alSourcei(m_source, AL_LOOPING, IsLooping() && !IsStreamed() ? AL_TRUE : AL_FALSE);
  ReportALError("ZSoundBufferOpenAL::Start() : ");
  al.alSourcePlay(m_source);
  ReportALError("ZSoundBufferOpenAL::Start: zalSourcePlay failed ");
}

void ZSoundBufferOpenAL::Pause() {
  if (m_made) OpenAL().alSourcePause(m_source);
}

void ZSoundBufferOpenAL::Resume() {
  if (!m_made) return;
  // Playing a paused source continues from where it was held.
  OpenAL().alSourcePlay(m_source);
  ReportALError("ZSoundBufferOpenAL::Resume() : ");
}

void ZSoundBufferOpenAL::Stop() {
  if (m_made) OpenAL().alSourceStop(m_source);
  ZSoundBufferWintel::Stop();
}

void ZSoundBufferOpenAL::Free() {
  // The source and buffers go before the base's Free.
  ReleaseSource();
  ZSoundBufferWintel::Free();
}

// Parameters ----------------------------------------------------------------------------------------

void ZSoundBufferOpenAL::Update2D(const SynthCmdStartSound2D& record) {
  ZSoundBufferWintel::Update2D(record);
  if (!m_made) return;
  const OpenALFunctions& al = OpenAL();
  if (al.eaxSet) {
    // In hundredths of a decibel, so the voice's share of the room is 100 dB down: a 2D voice gets
    // no audible reverb.
    s32 silent = -10000;
    al.eaxSet(&DSPROPSETID_EAX30_BufferProperties, EAXBUFFERPROPERTY_ROOM | EaxDeferred, m_source, &silent,
              sizeof silent);
    al.eaxSet(&DSPROPSETID_EAX30_BufferProperties, EAXBUFFERPROPERTY_ROOMHF | EaxDeferred, m_source, &silent,
              sizeof silent);
  }
  // The pan is not used: a 2D voice sits on the listener.
  al.alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
}

void ZSoundBufferOpenAL::Update3D(SynthCmdStartSound3D* record) {
  ZSoundBufferWintel::Update3D(record);
  if (!m_made) return;
  const OpenALFunctions& al = OpenAL();
  // Lengths are scaled by 0.01, so 250 becomes 2.5; the two distances below must use the same
  // scale. The direction needs none, as its length does not matter.
  al.alSource3f(m_source, AL_POSITION, record->position[0] * 0.01f, record->position[1] * 0.01f,
                record->position[2] * 0.01f);
  al.alSourcefv(m_source, AL_DIRECTION, record->cone);
  // With no velocity the source adds no Doppler shift.
  al.alSource3f(m_source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  al.alSourcef(m_source, AL_CONE_INNER_ANGLE, record->coneInside);
  al.alSourcef(m_source, AL_CONE_OUTER_ANGLE, record->coneOutside);
  al.alSourcef(m_source, AL_REFERENCE_DISTANCE, record->minDistance * 0.01f);
  al.alSourcef(m_source, AL_MAX_DISTANCE, record->maxDistance * 0.01f);
  ReportALError("ZSoundBufferOpenAL::Update3D : ");
}

void ZSoundBufferOpenAL::UpdateVolumeAndPitch(const SynthCmdStartSound& record) {
  if (!m_made) return;
  const OpenALFunctions& al = OpenAL();
  float gain = std::clamp(record.volume, 0.0f, 100.0f) / 100.0f;
  // The upper gain limit is twice the gain itself: volume 80 gives a gain of 0.4 that the distance
  // model may raise to 0.8 at most.
  al.alSourcef(m_source, AL_MAX_GAIN, gain);
  al.alSourcef(m_source, AL_GAIN, gain * 0.5f);
  ReportALError("alSourcef 0 AL_GAIN : ");
  al.alSourcef(m_source, AL_PITCH, OpenALPitchFactor(record.pitch));
  ReportALError("alSourcef AL_PITCH : ");
}

void ZSoundBufferOpenAL::ApplyChainFilters() {
  const OpenALFunctions& al = OpenAL();
  // The chain acts here through EAX on true 3D voices; in other cases the call changes nothing.
  if (m_voiceMode != SYNTHVOICE_3D || m_chain < 0 || !m_made || !al.eaxSet || !al.eaxGet) return;
  // Starts from the defaults each time, so nothing of an earlier chain carries over into the
  // record sent.
  Eax3BufferProperties record = EaxSourceDefaults();
  AddChainOcclusion(*m_owner, m_chain, &record);
  al.eaxSet(&DSPROPSETID_EAX30_BufferProperties, EAXPROPERTY_ALLPARAMETERS | EaxDeferred, m_source, &record,
            sizeof record);
}
