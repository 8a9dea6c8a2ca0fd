// The sound events of cut sequences: sounds started at an emitter of the sequence
// ("ZLIST_CutSequenceSound"), the sound graph held while a sequence runs
// ("ZLIST_CutSequenceSoundInRoot"), timed sounds with fades, a pitch ramp and subtitles
// ("ZLIST_CutSequenceSoundStartStop"), the cut-scene environment for a number of frames
// ("ZLIST_CutSequenceSoundEnvironment"), an attenuation window kept for others to read
// ("ZLIST_CutSequenceSoundFXAttenuation") and characters' speech with subtitles
// ("ZLIST_CutSequenceCharacterSound").
//
// Sounds are kept by their sound ids and looked up at every use; an id that no longer resolves is
// forgotten. Stopping a sound stops it and gives its record back. Frame counts are 25 a second of
// engine time since the event ran. Subtitles go to the display of the scene value "rOSD" as a
// ZSubtitleRecord (the text of the locale path made from the sound's bank name) and are cleared
// with 0; without a display or a locale text nothing is shown.
#pragma once

#include "engine/eventsbase/ccutsequenceevent.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/eventsbase/ztime.h"

struct ZSoundObject;

// A time code of the properties (hours, minutes, seconds, frames) as a frame number of 25 a second,
// counted exactly and held within the range of an s32.
s32 ReadTimeCodeFrames(DBREAD* reader);
// A level of decibels as a percent volume: 100 x 10^(dB / 20).
float DecibelsToPercent(float decibels);

// What the sound events share: the sound they started and the end of the sequence.
class CCutSequenceSoundEvent : public CCutSequenceEvent {
 public:
  CCutSequenceSoundEvent();

  // "CutSequence_End" goes to OnSequenceEnd.
  int OnMessage(u16 message, uword data) override;

  u32 GetSound() const { return m_sound; }
  // The record of the sound started; null (and the id forgotten) once it is gone.
  ZSoundObject* SoundRecord();

 protected:
  virtual void OnSequenceEnd() {}
  // Stops the sound started and gives its record back.
  void StopSound();
  // The emitter by reference (its copy or substitute, else the object itself) or by name; null with
  // a warning naming the frame when it is not found (and, with warnUnnamed, when none is named).
  ZGEOM* FindEmitter(REFTAB* duplicates, REFTAB* borrowed, u32 ref, const std::string& name,
                     bool warnUnnamed);
  // Frames of 25 a second since the time.
  static float FramesSince(ZTime start);
  // Leaves the frame updates (the mask keeps asking for them at the next run).
  void EndFrameUpdates();

  u32 m_sound = 0;
  u16 m_msgEnd = 0;
};

// A sound event that shows a subtitle while its sound plays.
class CCutSequenceSpeechEvent : public CCutSequenceSoundEvent {
 public:
  CCutSequenceSpeechEvent();

  // Sends the display the locale text of the subtitle sound's path; marks it shown.
  virtual void ShowSubtitle();
  // Clears a shown subtitle.
  virtual void ClearSubtitle();

  bool IsSubtitleShown() const { return m_subtitleShown; }
  // The locale path of the last subtitle asked for.
  const char* GetSubtitlePath() const { return m_subtitlePath; }

 protected:
  // The sound whose bank name gives the subtitle's path.
  virtual u32 SubtitleSound() = 0;

 private:
  u16 m_msgWriteSubtitle = 0;
  bool m_subtitleShown = false;
  char m_subtitlePath[MaxSubtitleKey + 1] = {};
};

class ZLIST_CutSequenceSound : public CCutSequenceSoundEvent {
 public:
  // lFrame, sndSound, sndSound2, rEmitter, strEmitter.
  void ReadEventProperties(DBREAD* reader) override;
  // Starts the sound at the emitter (stopping the one before); warns when there is no emitter.
  void Execute(REFTAB* duplicates, REFTAB* borrowed) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

 protected:
  void OnSequenceEnd() override { StopSound(); }

 private:
  u32 m_soundRef = 0;
  u32 m_soundRef2 = 0;
  u32 m_emitter = 0;
  std::string m_emitterName;
};

class ZLIST_CutSequenceSoundInRoot : public CCutSequenceSoundEvent {
 public:
  // lFrame (the event runs at frame 0 whatever it says), bUnused.
  void ReadEventProperties(DBREAD* reader) override;
  // Sets the sound graph's suspend flag.
  void Execute(REFTAB* duplicates, REFTAB* borrowed) override;

 protected:
  // Clears it.
  void OnSequenceEnd() override;
};

class ZLIST_CutSequenceSoundStartStop : public CCutSequenceSpeechEvent {
 public:
  // Start, out, fade-in and fade-out time codes; the optional ramp block (two time codes, fVolume in
  // decibels, lRampTarget); optional lMode; sndSound, sndSound2; rEmitter; strEmitter; optional
  // lSoundType and bStopOnEnd.
  void ReadEventProperties(DBREAD* reader) override;
  // No frame updates until the event runs.
  void OnInit() override;
  // Starts the sound (positional at the emitter, or played once) and sets up its record.
  void Execute(REFTAB* duplicates, REFTAB* borrowed) override;
  // The fade-in, the fade-out and the stop after the out point, the ramp, and the sound's own end.
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  s32 GetOutPoint() const { return m_outPoint; }
  s32 GetFadeInLength() const { return m_fadeInLength; }
  s32 GetFadeOutLength() const { return m_fadeOutLength; }
  float GetFadeInRate() const { return m_fadeInRate; }
  float GetFadeOutRate() const { return m_fadeOutRate; }
  s32 GetRampLength() const { return m_rampLength; }
  s32 GetRampStep() const { return m_rampStep; }
  float GetVolume() const { return m_volume; }

