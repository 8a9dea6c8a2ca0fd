// Writes the sample content below the project folder named on the command line: the sample scene,
// the front end, the scenes that lead from it to the level, the error scene, the intro, the credits, the
// level, the multiplayer arena, the depot, the hub and the tutorial.
#include <cstdio>

#include "tools/samplescene/arena/samplearena.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/films/samplecredits.h"
#include "tools/samplescene/films/sampleintro.h"
#include "tools/samplescene/frontend/sampleerrorscene.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/hub/samplehub.h"
#include "tools/samplescene/level/samplelevel.h"
#include "tools/samplescene/level/sampletutorial.h"
#include "tools/samplescene/scene/samplescene.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <project folder>\n", argv[0]);
    return 2;
  }
  if (!SampleScene::Write(argv[1])) {
    fprintf(stderr, "%s: could not write the sample scene below %s\n", argv[0], argv[1]);
    return 1;
  }
  if (!SampleFrontEnd::Write(argv[1])) {
    fprintf(stderr, "%s: could not write the front end below %s\n", argv[0], argv[1]);
    return 1;
  }
  if (!SampleErrorScene::Write(argv[1])) {
    fprintf(stderr, "%s: could not write the error scene below %s\n", argv[0], argv[1]);
    return 1;
  }
  if (!SampleIntro::Write(argv[1])) {
    fprintf(stderr, "%s: could not write the intro below %s\n", argv[0], argv[1]);
    return 1;
  }
  if (!SampleCredits::Write(argv[1])) {
    fprintf(stderr, "%s: could not write the credits below %s\n", argv[0], argv[1]);
    return 1;
  }
  if (!SampleLevel::Write(argv[1])) {
    fprintf(stderr, "%s: could not write the sample level below %s\n", argv[0], argv[1]);
    return 1;
  }
  if (!SampleArena::Write(argv[1])) {
    fprintf(stderr, "%s: could not write the sample arena below %s\n", argv[0], argv[1]);
    return 1;
  }
  if (!SampleDepot::Write(argv[1])) {
    fprintf(stderr, "%s: could not write the sample depot below %s\n", argv[0], argv[1]);
    return 1;
  }
  if (!SampleHub::Write(argv[1])) {
    fprintf(stderr, "%s: could not write the hub below %s\n", argv[0], argv[1]);
    return 1;
  }
  if (!SampleTutorial::Write(argv[1])) {
    fprintf(stderr, "%s: could not write the tutorial below %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
