// The engine database's own small state: world-file scenes, ids, nesting, the refused geom
// resources and the small table.
#include "engine/enginedata/zenginedatabase.h"

#include "engine/geomsbase/zclassinfo.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

using DataBaseTest = EngineTest;

// The ending counts in upper, lower or mixed case. The last two names are shorter than an ending
// with its dot and must be refused without reading before their start.
TEST_F(DataBaseTest, WorldFileScenesAreKnownByTheirEnding) {
  const struct {
    const char* name;
    bool world;
  } cases[] = {
      {"Levels\\Harbour.WLD", true},
      {"levels\\harbour.wl2", true},
      {"Levels\\Harbour.Wl2", true},
      {"Levels\\Harbour.wl", false},
      {"Levels\\Harbour.gms", false},
      {"WLD", false},
      {"", false},
  };
  for (const auto& c : cases) {
    ZEngineDataBase database(c.name);
    EXPECT_EQ(database.IsWorldFileScene(), c.world) << c.name;
    EXPECT_STREQ(database.GetSceneName(), c.name);
  }
}

TEST_F(DataBaseTest, CountersAndSwitches) {
  ZEngineDataBase database("test");
  EXPECT_EQ(database.NextUniqueId(), 1);
  EXPECT_EQ(database.NextUniqueId(), 2);
  EXPECT_EQ(database.NextUniqueId(), 3);

  // A release at level zero must not count below it: from -1, two adds and one release would end
  // at 0, and the scene would not read as nested.
  database.ReleaseNestLevel();
  EXPECT_FALSE(database.IsNested());
  database.AddNestLevel();
  database.AddNestLevel();
  database.ReleaseNestLevel();
  EXPECT_TRUE(database.IsNested());

  // Freezes are counted, so the bounds thaw only with the second of two thaws.
  database.FreezeStaticBounds();
  database.FreezeStaticBounds();
  database.ThawStaticBounds();
  EXPECT_TRUE(database.AreStaticBoundsFrozen());
  database.ThawStaticBounds();
  EXPECT_FALSE(database.AreStaticBoundsFrozen());
}

TEST_F(DataBaseTest, GeomResourcesAreRefused) {
  ZEngineDataBase database("test");
  // In this mode the hook records the failed check and lets the call return its 0.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  EXPECT_EQ(database.AddGeomResource(1, 2), 0);
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"geom resources are added only while packing"});
  EXPECT_TRUE(log.Contains("ERROR: Trying to add geom resource when not packing."));
}

TEST_F(DataBaseTest, SmallTableLookupByKey) {
  ZEngineDataBase database("test");
  database.GetSmallTable()->Add(7);
  database.GetSmallTable()->Add(9);
  ASSERT_NE(database.FindListEntry(9), nullptr);
  // The entry found starts with its key.
  EXPECT_EQ(database.FindListEntry(9)[0], 9u);
  EXPECT_EQ(database.FindListEntry(8), nullptr);
}

TEST_F(DataBaseTest, DebugAllocTracesEverySizeButTheEmptyOnes) {
  ZEngineDataBase database("test");
  EXPECT_EQ(database.DebugAlloc(0), nullptr);
  EXPECT_EQ(database.DebugAlloc(-1), nullptr);
  // Capturing starts after the two empty requests, so the text compared is that of the 24-byte
  // block alone.
  testing::internal::CaptureStdout();
  void* block = database.DebugAlloc(24);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(out, "Newit 0 24\n");
  database.FreeMemory(block);
}

}  // namespace

namespace {

// Class infos are static objects, so they exist before a database is made. The derived one names
// its parent in lower case, and the link is found all the same.
ZGEOMCLASSINFO TestBaseClass("TESTBASECLASS", 16, nullptr, 0x17F0001, 0, nullptr);
ZGEOMCLASSINFO TestDerivedClass("TESTDERIVEDCLASS", 16, "testbaseclass", 0x17F0002, 0, nullptr);

TEST_F(DataBaseTest, ClassKindsFollowTheParentsLinkedWhenTheDatabaseStarts) {
  ZEngineDataBase database("test");
  EXPECT_TRUE(database.ClassIsKindOf(0x17F0002, 0x17F0001));
  EXPECT_TRUE(database.ClassIsKindOf(0x17F0002, 0x17F0002));
  EXPECT_FALSE(database.ClassIsKindOf(0x17F0001, 0x17F0002));
  // An id without a class info is no kind of anything; it is reported in hexadecimal and the call
  // goes on.
  EXPECT_FALSE(database.ClassIsKindOf(0x17F0003, 0x17F0001));
  EXPECT_TRUE(log.Contains("WARNING: Unable to get class info for geom type 17f0003"));
}

}  // namespace
