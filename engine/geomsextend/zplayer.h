// The player character, the base of the game's playable characters. Kept to the least its users
// ask of it until the characters are built: a class of its own that routines recognise through
// IsKindOf, with the linked object's neutral answers.
#pragma once

#include "engine/geomsextend/zlnkwhands.h"

class ZPlayer : public ZLNKWHANDS {
 public:
  static constexpr u32 TypeId = 0x80200014;

  ZPlayer(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLNKWHANDS(info, name, node) {}
};
