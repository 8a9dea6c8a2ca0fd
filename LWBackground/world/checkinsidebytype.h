// A trigger box for the characters of one team: every frame it takes the next character of the team
// from the level's entity tracker (the tracker on "TrackLinkObjects"; one character a frame, a new
// pass after the last) and, when that character has come into the box or gone out of it since it
// was last examined, sends the enter or the leave message. The messages go to the character (data:
// the box's GeomRef) or to the box's own geom (data: the character's GeomRef), and to a further
// receiver when one is named (data: the character's GeomRef).
//
// One inside flag per tracker index, so each entry and each exit is reported once. Characters the
// tracker skips (inactive, dead ones among them) keep their flag until they are examined again.
// Tracker indices from MaxTracked on have no flag: they are ignored, with one warning.
//
// Saved state: tracked count, iterator (int32 each), the 36 bytes of flags, enter and leave
// messages (16 bits each), team mask (32 bits), to-character switch (byte).
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class EntityTracker;
class ZLNKOBJ;

class CheckInsideByType : public ZRoutineBase {
 public:
  static constexpr int MaxTracked = 288;
  static constexpr int FlagWords = MaxTracked / 32;

  // Team id (kept as its bit), enter and leave messages, to-character switch, also-notify GeomRef.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // Finds the tracker; without one: "Warning: No EntityTracker" and no frame updates.
  void OnStart() override;
  // Activation looks the tracker up again, as the start does.
  void OnFlag(bool value) override;
  // Examines the next character of the team.
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  bool IsInside(int index) const {
    return index >= 0 && index < MaxTracked && (m_insideBits[index / 32] >> (index % 32)) & 1u;
  }
  u32 GetTeamMask() const { return m_teamMask; }
  s32 GetTrackedCount() const { return m_trackedCount; }
  s32 GetIterator() const { return m_trackIterator; }

 private:
  void FindTracker();
  EntityTracker* Tracker() const;
  // The message about the character to the receivers; nothing for message 0.
  void Notify(u16 message, ZLNKOBJ* character);

  u32 m_insideBits[FlagWords] = {};
  s32 m_trackedCount = 0;
  s32 m_trackIterator = -1;
  u8 m_toCharacter = 0;
  u16 m_msgEnter = 0;
  u16 m_msgLeave = 0;
  u32 m_teamMask = 0;
  u32 m_alsoNotify = 0;
  // The tracker's list (GeomRef); the tracker is looked up on it at each use.
  u32 m_trackList = 0;
  bool m_warnedIndex = false;
};
