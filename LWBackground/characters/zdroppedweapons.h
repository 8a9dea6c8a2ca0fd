// The weapons lying loose in a multiplayer level, as the characters see them: they hand over what
// they throw down, to vanish after a while, and take out what they pick up. The characters own this
// interface so that they never name the multiplayer floor; its weapon recycle list
// (MP_WeaponRecycleList) implements it and defines the lookup of the scene's list.
#pragma once

class ZGEOM;

class ZDroppedWeapons {
 public:
  // The list the running scene published; null while there is none.
  static ZDroppedWeapons* OfScene();

  // Lists the weapon to vanish after the level's delay; false (the weapon stays) when the list is
  // full.
  virtual bool Add(ZGEOM* weapon) = 0;
  // With emptyEntries false: takes out the weapon's first entry (nothing when it is not listed).
  // With emptyEntries true: takes out every emptied entry.
  virtual void Remove(ZGEOM* weapon, bool emptyEntries) = 0;

 protected:
  ~ZDroppedWeapons() = default;
};
