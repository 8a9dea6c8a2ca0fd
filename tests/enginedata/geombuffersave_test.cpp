// The GeomBuffer in saved games: a played scene saved and brought back over the same scene loaded
// fresh, the group table's runs, routines found by serial or made again by class, and saves that
// do not fit the scene.
#include <algorithm>
#include <cstring>
#include <map>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

int g_postLoads = 0;
// The post-load passes the routines were given, by their values.
std::vector<std::pair<s32, int>> g_routinePasses;

// A geom with a value of its own in its save record.
class SavedGeom : public ZGEOM {
 public:
  SavedGeom(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  bool Save(ZSaveGame* writer) override {
    ZGEOM::Save(writer);
    writer->Write(health);
    return true;
  }
  bool Load(ZLoadGame* reader) override {
    ZGEOM::Load(reader);
    reader->Read(&health);
    return true;
  }
  void PostLoad() override {
    ZGEOM::PostLoad();
    ++g_postLoads;
  }
  s32 health = 100;
};

// A routine outside the routine library: whether its state is saved follows the scene's rule alone.
class SavedRoutine : public ZRoutineBase {
 public:
  SavedRoutine() { ModifyFlags(0, ~u32(ROUTINE_LIBRARY)); }
  void ReadProperties(DBREAD*) override {}
  void OnInit() override {}
  bool SaveState(ZSaveGame* writer) override {
    writer->Write(value);
    return ZRoutineBase::SaveState(writer);
  }
  // A value it never holds is refused as damage of its own, the reader's flag left alone.
  bool LoadState(ZLoadGame* reader) override {
    reader->Read(&value);
    return ZRoutineBase::LoadState(reader) && value != Refused;
  }
  void PostLoad(int pass) override { g_routinePasses.push_back({value, pass}); }
  static constexpr s32 Refused = -99;
  s32 value = 0;
};

// Its state save stops short of the base.
class ShortRoutine : public SavedRoutine {
 public:
  bool SaveState(ZSaveGame*) override { return true; }
};

// A routine with one property from its section, as a bomb's radius: the scene keeps its section.
class KeptRoutine : public ZRoutineBase {
 public:
  void ReadRoutineProperties(ZGEOM*, DBREAD* reader) override { radius = reader->GetInt(); }
  void CopyFrom(ZEventBase* other) override {
    ZRoutineBase::CopyFrom(other);
    if (auto* source = dynamic_cast<KeptRoutine*>(other)) radius = source->radius;
  }
  s32 radius = -1;
};

}  // namespace

ZGEOM_CLASSINFO(SavedGeom, "ZGEOM", 0x7F70, 0);
ZROUT_CLASSINFO(SavedRoutine, "SavedRoutine", "ZGEOM", 5, 0x8);
ZROUT_CLASSINFO(ShortRoutine, "ShortRoutine", "ZGEOM", 5, 0x8);
ZROUT_CLASSINFO(KeptRoutine, "KeptRoutine", "ZGEOM", 0, EVENT_KEEPDATA);

namespace {

using Buffers = std::map<int, std::vector<u8>>;

// Slots of the scene: world 0, a 1, b 2, c 3, d 4; what the play adds comes after.
enum : u32 { World, A, B, C, D, Runner, Unnamed, Spawned, Child };

// The scene's data holds one property chunk, at this offset: valid, 16 bytes, no items.
constexpr u32 BufSize = 64;
constexpr u32 ChunkOffset = 16;

class GeomSaveTest : public SceneTest {
 protected:
  GeomSaveTest() {
    ZEngineDataBase::ResolveClassInfos();
    u8* buf = static_cast<u8*>(EngineAlloc(BufSize));
    memset(buf, 0, BufSize);
    StoreLE32(buf + ChunkOffset, 0x80000000u | 16);
    database->SetBufData(buf, BufSize);
    BuildScene();
    g_postLoads = 0;
    g_routinePasses.clear();
  }

