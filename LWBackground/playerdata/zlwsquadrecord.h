// What the game data keeps of an enemy squad: the key group (the parent group of its characters, the
// squad's identity; 0 for an empty slot), its members and the targets they share, all as GeomRefs,
// and the handles of the squad's debug lines. The game data stores one record a squad by value and
// saves the key group and the two lists; the handles live only while the scene runs. What a squad
// does with its characters is ZLWSquad's (characters), a view over one record.
#pragma once

#include "engine/enginedata/zgamedatalist.h"
#include "engine/zstdlib/ztypes.h"

struct ZLWSquadRecord {
  static constexpr int MaxMembers = 12;
  static constexpr int MaxTargets = 16;

  ZCountedArray<u32, MaxMembers> members;
  u32 keyGroup = 0;
  ZCountedArray<u32, MaxTargets> targets;
  // Debug-line handles by slot (0: none): member slot i holds the line from member i-1 to member i,
  // target slot i the line from the centre to target i.
  u32 memberLines[MaxMembers] = {};
  u32 targetLines[MaxTargets] = {};
};
