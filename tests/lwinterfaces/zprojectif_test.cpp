// The project interface: what it declares to the script engine and when, the factory's rows, the
// shared game interfaces' lifetime, the per-scene caches and the program's export.
#include "LWInterfaces/zprojectif.h"

#include <string>
#include <vector>

#include "LWInterfaces/clwmpgamecontrol_if.h"
#include "LWInterfaces/clwtools_if.h"
#include "LWInterfaces/zlwactorif.h"
#include "LWInterfaces/zlwheroif.h"
#include "engine/ScriptInterfaces/eventargs.h"
#include "engine/Skein_Engine/scripteventmanager.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Engine/skeineventids.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/shared/vehicles/zpmvif.h"
#include "tests/lwinterfaces/lwinterfacetest.h"

namespace {

// A script engine that notes what is declared to it and declares it all the same.
class RecordingScriptDll : public ZScriptDll {
 public:
  // One entry per call to RegisterInterfaceType. The name is copied, while handleType keeps the
  // pointer as passed, so that a test can tell a null handle type from an empty string.
  struct TypeDeclaration {
    std::string name;
    const char* handleType;
    s32 size;
    s32 flags;
    OpaqueFactory_t* factory;
    u32 kind;
  };
  // The call is noted before it is passed on, so types counts attempts, not successes: a second
  // declaration of the same name would add an entry even if the engine turned it down.
  void RegisterInterfaceType(const char* name, const char* handleType, s32 size, s32 flags,
                             OpaqueFactory_t* factory, u32 kind) override {
    types.push_back({name, handleType, size, flags, factory, kind});
    ZScriptDll::RegisterInterfaceType(name, handleType, size, flags, factory, kind);
  }
  // Repeated names are kept, in call order. The tests on the first and last event, and on a name
  // registered twice, depend on that.
  void RegisterEvent(const char* name, ScriptEventArgsFactory_t* factory) override {
    events.push_back({name, factory});
    ZScriptDll::RegisterEvent(name, factory);
  }

  std::vector<TypeDeclaration> types;
  std::vector<std::pair<std::string, ScriptEventArgsFactory_t*>> events;
};

// The project on a recording engine of its own, outside any scene.
class DeclarationTest : public testing::Test {
 protected:
  // The script engine pointer and the type library are global, so both are emptied before a test
  // begins. Otherwise types declared by an earlier test would still be known and a first start
  // would not look like one.
  DeclarationTest() {
    ScriptEngine = nullptr;
    RunTimeTypeLibrary_t::FreeInstance();
  }
  // This body runs before the members are destroyed, so the global pointer is cleared while the
  // engine it points to still exists.
  ~DeclarationTest() override {
    ScriptEngine = nullptr;
    RunTimeTypeLibrary_t::FreeInstance();
  }
  // Kept out of the constructor because a project starts itself when it is constructed with an
  // engine in place. Tests of a late start create the project first and call this afterwards.
  void UseEngine() { ScriptEngine = &engine; }
  // The argument kinds of the factory a declared event was registered with; "?" for another kind
  // of factory.
  static std::string KindsOf(ScriptEventArgsFactory_t* factory) {
    // The vehicle target factory is not an LWEventArgsFactory, so its kinds are spelled out here.
    // A factory of neither class gives "?", which equals no expected signature and so fails the
    // comparison.
    if (auto* game = dynamic_cast<LWEventArgsFactory*>(factory)) return game->GetKinds();
    return dynamic_cast<EventArgsVehicleTarget*>(factory) ? "ii" : "?";
  }

