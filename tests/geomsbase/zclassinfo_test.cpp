/*
 * Checks the list of class records: how records join and leave it, how they are found and how they
 * make instances. A record links itself in when constructed and out when destroyed, lookups by
 * name, kind or type id search that list, and ResolveClassInfos turns the parent names into the
 * links that IsKindOf follows. The tests share one small tree of static records, which the fixture
 * resolves before each test, so a test that adds records or cuts a link has to leave the tree as
 * it found it.
 */
#include "engine/geomsbase/zclassinfo.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/zstdlib/reftab.h"
#include "tests/common/lwtest.h"

namespace {

// What the test factories were called with.
struct FactoryCall {
  const char* name;
  ZBaseGeom* node;
  ZGEOMCLASSINFO* info;
  void* memory;
  u32 size;
};
std::vector<FactoryCall> g_calls;

// Makes no object: the record's own address comes back in the guise of one, so a test can compare
// it but must not use it as a ZGEOM.
ZGEOM* RecordingGeomFactory(const char* name, ZBaseGeom* node, ZGEOMCLASSINFO* info, void* memory) {
  g_calls.push_back({name, node, info, memory, 0});
  return reinterpret_cast<ZGEOM*>(info);
}

// Returns null, as a record without a factory does, so the noted size is what shows that the call
// took place.
ZEventBase* RecordingRoutineFactory(u32 size) {
  g_calls.push_back({nullptr, nullptr, nullptr, nullptr, size});
  return nullptr;
}

}  // namespace

// A small class tree registered like the engine's own: ZTGEOM <- ZTGROUP <- ZTTreeGroup <- ZTROOM,
// ZTGEOM <- ZTSTDOBJ, and two routines. The parent names are written in other cases on purpose.
extern "C" ZGEOMCLASSINFO ZTGEOM_ClassInfo;
// C linkage leaves the symbol names unmangled, so that a record can be looked up in the symbol
// table as its class name plus _ClassInfo.
extern "C" ZGEOMCLASSINFO ZTGROUP_ClassInfo;
extern "C" ZGEOMCLASSINFO ZTTreeGroup_ClassInfo;
extern "C" ZGEOMCLASSINFO ZTROOM_ClassInfo;
extern "C" ZGEOMCLASSINFO ZTSTDOBJ_ClassInfo;
extern "C" ZGEOMCLASSINFO ZTOrphan_ClassInfo;
extern "C" ZROUTCLASSINFO ZTGEOM_ChkObjInObj_ClassInfo;
extern "C" ZROUTCLASSINFO ZTGROUP_Follow_ClassInfo;
// Statics of one source file are constructed in the order they are written, so ZTGEOM joins the
// list ahead of the classes below it.
ZGEOMCLASSINFO ZTGEOM_ClassInfo("ZTGEOM", 96, nullptr, 0x7F000, 0, RecordingGeomFactory);
ZGEOMCLASSINFO ZTGROUP_ClassInfo("ZTGROUP", 128, "ztgeom", 0x107F01, 0, RecordingGeomFactory);
ZGEOMCLASSINFO ZTTreeGroup_ClassInfo("ZTTreeGroup", 160, "ZTGroup", 0x107F02, 0, RecordingGeomFactory);
ZGEOMCLASSINFO ZTROOM_ClassInfo("ZTROOM", 200, "zttreegroup", 0x107F03, 20000, RecordingGeomFactory);
ZGEOMCLASSINFO ZTSTDOBJ_ClassInfo("ZTSTDOBJ", 112, "ZTGEOM", 0x207F04, 0, RecordingGeomFactory);
// Has neither a registered parent nor a factory, for the two cases where the answer must be null.
ZGEOMCLASSINFO ZTOrphan_ClassInfo("ZTOrphan", 8, "ZTNoSuchParent", 0x7F05, 0, nullptr);
ZROUTCLASSINFO ZTGEOM_ChkObjInObj_ClassInfo("ZTGEOM_ChkObjInObj", 48, "TChkObjInObj", "ZTGEOM", 10, 0x19,
                                            RecordingRoutineFactory);
ZROUTCLASSINFO ZTGROUP_Follow_ClassInfo("ZTGROUP_Follow", 64, "Follow", "ZTGROUP", 1000, 0x10, nullptr);

namespace {

class ClassRegistryTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so the environment and the log capture are in
  // place while the parents are resolved.
  ClassRegistryTest() { ZEngineDataBase::ResolveClassInfos(); }
  CoreEnvironment env;
  LogCapture log;
};

