// The timing of random dips, shared by the random volume of a sound source and the random pitch of
// a list of sources. Every Period seconds (counted in updates of dt seconds) a decision draws
// whether a fade starts (chance Probability); a fade lasts a drawn time between MinFade and MaxFade,
// rounded down to whole updates, and alternates between dipping by the depth and returning to the
// base. The owner supplies the value that fades and writes it where it belongs.
#pragma once

#include "engine/zstdlib/ztypes.h"

class DBREAD;
class ZLoadGame;
class ZSaveGame;

// The fade parameters as the properties give them, normalised: periods and fades not below 0, the
// longest fade not below the shortest.
struct ZRandomDipParams {
  float depth = 0.0f;
  float period = 0.0f;
  float probability = 0.0f;
  float minFade = 0.0f;
  float maxFade = 0.0f;

  // Limits the values as the properties are read.
  void Normalise();
};

struct ZRandomDip {
  s32 direction = 0;  // 0: the next fade returns to the base; 1: it dips
  s32 ticks = 1;      // updates since the last decision
  s32 fadeSteps = 0;  // updates since the fade began
  float fadeLength = -1.0f;
  float lastUpdate = 0.0f;  // seconds

  // The seconds since the last update at the time; the update counts (lastUpdate becomes now) only
  // when they exceed the minimum step, else 0 is answered.
  float Step(ZTime now, float minStep);
  // Whether a fade is under way at this update's dt.
  bool Fading(float dt) const { return float(fadeSteps) * dt <= fadeLength; }
  // The fade's progress factor: the elapsed decision time over the fade's length (1 for a fade of no
  // length, which then completes at once).
  float Progress(float dt) const;
  // The decision at the end of an update: true when a fade starts (the caller takes its start
  // value); the update count moves on either way.
  bool Decide(float dt, const ZRandomDipParams& params);
};

// The volume dip parameters of the properties in their order: DepthDb, Period, Probability,
// MinFade, MaxFade and the extra step (not below 0.01), which is answered.
float ReadVolumeDipParams(DBREAD* reader, ZRandomDipParams* params);
// The saved form of a volume dip, in this order: direction, base, a second volume (the fade start or
// the current volume), depth, Period, Probability, MinFade, MaxFade, update count, fade steps, the
// extra step, fade length and last update.
struct ZVolumeDipState {
  ZRandomDipParams params;
  ZRandomDip timing;
  float extraStep = 0.01f;
  float base = 1.0f;
  float second = 0.0f;

  void Save(ZSaveGame* writer) const;
  void Load(ZLoadGame* reader);
};

// The linear depth of a level in decibels: 1 - 10^(-|db|/20).
float LinearDepthOfDb(float db);
