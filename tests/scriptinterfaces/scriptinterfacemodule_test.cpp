// The script-interfaces module and the interface convention: registration with the script engine,
// the interface factory, method arrays and their dispatch with the fall-back to a base class, the
// global (kind 1) interfaces, the saved form of per-reference interfaces and the module's console
// command.
#include <cstring>

#include "engine/ScriptInterfaces/scriptinterfacefactory.h"
#include "engine/Skein_Engine/cskeindataexchange.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Engine/skeineventids.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"

namespace {

// Places of two methods in the geom interface's own table. Called through TestLinkIf, whose twelve
// methods come first, they become 12 and 14.
constexpr u16 SetContextIndex = 0;
constexpr u16 GetWorldPosIndex = 2;

// A global interface with one method, "Answer" (42).
class TestGlobalIf : public ZScriptGlobalInterface<TestGlobalIf> {
 public:
  TestGlobalIf() { Methods().Ensure(this); }
  // The loading constructor fills the method array as the other one does, so an instance read from
  // a saved game can be called like a created one.
  TestGlobalIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t*) : ZScriptGlobalInterface(stream) {
    Methods().Ensure(this);
  }
  void CallMethod(MethodCall_t* call) override {
    // Dispatch gives false for an index outside this class's table. No further class is tried
    // here, so such a call ends in NoSuchMethod.
    if (!Methods().Dispatch(this, call)) NoSuchMethod(ZSRC);
  }
  void RegisterMethods(OpaqueMethodList_t* list) override { Methods().Register(list, this, s_defs, 1); }
  const char* GetTypeName() override { return "Test_If"; }
  static ScriptInterfaceMethods& Methods() {
    // One array serves all instances of the class and is made at first use; the template argument
    // is its capacity, which the method count must not exceed.
    static ScriptInterfaceMethodsOf<50> methods("TestGlobalIf");
    return methods;
  }

 private:
  void Answer(ScriptCall& c) { c.SetInt(0, 42); }
  static const ScriptMethodDef s_defs[];
};
const ScriptMethodDef TestGlobalIf::s_defs[] = {{"Answer", ScriptMethod<&TestGlobalIf::Answer>}};

// A per-reference interface on the geom interface, as the link interface is: twelve methods of its
// own (each answers 1000 + its index), then the geom interface's.
class TestLinkIf : public ZGeomIf {
 public:
  explicit TestLinkIf(ZGEOM* geom) : ZGeomIf(geom) { Methods().Ensure(this); }
  TestLinkIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) : ZGeomIf(stream, buffer) {
    Methods().Ensure(this);
  }
  void CallMethod(MethodCall_t* call) override {
    // A failed Dispatch has already taken this class's twelve off the call's index, so the geom
    // interface finds its own numbering: 14 arrives there as 2.
    if (!Methods().Dispatch(this, call)) ZGeomIf::CallMethod(call);
  }
  void RegisterMethods(OpaqueMethodList_t* list) override {
    // Own methods are listed first and the geom interface's after them, the order in which
    // CallMethod tries them; swapped, the listed places would no longer match the dispatched ones.
    // The 12 must equal the number of entries in s_defs.
    Methods().Register(list, this, s_defs, 12);
    ZGeomIf::RegisterMethods(list);
  }
  const char* GetTypeName() override { return "Link_If"; }
  static ScriptInterfaceMethods& Methods() {
    static ScriptInterfaceMethodsOf<50> methods("TestLinkIf");
    return methods;
  }

 private:
  // Each N makes a separate function, so the answer tells which entry was reached: Own<11> gives
  // 1011.
  template <s32 N>
  void Own(ScriptCall& c) {
    c.SetInt(0, 1000 + N);
  }
  static const ScriptMethodDef s_defs[];
};
// Entry n must hold Own<n>, since a call picks its function by place in this table.
const ScriptMethodDef TestLinkIf::s_defs[] = {
    {"Own0", ScriptMethod<&TestLinkIf::Own<0>>},   {"Own1", ScriptMethod<&TestLinkIf::Own<1>>},
    {"Own2", ScriptMethod<&TestLinkIf::Own<2>>},   {"Own3", ScriptMethod<&TestLinkIf::Own<3>>},
    {"Own4", ScriptMethod<&TestLinkIf::Own<4>>},   {"Own5", ScriptMethod<&TestLinkIf::Own<5>>},
    {"Own6", ScriptMethod<&TestLinkIf::Own<6>>},   {"Own7", ScriptMethod<&TestLinkIf::Own<7>>},
    {"Own8", ScriptMethod<&TestLinkIf::Own<8>>},   {"Own9", ScriptMethod<&TestLinkIf::Own<9>>},
    {"Own10", ScriptMethod<&TestLinkIf::Own<10>>}, {"Own11", ScriptMethod<&TestLinkIf::Own<11>>},
};