// Runs the body with the global list emptied, then puts the program's records back.
template <class Body>
void WithEmptyList(Body body) {
  // The body has to destroy its records before it returns: the saved ends simply overwrite the
  // current ones, and a record destroyed later would unlink itself from the wrong list.
  ZCLASSINFO* head = ClassInfoListHead;
  ZCLASSINFO* tail = ClassInfoListTail;
  ClassInfoListHead = ClassInfoListTail = nullptr;
  body();
  ClassInfoListHead = head;
  ClassInfoListTail = tail;
}

}  // namespace

TEST_F(ClassRegistryTest, RecordsLinkAndUnlinkInRegistrationOrder) {
  WithEmptyList([] {
    {
      ZGEOMCLASSINFO only("A", 4, nullptr, 1, 0, nullptr);
      EXPECT_EQ(only.GetIndex(), 0);
      EXPECT_EQ(ClassInfoListHead, &only);
      EXPECT_EQ(ClassInfoListTail, &only);
      EXPECT_EQ(only.GetFlags(), 0);
      EXPECT_EQ(only.GetKind(), CLASSINFO_GEOM);
    }
    EXPECT_EQ(ClassInfoListHead, nullptr);
    EXPECT_EQ(ClassInfoListTail, nullptr);

    auto* a = new ZGEOMCLASSINFO("A", 4, nullptr, 1, 0, nullptr);
    auto* b = new ZROUTCLASSINFO("G_B", 4, "B", "G", 0, 0, nullptr);
    auto* c = new ZGEOMCLASSINFO("C", 4, "A", 3, 0, nullptr);
    EXPECT_EQ(b->GetIndex(), 1);
    EXPECT_EQ(b->GetKind(), CLASSINFO_ROUTINE);
    EXPECT_EQ(c->GetIndex(), 2);
    delete b;
    EXPECT_EQ(a->GetNext(), c);
    EXPECT_EQ(c->GetPrev(), a);
    // Two records are left, a and c, but c has index 2, so d gets 3. Counting would give 2, the
    // index c already has.
    auto* d = new ZGEOMCLASSINFO("D", 4, nullptr, 4, 0, nullptr);
    EXPECT_EQ(d->GetIndex(), 3) << "the index follows the last record, not the count";
    delete a;
    EXPECT_EQ(ClassInfoListHead, c);
    EXPECT_EQ(c->GetPrev(), nullptr);
    delete d;
    EXPECT_EQ(ClassInfoListTail, c);
    delete c;
    EXPECT_EQ(ClassInfoListHead, nullptr);
  });
}

TEST_F(ClassRegistryTest, LookupsIgnoreCaseAndFindRoutinesByEitherName) {
  EXPECT_EQ(ZEngineDataBase::FindClassInfo("ztgroup", CLASSINFO_GEOM), &ZTGROUP_ClassInfo);
  EXPECT_EQ(ZEngineDataBase::FindClassInfo("ZTGEOM_ChkObjInObj", CLASSINFO_ROUTINE),
            &ZTGEOM_ChkObjInObj_ClassInfo);
  EXPECT_EQ(ZEngineDataBase::FindClassInfo("tchkobjinobj", CLASSINFO_ROUTINE), &ZTGEOM_ChkObjInObj_ClassInfo);
  EXPECT_TRUE(log.text().empty());

  EXPECT_EQ(ZEngineDataBase::FindClassInfo("ZTGROUP", CLASSINFO_ROUTINE), nullptr) << "the kind must match";
  EXPECT_EQ(ZEngineDataBase::FindClassInfo("Follow", CLASSINFO_GEOM), nullptr) << "geoms have no short name";
  EXPECT_TRUE(log.Contains("WARNING: Unable to get class info for \"Follow\""));
  EXPECT_EQ(ZEngineDataBase::FindClassInfo(nullptr, CLASSINFO_GEOM), nullptr);

  EXPECT_EQ(ZEngineDataBase::FindGeomClassInfoByTypeId(0x107F03), &ZTROOM_ClassInfo);
  EXPECT_EQ(ZEngineDataBase::FindGeomClassInfoByTypeId(0x7F000), &ZTGEOM_ClassInfo);
  EXPECT_EQ(ZEngineDataBase::FindGeomClassInfoByTypeId(0xABC7F0), nullptr);
  EXPECT_TRUE(log.Contains("WARNING: Unable to get class info for geom type abc7f0"));
}

