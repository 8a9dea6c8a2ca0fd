// The news films on the TV studio's text layer: the evening news after the tutorial, which closes
// area 1 and leads to the hub of area 2, and the news that closes area 2, the sample's last area,
// which leads to the credits film and so back to the front end.
// Each is a film of one cut: as it starts, the layer takes the film's texts (its movie cut) and
// shows the ticker, which scrolls leftwards; the reporter's name and the story's description fade
// in, then the three lines of the report, which fade out again before the cut ends. The channel's
// logo fades in at the screen's upper left as the cut starts and out with the report's description;
// dust specks lie over it all (SampleFilmGrain). When the cut has ended the film leaves for the scene
// that follows it. Escape, pressed and released, skips it at once.
//
// The layer's objects are window objects of a window system of their own; the layer's cameras and
// studio sets are not named, so the toolkit's camera draws them.
#pragma once

#include <string>

#include "engine/zstdlib/ztypes.h"
#include "tools/samplescene/common/samplenames.h"

struct SampleTvStudio {
  // One broadcast: where it stands, the layer's section of its texts, its texts and what follows.
  struct Broadcast {
    const char* scene;  // the scene the level controller asks for as it leaves for the film
    s32 movieCutId;     // the layer's section, "MovieCuts/" + cut + "/"
    const char* cut;
    // The texts, in English. Short: the layer puts them 67 pixels of the design grid from the
    // screen's right edge.
    const char* reporter;
    const char* description;
    const char* lines[3];
    const char* ticker;
    const char* next;  // the scene the film leads to
  };
  // The films' scenes.
  static constexpr const char* Scene = "Cutscenes\\MovieCuts\\LW_MC01B\\Loader";
  static constexpr const char* AreaTwoScene = "Cutscenes\\MovieCuts\\LW_MC02\\Loader";
  // After the tutorial ("MC01B").
  static constexpr Broadcast EveningNews = {
      Scene,
      1,
      "MC01B",
      "M. Quill",
      "News",
      {"Fighting reached the valley", "Wardens hold the camp road", "More after the break"},
      "Border closed  -  convoys stopped at the depot  -  ",
      SampleHubNames::HubLoader};
  // After the last sub-zone of area 2 ("MC02").
  static constexpr Broadcast AreaTwoNews = {
      AreaTwoScene,
      2,
      "MC02",
      "M. Quill",
      "Late news",
      {"The depot has fallen", "The valley road is open", "The wardens go home"},
      "Depot taken  -  convoys roll again  -  ",
      SampleCreditsNames::FilmScene};
  // The cut's length in film frames (25 a second).
  static constexpr float Frames = 300;
  // The objects the tests look for.
  static constexpr const char* ReporterName = "Reporter";
  static constexpr const char* FirstLineName = "TextLine0";
  static constexpr const char* TickerName = "Ticker";
  // The channel's logo in the screen's upper left, shown while the report runs.
  static constexpr const char* LogoName = "ChannelLogo";

  // Writes the film's scene below the project folder; false when a file could not be written.
  static bool Write(const std::string& projectFolder, const Broadcast& film);
};
