// The sewer opener: the routine the level data gives to the group of a level's manholes. It
// enters every manhole (an entrance geom, an animated part whose name ends in its two-digit sewer
// number) in the game data's open-sewer list, in data order, and publishes itself as the level's
// "SewerController" (its memory handle in the scene's values: the last opener to initialise
// wins). The hero's manhole state calls OpenMenu when the hero has climbed in; the level
// controller opens the entrance the hero comes back through.
//
// The list is saved with the game data: a load does not enter the entrances again. The list holds
// ZLWGameData::MaxOpenSewers entries; a further entrance is refused with a warning.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

struct ZLWOpenSewer;

class OpenSewer : public ZRoutineBase {
 public:
  static constexpr const char* PublishedName = "SewerController";
  static constexpr const char* MenuName = "rSEWERMENU";
  // The frame an opened entrance's animation jumps to.
  static constexpr uword OpenFrame = 1000;

  // Registers the message name "OpenSewer".
  OpenSewer();
  // Its records leave the game data's list.
  ~OpenSewer() override;

  // The entrance references of the data block (a reference table, or references one after the
  // other) join the game data's list, unless a saved game is being loaded.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Publishes itself under PublishedName.
  void OnInit() override;

  // The hero went down the entrance: the level controller stores where, then, unless another
  // window is open already, the game and its sounds pause and the sewer menu opens.
  void OpenMenu(u32 entranceRef);
  // The entrance geom's animation jumps to OpenFrame and the record counts as open.
  void OpenEntrance(ZLWOpenSewer* record);

  // The opener a published handle names; null for a handle of anything else.
  static OpenSewer* FromHandle(REF handle);

 private:
  void AddEntrance(u32 ref);
};
