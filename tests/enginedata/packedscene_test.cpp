// Packed scene creation: nodes laid out run by run per level, objects placed in their groups with
// their records' values, routines, properties, scripts and scene defines, the initialisation pass,
// and damaged blocks, which end in the fatal-error hook without reading outside their data.
#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/Skein_Engine/cskeindataexchange.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zpackedscene.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/enginedata/scenefixture.h"

namespace {

// Builds small scenes with SceneWriter, creates their objects straight from the packed block and
// compares the resulting nodes, objects, log lines and recorded calls with what was written.
// Create hands the names to the database and runs CreateGeoms, which fills created and dynamic.
// Tests that need the later steps then call InitialiseScene with created, or
// MakeListedNodesDynamic with dynamic. A test that creates a second scene unloads the first one
// before it. Creation writes into the block, so the fixture keeps it for tests that read it back
// or create from it again.
class PackedSceneTest : public SceneLoadTest {
 protected:
  ~PackedSceneTest() override { delete dynamic; }
  // Creates the writer's objects in the database as a scene load does, without the files.
  void Create(const SceneWriter& writer) { Create(writer.PackedGeoms(), writer.Buf()); }
  // Takes the block by value because creation changes it: the caller's bytes stay as they were,
  // and the changed ones can be read from the member afterwards.
  void Create(std::vector<u8> packed, const std::vector<u8>& names) {
    block = std::move(packed);
    // The extra byte keeps the request above zero when the scene has no names; the copy below is
    // skipped in that case.
    auto* buf = static_cast<u8*>(EngineAlloc(names.size() + 1));
    if (!names.empty()) memcpy(buf, names.data(), names.size());
    database->SetBufData(buf, u32(names.size()));
    // As the loader, with the frame running: handles are refused between frames.
    system->ClearBusyFlag();
    database->CreateGeoms(&created, dynamic, block.data(), u32(block.size()), buf, u32(names.size()));
  }
  // Gives null for a path that names no object, so a test can check for absence without a crash
  // here.
  ZBaseGeom* Node(const char* path) {
    ZGEOM* geom = Find(path);
    return geom ? geom->GetNode() : nullptr;
  }
  // The path must name an existing object, since a null from Node would go straight on to
  // NodeIndex.
  u32 Index(const char* path) { return database->GetGeomStore()->NodeIndex(Node(path)); }

