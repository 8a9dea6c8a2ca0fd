// The whole engine on a damaged copy of a scene. The small sample scene is written once and the
// engine is brought up once (fuzzsmallscene.h); every input then damages one of its parts (the
// input's first byte picks which), loads the scene through the program's own path, draws two frames
// of it and puts the part back. Nothing but that one small scene's load and frames is paid for each
// input: the whole sample scene costs more than ten times as much a load, and the damage sweep of
// the program tests plays its damaged copies. A run costs a whole scene's swap; scene_texture_part
// feeds one part to a running scene, some ten times as many runs in the same seconds.
//
// After the part's index, the input is a list of edits (fuzzsmallscene.h).
#include <cstdint>

#include "engine/system/zsyscom.h"
#include "fuzz/fuzzsmallscene.h"

namespace {

// Two frames: damage that stops an object's drawing is met in the first, the second draws the scene
// without it.
constexpr int FramesRun = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SmallSceneFuzz;
  if (size < 1) return 0;
  Content& content = ContentOnce();
  ScenePlayer& player = PlayerOnce(content, FramesRun);
  FatalErrorHook = nullptr;
  const Part& part = content.parts[data[0] % content.parts.size()];
  WriteFile(part.path, Damaged(part.bytes, data + 1, size - 1));
  player.Play(SampleSmallScene::Name, FramesRun);
  WriteFile(part.path, part.bytes);
  TakeDownAtExit();
  return 0;
}

// The part's index and ten edits.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return SmallSceneFuzz::EngineRunOptions(argc, argv, "61");
}
