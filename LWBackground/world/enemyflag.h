// The routine on a flagpole: it shows the flag of the side that holds the pole, lists the pole in
// the level's "FlagList" (by the geom's GeomRef; the hero's raise-flag state finds the routine on
// it), answers that state's questions and notices, and when a raise completes records the flag as
// a mission variable and, with the zone's other objectives done, completes the zone: the
// zone-completed window opens and the hero becomes untouchable for the rest of the level. In
// multiplayer it tells the game controller who took the flag, and nothing else.
//
// States are team ids: single player shows {"Flag_Westland", "Flag_Eastland", "Flag_Neutral"} for
// states 0-2, multiplayer {"Flag_Westland", "Flag_Eastland", "Flag_Group2", "Flag_Group3",
// "Flag_Neutral"} for states 3-7. A flag with a cloth model shows the state by the cloth's speed
// instead of by the children. A state outside the table (a script's "Msg_SetSpecificFlag", a
// raiser of another team) is kept, shows no child and is warned about.
//
// In single player the flag updates only while it is in view (the engine's view messages switch
// its frame updates); in multiplayer always. Every geom it keeps is a GeomRef resolved at use.
//
// Saved record (132 bytes, little-endian): flag list, table base, multiplayer table byte, a spare
// time (0), OSD object, inclined byte, guard count, ten in-position records {GeomRef, seconds},
// own position, two spare bytes, raiser, look group, current state, previous state.
#pragma once

#include "LWBackground/zlookatpoint.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZEventBase;

class EnemyFlag : public ZRoutineBase, public ZLookAtPoint {
 public:
  static constexpr int NameSize = 12;
  static constexpr int InPositionRecords = 10;
  static constexpr s32 SingleTableBase = 0;
  static constexpr s32 MultiTableBase = 3;
  static constexpr s32 SingleNeutral = 2;
  static constexpr s32 MultiNeutral = 7;
  static constexpr s32 SavedRecordSize = 132;
  static constexpr float MarkerSize = 7.5f;
  static constexpr s32 MarkerIcon = 9;
  static constexpr s32 NeutralMarkerIcon = 10;
  static constexpr u32 NeutralColour = 0xFFFFFF;
  static constexpr u32 HeroSideColour = 0x3333FF;
  static constexpr u32 EnemyColour = 0xFF3333;
  static constexpr float AlphaStep = 0.05f;
  // The frame the flag's animation is stopped at.
  static constexpr uword StoppedFrame = 10000;
  // The charisma event of a raised flag; the sound groups (bit mask) faded out and the fade.
  static constexpr s32 CharismaEvent = 2;
  static constexpr int FadedSoundGroups = 5;
  static constexpr float FadeSeconds = 4.0f;
  static constexpr const char* ListName = "FlagList";

  struct InPosition {
    u32 ref = 0;
    float time = 0.0f;
  };

  // Flag name, initial state, two values not used, excluded; then the children of the look group.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // Joins the flag list, chooses the table and the look group, shows the state.
  void OnInit() override;
  // Own position, OSD object, and state 0 when the flag's mission variable is set.
  void OnStart() override;
  // Cloth speed, then the blinking map marker.
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // What the hero's raise-flag state calls. The pole, else the own geom.
  ZGEOM* GetPoleGeom();
  // The flag model, else the current state's child, receives "Activate".
  void ActivateFlagAnim();
  // The character raises the flag: it takes the character's team as its state.
  void RaiseFor(ZGEOM* character);
  // The flag model, else the current state's child, receives "StopAnim" and "FrameCurrent" 10000.
  void StopFlagAnim();
  void OnRaiseAborted() {}

  // Shows the state (the cloth's speed, else its child) and makes it the current one.
  void SetState(s32 state);
  // Whether the hero's side holds the flag.
  bool IsRaised() const { return m_state == m_tableBase; }

  const char* GetFlagName() const { return m_flagName; }
  s32 GetState() const { return m_state; }
  s32 GetPreviousState() const { return m_previousState; }
  bool IsExcluded() const { return m_excluded != 0; }
  bool IsInclined() const { return m_inclined != 0; }
  bool IsRaiseInProgress() const { return m_raiseInProgress != 0; }
  bool UsesMultiplayerTable() const { return m_multiplayerTable != 0; }
  s32 GetGuardCount() const { return m_guardCount; }
  const InPosition& GetInPosition(int i) const { return m_inPosition[i]; }
  s32 GetMarkerIcon() const { return m_markerIcon; }
  u32 GetMarkerColour() const { return m_markerColour; }
  float GetMarkerAlpha() const { return m_markerAlpha; }
  const ZVec3& GetHintPosition() const { return m_hintPosition; }
  u32 GetFlagModel() const { return m_flagModel; }
  u32 GetLookGroup() const { return m_lookGroup; }
  u32 GetCameraPosition() const override { return m_cameraPosition; }
  u32 GetRaiser() const { return m_raiser; }
  // The scene's entity tracker routine; null when the scene has none.
  static ZEventBase* GetEntityTracker();
  // The cloth speed of a state: 1 for the hero's sides, 2 for the enemies', 0 for neutral.
  static float ClothSpeedOf(s32 state);

 private:
  // Initialisation steps.
  void JoinFlagList();
  void ChooseTable(bool multiplayer);
  void FindChildren(ZGEOM* owner);
  void ShowOnlyCurrentState();
  // State display.
  int TableIndexOf(s32 state) const;
  ZGEOM* StateChild(s32 state) const;
  ZGEOM* AnimatedGeom() const;
  void ApplyClothSpeed() const;
  void UpdateMarker();
  void DrawMarker() const;
  void StepMarkerAlpha();
  // Messages.
  void ViewChanged(bool inView);
  void StopRaise();
  void FlagRaised();
  void RaisedInSinglePlayer();
  void CompleteZone();
  void CountGuards(u32 groupRef);
  void RecordInPosition(u32 ref);
  void Send(ZGEOM* target, const char* message, uword data);

  char m_flagName[NameSize] = {};
  s32 m_state = 0;
  s32 m_previousState = 0;
  u8 m_excluded = 0;
  const char* const* m_lookTable = nullptr;
  int m_lookCount = 0;
  s32 m_tableBase = SingleTableBase;
  u8 m_multiplayerTable = 0;
  u32 m_lookGroup = 0;
  u32 m_flagModel = 0;
  u32 m_pole = 0;
  u8 m_inclined = 0;
  ZVec3 m_hintPosition{};
  u32 m_cameraPosition = 0;
  u32 m_flagList = 0;
  ZVec3 m_ownPosition{};
  u32 m_osdObject = 0;
  u32 m_markerColour = NeutralColour;
  s32 m_markerIcon = 0;
  float m_markerAlpha = 0.0f;
  float m_alphaStep = AlphaStep;
  u8 m_raiseInProgress = 0;
  u32 m_raiser = 0;
  s32 m_guardCount = -1;
  InPosition m_inPosition[InPositionRecords];
};
