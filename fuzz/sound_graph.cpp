// Sound graphs from arbitrary bytes. The block is checked whole when it is taken; whatever it says,
// the queries that follow (names, routes between every pair of rooms, connections) must stay
// inside the tables. Gates stand at fixed positions so routes are chosen without a scene.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/audio/soundengine/zsoundgraph.h"
#include "fuzz/fuzzenvironment.h"

namespace {

class PlacedGraph : public ZSoundGraph {
 protected:
  bool ExitGate(s32 exit, ZVec3* position, ZVec3* normal) override {
    *position = {float(exit), 1.0f, 0.0f};
    *normal = {0.0f, 1.0f, 0.0f};
    return true;
  }
};

void QueryGraph(PlacedGraph& graph) {
  const s32 rooms = std::min(graph.GetRoomCount() + 1, 24);
  SoundChainItem items[ZSoundGraph::MaxChainItems];
  s32 keys[ZSoundGraph::MaxChainItems];
  int count = 0;
  for (s32 a = -1; a < rooms; ++a) {
    for (s32 b = -1; b < rooms; ++b) {
      graph.FindPath(a, b, {0.0f, 0.0f, 0.0f}, items, keys, &count);
      if (count > ZSoundGraph::MaxChainItems) __builtin_trap();
      graph.DumpConnections(a, b, false);
      graph.DumpConnections(a, b, true);
    }
  }
  for (s32 exit = -1; exit <= graph.GetExitCount(); ++exit) graph.AdjustExit(exit, 0.0f);
  if (graph.SaveData().size() < ZSoundGraph::HeaderSize) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzCoreOnce();
  PlacedGraph graph;
  graph.SetData(data, u32(size));
  graph.FindName("door");
  ZSoundGraph::FindNameIndex("door", data, u32(size));
  graph.Initialize();
  QueryGraph(graph);
  return 0;
}