  // The order of these members matters: the engine is declared last, so it is constructed after
  // the environment and the fatal hook and destroyed before them.
  CoreEnvironment env;
  ScopedFatalHook fatal{ScopedFatalHook::Count};
  RecordingScriptDll engine;
};

TEST_F(DeclarationTest, TheFirstStartDeclaresElevenTypesAnd176EventsAtPlaceOne) {
  UseEngine();
  ZProjectIf project;
  EXPECT_TRUE(project.IsStarted());
  EXPECT_EQ(engine.GetModule(ZProjectIf::ModulePlace), &project);
  const std::pair<const char*, u32> declared[] = {
      {"LWTools_If", 1}, {"LWActor_If", 2},      {"LWHero_If", 2},       {"GameController_If", 1},
      {"Vehicle_If", 2}, {"Car_If", 2},          {"Heli_If", 2},         {"Pmv_If", 2},
      {"Tank_If", 2},    {"MoveOnSpline_if", 2}, {"LWMPGameCtrl_if", 2},
  };
  // This has to be an assertion that stops the test, because the loop below indexes types by the
  // length of the expected table. The comparison is also by position, so the order of declaration
  // is part of what is checked.
  ASSERT_EQ(engine.types.size(), std::size(declared));
  for (size_t i = 0; i < std::size(declared); ++i) {
    const auto& type = engine.types[i];
    EXPECT_EQ(type.name, declared[i].first);
    EXPECT_EQ(type.kind, declared[i].second) << type.name;
    EXPECT_EQ(type.handleType, nullptr) << type.name;
    EXPECT_EQ(type.size, 4) << type.name;
    EXPECT_EQ(type.flags, 1) << type.name;
    EXPECT_EQ(type.factory, project.GetFactory()) << type.name;
  }
  // It also guards the next two lines, since front() and back() on an empty vector are undefined.
  ASSERT_EQ(engine.events.size(), ZProjectIf::EventCount);
  EXPECT_EQ(engine.events.front().first, "C01A_BoxGate");
  EXPECT_EQ(engine.events.back().first, "DangerBox");
  EXPECT_EQ(fatal.calls(), 0);
}

struct SignatureCase {
  const char* event;
  const char* kinds;
};

class EventSignatureTest : public DeclarationTest, public testing::WithParamInterface<SignatureCase> {};

// One event of each signature in use, the first and last of the larger groups.
TEST_P(EventSignatureTest, TheEventIsRegisteredWithTheFactoryOfItsSignature) {
  UseEngine();
  ZProjectIf project;
  // The loop runs on after a match instead of stopping, so the final count of 1 rules out both a
  // missing event and one registered twice.
  size_t found = 0;
  for (const auto& [name, factory] : engine.events) {
    if (name != GetParam().event) continue;
    ++found;
    EXPECT_EQ(KindsOf(factory), GetParam().kinds);
  }
  EXPECT_EQ(found, 1u);
  // The data-word signature is its own factory, not the one-integer one.
  if (std::string(GetParam().event) == "CageSetup") {
    // Both factories report the kinds "i", so the comparison above cannot tell them apart; the
    // class of the factory has to be checked as well.
    for (const auto& [name, factory] : engine.events)
      if (name == "CageSetup") EXPECT_NE(dynamic_cast<LWEventArgsDataInt*>(factory), nullptr);
  }
}

// The event's name becomes the suffix of the test's name. GoogleTest wants such names unique and
// made of letters, digits and underscores, so an event can be listed once here and needs a name of
// that form.
INSTANTIATE_TEST_SUITE_P(
    Signatures, EventSignatureTest,
    testing::Values(SignatureCase{"C01A_BoxGate", ""}, SignatureCase{"HeroHasC4", ""},
                    SignatureCase{"CageSetup", "i"}, SignatureCase{"Msg_SayIt", "i"},
                    SignatureCase{"CloseCombatAttackBegin", "i"}, SignatureCase{"RunToSafepoint", "i"},
                    SignatureCase{"msg_soundnotifystopped", "ii"}, SignatureCase{"Msg_SayItTimed", "ii"},
                    SignatureCase{"Msg_CivilianPath", "iii"}, SignatureCase{"Msg_NewGoal", "iiii"},
                    SignatureCase{"Msg_SpeakTime", "f"}, SignatureCase{"VehicleTempStop", "iff"},
                    SignatureCase{"FollowUpdate", "iifff"}, SignatureCase{"Explode_Warning", "fff"},
                    SignatureCase{"Msg_SendTroops", "iiiii"}, SignatureCase{"Msg_LeaveVehicle", "iiiif"},
                    SignatureCase{"DamageInfo", "iiiiffffffff"}, SignatureCase{"VehicleLastCall", "fii"},
                    SignatureCase{"Msg_Sound_Shot", "ffffii"}, SignatureCase{"CoverHere", "fffiiiif"},
                    SignatureCase{"Msg_SpawnAtPosDir", "fffffffi"}, SignatureCase{"VehicleNear", "ffffffi"},
                    SignatureCase{"DangerBox", "ffffff"}),
    [](const testing::TestParamInfo<SignatureCase>& info) { return std::string(info.param.event); });

TEST_F(DeclarationTest, ASecondStartOnlyAttachesAgain) {
  UseEngine();
  ZProjectIf project;
  // Detaching behind the project's back leaves it started. Init then has to put the module back at
  // its place without declaring anything, which is why both counts below stay at those of one
  // start.
  engine.DetachModule(ZProjectIf::ModulePlace);
  project.Init();
  EXPECT_EQ(engine.GetModule(ZProjectIf::ModulePlace), &project);
  EXPECT_EQ(engine.types.size(), 11u);
  EXPECT_EQ(engine.events.size(), ZProjectIf::EventCount);
  EXPECT_EQ(fatal.calls(), 0);
}

// The type library outlives a stop: the start after it declares no type twice ("Double definition
// of type" and the hook), and the types stay the project's.
TEST_F(DeclarationTest, AStartAfterAStopDeclaresNoTypeTwice) {
  UseEngine();
  ZProjectIf project;
  project.Shutdown();
  project.Init();
  EXPECT_TRUE(project.IsStarted());
  EXPECT_EQ(engine.GetModule(ZProjectIf::ModulePlace), &project);
  // Since the recorder counts calls, 11 means that the second start did not even try to declare
  // the types again.
  EXPECT_EQ(engine.types.size(), 11u);
  for (const char* name : {"Vehicle_If", "Car_If", "MoveOnSpline_if"})
    EXPECT_EQ(RunTimeTypeLibrary_t::Get()->FindType(name)->GetFactory(), project.GetFactory()) << name;
  EXPECT_EQ(fatal.calls(), 0);
}

// A script engine made again has a new, empty type library: the next start declares every type.
TEST_F(DeclarationTest, AStartOnANewTypeLibraryDeclaresEveryType) {
  UseEngine();
  ZProjectIf project;
  project.Shutdown();
  // Only the library is replaced; the recording engine and its lists stay. The count below is
  // therefore the sum of both starts, 11 + 11 = 22.
  RunTimeTypeLibrary_t::FreeInstance();
  project.Init();
  EXPECT_EQ(engine.types.size(), 22u);
  EXPECT_NE(RunTimeTypeLibrary_t::Get()->FindType("Vehicle_If"), nullptr);
  EXPECT_EQ(fatal.calls(), 0);
}

// The factories are the project's members: none is left in the script engine once it is deleted,
// while a factory another module registered since for one of the names stays.
TEST_F(DeclarationTest, ADeletedProjectTakesItsEventFactoriesAlong) {
  UseEngine();
  // Declared outside the inner block so that it outlives the project: the engine still hands out
  // its address after the project is gone.
  EventArgsNone other;
  {
    ZProjectIf project;
    ASSERT_NE(engine.GetEventFactory("C01A_BoxGate"), nullptr);
    // This takes over a name the project has already registered. The recorder appends it as one
    // more entry, so the list ends with "DangerBox" twice.
    engine.RegisterEvent("DangerBox", &other);
  }
  // The project's events, "DangerBox" last, then the other registration.
  ASSERT_EQ(engine.events.size(), ZProjectIf::EventCount + 1);
  // The bound stops one short of the project's last event, "DangerBox", because that name now
  // belongs to the other factory and must still be found.
  for (u32 i = 0; i + 1 < ZProjectIf::EventCount; ++i) {
    const std::string& name = engine.events[i].first;
    EXPECT_EQ(engine.GetEventFactory(name.c_str()), nullptr) << name;
  }
  EXPECT_EQ(engine.GetEventFactory("DangerBox"), &other);
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(DeclarationTest, WithoutAScriptEngineNothingIsDeclaredUntilALaterStart) {
  // The fixture left the global engine pointer null, so the constructor finds nothing to start on.
  ZProjectIf project;
  EXPECT_FALSE(project.IsStarted());
  // Setting the pointer alone has no effect on a project that already exists; it takes the call to
  // Init below to declare anything.
  UseEngine();
  EXPECT_TRUE(engine.types.empty());
  project.Init();
  EXPECT_TRUE(project.IsStarted());
  EXPECT_EQ(engine.types.size(), 11u);
  EXPECT_EQ(engine.events.size(), ZProjectIf::EventCount);
  project.Shutdown();
  EXPECT_FALSE(project.IsStarted());
  EXPECT_EQ(engine.GetModule(ZProjectIf::ModulePlace), nullptr);
  EXPECT_EQ(fatal.calls(), 0);
}

// No engine is set here, so the project never starts. Its hold on the tools interface, and the
// ending of both shared interfaces, therefore do not depend on a start.
TEST_F(DeclarationTest, TheProjectHoldsTheToolsInterfaceAndEndsBothSharedInterfaces) {
  {
    ZProjectIf project;
    ASSERT_NE(CLWTools_if::GetInstance(), nullptr);
    EXPECT_EQ(CLWTools_if::GetInstance()->GetRefCount(), 1);
    // The test never gives this reference back. The instance can be gone after the block only
    // because the end of the project ends it whatever its count.
    CLWMPGameControl_if::Instance()->AddRef();
  }
  EXPECT_EQ(CLWTools_if::GetInstance(), nullptr);
  EXPECT_EQ(CLWMPGameControl_if::GetInstance(), nullptr);
}

// The caller owns the returned project and deletes it.
TEST_F(DeclarationTest, CreateProjectIfMakesAProjectThatWaitsForTheScriptEngine) {
  ZProjectIf* project = CreateProjectIf();
  ASSERT_NE(project, nullptr);
  EXPECT_FALSE(project->IsStarted());
  delete project;
}

// The factory's rows and the shared instances, in a scene with the real engine.
class FactoryTest : public ProjectTest {};

TEST_F(FactoryTest, EverySpellingOfTheToolsTypeGivesTheOneInstanceWithAReferenceMore) {
  OpaqueType_t* tools = CLWTools_if::GetInstance();
  ASSERT_NE(tools, nullptr);
  // The count is read rather than assumed, so the loop checks only the growth: each successful
  // Make must add exactly one.
  s32 count = tools->GetRefCount();
  for (const char* name : {"lwtools_if", "LWTOOLS_IF", "LWTools_If"}) {
    EXPECT_EQ(Make(name), tools) << name;
    EXPECT_EQ(tools->GetRefCount(), ++count) << name;
  }
  EXPECT_STREQ(tools->GetTypeName(), "LWTools_If");
  // Gives back the three references taken in the loop, this time through the factory, so that the
  // project's own hold is left as it was.
  for (int i = 0; i < 3; ++i) project->GetFactory()->ReleaseObject(tools);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(FactoryTest, BothGameControlNamesGiveTheSameInstance) {
  // One request names a geom and the other does not, yet both must reach the same object: the
  // shared instance is not chosen by geom.
  OpaqueType_t* byAlias = Make("LWMPGameCtrl_if", Add("Hill"));
  OpaqueType_t* byName = Make("GameController_If");
  ASSERT_NE(byAlias, nullptr);
  EXPECT_EQ(byAlias, byName);
  // Just the two references made here. Unlike the tools interface, the project holds none on this
  // one, so the two releases below end it.
  EXPECT_EQ(byAlias->GetRefCount(), 2);
  byName->Release();
  byAlias->Release();
  EXPECT_EQ(CLWMPGameControl_if::GetInstance(), nullptr);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(FactoryTest, TheDeclaredPmvSpellingReachesThePersonnelCarrierRow) {
  ZGEOM* carrier = Add("Carrier");
  OpaqueType_t* pmv = Make("Pmv_If", carrier);
  // The checked cast proves which class the factory made; the unchecked cast on the next line
  // relies on it.
  ASSERT_NE(dynamic_cast<ZPmvIf*>(pmv), nullptr);
  EXPECT_EQ(static_cast<ZPmvIf*>(pmv)->GetBoundGeom(), carrier);
  pmv->Release();
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(FactoryTest, AnUnknownTypeNameReachesTheHookAndGivesNothing) {
  EXPECT_EQ(Make("Geom_If"), nullptr);
  SerialInfo_t stream;
  stream.Allocate(16);
  OpaqueObjectSerialBuffer_t buffer;
  EXPECT_EQ(project->GetFactory()->CreateFromStream("LWNothing_If", &stream, &buffer), nullptr);
  // One call from each way of creating an object: by name through Make, and from a stream.
  EXPECT_EQ(FatalCalls(), 2);
}

TEST_F(FactoryTest, EveryGameTypePublishesAnEmptyMethodTable) {
  for (const ScriptInterfaceType& type : GameInterfaceTypes()) {
    EXPECT_EQ(project->GetFactory()->GetMethodTableSize(type.name), 8) << type.name;
  }
  SerialInfo_t stream;
  stream.Allocate(16);
  project->GetFactory()->WriteMethodTable("LWTools_If", &stream);
  EXPECT_EQ(StreamBytes(stream), std::string(4, '\0'));
  // Still just the project's reference: asking for table sizes and writing a table must not leave
  // a reference behind on the shared instance.
  EXPECT_EQ(CLWTools_if::GetInstance()->GetRefCount(), 1);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(FactoryTest, ASharedInstanceGoesWithItsLastReferenceAndItsTableWithIt) {
  project.reset();  // the project holds a reference of its own
  ASSERT_EQ(CLWTools_if::GetInstance(), nullptr);
  OpaqueType_t* first = CLWTools_if::Instance();
  // The size is noted while the instance lives, so the test needs no fixed number of methods. The
  // second instance must fill the table to the same count, neither leaving it empty nor adding to
  // old entries.
  const u32 filled = CLWTools_if::Methods().GetCount();
  // This call takes a reference too, hence the count of 2 and the two releases that follow.
  EXPECT_EQ(CLWTools_if::Instance(), first);
  EXPECT_EQ(first->GetRefCount(), 2);
  first->Release();
  first->Release();
  EXPECT_EQ(CLWTools_if::GetInstance(), nullptr);
  EXPECT_EQ(CLWTools_if::Methods().GetCount(), 0u);
  OpaqueType_t* next = CLWTools_if::Instance();
  EXPECT_EQ(next->GetRefCount(), 1);
  EXPECT_EQ(CLWTools_if::Methods().GetCount(), filled);
  next->Release();
}

TEST_F(FactoryTest, ALoadedToolsInterfaceReplacesTheLiveOneWithTheSavedCount) {
  OpaqueType_t* live = Make("LWTools_If");  // the project's reference and this one
  OpaqueObjectSerialBuffer_t out;
  // The count goes into the buffer here, while it is 2. The release after writing lowers the live
  // count to 1, so the 2 found after loading can only come from the saved data.
  PrepareObjects(out, {live});
  SerialInfo_t stream;
  stream.Allocate(128);
  ASSERT_TRUE(out.Write(&stream));
  live->Release();
  ASSERT_EQ(CLWTools_if::GetInstance()->GetRefCount(), 1);

  stream.Seek(0);
  OpaqueObjectSerialBuffer_t in;
  ASSERT_TRUE(in.Read(&stream));
  OpaqueType_t* loaded = in.GetObject(0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(CLWTools_if::GetInstance(), loaded);
  EXPECT_EQ(loaded->GetRefCount(), 2);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(FactoryTest, AnIndexPastASharedInterfacesTableIsNoSuchMethod) {
  OpaqueType_t* tools = CLWTools_if::GetInstance();
  // Method indices start at 0, so the capacity itself is the first index outside the table.
  NativeCall(nullptr, u16(CLWTools_if::MethodCapacity)).On(tools);
  EXPECT_TRUE(Logged("NO SUCH METHOD"));
  OpaqueType_t* control = Make("GameController_If");
  NativeCall(nullptr, u16(CLWMPGameControl_if::MethodCapacity)).On(control);
  EXPECT_EQ(FatalCalls(), 2);
  control->Release();
}

TEST_F(FactoryTest, ABeginningSceneClearsTheToolsCaches) {
  CLWTools_if* tools = CLWTools_if::GetInstance();
  tools->SetFormationControllerRef(3);
  tools->SetTrackedObjectsRef(4);
  // Four flags fill the cache, and the fifth, 9, is refused rather than replacing an earlier one.
  for (u32 ref : {5u, 6u, 7u, 8u}) EXPECT_TRUE(tools->AddFlagRef(ref));
  EXPECT_FALSE(tools->AddFlagRef(9));
  const s32 count = tools->GetRefCount();
  // Beginning another scene is what empties the caches; no call is made on the tools interface
  // itself. The references to it must survive, as the unchanged count shows.
  engine->PushScene("Town");
  EXPECT_EQ(tools->GetFormationControllerRef(), 0u);
  EXPECT_EQ(tools->GetTrackedObjectsRef(), 0u);
  EXPECT_EQ(tools->GetFlagCount(), 0u);
  // With no flags left, index 0 is past the end, and the answer is 0 rather than the old reference
  // 5.
  EXPECT_EQ(tools->GetFlagRef(0), 0u);
  EXPECT_EQ(tools->GetRefCount(), count);
  engine->PopScene();
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(FactoryTest, PerReferenceGameInterfacesBindOnlyTheirOwnClass) {
  ZGEOM* crate = Add("Crate");
  // The crate is a plain geom, not a hero. Creation still succeeds and the geom is bound, but the
  // hero's own reference stays 0, so callers must check GetHero() for null.
  auto* hero = static_cast<ZLWHeroIf*>(Make("LWHero_If", crate));
  ASSERT_NE(hero, nullptr);
  EXPECT_STREQ(hero->GetTypeName(), "LWHero_If");
  EXPECT_EQ(hero->GetBoundGeom(), crate);  // the link levels take any geom
  EXPECT_EQ(hero->GetHeroRef(), 0u);
  EXPECT_EQ(hero->GetHero(), nullptr);
  auto* actor = static_cast<ZLWActorIf*>(Make("LWActor_If"));
  ASSERT_NE(actor, nullptr);
  EXPECT_STREQ(actor->GetTypeName(), "LWActor_If");
  EXPECT_EQ(actor->GetCharacter(), nullptr);
  hero->Release();
  actor->Release();
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(FactoryTest, ALoadedHeroInterfaceWhoseReferenceNamesNoHeroAnswersNone) {
  ZGEOM* crate = Add("Crate");
  SerialInfo_t stream;
  stream.Allocate(64);
  // The opaque part (type index, count), the link part's two references, then the hero's: the
  // crate, which is no hero.
  for (u32 word : {0u, 1u, ZGEOM::RefOf(crate), ZGEOM::RefOf(crate), ZGEOM::RefOf(crate)})
    stream.WriteUInt(word);
  stream.Seek(0);
  u32 typeIndex = 0;
  // The type index is read before the factory is called, because CreateFromStream takes the type
  // by name and expects the stream to stand at the reference count.
  stream.ReadUInt(typeIndex);
  OpaqueObjectSerialBuffer_t buffer;
  auto* hero =
      static_cast<ZLWHeroIf*>(project->GetFactory()->CreateFromStream("LWHero_If", &stream, &buffer));
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->GetBoundGeom(), crate);
  // The stored reference does name an existing geom, so this null comes from the check of its
  // class and not from a failed lookup.
  EXPECT_EQ(hero->GetHero(), nullptr);
  hero->Release();
  EXPECT_EQ(FatalCalls(), 0);
}

}  // namespace
