// The level's speech governor: one routine on a group of the level. Every actor asks it before it
// speaks a speech category; it answers from a table of when each category was last spoken and how
// long it must rest, kept per team column, so that one side does not repeat the same kind of line
// too often. It also plays one on-screen line after a delay on behalf of an actor.
//
// Nothing of the table is saved: a reset (level start) and a load both set it up afresh. The
// pending line keeps its actor as a GeomRef (an actor gone when the line falls due gets nothing) and
// a copy of its name key.
// Categories run 0-97; a category outside that range is refused with a warning.
#pragma once

#include <initializer_list>

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"

class ZLWActor;

class ZGROUP_CharacterControl : public ZRoutineBase {
 public:
  static constexpr int CategoryCount = 98;
  static constexpr int ColumnCount = 3;
  // The scene value that names the geom the routine is on, and the routine's short name there.
  static constexpr const char* PublishedName = "Character_Controller";
  static constexpr const char* RoutineName = "CharacterControl";

  // Publishes the owner geom and sets the table up.
  void OnInit() override;
  // Sets the table up again: the table is never saved.
  bool LoadState(ZLoadGame* reader) override;
  // Counts a pending line's delay down; plays it once the delay has run out.
  void OnFrameUpdate() override;

  // Whether the team may speak the category now; an accepted line is entered as spoken now.
  bool CanSpeak(s32 category, s32 teamId);
  // The actor plays the line on screen once the delay has passed; replaces a pending line.
  void SpeakLater(ZLWActor* actor, s32 category, s32 delayMs, const char* nameKey);

  // The default intervals and times, t being the engine time now.
  void ResetTable();
  // The cell's values in seconds, for the tests; 0 for a cell outside the table.
  float GetInterval(s32 category, s32 column) const;
  bool HasPendingLine() const { return m_pendingDelay > 0 || m_pendingActor != 0; }

  // The column of a team: 0-2 their own, any other (the multiplayer teams) 1.
  static int ColumnOf(s32 teamId) { return teamId >= 0 && teamId < ColumnCount ? int(teamId) : 1; }

 private:
  struct Cell {
    ZTime lastSpoken;
    ZTime interval;
  };
  static bool ValidCategory(s32 category);
  void SetCell(s32 category, int column, float interval);
  void SetCells(s32 category, std::initializer_list<int> columns, float interval);
  void SetLast(s32 category, std::initializer_list<int> columns, ZTime when);
  void Publish();
  void PlayPendingLine();

  Cell m_table[CategoryCount][ColumnCount] = {};
  ZTime m_earliest = 0;
  u32 m_pendingActor = 0;
  s32 m_pendingCategory = 0;
  s32 m_pendingDelay = 0;
  // A copy of the name key: the caller's text need not outlive the delay.
  char m_pendingKey[64] = {};
  bool m_pendingHasKey = false;
};
