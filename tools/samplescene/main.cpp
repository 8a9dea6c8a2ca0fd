// Writes the sample content below the project folder named on the command line, one scene (or one
// part a scene needs) after the other as the table lists them.
#include <cstdio>
#include <string>

#include "tools/samplescene/arena/samplearena.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/films/sampleintro.h"
#include "tools/samplescene/films/sampletvstudio.h"
#include "tools/samplescene/frontend/samplecredits.h"
#include "tools/samplescene/frontend/sampleerrorscene.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/hub/samplehub.h"
#include "tools/samplescene/level/samplelevel.h"
#include "tools/samplescene/level/sampletutorialscript.h"
#include "tools/samplescene/scene/samplescene.h"

namespace {

struct SceneEntry {
  const char* name;  // as the error message names it
  bool (*write)(const std::string& projectFolder);
};

// Later entries may lean on what earlier ones wrote: keep the order.
constexpr SceneEntry Scenes[] = {
    {"the sample scene", [](const std::string& folder) { return SampleScene::Write(folder); }},
    {"the front end", SampleFrontEnd::Write},
    {"the error scene", SampleErrorScene::Write},
    {"the intro", SampleIntro::Write},
    {"the credits", SampleCredits::Write},
    {"the sample level", [](const std::string& folder) { return SampleLevel::Write(folder); }},
    {"the sample arena", [](const std::string& folder) { return SampleArena::Write(folder); }},
    {"the sample depot", SampleDepot::Write},
    {"the sample level as the hub's store", SampleLevel::WriteSubZone},
    {"the sample depot as the hub's depot", SampleDepot::WriteSubZone},
    {"the news that closes the hub's area",
     [](const std::string& folder) { return SampleTvStudio::Write(folder, SampleTvStudio::AreaTwoNews); }},
    {"the hub", SampleHub::Write},
    {"the tutorial", SampleLevel::WriteTutorial},
    {"the tutorial's script", SampleTutorialScript::Write},
    {"the news after the tutorial",
     [](const std::string& folder) { return SampleTvStudio::Write(folder, SampleTvStudio::EveningNews); }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <project folder>\n", argv[0]);
    return 2;
  }
  for (const SceneEntry& scene : Scenes) {
    if (!scene.write(argv[1])) {
      fprintf(stderr, "%s: could not write %s below %s\n", argv[0], scene.name, argv[1]);
      return 1;
    }
  }
  return 0;
}
