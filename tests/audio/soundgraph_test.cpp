// The sound graph: the checks of its outside block, name lookup, route choice between rooms,
// connection queries and exit openness. Gates are stood in by positions the test places.
#include <cstring>

#include "engine/audio/soundengine/zsoundgraph.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/audio/audiotestsupport.h"
#include "tests/audio/soundgraphwriter.h"
#include "tests/common/lwtest.h"

namespace {

// Exits stand at x = 100 x (index + 1), facing +x.
class PlacedGraph : public ZSoundGraph {
 protected:
  // Replaces the lookup of real gates, so route choice can be tested without a scene. Exit 0 is at
  // x = 100, exit 1 at 200 and exit 2 at 300, and a listener at the origin is nearest to exit 0.
  bool ExitGate(s32 exit, ZVec3* position, ZVec3* normal) override {
    *position = {100.0f * float(exit + 1), 0.0f, 0.0f};
    *normal = {1.0f, 0.0f, 0.0f};
    return true;
  }
};

// Two rooms joined by exit 0 ("door"), routes stored under room 0.
GraphWriter TwoRooms(float openness) {
  // A room entry is a route count and a first route, so {1, 0} gives room 0 the single route. A
  // route is kind, destination room and exit, and the number beside a name is an exit or room
  // index.
  GraphWriter w;
  w.exits = {openness};
  w.rooms = {{1, 0}, {0, 0}};
  w.routes = {GraphWriter::Route(0, 1, 0)};
  w.names = {{"Door", 0}, {"Hall", 1}};
  return w;
}

// The log channel the graph reports through, captured.
class SoundGraphTest : public ::testing::Test {
 protected:
  // Members are constructed in order, so the log capture exists before the core and outlasts it.
  LogCapture log;
  CoreEnvironment core;
};

// SetData merely supplies the bytes. The checks run in Initialize, whose result is returned so
// that a test can assert on it.
bool Install(ZSoundGraph& graph, const GraphWriter& writer) {
  const std::vector<u8> block = writer.Block();
  graph.SetData(block.data(), u32(block.size()));
  return graph.Initialize();
}

// The two arrays run in parallel: keys[i] belongs to items[i], and count tells how many entries
// are filled.
struct Path {
  bool found;
  int count;
  SoundChainItem items[ZSoundGraph::MaxChainItems];
  s32 keys[ZSoundGraph::MaxChainItems];
};

Path FindPath(ZSoundGraph& graph, s32 a, s32 b) {
  // Starts zeroed, so a path that was not found has defined contents.
  Path path{};
  path.found = graph.FindPath(a, b, {0.0f, 0.0f, 0.0f}, path.items, path.keys, &path.count);
  return path;
}

TEST_F(SoundGraphTest, AnOpenDoorGivesOcclusionAndObstructionAClosedOneOcclusionOnly) {
  PlacedGraph graph;
  ASSERT_TRUE(Install(graph, TwoRooms(0.5f))) << log.text();
  // Asked from room 1 to room 0 although the route is stored under room 0, so a route serves both
  // directions.
  Path open = FindPath(graph, 1, 0);
  ASSERT_TRUE(open.found);
  ASSERT_EQ(open.count, 2);
  EXPECT_EQ(open.items[0].kind, ZSoundGraph::ITEM_OCCLUSION);
  EXPECT_EQ(open.items[1].kind, ZSoundGraph::ITEM_OBSTRUCTION);
  EXPECT_FLOAT_EQ(open.items[1].parameter, 1.0f);
  // The value of an occlusion item is an exit index, not the openness, so a later change of the
  // exit needs no new path.
  EXPECT_FLOAT_EQ(graph.GetOpenness(open.items[0].value), 0.5f);

  graph.AdjustExit(0, 0.0f);
  Path closed = FindPath(graph, 0, 1);
  ASSERT_TRUE(closed.found);
  ASSERT_EQ(closed.count, 1);
  EXPECT_EQ(closed.items[0].kind, ZSoundGraph::ITEM_OCCLUSION);
}

TEST_F(SoundGraphTest, OfEqualRoutesTheLaterWinsAndWhenAllAreClosedTheNearest) {
  PlacedGraph graph;
  GraphWriter w;
  // Exit 2 is closed, which rules out the pair route (1, 2). The two plain routes tie at 0.7 and
  // the later one, through exit 1, is taken. Once those are closed too, distance decides and exit
  // 0 at x = 100 wins.
  w.exits = {0.7f, 0.7f, 0.0f};
  w.pairs = {{1, 2}};
  w.rooms = {{3, 0}, {0, 0}};
  w.routes = {GraphWriter::Route(0, 1, 0), GraphWriter::Route(0, 1, 1), GraphWriter::Route(1, 1, 0)};
  ASSERT_TRUE(Install(graph, w));
  EXPECT_EQ(FindPath(graph, 0, 1).items[0].value, 1);

  graph.AdjustExit(0, 0.0f);
  graph.AdjustExit(1, 0.0f);
  Path closed = FindPath(graph, 0, 1);  // exit 0 stands nearest
  ASSERT_EQ(closed.count, 1);
  EXPECT_EQ(closed.items[0].value, 0);
}

TEST_F(SoundGraphTest, AnExitPairGivesTwoOcclusionsKeyedByThePair) {
  PlacedGraph graph;
  GraphWriter w;
  w.exits = {1.0f, 1.0f};
  w.pairs = {{0, 1}};
  w.rooms = {{1, 0}, {0, 0}};
  // For a route of kind 1 the last argument is an index into the pairs, not an exit. Pair 0 yields
  // an item for exit 0 and one for exit 1, and both carry the key 0 of the pair.
  w.routes = {GraphWriter::Route(1, 1, 0)};
  ASSERT_TRUE(Install(graph, w));
  Path path = FindPath(graph, 0, 1);
  ASSERT_EQ(path.count, 2);
  EXPECT_EQ(path.items[0].value, 0);
  EXPECT_EQ(path.items[1].value, 1);
  EXPECT_EQ(path.keys[0], 0);
  EXPECT_EQ(path.keys[1], 0);
  EXPECT_FALSE(FindPath(graph, 0, 2).found);  // no such room
}

TEST_F(SoundGraphTest, NamesAreFoundInAnyCaseAndUnknownOnesGiveMinusOne) {
  const std::vector<u8> block = TwoRooms(1.0f).Block();
  // The names follow the 16 bytes of counts, 164 for the one exit, 16 for two rooms and 4 for one
  // route, so they begin at byte 200.
  const u32 names = 16 + 164 + 16 + 4;
  EXPECT_EQ(ZSoundGraph::FindNameIndex("hALL", block.data() + names, u32(block.size() - names)), 1);
  EXPECT_EQ(ZSoundGraph::FindNameIndex("cellar", block.data() + names, u32(block.size() - names)), -1);
  ZSoundGraph graph;
  graph.SetData(block.data(), u32(block.size()));
  // The lookup works on the data that was set and does not need Initialize to have run.
  EXPECT_EQ(graph.FindName("DOOR"), 0);
}

TEST_F(SoundGraphTest, ConnectionsFollowTheOpenRoutesAndARoomBetween) {
  GraphWriter w;  // rooms 0 and 2 hear each other through room 1
  w.exits = {1.0f, 0.0f};
  w.rooms = {{2, 0}, {1, 2}, {0, 0}};
  // Room 0 owns the first two routes and room 1 the third. The second has kind 2 and leads to room
  // 2 by way of room 1, so its last argument is a room.
  w.routes = {GraphWriter::Route(0, 1, 0), GraphWriter::Route(2, 2, 1), GraphWriter::Route(0, 2, 1)};
  ZSoundGraph graph;
  ASSERT_TRUE(Install(graph, w));
  EXPECT_TRUE(graph.DumpConnections(2, 2, false));
  EXPECT_TRUE(graph.DumpConnections(1, 0, false));
  // Exit 1 is closed here and the answer is still yes, so the open exit 0 decides. Closing that
  // one breaks the connection unless the last argument asks for closed routes as well.
  EXPECT_TRUE(graph.DumpConnections(0, 2, false));  // (1, 0) is open
  graph.AdjustExit(0, 0.0f);
  EXPECT_FALSE(graph.DumpConnections(0, 2, false));
  EXPECT_TRUE(graph.DumpConnections(0, 2, true));
}

TEST_F(SoundGraphTest, AdjustExitStoresOutOfRangeOpennessAndIgnoresBadIndices) {
  ZSoundGraph graph;
  ASSERT_TRUE(Install(graph, TwoRooms(1.0f)));
  // The value is stored as given and not clamped to 1, and the bad indices -1 and 7 leave it
  // alone.
  graph.AdjustExit(0, 1.5f);
  EXPECT_FLOAT_EQ(graph.GetOpenness(0), 1.5f);
  graph.AdjustExit(-1, 0.0f);
  graph.AdjustExit(7, 0.0f);
  EXPECT_FLOAT_EQ(graph.GetOpenness(0), 1.5f);
  EXPECT_EQ(graph.SaveData().size(), 16u + 164 + 16 + 4);
}

// A case is a name for the test report and a function that spoils the block. Lambdas without
// captures convert to the plain function pointer.
struct BadBlock {
  const char* name;
  void (*damage)(GraphWriter&, std::vector<u8>&);
};

class BadGraphTest : public SoundGraphTest, public ::testing::WithParamInterface<BadBlock> {};

TEST_P(BadGraphTest, ADamagedBlockIsRefusedAndLeavesAnEmptyGraph) {
  // The starting block is valid, so the refusal can be put down to the one change the case makes.
  GraphWriter w = TwoRooms(1.0f);
  std::vector<u8> block = w.Block();
  GetParam().damage(w, block);
  ZSoundGraph graph;
  graph.SetData(block.data(), u32(block.size()));
  EXPECT_FALSE(graph.Initialize());
  // The counts must fall back to 0 on refusal, otherwise the query below would walk tables that
  // failed their checks.
  EXPECT_EQ(graph.GetRouteCount(), 0);
  EXPECT_EQ(graph.GetRoomCount(), 0);
  EXPECT_FALSE(graph.DumpConnections(0, 1, false));
}

// The offsets follow the layout of TwoRooms: counts in bytes 0 to 15, the room table at 180 and
// the route at 196. Storing 2 at byte 180 makes room 0 claim two routes where the table has one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadGraphTest,
    ::testing::Values(
        BadBlock{"Short", [](GraphWriter&, std::vector<u8>& b) { b.resize(12); }},
        BadBlock{"CountsPastTheEnd", [](GraphWriter&, std::vector<u8>& b) { StoreLE32(&b[12], 1000); }},
        BadBlock{"NegativeCount", [](GraphWriter&, std::vector<u8>& b) { StoreLE32(&b[0], u32(-1)); }},
        BadBlock{"RoomRoutesPastTheTable", [](GraphWriter&, std::vector<u8>& b) { StoreLE32(&b[180], 2); }},
        BadBlock{"RouteExitOutOfRange",
                 [](GraphWriter&, std::vector<u8>& b) { StoreLE32(&b[196], GraphWriter::Route(0, 1, 5)); }},
        BadBlock{"RouteOfKindThree",
                 [](GraphWriter&, std::vector<u8>& b) { StoreLE32(&b[196], GraphWriter::Route(3, 1, 0)); }},
        BadBlock{"DestinationOutOfRange",
                 [](GraphWriter&, std::vector<u8>& b) { StoreLE32(&b[196], GraphWriter::Route(0, 9, 0)); }},
        BadBlock{"NameNotEnded", [](GraphWriter&, std::vector<u8>& b) { b.resize(b.size() - 4); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundGraphTest, InitializeWithoutDataReportsIt) {
  // No SetData call comes first, so Initialize has nothing to check and must fail with a message.
  ZSoundGraph graph;
  EXPECT_FALSE(graph.Initialize());
  EXPECT_TRUE(log.Contains("ERROR: ZSoundGraph::Initialize() - No graph data loaded"));
}

// The module owns the graph of the scene: installed from an engine block, started, doors adjusted
// through it, deleted when the scene is popped.
TEST_F(ModuleTest, TheModuleInstallsStartsAdjustsAndDropsTheSceneGraph) {
  // A null block is logged and leaves the module without a graph.
  module->InstallSoundGraph(nullptr, 0);
  EXPECT_TRUE(log.Contains("ZDllSound::InstallSoundGraph - pGraphData = 0"));
  EXPECT_EQ(module->GetSoundGraph(), nullptr);

  const std::vector<u8> block = TwoRooms(1.0f).Block();
  // The block comes from EngineAlloc because the module takes it over, and the test does not free
  // it.
  auto* data = static_cast<u8*>(EngineAlloc(block.size()));
  memcpy(data, block.data(), block.size());
  module->InstallSoundGraph(data, s32(block.size()));
  module->InitSoundGraph();
  ASSERT_NE(module->GetSoundGraph(), nullptr);
  EXPECT_EQ(module->GetSoundGraph()->GetRoomCount(), 2);
  // The module warns about 1.5 but still passes it on to the graph, as the next check shows.
  module->AdjustExit(0, 1.5f);
  EXPECT_TRUE(log.Contains("openness out of range  1.5000"));
  EXPECT_FLOAT_EQ(module->GetSoundGraph()->GetOpenness(0), 1.5f);
  // The graph has one exit, so index 3 is out of range and is reported as an error.
  module->AdjustExit(3, 0.0f);
  EXPECT_TRUE(log.Contains("ERROR:"));

  s32 size = 0;
  u8* tables = module->GetSoundGraphData(&size);
  ASSERT_EQ(size, 16 + 164 + 16 + 4);  // the block without its names
  float openness;
  // The openness lies 8 bytes into the exit table, which starts behind the 16 bytes of counts. The
  // saved tables thus hold the adjusted value, not the 1.0 that was installed.
  memcpy(&openness, tables + 16 + 8, 4);
  EXPECT_FLOAT_EQ(openness, 1.5f);
  // The last 20 bytes, 16 of rooms and 4 of the route, must match the original block, since
  // adjusting an exit changes neither.
  EXPECT_EQ(memcmp(tables + 180, block.data() + 180, 20), 0);
  // The saved tables belong to the caller, who has to return them to the engine's allocator.
  EngineFree(tables);
  module->PopScene();
  EXPECT_EQ(module->GetSoundGraph(), nullptr);
  EXPECT_EQ(module->GetSoundGraphData(&size), nullptr);
  // The size was 200 before, so 0 shows that the call writes it even when there is no graph.
  EXPECT_EQ(size, 0);
}

}  // namespace
