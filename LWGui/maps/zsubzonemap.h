// The sub-zone map: one sub-zone's terrain model with its mission icons and labels, the hero (at his
// own position in the sub-zone he plays, else at the sewer entrance he will come out of), his squad
// and the sewer entrances, a spoken map briefing, and a row of buttons to start the sub-zone, to turn
// to the objectives page or to go back.
//
// The zone map hands it a sub-zone ("Msg_SetMap", "Msg_Brief") and opens it; during play the map key
// opens it directly ("Msg_OpenWindow") on the player's own sub-zone, view only, with the game paused.
// Which of three button rows shows says what the player may do: start, view only, or nothing to see
// (the sub-zones without a map show a text instead, with the display in text mode).
//
// Every geom is kept as a GeomRef and the briefing's sound object as its sound id, resolved at each
// use.
#pragma once

#include "LWGui/cbasemap.h"

class ZSubZoneMap : public CBaseMap {
 public:
  static constexpr int ZoneCodeSize = 5;
  static constexpr u32 CommandStart = 1;
  static constexpr u32 CommandObjectives = 2;
  // The zone camera's field of view while the map is open, degrees.
  static constexpr float ZoneCameraFov = 90.0f;
  // Icons stand this high above the map model.
  static constexpr float IconHeight = 40.0f;
  // The map briefing starts this long after the window opened, seconds.
  static constexpr float BriefingDelay = 0.5f;
  // Display icon types of the squad: in the field (status 1-4) and wounded (5).
  static constexpr s32 SquadIcon = 17;
  static constexpr s32 WoundedIcon = 16;
  static constexpr s32 SewerIcon = 13;

  // The button row of the base map, then the view-only row and the no-map row (GeomRefs).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // The base window's set-up; in the hubs C05R and C08R (not played as C09R) the window is published
  // as "ZoneMap".
  void OnInit() override;
  void OnStart() override;
  void Activate() override;
  void OnFrameUpdate() override;
  // "Msg_DontLoadMap", "Msg_SetMap" (a text record of a four-character code), "Msg_OpenWindow",
  // "Msg_Brief"; others go to the base map. Always 0.
  int OnMessage(u16 message, uword data) override;
  bool OnCommand(u32 id) override;
  bool Open(u32 id, bool show) override;
  bool Close(u32 id, bool hide) override;

  // Shows the sub-zone of the code (four characters): title, model, camera and the hero's icon.
  void SetMap(const char* code);
  // Leaves for the sub-zone; nothing while it may not be started.
  void Start();
  void ToObjectives();
  // Speaks the sub-zone's map briefing once it is due.
  void PlayMapBriefing();
  // Fades the briefing being spoken out.
  void StopMapBriefing();

  const char* GetSubZone() const { return m_subZone; }
  bool HasNoMap() const { return m_noMap; }
  bool CanStart() const { return m_canStart; }
  bool IsBriefPending() const { return m_briefPending; }
  u32 GetBriefingSound() const { return m_briefingSound; }
  ZGEOM* GetHeroIcon() const { return ZGEOM::GeomOf(m_heroIconRef); }

 private:
  // The page's own elements (shared by the second init and Activate).
  void FindSubZoneElements();
  // Steps of SetMap.
  void FindHeroIcon(ZGEOM* model, const char* code);
  void PlaceHeroIcon(const char* code);
  // Steps of Open.
  void LayoutButtonRows();
  void ShowPageElements();
  void CentreNoMapText();
  void OnShown();
  // The icons of the display: missions, squad and sewer entrances.
  void DrawSubZoneMap();
  void AddMissionIcons();
  void AddSquadIcons();
  void AddSewerIcons();
  // Whether the level is the hub C08R played as itself (not as C09R), or C05R.
  static bool InHubC08R();
  static bool InHubC05R();

  char m_subZone[ZoneCodeSize] = {};
  bool m_noMap = false;
  bool m_canStart = true;
  bool m_stopBriefingPending = true;
  bool m_briefPending = false;
  float m_openTime = 0.0f;
  u32 m_objectivesRef = 0;
  u32 m_autoSaveRef = 0;
  u32 m_briefingSound = 0;
  u32 m_viewOnlyRowRef = 0;
  u32 m_noMapRowRef = 0;
  u32 m_noMapTextRef = 0;
  u32 m_heroIconRef = 0;
};