  std::vector<u8> block;
  REFTAB created{16, 0};
  // The fixture owns this list and passes the same one to each creation, so a test that creates
  // twice has to reset its count in between.
  ZDynamicNodeList* dynamic = new ZDynamicNodeList();
};

TEST_F(PackedSceneTest, ObjectsOfOneRunLieNextToEachOtherInRecordOrder) {
  SceneWriter scene;
  scene.Add("A", TestTypeStdObj);
  scene.Add("L", TestTypeLight);
  // A helper shares the run of the standard objects: B is expected right after A, although the
  // light's record stands between them.
  scene.Add("B", TestTypeHelper);
  int group = scene.Add("G", TestTypeGroup);
  scene.Add("C", TestTypeStdObj, group);
  // Run group 1 puts Late behind the runs of group 0 on its level. As a plain standard object it
  // would lie beside B, ahead of the light.
  scene[scene.Add("Late", TestTypeStdObj)].runGroup = 1;
  Create(scene);
  // Runs in order of their index: groups, standard objects, lights, then run group 1.
  EXPECT_EQ(Index("A"), Index("G") + 1);
  EXPECT_EQ(Index("B"), Index("A") + 1);
  EXPECT_EQ(Index("L"), Index("B") + 1);
  EXPECT_EQ(Index("Late"), Index("L") + 1);
  // The group's children take a range of their own, after the root group's.
  EXPECT_GT(Index("G\\C"), Index("Late"));
  // The five objects of the root level and the group's child make six; the root group itself is
  // not entered.
  EXPECT_EQ(created.GetCount(), 6);
  EXPECT_EQ(database->GetNodeTable(), nullptr);
}

TEST_F(PackedSceneTest, LevelsOpenAtGroupsAndCloseBeforeTheRecordsThatFollowThem) {
  SceneWriter scene;
  int outer = scene.Add("Outer", TestTypeGroup);
  int inner = scene.Add("Inner", TestTypeGroup, outer);
  scene.Add("Deep", TestTypeStdObj, inner);
  // An empty group opens no level but still takes its node-count table.
  scene.Add("Empty", TestTypeGroup, outer);
  int after = scene.Add("After", TestTypeGroup);
  scene.Add("Child", TestTypeHelper, after);
  scene.Add("Top", TestTypeStdObj);
  Create(scene);
  EXPECT_EQ(Node("Outer\\Inner\\Deep")->GetParentGeom(), Find("Outer\\Inner"));
  EXPECT_EQ(Node("Outer\\Empty")->GetParentGeom(), Find("Outer"));
  EXPECT_EQ(Node("After\\Child")->GetParentGeom(), Find("After"));
  EXPECT_EQ(Node("Top")->GetParentGeom(), database->GetRootGroup());
  // Only direct children count: Inner and Empty. Deep belongs to Inner, and After lies outside
  // because Outer's level was closed before it.
  EXPECT_EQ(static_cast<ZGROUP*>(Find("Outer"))->GetChildCount(), 2u);
}

TEST_F(PackedSceneTest, RecordsGiveNodesAndObjectsTheirValues) {
  SceneWriter scene;
  int stone = scene.Add("Stone", TestTypeStdObj);
  scene[stone].position = {1.0f, 2.0f, 3.0f};
  scene[stone].primitive = 0x80000010;  // negative: no primitive
  scene[stone].lightList = 77;
  scene[stone].nodeFlags = 0x80 | ZBaseGeom::Hidden;
  int hall = scene.Add("Hall", TestTypeGroup);
  scene[hall].groupFlags = 0x04;
  scene[hall].groupValue = 12;
  scene[hall].primitive = 0x40;
  scene.Add("Lamp", TestTypeLight, hall);
  Create(scene);
  ZBaseGeom* node = Node("Stone");
  EXPECT_EQ(node->GetPos().y, 2.0f);
  EXPECT_EQ(node->GetPrimitive(), 0u);
  EXPECT_EQ(node->GetLightListHandle(), 77u);
  EXPECT_TRUE(node->Has(ZBaseGeom::Hidden));
  // Either light-list bit brings the other.
  EXPECT_TRUE(node->Has(ZBaseGeom::HasLightList));
  EXPECT_EQ(Node("Hall")->GetPrimitive(), 0x40u);
  auto* hallGroup = static_cast<ZGROUP*>(Find("Hall"));
  EXPECT_EQ(hallGroup->GetValueA(), 12);
  // The record's flags go into the top byte: 0x04 shifted up by 24 bits is 0x04000000, joined with
  // the default flags. The mask leaves the lower bits out of the comparison.
  EXPECT_EQ(hallGroup->GetGroupFlags() & 0xFF000000, GROUPFLAG_DEFAULT | 0x04000000);
  // The negative primitive was corrected in the block itself.
  std::vector<u8> names = scene.Buf();
  // A second view over the same block shows what creation left in it. Validate comes first here,
  // before any record offset is asked for.
  ZPackedScene view(block.data(), u32(block.size()), names.data(), u32(names.size()));
  ASSERT_TRUE(view.Validate());
  EXPECT_EQ(LoadLE32(block.data() + view.RecordOffset(0) + 12), 0u);
}

TEST_F(PackedSceneTest, RoutinesPropertiesAndTheInitialisationPassRunInOrder) {
  SceneWriter scene;
  int mill = scene.Add("Mill", TestTypeRecorder);
  scene[mill].routines = {{"SceneProbe", 4.9f}};
  // Each WriteGroup ends one section. The first section, 7, goes to the object itself and the
  // next, 3, to its first routine.
  scene[mill].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteLong(7);
    w.WriteGroup();
    w.WriteLong(3);
    w.WriteGroup();
  });
  scene.Add("Barn", TestTypeRecorder);
  Create(scene);
  ZEventBase* probe = Find("Mill")->FindEvent("SceneProbe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(g_sceneCalls, (std::vector<std::string>{"Mill:property 7", "probe:property 3"}));
  // Emptied so that the comparison below sees the calls of the initialisation pass alone.
  g_sceneCalls.clear();
  database->InitialiseScene(&created);
  // The pass goes over the scene in stages: both objects are reset, then the routine is
  // initialised and started, then the objects are initialised. Barn is therefore already reset
  // when Mill's routine starts.
  EXPECT_EQ(g_sceneCalls, (std::vector<std::string>{"Mill:reset", "Barn:reset", "probe:init", "probe:start",
                                                    "Mill:init", "Barn:init"}));
  EXPECT_TRUE(Node("Barn")->Has(ZBaseGeom::Initialised));
  EXPECT_TRUE(probe->GetFlags() & ROUTINE_INITIALISED);
}

