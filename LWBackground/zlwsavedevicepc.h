// The PC save device: keeps the player profiles as files in the user's documents folder and runs
// the quick save and quick load of a level for the file windows. One device is a member of each
// level's controller, made and ended with it.
//
// This much of it is what the level controller needs: the device knows whether its paths were
// made ready, and everything else is the save device's base behaviour.
#pragma once

#include "LWBackground/zlwsavedevice.h"

class ZLWSaveDevicePC : public ZLWSaveDevice {
 public:
  ZLWSaveDevicePC() = default;

  // Marks the device's paths ready; called at each level start and after a saved game is restored.
  void InitPaths() override;

  bool ArePathsReady() const { return m_pathsReady != 0; }

 private:
  s32 m_pathsReady = 0;
};
