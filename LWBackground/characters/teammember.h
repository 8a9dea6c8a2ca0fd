// A character's team record: its team id, a role scripts set, and the two masks derived from the
// team id that say which teams it is hostile to and which team it belongs to. Every character of
// the game (actor and hero) owns one, hung in its linked object's team-record pointer; whoever asks
// whether another character is an enemy reads these masks.
//
// Team 0 is the player's side, team 1 the enemies, teams 3-7 the multiplayer teams (each hostile
// to all the others), team 2 is hostile to nobody. The masks are recomputed only when the team is
// set, so a role change takes effect at the next SetTeam. The saved form is four 32-bit words:
// team id, role, hostile mask, own-team mask; a load takes them as they stand.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZLNKOBJ;
class ZLoadGame;
class ZSaveGame;

class TeamMember {
 public:
  // The role a hero gives its own record.
  static constexpr s32 RoleHero = 4;
  // A role that leaves the record hostile to nobody.
  static constexpr s32 RolePeaceful = 3;
  static constexpr u32 SavedBytes = 16;

  TeamMember(ZLNKOBJ* owner, s32 teamId);

  ZLNKOBJ* GetOwner() const { return m_owner; }
  s32 GetTeamId() const { return m_teamId; }
  // Sets the team and recomputes both masks.
  void SetTeam(s32 teamId);
  s32 GetRole() const { return m_role; }
  void SetRole(s32 role) { m_role = role; }
  u32 GetHostileMask() const { return m_hostileMask; }
  u32 GetOwnTeamMask() const { return m_ownTeamMask; }
  // A hero in a multiplayer game sets its own masks.
  void SetHostileMask(u32 mask) { m_hostileMask = mask; }
  void SetOwnTeamMask(u32 mask) { m_ownTeamMask = mask; }
  // The masks from the team id and the role.
  void UpdateMasks();
  // Whether this record is hostile to characters of the team (false for a team outside 0-31).
  bool IsHostileTo(s32 teamId) const { return TeamBit(teamId) & m_hostileMask; }
  // The mask bit of a team; 0 outside 0-31.
  static u32 TeamBit(s32 teamId) { return teamId >= 0 && teamId < 32 ? 1u << teamId : 0u; }

  void Save(ZSaveGame* writer) const;
  void Load(ZLoadGame* reader);

  // Whether the record's character is out of action: a controllable character that is dead.
  static bool IsOut(const TeamMember* member);

 private:
  ZLNKOBJ* m_owner;
  s32 m_teamId = 0;
  s32 m_role = 0;
  u32 m_hostileMask = 0;
  u32 m_ownTeamMask = 0;
};