TEST_F(PackedSceneTest, DataBlocksNameObjectsAndMessagesOfTheSceneAndAreTurnedOnlyOnce) {
  SceneWriter scene;
  scene.AddMessage("Open");
  scene.AddMessage("Close");
  int door = scene.Add("Door", TestTypeRecorder);
  scene[door].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGeomRef(2);  // the second object of the geom table
    w.WriteGroup();
  });
  scene.Add("Frame", TestTypeStdObj);
  Create(scene);
  // Frame's record comes after Door's, yet Door's property must already hold Frame's reference in
  // place of the index 2. The recorder prints it as a signed number, hence the cast below.
  u32 frame = database->RefFromGeom(Find("Frame"));
  EXPECT_EQ(g_sceneCalls, std::vector<std::string>{"Door:property " + std::to_string(s32(frame))});
  EXPECT_NE(database->GetMessageName(database->RegisterMessageName("close", 0, ZSRC)), nullptr);
  // The block carries its mark: a second creation from it does not turn it again.
  database->UnloadScene();
  g_sceneCalls.clear();
  // This block is the one the first creation left, with the reference already in place of the
  // index. Turning it again would take that reference for a table index. The same scene is laid
  // out the same way, so the earlier value of frame still holds.
  Create(block, scene.Buf());
  EXPECT_EQ(g_sceneCalls, std::vector<std::string>{"Door:property " + std::to_string(s32(frame))});
}