  // The scene as its file makes it.
  void BuildScene(bool extraNode = false) {
    database->TrackDeletedObjects();
    database->SetObjectCounter(0);
    ZBaseGeom* world = Make("world", "ZGROUP");
    ZBaseGeom* a = Make("a", "SavedGeom", world);
    ZBaseGeom* b = Make("b", "ZGEOM", world);
    ZBaseGeom* c = Make("c", "ZGROUP", world);
    Make("d", "ZGEOM", c);
    AddRoutine(a, "SavedRoutine", 7);
    AddRoutine(b, "SavedRoutine", 8);
    if (extraNode) Make("extra", "ZGEOM", world);
    if (withTemplate) AddTemplate(world);
  }

  // A geom whose KeptRoutine read its section as the scene load reads it, keeping a copy.
  void AddTemplate(ZBaseGeom* world) {
    ZBaseGeom* node = Make("template", "ZGEOM", world);
    DBLKWriter writer(nullptr, 0);
    writer.WriteLong(TemplateRadius);
    writer.WriteGroup();
    DBLK data(writer.GetBlock());
    const u8* entry = data.GetCursor();
    data.NextGroup();
    const u32 size = u32(data.GetCursor() - entry);
    auto* kept = static_cast<u8*>(EngineAlloc(size));
    memcpy(kept, entry, size);
    EngineFree(writer.GetBlock());
    ZEventBase* routine = node->GetOwner()->CreateEvent("KeptRoutine", 0);
    routine->SetDataBlockIndex(store->AddLooseBlock(kept, size));
    DBREAD reader(kept, kept + size);
    routine->ReadProperties(&reader);
  }
  static constexpr s32 TemplateRadius = 250;

  // Deletes b, changes a, and makes objects and routines while the scene runs.
  void Play() {
    Routine(B)->Remove(At(B)->GetOwner());
    At(B)->Delete();
    At(B)->Release();
    At(A)->SetPos({1, 2, 3});
    At(A)->ModifyFlags(ZBaseGeom::InMovedList, 0);  // moved in the frame of the save
    Geom<SavedGeom>(A)->health = 42;
    Routine(A)->value = 70;
    Routine(A)->SetInterval(0.5f);
    database->BeginRuntimeCreation();
    ZBaseGeom* runner = Make("runner", "SavedGeom", At(World));
    runner->GetOwner()->SetPropertyChunk(database->GetBufData() + ChunkOffset);
    Make(nullptr, "ZGEOM", At(C));
    ZBaseGeom* spawned = Make("spawned", "ZGROUP");
    ZBaseGeom* child = Make("child", "ZGEOM", spawned);
    child->SetDynamic(true);
    child->SetRoomAssign(true);
    AddRoutine(runner, "SavedRoutine", 9);
    runner->GetOwner()->AddClassCall(EVENT_TIMER, 0);
    runnerRef = database->RefFromNode(runner);
  }

  // The KeptRoutine of the geom of the slot.
  KeptRoutine* KeptOf(u32 slot) {
    KeptRoutine* found = nullptr;
    At(slot)->GetOwner()->ForEachEvent([&](ZEventBase* routine) {
      found = dynamic_cast<KeptRoutine*>(routine);
      return !found;
    });
    return found;
  }

  SavedRoutine* AddRoutine(ZBaseGeom* node, const char* className, s32 value) {
    auto* routine = static_cast<SavedRoutine*>(node->GetOwner()->CreateEvent(className, 0));
    routine->value = value;
    return routine;
  }

