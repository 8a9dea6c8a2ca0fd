// Visibility adoption: at the level's set-up, every room inside the listed groups (nested rooms
// too) takes its visibility from the room that carries the routine, which then leaves. Only a room
// at the world's origin, unrotated, hands its visibility on; any other stays attached and changes
// nothing.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class REFTAB;
class ZGROUP;
class ZROOM;

class ZROOM_AdoptVisibility : public ZRoutineBase {
 public:
  static constexpr int GroupRecords = 8;

  ZROOM_AdoptVisibility();
  ~ZROOM_AdoptVisibility() override;

  // The groups (a geom reference table).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Hands the owner room's visibility to the rooms of the groups and asks to be removed; nothing
  // (and the routine stays) when the owner room is moved or turned. A copy has no groups.
  void OnInit() override;

  REFTAB* GetGroups() const { return m_groups; }

 private:
  // Whether the room sits at the world's origin with the identity rotation.
  static bool IsAtOrigin(ZROOM* room);
  // Every room in the group's subtree (the group's own node first) adopts the room's visibility.
  static void AdoptInGroup(ZGROUP* group, ZROOM* room);

  REFTAB* m_groups;
};