// An interface whose array holds two entries but which lists three methods.
class CrampedIf : public ZSceneRefInterface {
 public:
  // Building one object is enough to provoke the overflow, because the constructor already tries
  // to register all three methods.
  CrampedIf() : ZSceneRefInterface(nullptr) { Methods().Ensure(this); }
  void CallMethod(MethodCall_t*) override {}
  void RegisterMethods(OpaqueMethodList_t* list) override { Methods().Register(list, this, s_defs, 3); }
  const char* GetTypeName() override { return "Cramped_If"; }
  static ScriptInterfaceMethods& Methods() {
    static ScriptInterfaceMethodsOf<2> methods("CrampedIf");
    return methods;
  }

 private:
  void Nothing(ScriptCall&) {}
  static const ScriptMethodDef s_defs[];
};
const ScriptMethodDef CrampedIf::s_defs[] = {{"A", ScriptMethod<&CrampedIf::Nothing>},
                                             {"B", ScriptMethod<&CrampedIf::Nothing>},
                                             {"C", ScriptMethod<&CrampedIf::Nothing>}};

const ScriptInterfaceType TestTypes[] = {
    GlobalInterfaceType<TestGlobalIf>("Test_If"),
    PerReferenceInterfaceType<ZGeomIf>("Geom_If"),
    PerReferenceInterfaceType<TestLinkIf>("Link_If"),
};

class ModuleTest : public InterfaceTest {
 protected:
  // Ends global interfaces a test left alive, so that the static instance does not reach the next
  // test. This runs before the base fixture shuts the engine down.
  ~ModuleTest() override { testTypes.ShutdownTypes(); }
  // Hides the scene fixture's Make, which creates geoms; within these tests the name means an
  // interface from the module's factory. The caller owns the reference it gets.
  OpaqueType_t* Make(const char* type, ZGEOM* geom = nullptr) {
    return factory()->Create(type, reinterpret_cast<uword>(geom));
  }
  ScriptInterfaceFactory* factory() { return module->GetInterfaceFactory(); }

  ScriptInterfaceFactory testTypes{TestTypes};
};

const char* const EngineEvents[] = {
    "se_projectileHit", "LNKANIMEND",       "ObjectVisible",       "ObjectNotVisible", "CheckInsideEnter",
    "CheckInsideLeave", "PATHERROR",        "PATHFINISHED",        "PATHCANCELED",     "PATHREQUEST",
    "PATHNOTIFY",       "Activate",         "Deactivate",          "NewInitialPosDir", "ReloadDone",
    "Reload",           "TargetForVehicle", "NotTargetForVehicle",
};

TEST_F(ModuleTest, InitAttachesAtPlaceZeroAndRegistersTheInterfaceTypesAndEngineEvents) {
  EXPECT_EQ(engine->GetModule(0), module.get());
  RunTimeTypeEntry_t* type = RunTimeTypeLibrary_t::GetInstance()->FindType("Geom_If");
  ASSERT_TRUE(type);
  EXPECT_EQ(type->GetKind(), u32(KindOpaqueNif));
  EXPECT_EQ(type->GetInstancing(), 2u);
  EXPECT_EQ(type->GetFactory(), factory());
  SKEINEventIds* ids = engine->GetVM()->GetEventIds();
  for (const char* name : EngineEvents) EXPECT_NE(ids->FindId(name), 0) << name;

  module->Shutdown();
  EXPECT_EQ(engine->GetModule(0), nullptr);
  // A module that does not hold the place leaves it alone.
  engine->AttachModule(0, module.get());
  // This module was never started, so place 0 still belongs to the other one, and its Shutdown
  // must check the holder before clearing it.
  ScriptInterfaceModule other;
  other.Shutdown();
  EXPECT_EQ(engine->GetModule(0), module.get());
}

