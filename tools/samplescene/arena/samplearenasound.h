// The arena's sounds: the sample level's bank (the heroes' steps, pain and death, the rifle's shot,
// the window toolkit's sounds) without the yard's hum and buzz, and the match's announcer calls in
// the HUD's set, which the game controller plays on player 1's HUD: the start, the minute and the
// half minute left, the countdown, a bunker taken and each team's flag. Each call is a short chirp
// of its own pitch and length (16-bit mono PCM in the wave bank).
#pragma once

#include "tools/samplescene/common/samplelevelsound.h"

class SceneWriter;

struct SampleArenaSound {
  // The calls' names in the bank, each matching the announcer's pattern ("*BunkerTakeover*").
  static constexpr const char* StartupSound = "Hud_Startup";
  static constexpr const char* BunkerTakeoverSound = "Hud_BunkerTakeover";
  static constexpr const char* FlagWestlandSound = "Hud_Flag_Westland";
  static constexpr const char* FlagEastlandSound = "Hud_Flag_Eastland";

  // Writes the scene's three sound parts; the sets the heroes, the rifle and the HUDs are given.
  static SampleLevelSound::Given Describe(SceneWriter& scene);
};
