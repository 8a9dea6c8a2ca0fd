// The mode control of the in-game map: the per-player object that the default input action map polls
// every frame while it is in map mode. The map action opens or closes the in-game map and the menu
// action the in-game menu, in that order when both fired in one frame. It reaches the window
// coordinator as CModeControlIngameOptions does.
#pragma once

#include "LWBackground/cmodecontrolingameoptions.h"

class CModeControlMap : public CModeControlIngameOptions {
 public:
  static constexpr const char* ActivateMapAction = "TapActivateMap";

  explicit CModeControlMap(ZInputActions* actions) : CModeControlIngameOptions(actions) {}

  // The map action, then the menu action.
  void Update() override;
  // The in-game map for the owner's player; answers whether a window is up afterwards.
  virtual bool OpenMap();

  const char* GetActivateMapAction() const { return ActivateMapAction; }
};