TEST_F(ModuleTest, AnInitAfterShutdownOnTheSameTypeLibraryDeclaresNoTypeTwice) {
  module->Shutdown();
  // The type library is kept between the two starts, so this Init meets the Geom_If declared by
  // the first.
  module->Init();
  EXPECT_EQ(engine->GetModule(0), module.get());
  EXPECT_EQ(RunTimeTypeLibrary_t::Get()->FindType("Geom_If")->GetFactory(), factory());
  EXPECT_FALSE(Logged("Double definition")) << log.text();
  EXPECT_EQ(FatalCalls(), 0);
}

// The factories are the module's members: none is left in the script engine once it is deleted.
TEST_F(ModuleTest, ADeletedModuleTakesItsEventFactoriesAlong) {
  for (const char* name : EngineEvents) ASSERT_NE(engine->GetEventFactory(name), nullptr) << name;
  // No Shutdown is called first: the deletion alone has to take the factories out. The fixture's
  // destructor copes with the null pointer left here.
  module.reset();
  ScriptInterfaces = nullptr;
  for (const char* name : EngineEvents) EXPECT_EQ(engine->GetEventFactory(name), nullptr) << name;
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ModuleTest, TheScriptEventCommandIsInTheConsoleFromInitToShutdown) {
  ZConsole console;
  system->SetConsole(&console);
  // Started again on a fresh type library, now with a console to register with.
  module->Shutdown();
  RunTimeTypeLibrary_t::FreeInstance();
  // Freeing the library also dropped the engine's built-in types, so they are declared again
  // before the module adds its own.
  engine->RegisterBuiltinTypes();
  module->Init();
  // No geom is called Cellar, so the complaint about it proves that the console found the command
  // and ran it.
  system->ExecuteConsoleLine("ScriptEvent Cellar Activate");
  EXPECT_TRUE(Logged("ScriptEvent: no object Cellar")) << log.text();
  module->Shutdown();
  // Without the clearing, the line logged by the first call would still be found.
  log.Clear();
  system->ExecuteConsoleLine("ScriptEvent Cellar Activate");
  EXPECT_FALSE(Logged("ScriptEvent")) << log.text();
  EXPECT_EQ(FatalCalls(), 0);
  // The console is a local object, and the system must let go of it before it ends.
  system->SetConsole(nullptr);
}

TEST_F(ModuleTest, CreateMakesANewBoundObjectForEveryRequestWithoutRegardToCase) {
  ZGEOM* crate = Add("Crate");
  OpaqueType_t* first = Make("geom_if", crate);
  OpaqueType_t* second = Make("GEOM_IF", crate);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_STREQ(first->GetTypeName(), "Geom_If");
  EXPECT_EQ(static_cast<ZGeomIf*>(first)->GetBoundGeom(), crate);
  factory()->ReleaseObject(first);
  factory()->ReleaseObject(second);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ModuleTest, TypesOutsideTheFactoryAreRefused) {
  EXPECT_EQ(Make("Vehicle_If"), nullptr);
  SerialInfo_t stream;
  stream.Allocate(16);
  OpaqueObjectSerialBuffer_t buffer;
  EXPECT_EQ(factory()->CreateFromStream("Vehicle_If", &stream, &buffer), nullptr);
  // Create and CreateFromStream report once each for the unknown type; the hook only counts, so
  // the test goes on.
  EXPECT_EQ(FatalCalls(), 2);
  factory()->ReadMethodTable("Geom_If", &stream);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NIY"));
  EXPECT_EQ(FatalCalls(), 3);
}

