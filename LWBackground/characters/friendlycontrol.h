// Steers friendlies by hand: on its timer, the position key (numeric keypad 3) sends the routine's
// own geom the next marker of a group of positions as a "Friendly_Position" script event {marker's
// world x, y, z}, and the follow key (F11) the next character of a group of friendlies as a
// "Friendly_Follow" script event {friendly's GeomRef}. Both travel as "ScriptEvent"; the geom's
// script receives them. Each key walks its group's children in order and starts over after the
// last; an empty group sends nothing.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class FriendlyControl : public ZRoutineBase {
 public:
  // DirectInput scan codes of the two keys.
  static constexpr int PositionKey = 0x51;
  static constexpr int FollowKey = 0x57;

  // The GeomRefs of the marker group and of the friendly group (LONG each), resolved at once.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // A press of the position key sends the next position, then a press of the follow key the next
  // friendly.
  void OnTimer() override;
  // The two group references, the two resolved groups' references and the two cursors.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // The child of the group after the previous one; the first child when previous is 0, the last
  // child or no longer a child; 0 for an empty or missing group.
  static u32 NextInGroup(ZGEOM* group, u32 previous);
  void SendPosition();
  void SendFollow();

  u32 GetLastMarker() const { return m_lastMarker; }
  u32 GetLastFriendly() const { return m_lastFriendly; }

 private:
  void Resolve();

  u32 m_markerGroupRef = 0;
  u32 m_friendGroupRef = 0;
  u32 m_markerGroup = 0;
  u32 m_friendGroup = 0;
  u32 m_lastMarker = 0;
  u32 m_lastFriendly = 0;
};
