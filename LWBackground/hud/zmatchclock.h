// A multiplayer match's clocks as the HUD shows them: the match time and the team timers' rules,
// and a hero's team's time left. The HUD owns this interface so that it never names the
// multiplayer floor; the game controller (MP_GameController) implements it, publishes its handle
// under PublishedName and defines the lookup by handle.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZLWHERO;

class ZMatchClock {
 public:
  static constexpr const char* PublishedName = "GameController_Rout";

  // The clock a handle published under PublishedName names; null for any other handle.
  static ZMatchClock* FromHandle(u32 handle);

  virtual s32 GetGameType() const = 0;
  virtual float GetMatchTime() const = 0;
  virtual bool TeamTimersOn() const = 0;
  virtual bool MatchTimerOn() const = 0;
  // The hero's team's time left and whether the team holds the map; false (outputs unchanged) when
  // the hero is in no team.
  virtual bool GetHeroTeamClock(ZLWHERO* hero, float* timeLeft, bool* controlsMap) = 0;

 protected:
  ~ZMatchClock() = default;
};
