// A voice: one playing channel of the synth, bound by a start command to a wave of the scene's wave
// header file. The synth keeps a fixed set of them, made when it opens; a voice is free (inactive)
// until Create binds it, active and waiting for its first data until it is ready, started once the
// synth started it, and free again after Stop (which reports the sound stopped) or Free (which does
// not). A static wave (in the wave bank) is written into the voice's output once; a streamed wave
// (from the stream file) takes a stream slot and refills the output by halves as it plays. This
// base keeps the bookkeeping every voice shares; the platform's voice adds the fills, a driver's
// voice its output buffer and the device's start, pause and parameters. Voices are used only on the
// sound thread.
#pragma once

#include "engine/audio/synth/waveheader.h"
#include "engine/audio/synth/zimaadpcmdecoder.h"
#include "engine/zstdlib/ztypes.h"

class ZSoundStream;
class ZSynth;

class ZSoundBuffer {
 public:
  enum Kind { KIND_STATIC = 1, KIND_STREAMED = 3 };

  explicit ZSoundBuffer(ZSynth* owner) : m_owner(owner) {}
  ZSoundBuffer(const ZSoundBuffer&) = delete;
  ZSoundBuffer& operator=(const ZSoundBuffer&) = delete;
  virtual ~ZSoundBuffer() = default;

  // Output sizes of streamed waves, and the stream's read block sizes by coding.
  static constexpr u32 StreamFillSize = 0x10000;
  static constexpr u32 OggFillSize = 0x40000;
  static constexpr u32 SixChannelBufferLength = 0x18000;
  static constexpr u32 AdpcmReadBlock = 8192;
  static constexpr u32 OggReadBlock = 0x8000;

  // Binds the voice to the wave in the voice mode: active, waiting for its first data, its output
  // buffer length set. A streamed wave needs a stream slot (OpenStream); without one the voice
  // stays inactive and the answer is false.
  virtual bool Create(const WaveHeader* header, s32 mode);
  // Takes a start record's values (record: SYNTHCMD_STARTSOUND2D or 3D, of its full size);
  // resumes a paused voice.
  virtual void ApplyCommand(const u8* record, u32 type);
  // Starts the output; the voice counts as started.
  virtual void Start() { m_started = true; }
  // Reports the sound stopped to the synth and frees the voice (and its stream slot) for another
  // sound.
  virtual void Stop();
  // Frees the voice and its stream slot without a report.
  virtual void Free();
  // Once per synth update while active: the play position; a static wave's one fill; a streamed
  // wave's first fill once its stream has data, then a refill whenever the device is done with a
  // half of the output.
  virtual void Service();
  // Pauses or resumes when the state changes.
  virtual void SetPause(bool pause);

  bool IsActive() const { return m_active; }
  bool IsReady() const { return m_ready; }
  bool IsStarted() const { return m_started; }
  bool IsPaused() const { return m_paused; }
  bool IsLooping() const { return m_looping; }
  bool IsStreamed() const { return m_kind == KIND_STREAMED; }
  void SetLooping(bool looping) { m_looping = looping; }
  u32 GetSoundId() const { return m_soundId; }
  u32 GetPriority() const { return m_priority; }
  s32 GetChain() const { return m_chain; }
  s32 GetVoiceMode() const { return m_voiceMode; }
  s32 GetPitch() const { return m_pitch; }
  const WaveHeader* GetHeader() const { return m_header; }
  // Bytes of the output buffer (0 while free).
  u32 GetBufferLength() const { return u32(m_bufferLength); }
  // The stream slot of a streamed wave; null otherwise.
  ZSoundStream* GetStream() const { return m_stream; }
  // Whether the synth queued this start's SYNTHCMD_STREAMPENDING reply already.
  bool IsPendingReported() const { return m_pendingReported; }
  void SetPendingReported() { m_pendingReported = true; }

 protected:
  // Opens a stream slot for the streamed wave and asks it to fill both its blocks; false when no
  // slot is to be had.
  virtual bool OpenStream();
  // Writes data into the output; false when nothing was written.
  virtual bool Fill() { return false; }
  // Gives the stream slot back.
  void ReleaseStream();
  // The device's play position in the output buffer.
  virtual s32 GetPlayPosition() { return m_playPosition; }
  // The device's own pause and resume.
  virtual void Pause() {}
  virtual void Resume() {}

  ZSynth* m_owner;
  s32 m_bufferLength = 0;  // bytes of the output buffer
  s32 m_chain = -1;
  u32 m_priority = 0;
  s32 m_voiceMode = 0;
  s32 m_playPosition = 0;
  s32 m_previousPlayPosition = 0;
  const WaveHeader* m_header = nullptr;
  u32 m_soundId = 0;
  Kind m_kind = KIND_STATIC;
  bool m_paused = false;
  bool m_started = false;
  bool m_looping = false;
  bool m_ready = false;
  bool m_active = false;
  bool m_firstFillPending = false;
  bool m_pendingReported = false;
  s32 m_pitch = 0;
  u32 m_parameters[6] = {};
  ZSoundStream* m_stream = nullptr;
  ZImaAdpcmDecoder m_decoder;
  s32 m_fillSize = 0;
  s32 m_currentHalf = 0;  // the half the next refill writes
};
