// One damaged texture part fed to a running scene: some ten times as many runs in CI's seconds as a
// whole scene's swap (scene_run) makes. The small scene is loaded once (fuzzsmallscene.h); each input
// damages its texture part and hands it to the renderer through the load's own step, its header
// check included: a part refused is one a load refuses, a part taken has its textures made on the
// recording device and the scene's next frames draw with them. Nothing is handed back: a part
// refused draws no frame, and the next part taken replaces every texture.
//
// The texture part is the one part a running scene can take again in place: the renderer releases
// the textures it has and makes the new part's, as at every load, and the scene's objects name
// textures by number only. The other parts are woven into the objects a load makes (the packed geoms
// and their names, the primitives checked against them, the collision read through the tree's
// groups, the animations started by routines): their damage needs a whole load, scene_run's.
//
// A failed check met while the part is taken ends the take as it ends a load (the load's hook
// throws), and one met in an object's drawing stops that object for the rest of the scene: either
// way the scene is then loaded again, whole, so no later input meets a scene an earlier one cut short.
//
// The input is a list of edits (fuzzsmallscene.h).
#include <cstdint>
#include <cstring>

#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"
#include "fuzz/fuzzsmallscene.h"

namespace {

// One frame draws with the damaged textures; a second follows only when the first stopped an
// object's drawing, to draw the scene without it before the scene is loaded again. A second frame
// after a clean one would draw the same textures through the records the first made, at the cost of
// a whole frame per run: the runs go to more inputs instead.
constexpr int FramesRun = 1;

enum class Take { Taken, Refused, Ended };

[[noreturn]] void EndTheTake() { throw ZSceneLoadAborted{CurrentFailedCheck()}; }

// A texture's draw records are tied to the texture they were made for: the draw bases let go of every
// record before new textures come, as at a load, where the scene before has let go of them all.
void FlushDrawBases() {
  for (ZRenderDraw* window = FirstRenderWindow(); window; window = NextRenderWindow(window))
    window->FlushDrawBase();
}

// Hands the part to the renderer in a block of engine memory, as a load reads it.
Take TakeTexturePart(const std::vector<u8>& bytes) {
  auto* block = static_cast<u8*>(EngineAlloc(bytes.empty() ? 1 : bytes.size()));
  if (!bytes.empty()) memcpy(block, bytes.data(), bytes.size());
  FlushDrawBases();
  FatalErrorHook = EndTheTake;
  Take take = Take::Ended;
  try {
    take = ZRenderBaseDll::TakeTexturePart(GetRenderModule(), block, u32(bytes.size())) ? Take::Taken
                                                                                        : Take::Refused;
  } catch (const ZSceneLoadAborted&) {
  }
  FatalErrorHook = nullptr;
  return take;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SmallSceneFuzz;
  Content& content = ContentOnce();
  ScenePlayer& player = PlayerOnce(content, FramesRun);
  FatalErrorHook = nullptr;
  const std::vector<u8>& whole = PartOf(content, ".tex").bytes;
  const int stoppedBefore = g_stoppedDrawings;
  const Take take = TakeTexturePart(Damaged(whole, data, size));
  if (take == Take::Taken) player.Run(FramesRun);
  const bool stopped = g_stoppedDrawings != stoppedBefore;
  if (stopped) player.Run(1);
  if (take == Take::Ended || stopped) player.Play(SampleSmallScene::Name, FramesRun);
  TakeDownAtExit();
  return 0;
}

// Ten edits.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return SmallSceneFuzz::EngineRunOptions(argc, argv, "60");
}
