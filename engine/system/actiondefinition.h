// One action's override as the controls file gives it: the keys that must be down, the keys that
// must be up, the activation, and for groups and sequences their members.
#pragma once

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

struct ActionDefinition {
  static constexpr int MaxKeys = 4;

  zstring name;
  s32 keys[MaxKeys] = {-1, -1, -1, -1};     // global node indices; -1 ends the list
  s32 notKeys[MaxKeys] = {-1, -1, -1, -1};  // nodes that must be up
  u8 noActivation = 0;                      // 1: the mapping gave no activation, the action keeps its own
  s32 activation = 0;
  u8 isGroup = 0;
  u8 isSequence = 0;
  // The dependency action (mapping), the member list (group: names joined by "+"; sequence: node
  // names joined by ">").
  zstring dependency;
  zstring notDependency;
  // The action map the definition applies to; empty: the action found by name in any map.
  zstring mapName;
};