  ZBaseGeom* At(u32 slot) { return store->NodeFromIndex(slot + 1); }
  template <class T>
  T* Geom(u32 slot) {
    return static_cast<T*>(At(slot)->GetOwner());
  }
  // The routine attached to the geom of the slot (the first when there are several).
  SavedRoutine* Routine(u32 slot) {
    if (!At(slot)->GetOwner()) return nullptr;
    for (ZEventBase* object = database->GetFirstUpdateObject(); object;
         object = ZEngineDataBase::GetNextUpdateObject(object)) {
      if (object->GetOwner() == At(slot)->GetOwner()) return static_cast<SavedRoutine*>(object);
    }
    return nullptr;
  }
  std::vector<u32> Children(u32 slot) {
    std::vector<u32> slots;
    for (ZBaseGeom* child = At(slot)->GetFirstChild(); child; child = child->GetNextSibling())
      slots.push_back(store->NodeIndex(child) - 1u);
    return slots;
  }

  Buffers Save() {
    ZSaveGame writer;
    EXPECT_TRUE(store->SaveGeoms(&writer));
    Buffers buffers;
    for (int type = SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS; type <= SAVEBUFFER_EVENTSDATA; ++type)
      buffers[type] = writer.GetBuffer(type);
    return buffers;
  }

  // Throws the scene away, loads it fresh and brings the save into it.
  bool Load(const Buffers& buffers, bool extraNode = false) {
    while (ZEventBase* object = database->GetFirstUpdateObject()) database->DeleteEvent(nullptr, object);
    for (u32 i = 1; i <= NodeCount; ++i) {
      ZBaseGeom* node = store->NodeFromIndex(i);
      if (!node->Has(ZBaseGeom::Free) && node->GetOwner()) node->Delete();
    }
    database->EndRuntimeCreation();
    // The old store goes first: it takes the routine area's handles with it.
    database->SetGeomStore(nullptr);
    store = new GeomBuffer(NodeCount * GeomBuffer::NodeStride, 4096, GeomBuffer::MemberListBytes, 8192);
    database->SetGeomStore(store);
    BuildScene(extraNode);
    ZLoadGame reader;
    for (const auto& [type, bytes] : buffers) reader.SetBuffer(type, bytes);
    return store->LoadGeoms(&reader);
  }

  // Whether the running scene's store takes the save ahead of a restore.
  bool Check(const Buffers& buffers) {
    ZLoadGame reader;
    for (const auto& [type, bytes] : buffers) reader.SetBuffer(type, bytes);
    return store->CheckSavedGeoms(&reader);
  }

  // Saves of the played scene that do not fit it, the load's message for each, and whether the
  // check ahead finds it too (it reads no object's or routine's own record).
  struct DamagedSave {
    const char* what;
    Buffers buffers;
    const char* message;
    bool checkedAhead;
  };
  std::vector<DamagedSave> DamagedSaves(const Buffers& saved) {
    auto patched = [&](int type, size_t at, u32 word) {
      Buffers buffers = saved;
      StoreLE32(&buffers[type][at], word);
      return buffers;
    };
    auto patched16 = [&](int type, size_t at, u16 word) {
      Buffers buffers = saved;
      StoreLE16(&buffers[type][at], word);
      return buffers;
    };
    auto cut = [&](int type, size_t bytes) {
      Buffers buffers = saved;
      buffers[type].resize(buffers[type].size() - bytes);
      return buffers;
    };
    return {
        {"another node count", patched(SAVEBUFFER_BASEGEOMS, 13, 63), "does not fit the scene's object store",
         true},
        {"a deleted node beyond the pool", patched(SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS, 0, 64),
         "deletes node 64", true},
        {"a new node beyond the pool", patched(SAVEBUFFER_NEWGEOMS, 0, 1000), "makes node 1000", true},
        {"a new node over a scene node", patched(SAVEBUFFER_NEWGEOMS, 0, A),
         "makes a geom in slot 1, which the scene uses", true},
        {"a state for a deleted node", patched(SAVEBUFFER_GEOMSDATAINFO, 0, B), "names node 2 for its state",
         true},
        {"a node record cut short", cut(SAVEBUFFER_GEOMSDATA, 2), "could not be loaded", false},
        {"a group table cut short", cut(SAVEBUFFER_ATTACHTABLE, 5), "group table does not fit", true},
        {"a group that is no group", patched16(SAVEBUFFER_ATTACHTABLE, 0, A), "group table does not fit",
         true},
        {"routines for a deleted node", patched(SAVEBUFFER_EVENTSINFO, 4, B), "names node 2 for routines",
         true},
        {"a routine of no class", patched(SAVEBUFFER_NEWRUNTIMEEVENTS, 21, 0),
         "could not be found or made again", true},
        {"a property chunk that does not fit the scene's data",
         [&] {
           // The runner's type, then its chunk offset.
           Buffers buffers = saved;
           std::vector<u8>& bytes = buffers[SAVEBUFFER_NEWGEOMS];
           const u8 pattern[] = {0x70, 0x7F, 0, 0, ChunkOffset, 0, 0, 0};
           auto at = std::search(bytes.begin(), bytes.end(), std::begin(pattern), std::end(pattern));
           EXPECT_NE(at, bytes.end());
           if (at != bytes.end()) StoreLE32(&at[4], BufSize - 4);
           return buffers;
         }(),
         "slot 5 could not be made again", true},
        {"no routine buffer",
         [&] {
           Buffers buffers = saved;
           buffers.erase(SAVEBUFFER_EVENTSDATA);
           return buffers;
         }(),
         "lacks its buffer EVENTSDATA", true},
    };
  }

