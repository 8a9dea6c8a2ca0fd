// The briefing of a hub level: the briefing characters standing in the hub talk to the player when he
// walks up to them. On his first visit to the zone they are sent into their scripted zone briefing;
// on later visits they speak the debriefing lines ("clues") the profile chose for the missions just
// done, one after another, each by a character its key names and with its subtitle. While the
// player stands by them the hero offers a context action that opens the zone map.
//
// The routine sits on a window object but never opens a window: it publishes itself as "rOSD", where
// the level's scripts, sound segments and map windows send subtitles ("MSG_WRITESUBTITLE", a
// ZSubtitleRecord) and the stop of a running briefing, and shows the subtitles on the player's
// display.
//
// Characters, the hero, the display and the level controller are found at each use; sound objects are
// kept as sound ids, geoms as GeomRefs.
#pragma once

#include <string>

#include "LWGui/cbasewindow.h"

class ZGameOSD;
class ZLIST;
struct ZSubtitleRecord;

class ZBriefing : public CBaseWindow {
 public:
  static constexpr int MaxClues = 8;
  static constexpr int MaxCandidates = 8;
  static constexpr int MaxCharacterName = 30;
  // The dialog starts this long after the player reached the characters, seconds.
  static constexpr float DialogDelay = 2.0f;
  // The pause between two clue lines, seconds.
  static constexpr float ClueGap = 1.5f;
  // A line without a sample lasts this long, seconds.
  static constexpr float SilentLineSeconds = 5.0f;
  // The map action: its context-action kind and value, and the frames waited before the map opens.
  static constexpr s32 MapActionKind = 17;
  static constexpr float MapActionValue = 200.0f;
  static constexpr int MapWaitFrames = 10;
  static constexpr int ClueGroup = 2;
  static constexpr float ClueVolume = 100.0f;

  ZBriefing();

  // The base window's set-up; the window publishes itself as "rOSD" and stays hidden.
  void OnInit() override;
  // The hub's objects: level controller, zone map, characters, the map action's text; the player is
  // put into rebel-base mode and frame updates start.
  void OnStart() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  // The briefing takes no keys.
  bool OnKey(u32 key) override { return (void)key, false; }

  // The character a clue key names (its name from the seventh character up to the next '_'): one of
  // the "Male" or "Female" characters at random, else the first whose name contains it. Null for
  // none, and for a key shorter than seven characters.
  ZGEOM* FindCharacter(const char* key);
  // Speaks the line of the key by its character (the sample, or none) and shows its subtitle; the
  // line's duration in seconds, 0 when no character speaks it.
  float PlayClueLine(const char* section, const char* key, u32 sample);
  // Stops the characters and the clue being spoken and clears the dialog text.
  void StopAll();

  bool IsZoneBriefingPending() const { return m_zoneBriefingPending; }
  bool AreCluesPending() const { return m_cluesPending; }
  bool IsDialogRunning() const { return m_dialogRunning; }
  bool IsMapRequested() const { return m_mapRequested; }
  bool IsMenuShown() const { return m_menuShown; }
  int GetClueCount() const { return m_clueCount; }
  u32 GetClueSound() const { return m_clueSound; }

 private:
  // Steps of the frame update.
  void OnFirstFrame();
  void TellReturningCharacters();
  void ChooseClues();
  void StepDialog();
  void NextClue();
  void StepMapRequest();
  void OfferMapAction();
  void StartDialogMusic();
  void EndDialogMusic();
  // Shows a subtitle on the player's display; without a record the dialog text is cleared.
  void ShowSubtitle(const ZSubtitleRecord* record);
  void OnCheckInsideEnter();

  ZLIST* GetCharacters() const;
  ZGameOSD* GetPlayerHud() const;
  // Sends the message with the data from the window to every briefing character.
  void SendToCharacters(u16 message, uword data);
  // The character's speaker key: "LW" in C08R, else the name of the character's group.
  static const char* SpeakerOf(ZGEOM* character);
  // Whether the action "TapUse" of the map "T1Control" fired this frame.
  static bool UseFired();

  u16 m_msgWriteSubtitle, m_msgCheckInsideEnter, m_msgShowBriefingMenu, m_msgHideBriefingMenu,
      m_msgDialogStart, m_msgDialogEnd, m_msgRebelBaseMode, m_msgAddCharacter, m_msgMumbleClue,
      m_msgStopBriefing, m_msgBriefed;
  u32 m_charactersRef = 0;
  std::string m_clueSection;
  std::string m_clueKeys[MaxClues];
  int m_clueCount = 0;
  u32 m_clueSamples[MaxClues] = {};
  float m_dialogStart = 0.0f;
  float m_nextClueTime = 0.0f;
  int m_clueIndex = 0;
  std::string m_mapActionText;
  u32 m_zoneMapRef = 0;
  u32 m_levelControllerRef = 0;
  u32 m_clueSound = 0;
  int m_mapWaitFrames = 0;
  bool m_menuShown = false;
  bool m_firstFrame = true;
  bool m_zoneBriefingPending = false;
  bool m_cluesPending = false;
  bool m_dialogMusicFree = true;
  bool m_dialogRunning = false;
  bool m_mapRequested = false;
};
