/*
 * Times random fades for an owner that holds the fading value. An update first asks Step for the
 * elapsed seconds, uses Fading and Progress to move its value, and ends with Decide, which may
 * start the next fade. The volume variant adds reading from decibels and a fixed save order.
 */
#include "engine/eventsbase/zrandomdip.h"

#include <algorithm>
#include <cmath>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zscalar.h"

namespace {

// The extra step is kept at least this long.
constexpr float MinExtraStep = 0.01f;

}  // namespace

void ZRandomDipParams::Normalise() {
  period = std::max(period, 0.0f);
  minFade = std::max(minFade, 0.0f);
  // The shortest fade is limited first because it is the floor here: a minimum of 2 with a maximum
  // of 1 gives 2 for both.
  maxFade = std::max(std::max(maxFade, 0.0f), minFade);
}

float ZRandomDip::Step(ZTime now, float minStep) {
  float dt = ZTimeToSeconds(ZTimeSub(now, ZTimeSecondsToTicks(lastUpdate)));
  // A skipped update leaves lastUpdate alone, so its time is counted in a later step.
  if (dt <= minStep) return 0.0f;
  lastUpdate = ZTimeToSeconds(now);
  return dt;
}

float ZRandomDip::Progress(float dt) const {
  return fadeLength > 0.0f ? float(ticks) * dt / fadeLength : 1.0f;
}

bool ZRandomDip::Decide(float dt, const ZRandomDipParams& params) {
  bool started = false;
  if (float(ticks) * dt >= params.period) {
    ticks = 0;
    // A chance of 0 never starts a fade, not even on a draw of exactly 0.
    if (params.probability > 0.0f && EngineRandomUnit() <= params.probability) {
      fadeSteps = 1;
      float length = params.minFade + EngineRandomUnit() * (params.maxFade - params.minFade);
      // Dividing by dt requires it to be above zero, so a 0 from Step must not get here. A drawn
      // length of 1.0 at a dt of 0.3 becomes 3 updates, or 0.9; a length shorter than dt becomes
      // 0.
      fadeLength = dt * float(TruncToInt32(length / dt));
      direction = direction == 0 ? 1 : 0;
      started = true;
    }
  }
  // This also runs after a reset, so the update following a decision sees a count of 1.
  ++ticks;
  return started;
}

// The sign of the level does not matter: 20 and -20 both give 1 - 0.1 = 0.9, and 0 gives no depth.
float LinearDepthOfDb(float db) { return 1.0f - std::pow(10.0f, -std::fabs(db) / 20.0f); }

float ReadVolumeDipParams(DBREAD* reader, ZRandomDipParams* params) {
  params->depth = LinearDepthOfDb(float(reader->GetFloat()));
  params->period = float(reader->GetFloat());
  params->probability = float(reader->GetFloat());
  params->minFade = float(reader->GetFloat());
  params->maxFade = float(reader->GetFloat());
  params->Normalise();
  return std::max(float(reader->GetFloat()), MinExtraStep);
}

void ZVolumeDipState::Save(ZSaveGame* writer) const {
  const ZRandomDipParams& p = params;
  writer->Write(timing.direction)->Write(base)->Write(second)->Write(p.depth)->Write(p.period);
  writer->Write(p.probability)
      ->Write(p.minFade)
      ->Write(p.maxFade)
      ->Write(timing.ticks)
      ->Write(timing.fadeSteps);
  writer->Write(extraStep)->Write(timing.fadeLength)->Write(timing.lastUpdate);
}

// The reads must keep the exact order of Save, since the values carry no names.
void ZVolumeDipState::Load(ZLoadGame* reader) {
  ZRandomDipParams& p = params;
  reader->Read(&timing.direction);
  for (float* value : {&base, &second, &p.depth, &p.period, &p.probability, &p.minFade, &p.maxFade})
    reader->Read(value);
  reader->Read(&timing.ticks);
  reader->Read(&timing.fadeSteps);
  for (float* value : {&extraStep, &timing.fadeLength, &timing.lastUpdate}) reader->Read(value);
}
