// Jumps one character (as a rule the hero) through a list of position geoms of the level: each
// MoveHeroToNext places it at the next position, back to the first after the last, resets what
// depended on the old place (the hero's aiming view, the drawing state, the tracked characters'
// timers) and shows the position's name on the player's HUD. A debug key of the player's action map
// reaches the routine through the memory handle it publishes as "ObjectRepositionCharacter".
//
// Character and positions are kept as GeomRefs and resolved at each call, so a deleted geom reads
// as missing: a position that no longer resolves logs an error and the character stays put.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmat3.h"

class ZRepositionCharacter : public ZRoutineBase {
 public:
  static constexpr const char* PublishedName = "ObjectRepositionCharacter";

  ZRepositionCharacter();
  ~ZRepositionCharacter() override;
  // The routine published under PublishedName, taken back from its memory handle only when the
  // handle names one of the live routines of this class; null otherwise.
  static ZRepositionCharacter* Published();

  // The character's GeomRef (LONG), then the position table (GEOMREFTAB); the next index is 0.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Publishes the routine's memory handle under PublishedName.
  void OnInit() override;
  // The next index, the character and every position of the other routine (added to our own).
  void CopyFrom(ZEventBase* other) override;
  // Position table (its records), next index (s32), character (GeomRef).
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // Empties the position table.
  void OnDeinit() override;

  // Places the character at the next position of the list (see the file's head).
  void MoveHeroToNext();

  int GetPositionCount() { return m_positions.GetCount(); }
  s32 GetNext() const { return m_next; }
  u32 GetCharacterRef() const { return m_character; }

 private:
  // The HUD index of the player a character belongs to: the hero's player 1-4 as 0-3, else 0.
  static int PlayerIndexOf(ZGEOM* character);
  // The steps after a move that depend on where the character stood before.
  static void ResetAfterMove();
  static void PlaceCharacter(ZGEOM* character, const ZMat3& mat, const ZVec3& pos);

  REFTAB m_positions{1, 0};
  s32 m_next = 0;
  u32 m_character = 0;
};
