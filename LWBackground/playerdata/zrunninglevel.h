// The running level as the floors below the level controller see it: which level runs, its
// profile, the targets its objects count and the level's end. The player data owns this interface
// so that those floors never name the controller; the level controller (ZLWLevelController)
// implements it and defines the lookup of the running one.
#pragma once

#include "engine/zstdlib/ztypes.h"

class CPlayerProfile;
class ZGEOM;

class ZRunningLevel {
 public:
  // The level controller of the running scene's game data; null without one. Defined with the
  // controller (zlwlevelcontroller.cpp), the one floor that sees it is a ZRunningLevel.
  static ZRunningLevel* Get();

  // The level's name from the scene's name ("C02A").
  virtual const char* GetLevelName() const = 0;
  virtual bool IsMultiplayer() const = 0;
  // The profile the level plays with: missions, mission variables, statistics.
  virtual CPlayerProfile* GetProfile() = 0;
  // The demo number the "Demo" option gives; 0 without one.
  virtual s32 GetDemoNumber() const = 0;
  // Leaves the level for the front end.
  virtual void QuitLevel() = 0;
  // The sewer entrance the hero comes out at; null in multiplayer or when none applies.
  virtual ZGEOM* GetSewerController() = 0;

  // The level's target counters by kind 0-2: the next bit of a kind's flags, and each flag's
  // state. Another kind answers 0 and changes nothing.
  virtual s32 NextCounter(int kind) = 0;
  virtual bool GetTargetFlag(int kind, int bit) const = 0;
  virtual void SetTargetFlag(int kind, int bit, u8 on) = 0;

 protected:
  ~ZRunningLevel() = default;
};
