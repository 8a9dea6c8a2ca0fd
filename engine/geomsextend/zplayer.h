// The player character, the base of the game's playable characters. Kept to the least its users
// ask of it until the characters are built: a class of its own that routines recognise through
// IsKindOf, with the linked object's neutral answers.
#pragma once

#include "engine/geomsextend/zlnkwhands.h"

class ZPlayer : public ZLNKWHANDS {
 public:
  static constexpr u32 TypeId = 0x80200014;

  // The value of the control flags after construction; actors do not hear the footsteps of a player
  // while it is set.
  static constexpr u32 ControlInitial = 0x100;

  ZPlayer(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLNKWHANDS(info, name, node) {}

  // The control flag word its control source writes every frame.
  virtual u32 GetControlFlags() { return m_controlFlags; }
  void SetControlFlags(u32 flags) { m_controlFlags = flags; }

 private:
  u32 m_controlFlags = ControlInitial;
};