TEST_F(PackedSceneTest, DefinesLightListsAndDynamicNodesUnlessSwitchedOff) {
  SceneWriter scene;
  // The values stand in the order of the names: the double is for fSpeed, the object reference for
  // CUI.
  scene.SetDefines("fSpeed,CUI", SceneWriter::Block([](DBLKWriter& w) {
                     w.WriteDouble(2.5);
                     // Only references marked with the top bit are turned in scene defines.
                     w.WriteGeomRef(0x80000001);
                   }));
  // The list area's header alone: four words, no chunks, no run-time heads.
  scene.SetLightLists({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  int cart = scene.Add("Cart", TestTypeStdObj);
  scene[cart].nodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
  Create(scene);
  float speed = 0.0f;
  database->GetSceneCom()->GetFloatValue("fSpeed", &speed);
  EXPECT_EQ(speed, 2.5f);
  s32 cui = 0;
  database->GetSceneCom()->GetLongValue("CUI", &cui);
  // 0x80000001 is the top-bit mark with index 1, the first object of the table, which is Cart.
  EXPECT_EQ(u32(cui), database->RefFromGeom(Find("Cart")));
  ASSERT_NE(database->GetListUser(), nullptr);
  // The block size is in bytes and the size below in words: 16 / 4 = 4.
  EXPECT_EQ(database->GetListUser()->GetBlockSize(), 16u);
  EXPECT_EQ(database->GetListUser()->GetSize(), 4u);
  // Dynamic nodes wait in the list until every object exists.
  ASSERT_EQ(dynamic->count, 1u);
  EXPECT_FALSE(Node("Cart")->Has(ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign));
  database->MakeListedNodesDynamic(dynamic);
  EXPECT_TRUE(Node("Cart")->Has(ZBaseGeom::Dynamic));

  database->UnloadScene();
  // The list still holds the entry of the unloaded Cart, and the next creation adds to the same
  // list.
  dynamic->count = 0;
  system->SetOption("DisableLight", "1");
  // An option that was set counts only once the options are read, so this has to come before the
  // creation.
  system->ReadOptions();
  // With lighting disabled and a restore running, the creation below must leave no light-list
  // store and no scene defines, and the listed node must not become dynamic.
  database->SetRestoring(true);
  Create(scene);
  EXPECT_EQ(database->GetListUser(), nullptr);
  EXPECT_FALSE(database->GetSceneCom()->Exists("fSpeed", 0));
  database->MakeListedNodesDynamic(dynamic);
  EXPECT_FALSE(Node("Cart")->Has(ZBaseGeom::Dynamic));
  database->SetRestoring(false);
}

TEST_F(PackedSceneTest, AnEmptyGeomTableMakesTheStoreAndTheRootGroupOnly) {
  SceneWriter scene;
  scene.SetDefines("lLevel", SceneWriter::Block([](DBLKWriter& w) { w.WriteLong(4); }));
  Create(scene);
  ASSERT_NE(database->GetGeomStore(), nullptr);
  ASSERT_NE(database->GetRootGroup(), nullptr);
  EXPECT_STREQ(database->GetRootGroup()->GetName(), "ROOT");
  EXPECT_TRUE(database->GetRootGroup()->IsRoomActive());
  EXPECT_EQ(database->GetRootGroup()->GetChildCount(), 0u);
  EXPECT_TRUE(database->GetSceneCom()->Exists("lLevel", 0));
}

TEST_F(PackedSceneTest, ObjectsAndRoutinesAreNumberedPerClassInTheOrderTheyAreMade) {
  SceneWriter scene;
  scene[scene.Add("A", TestTypeRecorder)].routines = {{"SceneProbe", 0.0f}};
  scene.Add("B", TestTypeRecorder);
  scene[scene.Add("C", TestTypeRecorder)].routines = {{"SceneProbe", 0.0f}};
  Create(scene);
  // Each class counts from 0 on its own. An object's routines are made before the next object, so
  // the first probe comes between A and B.
  EXPECT_EQ(g_creationNumbers, (std::vector<std::string>{"A 0", "probe 0", "B 1", "C 2", "probe 1"}));
}

TEST_F(PackedSceneTest, RoutinesOfAKeepingClassKeepTheirPropertySectionForLater) {
  SceneWriter scene;
  int mill = scene.Add("Mill", TestTypeRecorder);
  scene[mill].routines = {{"SceneProbe", 0.0f}, {"SceneKeeper", 0.0f}};
  // Three sections, handed out in order: 7 to the object, 3 to its first routine and 5 to the
  // second.
  scene[mill].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteLong(7);
    w.WriteGroup();
    w.WriteLong(3);
    w.WriteGroup();
    w.WriteLong(5);
    w.WriteGroup();
  });
  Create(scene);
  EXPECT_EQ(g_sceneCalls,
            (std::vector<std::string>{"Mill:property 7", "probe:property 3", "keeper:property 5"}));
  EXPECT_EQ(Find("Mill")->FindEvent("SceneProbe")->GetDataBlockIndex(), 0u);
  // Kept sections are numbered from 1, and the 0 above marks a routine that keeps none. The keeper
  // gets its 5 at creation as usual and reads it once more during the initialisation pass.
  EXPECT_EQ(Find("Mill")->FindEvent("SceneKeeper")->GetDataBlockIndex(), 1u);
  g_sceneCalls.clear();
  database->InitialiseScene(&created);
  // The pass records other calls as well, so only the presence of this one is checked, not its
  // place.
  EXPECT_NE(std::find(g_sceneCalls.begin(), g_sceneCalls.end(), "keeper:kept 5"), g_sceneCalls.end());
}

