// A sound source played as a timed segment: after a start delay from its base time the sound starts
// and fades in, plays until an end time, fades out and stops; a subtitle of the sound may show while
// it plays. A start message arms it again (a looping sound already running only restarts its
// timing), a stop message fades it out. SoundToggle is the plain switch on the same messages.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZSNDOBJ;
struct ZSoundObject;

// The data of MSG_WRITESUBTITLE, sent by address inside a ZMsgRecord scope: the display reads it with
// ZMsgRecord<const ZSubtitleRecord>::From and copies what it keeps. A write without a record is
// acknowledged and ignored; "SubTitlesClear" takes a shown subtitle down.
struct ZSubtitleRecord {
  float playLength;  // seconds
  const char* text;
  const char* speaker;
};

class ZSNDOBJ_SoundSegment : public ZRoutineBase {
 public:
  // Longest Speaker text, without its terminator.
  static constexpr int MaxSpeaker = 31;

  ZSNDOBJ_SoundSegment();

  void ReadProperties(DBREAD* reader) override;
  // Arms the segment unless the owner is switched off.
  void OnStart() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  void CopyFrom(ZEventBase* other) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Stops the source and puts back its configured sound.
  void Stop();
  // Sends the subtitle of the key to the display; false when the routine went with its source.
  bool WriteSubtitle();
  // Clears a shown subtitle.
  void ClearSubtitle();

  const char* GetSubtitleKey() const { return m_key; }
  const char* GetSpeaker() const { return m_speaker; }
  bool IsActive() const { return m_active; }
  bool IsStarted() const { return m_started; }
  bool IsStopping() const { return m_stopping; }
  bool IsSubtitleShown() const { return m_subtitleShown; }
  float GetGain() const { return m_gain; }
  float GetBaseTime() const { return m_baseTime; }

 private:
  // Arms the segment: the probability draw (a failed one deletes the source), the start delay and
  // the starting volume. False when the source is gone.
  bool StartSegment();
  void OnStartMessage();
  void OnStopMessage();
  // Steps B.8 and B.9 of an update: the end, the fade-out, the fade-in.
  void Fade(ZTime now, float dt);
  void SetVolume(float volume);
  void ApplyExtend();
  // The key of the owner's current sound when subtitles are wanted.
  void MakeKey();

  u32 m_bankOffset = 0;
  u16 m_msgStart = 0;
  u16 m_msgStop = 0;
  bool m_started = true;
  bool m_active = true;
  bool m_applyExtend = false;
  bool m_stopping = false;
  bool m_captureGain = true;
  float m_baseTime = 0.0f;
  float m_start = 0.0f;
  float m_end = 0.0f;
  float m_gain = 0.0f;
  float m_fadeIn = 0.0f;
  float m_fadeOut = 0.0f;
  float m_probability = 1.0f;
  bool m_subtitles = false;
  bool m_subtitleShown = false;
  bool m_subtitlePending = false;

  char m_key[256] = {};
  char m_speaker[MaxSpeaker + 1] = {};
  u16 m_msgWriteSubtitle = 0;
  u16 m_msgSubtitlesClear = 0;
};

class ZSNDOBJ_SoundToggle : public ZRoutineBase {
 public:
  ZSNDOBJ_SoundToggle();

  // bPlaying.
  void ReadProperties(DBREAD* reader) override;
  // Stops the source unless it is to keep playing; remembers its configured sound.
  void OnInit() override;
  int OnMessage(u16 message, uword data) override;
  bool LoadState(ZLoadGame* reader) override;

 private:
  void Remember();

  bool m_playing = false;
  u32 m_bankOffset = 0;
  u16 m_msgStart = 0;
  u16 m_msgStop = 0;
};