TEST_F(ModuleTest, TheMethodTableDescriptionIsACountOfZero) {
  EXPECT_EQ(factory()->GetMethodTableSize("Geom_If"), 8);
  SerialInfo_t stream;
  stream.Allocate(16);
  factory()->WriteMethodTable("Geom_If", &stream);
  ASSERT_EQ(stream.GetUsedSize(), 4);
  EXPECT_EQ(StreamBytes(stream), std::string(4, '\0'));
  // The type library's serial form carries it.
  std::unique_ptr<SerialInfo_t> library(engine->CreateSerialInfo());
  EXPECT_GT(library->GetUsedSize(), 16);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ModuleTest, AGlobalInterfaceIsOneSharedInstanceWhoseLastReleaseEmptiesItsMethods) {
  OpaqueType_t* first = testTypes.Create("Test_If", 0);
  OpaqueType_t* second = testTypes.Create("test_if", 0);
  ASSERT_EQ(first, second);
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_EQ(NativeCall("Answer", 0).On(first).IntResult(), 42);
  EXPECT_EQ(TestGlobalIf::Methods().GetCount(), 1u);
  first->Release();
  second->Release();
  EXPECT_EQ(TestGlobalIf::GetInstance(), nullptr);
  EXPECT_EQ(TestGlobalIf::Methods().GetCount(), 0u);

  // The next instance fills the array again; the module's shutdown ends it whatever its count.
  OpaqueType_t* third = testTypes.Create("Test_If", 0);
  EXPECT_EQ(TestGlobalIf::Methods().GetCount(), 1u);
  third->AddRef();
  // The count is 2 here, yet the object ends at once; third must not be used or released
  // afterwards.
  testTypes.ShutdownTypes();
  EXPECT_EQ(TestGlobalIf::GetInstance(), nullptr);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ModuleTest, ALoadedGlobalInterfaceReplacesTheInstance) {
  // Reading looks a saved object's type up by name in the type library, so Test_If has to be
  // declared there with testTypes as its factory.
  RunTimeTypeLibrary_t::GetInstance()->addNifType("Test_If", nullptr, 4, 1, &testTypes,
                                                  ScriptInterfaceGlobal);
  OpaqueType_t* live = testTypes.Create("Test_If", 0);
  OpaqueObjectSerialBuffer_t out;
  PrepareObjects(out, {live});
  SerialInfo_t stream;
  stream.Allocate(128);
  ASSERT_TRUE(out.Write(&stream));

  // The instance there is goes, whatever its count; the loaded one takes its place.
  stream.Seek(0);
  OpaqueObjectSerialBuffer_t in;
  ASSERT_TRUE(in.Read(&stream));
  OpaqueType_t* loaded = in.GetObject(0);
  // From here on live points to an ended object and is not released. The loaded one is left to the
  // fixture's destructor.
  EXPECT_EQ(TestGlobalIf::GetInstance(), loaded);
  EXPECT_EQ(loaded->GetRefCount(), 1);
  EXPECT_EQ(NativeCall("Answer", 0).On(loaded).IntResult(), 42);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ModuleTest, AnIndexPastADerivedClassFallsBackToTheGeomInterface) {
  ZGEOM* crate = Add("Crate", {1.0f, 2.0f, 3.0f});
  ZGEOM* barrel = Add("Barrel", {7.0f, 8.0f, 9.0f});
  OpaqueType_t* link = testTypes.Create("Link_If", reinterpret_cast<uword>(crate));
  ASSERT_TRUE(link);
  EXPECT_EQ(TestLinkIf::Methods().GetCount(), 12u);
  // The count of the geom interface's methods is fixed here and again in the last call of this
  // test; both change when a method is added to it.
  EXPECT_EQ(ZGeomIf::Methods().GetCount(), 52u);
  EXPECT_EQ(NativeCall("Own11", 11).On(link).IntResult(), 1011);

  // Index 12 is the geom interface's method 0; the call record reads 0 afterwards.
  NativeCall rebind("SetContext", 12 + SetContextIndex);
  rebind.Int(s32(Ref(barrel))).On(link, 0);
  EXPECT_EQ(rebind.IndexAfterCall(), SetContextIndex);
  NativeCall position("GetWorldPos", 12 + GetWorldPosIndex);
  position.On(link, 3);
  // 7 is the barrel's x and the crate's is 1, so the result shows that the rebinding reached the
  // geom part of the object.
  EXPECT_FLOAT_EQ(position.Result(0).GetFloat(), 7.0f);
  EXPECT_EQ(FatalCalls(), 0);

  // Past the twelve and the geom interface's 52: no such method.
  NativeCall("Beyond", 12 + 52).On(link, 0);
  // Index 64 less the twelve leaves 52, one past the last geom method at 51.
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NO SUCH METHOD"));
  EXPECT_EQ(FatalCalls(), 1);
  link->Release();
}