 protected:
  void OnSequenceEnd() override;
  u32 SubtitleSound() override { return m_soundRef2 ? m_soundRef2 : m_soundRef; }

 private:
  enum : s32 { Positional = 0, NonPositional = 1 };
  static constexpr s32 SubtitleSoundType = 2;

  void ReadRampBlock(DBREAD* reader);
  u32 PlayAt(ZGEOM* emitter, u32 sound);
  void SetUpRecord(ZSoundObject* record, bool listenerInDefaultRoom);
  // Stops the sound, clears the subtitle and leaves the frame updates.
  void Finish();

  ZTime m_startTime = 0;
  float m_fadeInRate = 0.0f;
  float m_fadeOutRate = 0.0f;
  s32 m_fadeInLength = 0;
  s32 m_fadeOutLength = 0;
  // The ramp's start in seconds of the sequence, its length in frames and its pitch step a frame.
  float m_rampStart = 0.0f;
  s32 m_outPoint = 0;
  s32 m_rampLength = 0;
  s32 m_rampStep = 0;
  s32 m_mode = Positional;
  s32 m_rampTarget = 0;
  float m_volume = 0.0f;
  u32 m_soundRef = 0;
  u32 m_soundRef2 = 0;
  u32 m_emitter = 0;
  std::string m_emitterName;
  s32 m_soundType = 0;
  bool m_stopOnEnd = true;
  bool m_fadedIn = false;
};

class ZLIST_CutSequenceSoundEnvironment : public CCutSequenceSoundEvent {
 public:
  // lFrame, lUnused1, lEndFrame, lUnused2, lEnvironment.
  void ReadEventProperties(DBREAD* reader) override;
  // No frame updates until the event runs.
  void OnInit() override;
  // Sets the sound module's cut-scene environment.
  void Execute(REFTAB* duplicates, REFTAB* borrowed) override;
  // Sets it back to 0 once lEndFrame frames have passed.
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

 private:
  ZTime m_startTime = 0;
  s32 m_endFrame = 0;
  s32 m_environment = 0;
};

class ZLIST_CutSequenceSoundFXAttenuation : public CCutSequenceSoundEvent {
 public:
  // fStart (its frame), fEnd, fLength, fAttenuation (decibels, kept as a factor).
  void ReadEventProperties(DBREAD* reader) override;
  void OnInit() override;
  // Notes the start time; done once the frames since then have passed fEnd.
  void Execute(REFTAB* duplicates, REFTAB* borrowed) override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // The window's start, end and length in frames; the attenuation as a volume factor.
  float GetStart() const { return m_start; }
  float GetEnd() const { return m_end; }
  float GetLength() const { return m_length; }
  float GetAttenuation() const { return m_attenuation; }
  bool IsDone() const { return m_done; }

 private:
  ZTime m_startTime = 0;
  float m_start = 0.0f;
  float m_end = 0.0f;
  float m_length = 0.0f;
  float m_attenuation = 1.0f;
  bool m_done = false;
};

class ZLIST_CutSequenceCharacterSound : public CCutSequenceSpeechEvent {
 public:
  ZLIST_CutSequenceCharacterSound();

  // rCharacter, sndSpeech, the time code of its frame, lMode, fRange, fVolume (a percentage when
  // positive, else decibels), bSubtitle, bWaitForEnd, optional bStopAtEnd.
  void ReadEventProperties(DBREAD* reader) override;
  // The subtitle, then the speech: a character's head sound (mode 0) or its speech switch (mode 1),
  // any other object a positional sound.
  void Execute(REFTAB* duplicates, REFTAB* borrowed) override;
  // Waiting for the end: the subtitle is cleared once the speech is over.
  void OnFrameUpdate() override;
  // "CutSequence_LastFrame" marks the sequence as played to its end, unless the player skipped it.
  int OnMessage(u16 message, uword data) override;

  float GetVolume() const { return m_volume; }
  bool EndedEarly() const { return m_endedEarly; }

 protected:
  // With bStopAtEnd, or after a sequence that did not reach its last frame: the subtitle and the
  // speech end.
  void OnSequenceEnd() override;
  u32 SubtitleSound() override { return m_speech; }

 private:
  enum : s32 { HeadSound = 0, SpeechSwitch = 1 };
  static constexpr s32 SpeechType = 2;

  // The volume and range of a speech record; nothing for values that are not finite.
  void SetVolumeAndRange(ZSoundObject* record);
  // Whether the list's last frame came before its length (the player skipped it).
  bool SkippedBeforeItsEnd();

  u32 m_character = 0;
  u32 m_speech = 0;
  s32 m_mode = HeadSound;
  float m_range = 0.0f;
  float m_volume = 0.0f;
  bool m_subtitle = false;
  bool m_waitForEnd = false;
  bool m_stopAtEnd = true;
  bool m_endedEarly = true;
  ZTime m_startTime = 0;
  u16 m_msgLastFrame = 0;
};
