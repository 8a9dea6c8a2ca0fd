// An enemy squad: the AI characters of one parent group (the key group, the squad's identity) and
// the targets they share. The squad's state is a record of fixed size that the game data stores by
// value in its squad array (ZLWSquadRecord); a ZLWSquad is a view over one record, made where it is
// used, and holds nothing of its own.
//
// Members and targets are kept as GeomRefs and resolved at each use, so a character deleted while
// listed is never reached: a target that no longer resolves, or whose character is dead, is out
// of action and leaves the list at the next sweep. Lists are appended at their count and emptied
// by moving the last entry into the freed place.
#pragma once

#include "LWBackground/zlwsquadrecord.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"

class ZGEOM;
class ZLWActor;

// Where a squad draws its debug lines: add (from, to, colour) answers a handle (0: none), move and
// remove take one. The default sink draws nothing and answers 0.
class ZLWSquadDebugLines {
 public:
  virtual ~ZLWSquadDebugLines() = default;
  virtual u32 AddLine(const ZVec3& from, const ZVec3& to, u32 colour) {
    return (void)from, (void)to, (void)colour, 0u;
  }
  virtual void MoveLine(u32 handle, const ZVec3& from, const ZVec3& to, u32 colour) {
    (void)handle, (void)from, (void)to, (void)colour;
  }
  virtual void RemoveLine(u32 handle) { (void)handle; }
};

class ZLWSquad {
 public:
  static constexpr int MaxMembers = ZLWSquadRecord::MaxMembers;
  static constexpr int MaxTargets = ZLWSquadRecord::MaxTargets;
  static constexpr u32 MemberLineColour = 0xFFFF00;
  static constexpr u32 TargetLineColour = 0xFF0000;
  // How far above the members and the squad's centre the lines and the centre lie.
  static constexpr float MemberLineHeight = 100.0f;
  static constexpr float CentreHeight = 200.0f;

  explicit ZLWSquad(ZLWSquadRecord& record) : m_record(record) {}

  // Appends the actor; a squad of 12 refuses it with a warning naming the actor. No duplicate check.
  bool AddMember(ZLWActor* actor);
  // The first entry naming the actor leaves; false when it is not a member.
  bool RemoveMember(ZLWActor* actor);
  int GetMemberCount() const { return m_record.members.count; }
  u32 GetMemberRef(int index) const {
    return InRange(index, m_record.members.count) ? m_record.members.entries[index] : 0;
  }
  // The member's actor; null past the count or when it no longer resolves.
  ZLWActor* GetMember(int index) const;

  // Offers a target character (its geom). One already listed is ignored; with 16 listed the
  // out-of-action ones go first, and if none went the offer is dropped with a warning.
  void AddTarget(ZGEOM* target);
  int GetTargetCount() const { return m_record.targets.count; }
  u32 GetTargetRef(int index) const {
    return InRange(index, m_record.targets.count) ? m_record.targets.entries[index] : 0;
  }
  // Removes every out-of-action target.
  void RemoveDeadTargets();
  // Whether the target is out of action: it no longer resolves, or it is a controllable character
  // that is dead.
  static bool IsOut(u32 targetRef);

  // The target the asker should fight, after the out-of-action ones have gone: one it sees before
  // one it does not, then the nearer, the earlier on an exact tie. Null (and *seen false) without
  // targets. seen may be null.
  ZGEOM* FindBestTarget(ZLWActor* asker, bool* seen);
  // The members' mean position raised by 200; (0, 200, 0) without members.
  void GetCentre(ZVec3* out) const;
  // With value > 0 draws (or moves) a yellow line between consecutive members and a red one from
  // the centre to each target; with value <= 0 removes every line. Out-of-action targets go first.
  void DebugDraw(float value);
  // The debug-line handles by slot (0: none).
  u32 GetMemberLine(int slot) const { return InRange(slot, MaxMembers) ? m_record.memberLines[slot] : 0; }
  u32 GetTargetLine(int slot) const { return InRange(slot, MaxTargets) ? m_record.targetLines[slot] : 0; }

  // Where every squad draws its debug lines; null restores the default sink.
  static void SetDebugLines(ZLWSquadDebugLines* lines);

 private:
  static bool InRange(int index, int count) { return index >= 0 && index < count; }
  static ZLWSquadDebugLines* DebugLines();
  // Draws, moves or removes the line of one handle slot.
  static void PlaceLine(u32* handle, bool wanted, const ZVec3& from, const ZVec3& to, u32 colour);

  ZLWSquadRecord& m_record;
};