  u32 runnerRef = 0;
  bool withTemplate = false;
};

// The scene with a template geom after the others (slot 5) whose routine keeps its section.
class KeptSectionSaveTest : public GeomSaveTest {
 protected:
  KeptSectionSaveTest() {
    withTemplate = true;
    AddTemplate(At(World));
  }
  static constexpr u32 Template = 5, Copy = 6;
};

TEST_F(GeomSaveTest, APlayedSceneComesBackOverTheSceneLoadedFresh) {
  Play();
  u32 counter = database->GetObjectCounter();
  ASSERT_TRUE(Load(Save()));

  // The deleted scene object is deleted again; the others keep their slots and state.
  EXPECT_TRUE(At(B)->Has(ZBaseGeom::Free));
  EXPECT_EQ(At(A)->GetPos(), (ZVec3{1, 2, 3}));
  EXPECT_FALSE(At(A)->Has(ZBaseGeom::InMovedList));
  EXPECT_EQ(Geom<SavedGeom>(A)->health, 42);
  // Objects made at run time are made again in their slots, with their references.
  EXPECT_STREQ(At(Runner)->GetName(), "runner");
  EXPECT_EQ(Geom<SavedGeom>(Runner)->health, 100);
  EXPECT_FALSE(At(Runner)->Has(ZBaseGeom::SceneNode));
  EXPECT_EQ(database->RefFromNode(At(Runner)), runnerRef);
  EXPECT_EQ(database->NodeFromRef(runnerRef), At(Runner));
  EXPECT_EQ(At(Unnamed)->GetOwner()->GetName(), nullptr);
  // Groups get their children back in the order they had, group children first.
  EXPECT_EQ(Children(World), (std::vector<u32>{C, A, Runner}));
  EXPECT_EQ(Children(C), (std::vector<u32>{D, Unnamed}));
  EXPECT_EQ(Children(Spawned), std::vector<u32>{Child});
  EXPECT_EQ(At(Spawned)->GetParent(), nullptr);
  // A dynamic child joins its group and becomes dynamic again.
  EXPECT_TRUE(At(Child)->Has(ZBaseGeom::Dynamic));
  EXPECT_TRUE(At(Child)->Has(ZBaseGeom::RoomAssign));
  EXPECT_EQ(g_postLoads, 2);  // a and runner
  // A copy made at run time shares the class properties of the scene's data again.
  EXPECT_EQ(Geom<SavedGeom>(Runner)->PeekExtraData()->propertyChunk, database->GetBufData() + ChunkOffset);
  EXPECT_EQ(database->GetObjectCounter(), counter);

  // The reference table goes on from its saved state: a new object gets a new handle.
  database->BeginRuntimeCreation();
  ZBaseGeom* later = Make("later");
  EXPECT_NE(database->RefFromNode(later), runnerRef);
  EXPECT_EQ(database->NodeFromRef(runnerRef), At(Runner));
}

// The group table keeps no order of its own: a group whose children stand in another order than
// their slots gets them back in the order they had, so the save after the load walks the trees as
// the first did.
TEST_F(GeomSaveTest, ChildrenComeBackInTheOrderTheyHadAndAreSavedInItAgain) {
  Play();
  ZGROUP* world = Geom<ZGROUP>(World);
  database->BeginRuntimeCreation();
  Make("second group", "ZGROUP", At(World));  // a group goes to the head of the chain
  world->AddChild(At(A));                     // a to the tail, behind the runner
  world->AddChild(At(C));                     // c to the head again, before the newer group
  const std::vector<u32> chain = Children(World);
  ASSERT_EQ(chain, (std::vector<u32>{C, Child + 1, Runner, A}));
  const Buffers saved = Save();
  ASSERT_TRUE(Load(saved));

  EXPECT_EQ(Children(World), chain);
  EXPECT_EQ(Children(C), (std::vector<u32>{D, Unnamed}));
  const Buffers again = Save();
  for (int type : {SAVEBUFFER_ATTACHTABLE, SAVEBUFFER_GEOMSDATAINFO, SAVEBUFFER_EVENTSINFO}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(again.at(type), saved.at(type));
  }
}

// A hidden group hides a child that joins it; a load gives the child back the bit it was saved with.
TEST_F(GeomSaveTest, TheChildrenOfAHiddenGroupComeBackShownOrHiddenAsTheyWere) {
  At(C)->SetHidden(true);
  ASSERT_FALSE(At(D)->Has(ZBaseGeom::Hidden));
  ASSERT_TRUE(Load(Save()));
  EXPECT_TRUE(At(C)->Has(ZBaseGeom::Hidden));
  EXPECT_FALSE(At(D)->Has(ZBaseGeom::Hidden));
}

TEST_F(GeomSaveTest, RoutinesAreFoundByTheirSerialOrMadeAgainByClass) {
  Play();
  ASSERT_TRUE(Load(Save()));
  EXPECT_EQ(Routine(A)->value, 70);
  EXPECT_EQ(Routine(A)->GetInterval(), 0.5f);
  // b's routine (serial 1) went with b during play and is deleted again.
  for (ZEventBase* object = database->GetFirstUpdateObject(); object;
       object = ZEngineDataBase::GetNextUpdateObject(object))
    EXPECT_NE(object->GetSerial(), 1u);
  SavedRoutine* made = Routine(Runner);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->value, 0);  // made at run time: its state beyond the base is not kept
  EXPECT_TRUE(made->GetFlags() & ROUTINE_RUNTIME);
  int classCalls = 0;
  for (ZEventBase* object = database->GetFirstUpdateObject(); object;
       object = ZEngineDataBase::GetNextUpdateObject(object)) {
    if (!object->GetOwner() && object->GetTargetGeom() == At(Runner)->GetOwner()) ++classCalls;
  }
  EXPECT_EQ(classCalls, 1);
  // Each routine has its two post-load passes once the whole scene is back.
  std::sort(g_routinePasses.begin(), g_routinePasses.end());
  EXPECT_EQ(g_routinePasses, (std::vector<std::pair<s32, int>>{{0, 0}, {0, 1}, {70, 0}, {70, 1}}));
}

