// One bunker of a king-of-the-hill level. Every frame it counts the living characters of each
// multiplayer team (ids 3-6) inside its zone (the zone box, else its own geom, grown by 10 units on
// every side); the team with most occupants becomes the owner, ties going to the owner and then to
// the lower team id. Each new owner is reported once: "MSG_MP_BUNKERCONTROL" under its own name to
// the bunker's geom (a script event with the team id) and to the geom named "GameController" (an
// MPObjectTeam record). It also keeps the bunker's spawn-point list and answers its position.
//
// Saved record: owner (int32), the four occupant counts (int32), the four players' GeomRefs. A load
// reads the properties again, so the owner is reported again at the next update.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM;

class MP_CheckInsideHill : public ZRoutineBase {
 public:
  static constexpr int Teams = 4;
  static constexpr s32 FirstTeam = 3;
  static constexpr float ZoneMargin = 10.0f;

  // The zone box (GeomRef) and the spare time.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  void OnStart() override;
  void CopyFrom(ZEventBase* other) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;

  // The owner (index 0-3, -1: none) after a frame with the counts: the lowest team whose count is
  // above 0 and above every count before it takes the bunker when there is no owner or it has
  // strictly more occupants than the owner.
  static s32 ChooseOwner(const s32 (&counts)[Teams], s32 owner);
  // Whether the point (in the zone's frame) lies in the box of the half size grown by the margin.
  static bool InsideZone(const ZVec3& point, const ZVec3& halfSize);

  s32 GetOwner() const { return m_owner; }
  s32 GetOccupants(int team) const { return m_occupants[team]; }
  u32 GetSpawnList() const { return m_spawnList; }
  bool OwnerSent() const { return m_ownerSent != 0; }

 private:
  void RegisterMessages();
  ZGEOM* Zone() const;
  void CountOccupants();
  // Counts a character standing in the zone when it is alive and of a multiplayer team.
  void CountCharacter(ZGEOM* character);
  void ReportOwner();

  u32 m_spawnList = 0;
  u32 m_zone = 0;
  float m_spareTime = 0.0f;
  s32 m_occupants[Teams] = {};
  u32 m_players[Teams] = {};
  u16 m_bunkerControl = 0;
  u16 m_setSpawnList = 0;
  u16 m_getSpawnList = 0;
  u16 m_getBunkerPos = 0;
  s32 m_owner = -1;
  u8 m_ownerSent = 0;
  ZGEOM* m_gameController = nullptr;
};