// A property list is a chunk: a tag, then the size word whose low 30 bits count the chunk's bytes.
TEST_F(PackedSceneTest, PropertyListsAreSizedByTheirSecondWordAndCopiedOnlyFromOutsideTheBufData) {
  // Always makes 12 bytes, whatever size the header claims: chunk(12) is whole, while chunk(4096)
  // claims far more than is there. The top bit of the size word must be masked off, or even the
  // whole chunk would look too large.
  auto chunk = [](u32 size) {
    std::vector<u8> bytes(12, 0x11);
    StoreLE32(bytes.data(), 0xFFFFFFF0);  // a tag, larger than any buf data
    StoreLE32(bytes.data() + 4, 0x80000000 | size);
    return bytes;
  };
  SceneWriter scene;
  scene[scene.Add("Sign", TestTypeStdObj)].propertyList = chunk(12);
  Create(scene);
  const u8* list = Find("Sign")->PeekExtraData()->propertyChunk;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(LoadLE32(list), 0xFFFFFFF0u);
  // The names were the database's own buf data, so the object points into them and needs no copy.
  EXPECT_TRUE(database->IsInNamePool(list));

  // Created over names that are not the scene's buf data, the object keeps a copy.
  database->UnloadScene();
  std::vector<u8> names = scene.Buf();
  block = scene.PackedGeoms();
  system->ClearBusyFlag();
  // Calls CreateGeoms directly, without SetBufData, so the names stay in this test's vector and
  // the database does not know them as its own.
  database->CreateGeoms(&created, dynamic, block.data(), u32(block.size()), names.data(), u32(names.size()));
  list = Find("Sign")->PeekExtraData()->propertyChunk;
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list >= names.data() && list < names.data() + names.size());
  EXPECT_EQ(memcmp(list, chunk(12).data(), 12), 0);
  database->UnloadScene();

  scene[0].propertyList = chunk(4096);
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(Create(scene), "the packed scene is whole");
  EXPECT_TRUE(log.Contains("property list outside the buf data"));
}

TEST_F(PackedSceneTest, LinkPairsLinkRoomsWithTheNodesTheyName) {
  SceneWriter scene;
  scene.Add("Hall", TestTypeRoom);
  scene.Add("Door", TestTypeStdObj);
  Create(scene);
  // A link word is the node's offset in the node pool less one node record.
  auto word = [&](const char* path) { return (database->RefFromNode(Node(path)) & 0x3FFFFFFF) - 112; };
  // The first creation serves to learn the offsets. Links add no nodes, so the second creation
  // puts Hall and Door in the same places.
  const u32 hall = word("Hall"), door = word("Door");
  database->UnloadScene();
  scene.AddLink(hall, door);
  scene.AddLink(door, hall);        // not a room
  scene.AddLink(hall, 0x7FFFFFF0);  // beyond the pool
  // 56 is half of the 112-byte node record, so the offset lies within the pool but starts no node.
  scene.AddLink(hall, door + 56);   // inside a node
  log.Clear();
  Create(scene);
  // The two bad pairs that also name Hall come later in the table and must not replace its link to
  // Door.
  EXPECT_EQ(static_cast<ZROOM*>(Find("Hall"))->GetLinkRef(), database->RefFromNode(Node("Door")));
  // Pairs that name no node are passed over without a word.
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();

  database->UnloadScene();
  system->SetOption("DisableLight", "1");
  system->ReadOptions();
  Create(scene);
  // With lighting disabled the link pairs are not applied either.
  EXPECT_EQ(static_cast<ZROOM*>(Find("Hall"))->GetLinkRef(), 0u);
}

TEST_F(PackedSceneTest, AWorldFileGetsTheComputedLightListStore) {
  SceneWriter scene;
  scene.SetLightLists({1, 2, 3, 4});
  scene.Add("Lamp", TestTypeLight);
  database->SetWorldFile(true);
  Create(scene);
  ASSERT_NE(database->GetListUser(), nullptr);
  // The scene's own list bytes are ignored for a world file: the store exists but holds no block.
  EXPECT_EQ(database->GetListUser()->GetBlock(), nullptr);
  database->SetWorldFile(false);
}