TEST_F(KeptSectionSaveTest, ARoutineCopiedAtRunTimeComesBackWithItsTemplatesProperties) {
  database->BeginRuntimeCreation();
  Make("copy", "ZGEOM", At(World))->GetOwner()->CopyEventsFrom(At(Template)->GetOwner());
  ASSERT_EQ(KeptOf(Copy)->radius, TemplateRadius);
  ASSERT_TRUE(Load(Save()));
  // Made again by class, it reads its template's kept section, not an empty one.
  ASSERT_NE(KeptOf(Copy), nullptr);
  EXPECT_TRUE(KeptOf(Copy)->IsSetUp());
  EXPECT_EQ(KeptOf(Copy)->radius, TemplateRadius);
  EXPECT_EQ(KeptOf(Template)->radius, TemplateRadius);
}

TEST_F(GeomSaveTest, RoutinesMadeAgainKeepTheirSerialsAndSaveTheSameList) {
  // A routine made and removed before the play's own: theirs do not follow the fresh scene's.
  database->BeginRuntimeCreation();
  AddRoutine(At(D), "SavedRoutine", 1)->Remove(At(D)->GetOwner());
  Play();
  std::map<u32, u32> serials;
  for (ZEventBase* object = database->GetFirstUpdateObject(); object;
       object = ZEngineDataBase::GetNextUpdateObject(object)) {
    if (object->GetFlags() & ROUTINE_RUNTIME) serials[object->GetSerial()] = object->GetEventMask();
  }
  ASSERT_EQ(serials.size(), 2u);  // the runner's routine and its class call
  const Buffers saved = Save();
  ASSERT_TRUE(Load(saved));

  std::map<u32, u32> loaded;
  for (ZEventBase* object = database->GetFirstUpdateObject(); object;
       object = ZEngineDataBase::GetNextUpdateObject(object)) {
    if (object->GetFlags() & ROUTINE_RUNTIME) loaded[object->GetSerial()] = object->GetEventMask();
  }
  EXPECT_EQ(loaded, serials);
  const Buffers again = Save();
  EXPECT_EQ(again.at(SAVEBUFFER_NEWRUNTIMEEVENTS), saved.at(SAVEBUFFER_NEWRUNTIMEEVENTS));
  EXPECT_EQ(again.at(SAVEBUFFER_EVENTSINFO), saved.at(SAVEBUFFER_EVENTSINFO));
}