TEST_F(ClassRegistryTest, TheFirstRegisteredOfTwoNamesakesWins) {
  // The new records join behind the static ones and leave at the end of the test. The first match
  // wins for the parent links too, so ZTTreeGroup must keep its parent after resolving again.
  ZGEOMCLASSINFO later("ZTGROUP", 4, nullptr, 0xABC7F1, 0, nullptr);
  ZROUTCLASSINFO laterRoutine("ZTX_ChkObjInObj", 4, "TChkObjInObj", "ZTX", 0, 0, nullptr);
  EXPECT_EQ(ZEngineDataBase::FindClassInfo("ZTGROUP", CLASSINFO_GEOM), &ZTGROUP_ClassInfo);
  EXPECT_EQ(ZEngineDataBase::FindClassInfo("TChkObjInObj", CLASSINFO_ROUTINE), &ZTGEOM_ChkObjInObj_ClassInfo);
  ZEngineDataBase::ResolveClassInfos();
  EXPECT_EQ(ZTTreeGroup_ClassInfo.GetParent(), &ZTGROUP_ClassInfo);
}

TEST_F(ClassRegistryTest, ASecondClassUnderATakenTypeIdIsAFailedCheckNamingBoth) {
  ScopedFatalHook hook;
  // The refused record must not stay linked, since its memory goes with the statement and the next
  // walk through the list would run into it.
  EXPECT_CHECK_FAILS(ZGEOMCLASSINFO later("ZTLATER", 4, nullptr, 0x107F01, 0, nullptr),
                     "the type id 0x107f01 of ZTLATER is not taken (ZTGROUP has it)");
  EXPECT_EQ(ZEngineDataBase::FindGeomClassInfoByTypeId(0x107F01), &ZTGROUP_ClassInfo);
  EXPECT_EQ(ZEngineDataBase::FindClassInfo("ZTLATER", CLASSINFO_GEOM), nullptr) << "the record left the list";
}

TEST_F(ClassRegistryTest, AStandInSharesTheIdOfTheClassItStandsInForWhichLookupsStillFind) {
  ScopedFatalHook hook;
  ZGEOMCLASSINFO standIn("ZTROOMDOUBLE", 4, "ZTTreeGroup", 0x107F03, 0, nullptr,
                         ZGEOMCLASSINFO::Role::StandsIn);
  ZGEOMCLASSINFO secondStandIn("ZTROOMDOUBLE2", 4, nullptr, 0x107F03, 0, nullptr,
                               ZGEOMCLASSINFO::Role::StandsIn);
  EXPECT_EQ(hook.calls(), 0);
  EXPECT_EQ(ZEngineDataBase::FindGeomClassInfoByTypeId(0x107F03), &ZTROOM_ClassInfo);
  ZEngineDataBase::ResolveClassInfos();
  EXPECT_TRUE(standIn.IsKindOf(0x107F03));

  ZGEOMCLASSINFO alone("ZTALONEDOUBLE", 4, nullptr, 0xABC7F2, 0, nullptr, ZGEOMCLASSINFO::Role::StandsIn);
  EXPECT_EQ(ZEngineDataBase::FindGeomClassInfoByTypeId(0xABC7F2), &alone) << "no class owns the id";
}

TEST_F(ClassRegistryTest, ParentsAreResolvedByNameAndIsKindOfFollowsThem) {
  EXPECT_EQ(ZTROOM_ClassInfo.GetParent(), &ZTTreeGroup_ClassInfo);
  EXPECT_EQ(ZTGROUP_ClassInfo.GetParent(), &ZTGEOM_ClassInfo);
  EXPECT_EQ(ZTGEOM_ClassInfo.GetParent(), nullptr);
  EXPECT_EQ(ZTOrphan_ClassInfo.GetParent(), nullptr) << "an unknown parent name";
  EXPECT_EQ(ZTGEOM_ChkObjInObj_ClassInfo.GetParent(), nullptr);

  // From ZTROOM the links lead through ZTTreeGroup and ZTGROUP to ZTGEOM, and each id on the way
  // counts; ZTSTDOBJ leads straight to ZTGEOM and so misses ZTGROUP.
  EXPECT_TRUE(ZTROOM_ClassInfo.IsKindOf(0x107F01));
  EXPECT_TRUE(ZTROOM_ClassInfo.IsKindOf(0x7F000));
  EXPECT_FALSE(ZTSTDOBJ_ClassInfo.IsKindOf(0x107F01));
  EXPECT_FALSE(ZTROOM_ClassInfo.IsKindOf(GEOMTYPE_GROUP)) << "whole identifiers are compared";

  // Until the next resolution a class sees only its own identifier.
  ZTROOM_ClassInfo.SetParent(nullptr);
  EXPECT_FALSE(ZTROOM_ClassInfo.IsKindOf(0x107F01));
  EXPECT_TRUE(ZTROOM_ClassInfo.IsKindOf(0x107F03));
  // Resolving again sets the link from the stored parent name, so cutting it loses nothing.
  ZEngineDataBase::ResolveClassInfos();
  EXPECT_TRUE(ZTROOM_ClassInfo.IsKindOf(0x107F01));
  EXPECT_EQ(ZTROOM_ClassInfo.GetResolution(), 0u);
  EXPECT_EQ(ZTROOM_ClassInfo.GetClassParameter(), 20000u);
}