TEST_F(PackedSceneTest, ScriptsAreHandedTheirValuesAndStartWithTheScene) {
  struct Scripts : ZScriptDll {
    Process_t* CreateProcess(const char* name, SkeinHostDataExchange_t* exchange, s32) override {
      auto* values = static_cast<CSkeinDataExchange*>(exchange);
      started.push_back(std::string(name) + " " + std::to_string(values->FindInt("speed")));
      return nullptr;
    }
    std::vector<std::string> started;
  } scripts;
  ScriptEngine = &scripts;
  SceneWriter scene;
  int guard = scene.Add("Guard", TestTypeStdObj);
  // The script's file name comes first, then the declaration of its variables, then their values
  // in the same order, so 9 becomes speed.
  scene[guard].script = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteString("guard.ppo");
    w.WriteString("int speed;");
    w.WriteLong(9);
  });
  Create(scene);
  database->InitialiseScene(&created);
  EXPECT_EQ(scripts.started, std::vector<std::string>{"guard.ppo 9"});
  // The scene goes while the script engine is still set. The pointer is cleared afterwards,
  // because scripts is a local object and ends with this test.
  database->UnloadScene();
  ScriptEngine = nullptr;
}

TEST_F(PackedSceneTest, TheClassTableSizesTheStoreAndUnknownClassesAreReported) {
  // Two entries of 12 bytes each, with the class type in the first word and the number of objects
  // in the second.
  u8 entries[24] = {};
  StoreLE32(entries, TestTypeStdObj);
  StoreLE32(entries + 4, 3);
  StoreLE32(entries + 12, 0x7E0001);
  StoreLE32(entries + 16, 2);
  u32 nodes = 0, bytes = 0;
  database->ComputeGeomBufferSize(&nodes, &bytes, entries, 2);
  // One node for the root group, 3 + 2 for the counted objects and 274 spare ones: 280. The
  // unknown class is counted too.
  EXPECT_EQ(nodes, 1u + 5u + 274u);
  // Object sizes are rounded up to a multiple of 16: a size of 100 would give 115 & ~15 = 112.
  u32 stdobj = (ZEngineDataBase::FindGeomClassInfoByTypeId(TestTypeStdObj)->GetInstanceSize() + 15) & ~15u;
  // Objects of the unknown class are reckoned at 32 bytes each, since there is no class info to
  // give their size.
  EXPECT_EQ(bytes, 96u + 3u * stdobj + 2u * 32u + 30720u);
  EXPECT_TRUE(log.Contains("ERROR: The scene has objects of type 7e0001, which this game does not know"));
}

TEST_F(PackedSceneTest, ObjectsTheWriterReservesAreMadeAsTheSceneRunsBesideTheSpareOnes) {
  constexpr u32 Reserved = 300, SpareNodes = 274;
  SceneWriter scene;
  scene.Add("Crate", TestTypeStdObj);
  scene.ReserveObjects(TestTypeStdObj, Reserved);
  Create(scene);
  GeomBuffer* store = database->GetGeomStore();
  ASSERT_NE(store, nullptr);
  // Root group, Crate, 300 reserved and 274 spare: 576 nodes.
  EXPECT_EQ(store->GetNodeCount(), 1u + 1u + Reserved + SpareNodes);
  // 300 is more than the 274 spare nodes, so this loop could not finish if the reservation were
  // left out.
  for (u32 i = 0; i < Reserved; ++i)
    ASSERT_NE(store->CreateGeomByType("Made", TestTypeStdObj, nullptr), nullptr) << "object " << i;
  EXPECT_FALSE(log.Contains("ERROR"));
}