TEST_F(GeomSaveTest, ARoutineMadeAfterTheLoadTakesASerialNoRoutineHas) {
  database->BeginRuntimeCreation();
  AddRoutine(At(D), "SavedRoutine", 1)->Remove(At(D)->GetOwner());
  Play();
  Buffers saved = Save();
  // A save whose counter lags behind its own routines.
  StoreLE32(saved[SAVEBUFFER_EVENTSINFO].data(), 0);
  ASSERT_TRUE(Load(saved));

  database->BeginRuntimeCreation();
  const u32 serial = AddRoutine(At(A), "SavedRoutine", 2)->GetSerial();
  int sharing = 0;
  for (ZEventBase* object = database->GetFirstUpdateObject(); object;
       object = ZEngineDataBase::GetNextUpdateObject(object))
    sharing += object->GetSerial() == serial;
  EXPECT_EQ(sharing, 1);
}

TEST_F(GeomSaveTest, TheGroupTableWritesRunsOfNeighboursEitherWay) {
  std::vector<ZBaseGeom*> leaves;
  for (int i = 5; i < 15; ++i) leaves.push_back(Make("leaf"));  // slots 5 to 14
  ZBaseGeom* group = Make("group", "ZGROUP");                   // slot 15
  for (u32 slot : {12u, 13u, 14u, 10u, 9u}) static_cast<ZGROUP*>(group->GetOwner())->AddChild(At(slot));
  std::vector<u8> table = Save()[SAVEBUFFER_ATTACHTABLE];
  // world (0): c first (groups lead), then a b as one run; c (3): d; group (15): (9, 10) and (12, 14).
  const u16 expected[] = {0, 1, 2, 3, 3, 0xFFFF, 3, 4, 4, 0xFFFF, 15, 9, 10, 12, 14, 0xFFFF, 0xFFFF};
  ASSERT_EQ(table.size(), sizeof expected);
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(LoadLE16(&table[2 * i]), expected[i]) << i;
}

