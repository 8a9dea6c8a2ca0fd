// Search lights. A group routine sits on a list whose members are spot lights; each light sweeps
// (its housing "SL_XX_Housing" and the light itself run their animations) while it sees nobody,
// and stops when a character of the player's side (team 0) stands in its cone, within its range
// and in clear view: an alarm sound plays at the light and the light's guards are sent the script
// event "Msg_EnemySeenHere" with the point where he was seen. A light works only while it is
// manned: with operators, at least one of them must be a live game actor. One light is examined
// per update, in turn.
//
// Every geom is kept as a GeomRef and resolved at each use: a character, operator or guard that is
// gone counts as none, an alarm sound that no longer resolves is forgotten.
//
// LWLightsOnOff (in the same files) switches one list of lights off and another on at level start
// when a mission variable is set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM;

// The data of "AddOperatorsToSL" and "AddGuardsToSL": the light, and a group of actors or one actor.
struct SearchLightActors {
  u32 spot = 0;
  u32 group = 0;
};

// One light of the group. Times are engine-clock seconds.
struct SearchLightRecord {
  SearchLightRecord();

  u32 light = 0;
  std::unique_ptr<REFTAB> targets;    // the characters the light sees now
  std::unique_ptr<REFTAB> operators;  // actors manning the light
  std::unique_ptr<REFTAB> guards;     // actors told of sightings
  std::unique_ptr<REFTAB> animated;   // the housing and the light
  float coneAngle = 0.0f;             // radians, the spot's fall-off angle times the cone scale
  float range = 0.0f;
  u32 lightGeom = 0;
  u32 alarmSound = 0;  // sound id of the alarm playing at this light; 0 none
  float quietTime = 0.0f;
  float nextAlarm = 0.0f;
  u8 sweeping = 0;
};

class ZLWSearchLightGroup : public ZRoutineBase {
 public:
  // Where the group publishes its list's GeomRef for the actor adders.
  static constexpr const char* PublishedName = "rSpotLightGroup";
  static constexpr const char* HousingPattern = "SL_XX_Housing";
  // The line of sight starts this far out along the beam.
  static constexpr float SightStart = 100.0f;

  ZLWSearchLightGroup();

  // m_fConeScale, the alarm sound, m_fAlarmTime.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // One record per member of the list; every light starts still. Publishes the list.
  void OnInit() override;
  // Examines the next light.
  void OnFrameUpdate() override;
  // "AddOperatorsToSL" and "AddGuardsToSL" (a ZMsgRecord<SearchLightActors>).
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  // Replaces the records; a count the list or the stream cannot hold fails the load and keeps them.
  bool LoadState(ZLoadGame* reader) override;

  int GetLightCount() const { return int(m_lights.size()); }
  // The record of the i-th light; null past the end.
  SearchLightRecord* GetLight(int index);
  int GetCurrentLight() const { return m_currentLight; }
  float GetAlarmTime() const { return m_alarmTime; }
  // Whether the light works: no operators, or at least one live game actor among them.
  static bool IsManned(SearchLightRecord& record);

 private:
  void RegisterMessages();
  std::unique_ptr<SearchLightRecord> MakeRecord(u32 lightRef) const;
  // The housing named after the light's name, then the light, go into the animated table; both
  // are told "StopAnim".
  void PutAnimatedGeomsIntoList(SearchLightRecord& record);
  void SendToAnimated(SearchLightRecord& record, u16 message);
  void SetSweeping(SearchLightRecord& record, bool sweeping);
  void StopAlarmSound(SearchLightRecord& record);
  void Examine(SearchLightRecord& record);
  // Whether the character's head can be seen along the beam from p (d its unit direction).
  bool Sees(const SearchLightRecord& record, const ZVec3& p, const ZVec3& d, const ZVec3& head) const;
  void Alarm(const ZVec3& head, SearchLightRecord& record);
  void AddActors(u16 message, const SearchLightActors& actors);
  std::unique_ptr<SearchLightRecord> LoadRecord(ZLoadGame* reader);
  // Fails the reader and answers false.
  static bool LoadFailed(ZLoadGame* reader);
  // now + m_fAlarmTime, in seconds.
  float AlarmDeadline() const;

  u32 m_characters = 0;
  s32 m_alarmSoundRef = 0;
  // Kept empty; saved for the saved game's layout.
  REFTAB m_spareTables[3]{{1, 0}, {1, 0}, {1, 0}};
  std::vector<std::unique_ptr<SearchLightRecord>> m_lights;
  s32 m_currentLight = 0;
  u8 m_spareByte = 0;
  float m_spareFloat = 0.0f;
  float m_alarmTime = 0.0f;
  float m_coneScale = 0.0f;

  u16 m_msgAddOperators = 0;
  u16 m_msgAddGuards = 0;
  u16 m_msgStopAnim = 0;
  u16 m_msgContinueAnim = 0;
};

class LWLightsOnOff : public ZRoutineBase {
 public:
  static constexpr float VisDistMultiplier = 0.5f;

  // m_rLightsOff, m_rLightsOn, the mission variable's name.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // With the mission variable set: the first list off, the second on, the characters' view
  // distance halved.
  void OnStart() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  bool IsFirstListOn() const { return m_firstListOn != 0; }

 private:
  // Every member of the list geom the reference names, switched; a geom that is no list is logged.
  void SwitchList(u32 listRef, bool on);

  u32 m_lightsOff = 0;
  u32 m_lightsOn = 0;
  std::string m_missionVar;
  u8 m_firstListOn = 1;
};