// Damaged blocks: each mutation of a sound block must end in the fatal-error hook before anything
// outside the block (or the buf data) is read.
TEST_F(PackedSceneTest, DamagedBlocksEndInTheFatalErrorHook) {
  SceneWriter scene;
  int group = scene.Add("G", TestTypeGroup);
  int child = scene.Add("C", TestTypeStdObj, group);
  scene[child].routines = {{"SceneProbe", 1.0f}};
  scene[child].properties = SceneWriter::Block([](DBLKWriter& w) { w.WriteGroup(); });
  scene.AddMessage("Hello");
  const std::vector<u8> sound = scene.PackedGeoms(), names = scene.Buf();
  ZPackedScene view(const_cast<u8*>(sound.data()), u32(sound.size()), names.data(), u32(names.size()));
  ASSERT_TRUE(view.Validate());
  const u32 groupRecord = view.RecordOffset(0), childRecord = view.RecordOffset(1);
  const u32 geomTable = view.Header(ZPackedScene::GeomTable);
  auto word = [](u32 offset, u32 value) {
    return [=](std::vector<u8>& b) { StoreLE32(b.data() + offset, value); };
  };
  // Each case changes one word or byte of the sound block, except the first, which cuts it to 40
  // bytes. The entries of the geom table follow its count and take 8 bytes each, so geomTable + 4
  // belongs to the group and geomTable + 12 to the child. The child's word is combined with the
  // new bits to keep its record offset intact.
  const struct {
    const char* what;
    std::function<void(std::vector<u8>&)> damage;
  } cases[] = {
      {"shorter than its header", [](std::vector<u8>& b) { b.resize(40); }},
      {"geom table", word(ZPackedScene::GeomTable * 4, 0xFFFFFFF0)},
      {"geom count", word(geomTable, 0x10000000)},
      {"record", word(geomTable + 4, 0x00FFFFFF)},
      {"name", word(groupRecord + ZPackedScene::Name * 4, 5000)},
      {"matrix", word(childRecord + ZPackedScene::Matrix * 4, 0xFFFFFFFF)},
      {"routine count", word(LoadLE32(sound.data() + childRecord + ZPackedScene::Routines * 4), 0x40000000)},
      {"property block",
       word(LoadLE32(sound.data() + childRecord + ZPackedScene::Properties * 4), 0x00FFFFFF)},
      {"run group", [=](std::vector<u8>& b) { b[childRecord + ZPackedScene::RunGroupByte] = 3; }},
      {"run count", word(view.Header(ZPackedScene::NodeCountTables) + 4 + (24 + 1) * 4, 0)},
      {"levels closed", word(geomTable + 12, LoadLE32(sound.data() + geomTable + 12) | 5u << 25)},
      {"level of no group",
       word(geomTable + 12, LoadLE32(sound.data() + geomTable + 12) | ZPackedScene::OpensLevel)},
      {"message count", word(view.Header(ZPackedScene::MessageTable), 0x7FFFFFFF)},
      {"class count", word(view.Header(ZPackedScene::ClassTable) + 8, 70000)},
      {"routine area", word(ZPackedScene::RoutineBytes * 4, 0x7FFFFFFF)},
      {"link table", word(ZPackedScene::LinkTable * 4, u32(sound.size()))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the sound block again, so exactly one damage is tested at a time.
    std::vector<u8> damaged = sound;
    c.damage(damaged);
    log.Clear();
    ScopedFatalHook hook;
    EXPECT_CHECK_FAILS(Create(damaged, scene.Buf()), "the packed scene is whole");
    EXPECT_TRUE(log.Contains("ERROR: Damaged packed scene")) << log.text();
    // Clears what the refused creation left behind, such as the buf data, before the next case.
    database->UnloadScene();
  }
  // The sound block itself loads.
  Create(sound, scene.Buf());
  EXPECT_NE(Find("G\\C"), nullptr);
}

TEST_F(PackedSceneTest, TheTreeIsNestedAtMostTwoHundredFiftySixLevelsDeep) {
  // Nests depth groups inside each other and puts one object into the innermost. A parent of -1 is
  // the root level.
  auto chain = [](int depth) {
    SceneWriter scene;
    int parent = -1;
    for (int i = 0; i < depth; ++i) parent = scene.Add("G" + std::to_string(i), TestTypeGroup, parent);
    scene.Add("Leaf", TestTypeStdObj, parent);
    return scene;
  };
  // The root's level and 255 groups make 256 levels, the most allowed; one group more is refused
  // below.
  Create(chain(255));
  EXPECT_NE(database->GetGeomStore(), nullptr);
  database->UnloadScene();
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(Create(chain(256)), "the packed scene is whole");
  EXPECT_TRUE(log.Contains("scene tree nested too deeply"));
}

}  // namespace
