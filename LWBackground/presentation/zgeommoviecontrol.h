// The story film: a routine that plays a list of cut sequences one after the other, shows the
// companion object of the cut playing, hands subtitles to a dialogue receiver on a clock of 25
// frames a second, lets the player skip with Escape and loads the next scene when the last cut ends.
// In the intro scene (a name matching "*LW-Intro*") the first cut cannot be skipped, skipping the
// second ends that cut through the cut sequence, and before the third the two intro sound streams
// are switched and the film waits up to two seconds for the new one to be ready.
//
// The routine publishes its geom as the scene value "MovieControl" so that the credits can stop the
// film ("StopMovieCut"). Geoms are kept as GeomRefs and resolved at each use. A cut list that does
// not resolve holds no cut: skipping and stopping then end the film at once. Subtitles arrive as a
// ZAddSubtitleRecord; the table holds MaxSubtitles, and a further one is dropped with a warning.
//
// A game saved during the film keeps where the film stood (cut, times, subtitles) and whether it
// held its action map and the plain clock; after the load the film goes on from there with both.
#pragma once

#include "LWBackground/zmovieclock.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"

class REFTAB;

// The data of "AddSubtitle", sent by address as a ZMsgRecord<const ZAddSubtitleRecord>: the frame
// (of 1/25 s from the film's start) after which the line is said, then the two words handed to
// the dialogue receiver as its ZSayDialogRecord (frames to show, locale id of the text).
struct ZAddSubtitleRecord {
  s32 frame;
  u32 a;
  u32 b;
};

class ZGEOM_MovieControl : public ZRoutineBase {
 public:
  static constexpr const char* ActionMapName = "MovieControlActionMap";
  static constexpr const char* SceneValueName = "MovieControl";
  static constexpr const char* IntroPattern = "*LW-Intro*";
  static constexpr int MaxSubtitles = 20;
  // The wait before the film starts, and before the intro's third cut, when no "msg_SoundReady"
  // comes first.
  static constexpr ZTime StartDelay = 2048;
  // Subtitle frames per clock tick (25 / 1024).
  static constexpr double FramesPerTick = 0.0244140625;
  // The intro cut that waits for the second sound stream.
  static constexpr int StreamCut = 2;

  struct Subtitle {
    s32 frame;
    u32 a;
    u32 b;
  };

  ZGEOM_MovieControl();
  // Gives back the plain clock and the action map.
  ~ZGEOM_MovieControl() override;

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Resolves the lists, tells an intro scene, publishes the owner.
  void OnInit() override;
  // The action map, the plain clock, the effects volume, the wake time and a black screen.
  void OnStart() override;
  void OnDeinit() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  // The film's progress, its subtitle table (always MaxSubtitles entries), the action map and the
  // clock. A loaded cut index below 0 is 0; the counts are kept within the table.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // A loaded game initialises no routine and made the input actions anew: the first pass takes the
  // action map and holds the clock again when the save did.
  void PostLoad(int pass) override;

  // State, for whoever watches the film.
  int GetCurrentCut() const { return m_current; }
  bool IsIntro() const { return m_intro; }
  bool IsStarted() const { return m_started; }
  bool IsWaitingForStream() const { return m_streamWait; }
  bool HoldsActionMap() const { return m_holdsActionMap; }
  ZTime GetWakeTime() const { return m_wakeTime; }
  const char* GetNextScene() const { return m_nextScene; }
  int GetSubtitleCount() const { return m_subtitleCount; }
  int GetNextSubtitle() const { return m_nextSubtitle; }
  const Subtitle& GetSubtitle(int index) const { return m_subtitles[index]; }
  bool HoldsClock() const { return m_clock.IsHeld(); }

 private:
  REFTAB* CutTable() const;
  REFTAB* CompanionTable() const;
  // The number of cuts; 0 when the cut list does not resolve.
  int CutCount() const;
  u32 OwnerRef() const;
  bool SkipRequested();
  void Start();
  void PlayCurrentCut();
  // The intro's switch to the second sound stream before its third cut.
  void SwitchIntroStreams();
  void ShowCompanions(REFTAB* companions, int current);
  void EndFilm();
  // Index past the last cut; the owner's own "CutSequence_End" ends the film.
  void StopFilm();
  void OnCutEnded();
  void AddSubtitle(const ZAddSubtitleRecord& record);
  void DeliverSubtitle();
  void BlackenScreen();
  void TakeActionMap();
  void ReleaseActionMap();

  u16 m_msgSoundReady;
  u16 m_msgCutEnd;
  u16 m_msgCutStart;
  u16 m_msgActivate;
  u16 m_msgAddSubtitle;
  u16 m_msgSayDialog;
  u16 m_msgStop;

  u32 m_cutListRef = 0;
  u32 m_companionListRef = 0;
  s32 m_unusedValue = 0;
  char m_nextScene[ZMovieClock::SceneNameCapacity] = {};
  bool m_unusedFlag = false;
  u32 m_keptRef = 0;
  u32 m_dialogRef = 0;

  int m_current = 0;
  bool m_intro = false;
  bool m_started = false;
  ZTime m_startTime = 0;
  ZTime m_wakeTime = 0;
  bool m_streamWait = false;
  Subtitle m_subtitles[MaxSubtitles] = {};
  int m_subtitleCount = 0;
  int m_nextSubtitle = 0;
  bool m_holdsActionMap = false;
  bool m_heldActionMapAtSave = false;
  ZMovieClock m_clock;
};
