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
  // What the HUD shows of a hero's team.
  struct TeamState {
    float timeLeft = 0.0f;
    bool controlsMap = false;
    s32 points = 0;
  };
  // The hero's team's time left, whether the team holds the map and its points; false (the state
  // unchanged) when the hero is in no team.
  virtual bool GetHeroTeamState(ZLWHERO* hero, TeamState* state) = 0;

 protected:
  ~ZMatchClock() = default;
};