TEST_F(ModuleTest, AFullMethodArrayReportsTheClassAndLeavesTheMethodOut) {
  CrampedIf* cramped = new CrampedIf();
  EXPECT_TRUE(Logged("CrampedIf hit the roof -- increase MaxCallMethodsInArray constant"));
  EXPECT_EQ(FatalCalls(), 1);
  EXPECT_EQ(CrampedIf::Methods().GetCount(), 2u);
  cramped->Release();
}

TEST_F(ModuleTest, InterfacesAreNotCopiedOntoAStack) {
  ZGeomIf* geom = Interface(Add("Crate"));
  ScriptValueArray_t stack(4);
  ScriptValueRange_t range(&stack, 0, 0);
  geom->PushCopy(&range);
  EXPECT_EQ(FatalChecks(), std::vector<std::string>{"an interface is copied by reference"});
  EXPECT_EQ(stack.GetCount(), 0u);
}

TEST_F(ModuleTest, ASavedGeomInterfaceComesBackBoundToItsGeomOrToNothing) {
  ZGEOM* crate = Add("Crate", {1.0f, 2.0f, 3.0f});
  ZGEOM* barrel = Add("Barrel");
  ZGeomIf* kept = Interface(crate);
  ZGeomIf* lost = Interface(barrel);
  OpaqueObjectSerialBuffer_t out;
  PrepareObjects(out, {kept, lost});
  // Both objects are of one type, and its name is stored once for the two.
  EXPECT_EQ(out.GetNameCount(), 1u);
  SerialInfo_t stream;
  stream.Allocate(128);
  ASSERT_TRUE(out.Write(&stream));

  // The barrel goes before the game is loaded again.
  barrel->GetNode()->Delete();
  stream.Seek(0);
  OpaqueObjectSerialBuffer_t in;
  ASSERT_TRUE(in.Read(&stream));
  ASSERT_EQ(in.GetObjectCount(), 2u);
  // Reading makes new objects, apart from kept and lost, which the fixture releases; these two
  // have to be released by the test.
  auto* keptAgain = static_cast<ZGeomIf*>(in.GetObject(0));
  auto* lostAgain = static_cast<ZGeomIf*>(in.GetObject(1));
  EXPECT_EQ(keptAgain->GetBoundGeom(), crate);
  EXPECT_EQ(keptAgain->GetRefCount(), 1);
  // The saved reference no longer names a geom, so the interface comes back with reference 0, and
  // GetWorldPos then answers zero instead of failing.
  EXPECT_EQ(lostAgain->GetBoundRef(), 0u);
  NativeCall position("GetWorldPos", GetWorldPosIndex);
  position.On(lostAgain, 3);
  EXPECT_FLOAT_EQ(position.Result(0).GetFloat(), 0.0f);
  keptAgain->Release();
  lostAgain->Release();
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ModuleTest, AScriptReferenceOfAnInterfaceTypeBindsToTheGeomItNames) {
  ZGEOM* crate = Add("Crate");
  CSkeinDataExchange exchange;
  // The entry under ThisGeomRefName is the fall-back for names without an entry of their own:
  // "Unfilled" resolves to the crate through it, while "home" finds the entry "Home" regardless of
  // case.
  module->AddScriptReference(Ref(crate), "Geom_If", CSkeinDataExchange::ThisGeomRefName, &exchange);
  module->AddReferenceValue(Ref(root), "Geom_If", "Home", &exchange);
  // By its own name and through the fall-back to the script's own geom alike.
  OpaqueType_t* byName = exchange.ResolveReference("home", "Geom_If", factory());
  OpaqueType_t* own = exchange.ResolveReference("Unfilled", "Geom_If", factory());
  ASSERT_TRUE(byName && own);
  EXPECT_EQ(static_cast<ZGeomIf*>(byName)->GetBoundGeom(), root);
  EXPECT_EQ(static_cast<ZGeomIf*>(own)->GetBoundGeom(), crate);
  byName->Release();
  own->Release();
}

}  // namespace
