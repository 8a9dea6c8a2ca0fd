// The film after the tutorial, which closes area 1: the evening news on the TV studio's text layer.
// A film of one cut: as it starts, the layer takes the film's texts (its movie cut, "MC01B") and
// shows the ticker, which scrolls leftwards; the reporter's name and the story's description fade
// in, then the three lines of the report, which fade out again before the cut ends. The channel's
// logo fades in at the screen's upper left as the cut starts and out with the report's description;
// dust specks lie over it all (SampleFilmGrain). When the cut has
// ended the film leaves for the hub of area 2. Escape, pressed and released, skips it at once.
//
// The layer's objects are window objects of a window system of their own; the layer's cameras and
// studio sets are not named, so the toolkit's camera draws them.
#pragma once

#include <string>

#include "engine/zstdlib/ztypes.h"

struct SampleTvStudio {
  // The scene the level controller asks for as it leaves for "MC01B".
  static constexpr const char* Scene = "Cutscenes\\MovieCuts\\LW_MC01B\\Loader";
  static constexpr s32 MovieCutId = 1;
  static constexpr const char* Section = "MovieCuts/MC01B/";
  // The cut's length in film frames (25 a second).
  static constexpr float Frames = 300;
  // The objects the tests look for.
  static constexpr const char* ReporterName = "Reporter";
  static constexpr const char* FirstLineName = "TextLine0";
  static constexpr const char* TickerName = "Ticker";
  // The channel's logo in the screen's upper left, shown while the report runs.
  static constexpr const char* LogoName = "ChannelLogo";
  // The texts, in English.
  // Short: the layer puts them 67 pixels of the design grid from the screen's right edge.
  static constexpr const char* ReporterEn = "M. Quill";
  static constexpr const char* DescriptionEn = "News";
  static constexpr const char* LinesEn[3] = {"Fighting reached the valley", "Wardens hold the camp road",
                                             "More after the break"};
  static constexpr const char* TickerEn = "Border closed  -  convoys stopped at the depot  -  ";

  // Writes the film's scene below the project folder; false when a file could not be written.
  static bool Write(const std::string& projectFolder);
};