TEST_F(ClassRegistryTest, RecordsAreExportedUnderTheirClassNames) {
  // The file system's class listing of the program, read from its dynamic symbol table, holds every
  // record under its name, and each of those names the record itself.
  ZSysFileWintel files;
  STRINGREFTAB classes(64);
  files.ListExports("Cobalt.dlc", &classes, nullptr);
  int records = 0;
  for (ZCLASSINFO* info = ClassInfoListHead; info; info = info->GetNext(), ++records) {
    std::string symbol = std::string(info->GetName()) + "_ClassInfo";
    EXPECT_TRUE(classes.Contains(symbol.c_str())) << symbol;
    EXPECT_EQ(dlsym(RTLD_DEFAULT, symbol.c_str()), static_cast<void*>(info)) << symbol;
  }
  // The six geom classes and two routines registered above make eight; the program may hold more.
  EXPECT_GE(records, 8);
}

TEST_F(ClassRegistryTest, CreateInstancePassesTheRecordToTheFactory) {
  g_calls.clear();
  // A made-up node address: it is merely passed on and compared, not read. The same goes for
  // memory, which at 8 bytes could not hold the 200 given for ZTROOM.
  auto* node = reinterpret_cast<ZBaseGeom*>(&g_calls);
  char memory[8];
  EXPECT_EQ(reinterpret_cast<ZGEOMCLASSINFO*>(ZTROOM_ClassInfo.CreateInstance("room1", node, memory)),
            &ZTROOM_ClassInfo);
  EXPECT_EQ(ZTGEOM_ChkObjInObj_ClassInfo.CreateInstance(), nullptr);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_STREQ(g_calls[0].name, "room1");
  EXPECT_EQ(g_calls[0].node, node);
  EXPECT_EQ(g_calls[0].info, &ZTROOM_ClassInfo);
  EXPECT_EQ(g_calls[0].memory, memory);
  EXPECT_EQ(g_calls[1].size, 48u);
  EXPECT_EQ(ZTOrphan_ClassInfo.CreateInstance("x", nullptr, nullptr), nullptr) << "no factory";
  EXPECT_EQ(ZTGROUP_Follow_ClassInfo.CreateInstance(), nullptr);
  // Swapping with an empty vector frees the storage, which clear would keep.
  std::vector<FactoryCall>().swap(g_calls);
}

namespace {

// A class the factories construct: it records its arguments and can refuse to be built.
struct Built {
  // The throw comes from within the constructor, so no object exists afterwards and the caller has
  // just the bare memory to give back. The name must not be null.
  Built(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : info(info), name(name), node(node) {
    if (std::string(name) == "fail") throw std::runtime_error("refused");
  }
  Built() : Built(nullptr, "routine", nullptr) {}
  ZGEOMCLASSINFO* info;
  const char* name;
  ZBaseGeom* node;
  u8 payload[40];
};

}  // namespace

TEST_F(ClassRegistryTest, FactoriesConstructInSceneMemoryAndReturnItOnFailure) {
  Built* made = ConstructInGeomMemory<Built>(sizeof(Built), nullptr, &ZTSTDOBJ_ClassInfo, "obj", nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->info, &ZTSTDOBJ_ClassInfo);
  EXPECT_STREQ(made->name, "obj");
  // Object and memory end separately: the memory did not come from new, so the destructor is
  // called by hand before GeomFree.
  made->~Built();
  GeomFree(made);

  alignas(Built) u8 place[sizeof(Built)];
  Built* again = ConstructInGeomMemory<Built>(sizeof(Built), place, &ZTSTDOBJ_ClassInfo, "again", nullptr);
  EXPECT_EQ(static_cast<void*>(again), place) << "re-created at the address it is given";

  // A refused construction gives its memory back (the leak check would see it otherwise); claimed
  // memory cannot be given back and ends in the fatal-error hook.
  EXPECT_THROW(ConstructInGeomMemory<Built>(sizeof(Built), nullptr, &ZTSTDOBJ_ClassInfo, "fail", nullptr),
               std::runtime_error);
  // Counting lets the test go on after the failed check, so the constructor's exception still
  // reaches the caller.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  EXPECT_THROW(ConstructInGeomMemory<Built>(sizeof(Built), place, &ZTSTDOBJ_ClassInfo, "fail", nullptr),
               std::runtime_error);
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"memory claimed at an address is not freed"});

  Built* routine = ConstructInEventMemory<Built>(sizeof(Built));
  ASSERT_NE(routine, nullptr);
  EXPECT_STREQ(routine->name, "routine");
  routine->~Built();
  EventFree(routine);
}
