// The sample's intro, written in the engine's formats: the two logo movies the engine plays before
// the intro scene (pictures drawn here, over a tone), and the intro scene itself, a film of three cuts
// that goes on to the front end's loader. Each cut shows its title while it plays, fading it in and
// out. The first cut cannot be skipped; Escape ends the second, and during the third the whole film.
#pragma once

#include <string>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

struct SampleIntro {
  // The engine plays the movies before a first scene whose name holds "LW-Intro".
  static constexpr const char* Scene = "LW-Intro";
  // The movies below the project's Data folder, in the order the engine plays them, with their
  // frame counts at 25 frames a second and the pitch of their tones.
  struct Movie {
    const char* file;
    int frames;
    double toneHertz;
  };
  static constexpr Movie Movies[] = {{"Movies/HWK.avi", 50, 440}, {"Movies/NVIDIA_TWIMTBP.avi", 25, 660}};
  static constexpr int MovieWidth = 320;
  static constexpr int MovieHeight = 240;

  // The film's cuts, each a length in film frames (25 a second) and the localized key of its title.
  struct Cut {
    float frames;
    const char* title;
    const char* text;
  };
  static constexpr Cut Cuts[] = {{50, "Intro/Sample/Presents", "The sample presents"},
                                 {150, "Intro/Sample/Title", "LarkspurWarden"},
                                 {150, "Intro/Sample/Begin", "Escape leads to the menu"}};
  // Where the titles stand in the menus' layout of 640 x 448 pixels until their fader places them.
  static constexpr ZVec3 TitleAt = {248, 200, 0};

  // Writes the movies and the intro scene below the project folder (made if missing); false when a
  // file could not be written.
  static bool Write(const std::string& projectFolder);
};