TEST_F(GeomSaveTest, AStateSaveThatMissesTheBaseFailsTheSave) {
  AddRoutine(At(D), "ShortRoutine", 1);
  ScopedFatalHook hook(ScopedFatalHook::Count);
  ZSaveGame writer;
  EXPECT_FALSE(store->SaveGeoms(&writer));
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_TRUE(log.Contains("ERROR: ZEventBase class not reached for event ShortRoutine when saving!"));
}

TEST_F(GeomSaveTest, ARoutineThatRefusesItsSavedStateFailsTheLoad) {
  Play();
  Routine(A)->value = SavedRoutine::Refused;
  const Buffers saved = Save();
  log.Clear();
  EXPECT_FALSE(Load(saved));
  EXPECT_TRUE(log.Contains("ERROR: The saved state of routine SavedRoutine of geom a is damaged"))
      << log.text();
}

TEST_F(GeomSaveTest, ChangedReferenceTableWordsAreReportedAndTheLoadGoesOn) {
  Play();
  Buffers buffers = Save();
  StoreLE32(&buffers[SAVEBUFFER_GEOMREFS][0], 12);
  EXPECT_TRUE(Load(buffers));
  EXPECT_TRUE(log.Contains("ERROR: GeomRef buffers have changed since game was saved - Resave & try again"));
}

TEST_F(GeomSaveTest, SavesThatDoNotFitTheSceneFailTheirLoad) {
  Play();
  const Buffers saved = Save();
  const std::vector<DamagedSave> cases = DamagedSaves(saved);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedFatalHook hook(ScopedFatalHook::Count);
    log.Clear();
    EXPECT_FALSE(Load(c.buffers));
    EXPECT_TRUE(log.Contains(c.message)) << log.text();
  }
  // A save that does not fit is refused before the scene changes.
  EXPECT_FALSE(At(B)->Has(ZBaseGeom::Free));

  // The slot of a run-time object is taken in this scene: no object is built over another.
  log.Clear();
  EXPECT_FALSE(Load(saved, true));
  EXPECT_TRUE(log.Contains("ERROR: The saved game makes a geom in slot 5, which the scene uses"));
  EXPECT_STREQ(At(Runner)->GetName(), "extra");
}

// The check ahead of a restore takes a save of the played scene, also after play has gone on, and
// refuses what the load would refuse without changing the scene.
TEST_F(GeomSaveTest, TheCheckAheadRefusesWhatTheLoadWouldAndChangesNothing) {
  Play();
  const Buffers saved = Save();
  EXPECT_TRUE(Check(saved)) << log.text();
  // Play goes on: a scene node deleted, and a run-time object replaced by another in its slot.
  for (u32 slot : {u32(D), u32(Unnamed)}) {
    At(slot)->Delete();
    At(slot)->Release();
  }
  ASSERT_EQ(Make("later"), At(Unnamed));
  EXPECT_TRUE(Check(saved)) << log.text();

  for (const DamagedSave& c : DamagedSaves(saved)) {
    SCOPED_TRACE(c.what);
    ScopedFatalHook hook(ScopedFatalHook::Count);
    log.Clear();
    EXPECT_EQ(Check(c.buffers), !c.checkedAhead);
    if (c.checkedAhead) {
      EXPECT_TRUE(log.Contains(c.message)) << log.text();
    }
    EXPECT_EQ(hook.calls(), 0);
  }
  // Nothing of the running scene changed.
  EXPECT_TRUE(At(B)->Has(ZBaseGeom::Free));
  EXPECT_TRUE(At(D)->Has(ZBaseGeom::Free));
  EXPECT_STREQ(At(Runner)->GetName(), "runner");
  EXPECT_EQ(Geom<SavedGeom>(A)->health, 42);
  EXPECT_EQ(Children(World), (std::vector<u32>{C, A, Runner}));
}

}  // namespace
