// Lists with their members and watchers, path groups, and material descriptions with their groups.
#include "engine/geomsbase/zlist.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/geomsbase/zmaterialdescgroup.h"
#include "engine/geomsbase/zpathgroup.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

using Seen = std::vector<std::string>;

// A path group that records what its marker asks of the debug drawing.
class MarkedPath : public ZPATHGROUP {
 public:
  using ZPATHGROUP::ZPATHGROUP;
  // The arguments arrive as plain words that carry pointers to the position, the size and the
  // name. They are turned into text at once, so nothing refers to the caller's data afterwards;
  // only the x parts are kept.
  int DebugQuery5(uword, uword position, uword size, uword colour, uword name) override {
    auto* at = reinterpret_cast<const ZVec3*>(position);
    auto* extent = reinterpret_cast<const ZVec3*>(size);
    g_seen.push_back("marker " + std::to_string(int(at->x)) + " " + std::to_string(int(extent->x)) + " " +
                     std::to_string(colour) + " " + reinterpret_cast<const char*>(name));
    return 0;
  }
};

}  // namespace

// Registers the class under its name, which lets the path test create it through Add as
// "MarkedPath".
ZGEOM_CLASSINFO(MarkedPath, "ZPATHGROUP", 0x107F80, 0);

namespace {

class ListTest : public GeomTest {
 protected:
  ZLIST* AddList(const char* name) { return static_cast<ZLIST*>(Add(name, "ZLIST")); }
};

TEST_F(ListTest, WatchersHearEveryAddAndRemove) {
  ZLIST* list = AddList("list");
  ZGEOM* member = Add("member");
  ZGEOM* watcher = Add("watcher");
  ZGEOM* other = Add("other");
  // A watcher is registered with two message numbers, one for an add and one for a removal. The
  // same geom may be registered twice with different numbers and then hears both.
  list->AddWatcher(Ref(watcher), 11, 12);
  list->AddWatcher(Ref(watcher), 13, 14);
  list->AddWatcher(Ref(other), 15, 16);
  list->AddGeom(member);
  // Adding a member again leaves the count at 1, yet the watchers are told again, hence six
  // messages for two calls.
  list->AddRef(Ref(member));
  EXPECT_EQ(list->GetMemberCount(), 1);
  EXPECT_EQ(list->GetMember(0), Ref(member));
  EXPECT_EQ(list->GetMember(1), 0u);
  std::string ref = std::to_string(Ref(member));
  EXPECT_EQ(g_seen, (Seen{"watcher:OnMessage:11:" + ref, "watcher:OnMessage:13:" + ref,
                          "other:OnMessage:15:" + ref, "watcher:OnMessage:11:" + ref,
                          "watcher:OnMessage:13:" + ref, "other:OnMessage:15:" + ref}));
  g_seen.clear();
  EXPECT_TRUE(list->RemoveGeom(member));
  EXPECT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[2], "other:OnMessage:16:" + ref);
  // Removing what is not a member warns, after the watchers heard of it.
  EXPECT_FALSE(list->RemoveRef(Ref(member)));
  EXPECT_TRUE(log.Contains("WARNING: unable to remove REF"));
  EXPECT_EQ(g_seen.size(), 6u);
  // Removed twice because it was registered twice. Once the last record is gone the table itself
  // is gone too, and the next AddWatcher has to create a new one.
  list->RemoveWatcher(Ref(watcher));
  list->RemoveWatcher(Ref(watcher));
  list->RemoveWatcher(Ref(other));
  EXPECT_EQ(list->GetWatcherTable(), nullptr);
  list->AddWatcher(Ref(other), 1, 2);
  EXPECT_NE(list->GetWatcherTable(), nullptr);
}

TEST_F(ListTest, AListWithoutMembersAnswersZeroAndItsDeletionTellsTheWatchers) {
  ZLIST* list = AddList("list");
  EXPECT_EQ(list->GetMemberCount(), 0);
  EXPECT_EQ(list->GetMember(0), 0u);
  // Neither table exists yet, so these calls check that the list copes without one.
  EXPECT_FALSE(list->RemoveRef(5));
  EXPECT_FALSE(list->ContainsPoint({0, 0, 0}, 0));
  ZGEOM* a = Add("a");
  ZGEOM* b = Add("b");
  list->AddWatcher(Ref(a), 1, 2);
  list->AddWatcher(Ref(b), 3, 4);
  g_seen.clear();
  delete list;
  // Every watcher hears each watcher record leave.
  std::string refA = std::to_string(Ref(a)), refB = std::to_string(Ref(b));
  // Two watchers times two records give four messages. The first watcher still hears the second
  // record leave, so its own record has to stay usable until the whole round is over.
  EXPECT_EQ(g_seen, (Seen{"a:OnMessage:2:" + refA, "b:OnMessage:4:" + refA, "a:OnMessage:2:" + refB,
                          "b:OnMessage:4:" + refB}));
}

TEST_F(ListTest, MembersReceivePostedAndSentMessagesAndAnswerForThePoint) {
  ZLIST* list = AddList("list");
  ZGEOM* member = Add("member");
  list->AddGeom(member);
  list->AddRef(0x40000000 | 63 * 112);  // a reference that does not resolve is skipped
  g_seen.clear();
  list->SendToMembers(7, 8);
  // A message posted to the list is passed on to its members, with its number and argument
  // unchanged.
  Add("poster")->PostMessageToRef(Ref(list), 9, 10);
  EXPECT_EQ(g_seen, (Seen{"member:OnMessage:7:8", "member:OnMessage:9:10"}));
  EXPECT_TRUE(list->IsExcludedFromBounds());
  // The node first gets a box with a real size, so the zero extent afterwards must come from
  // GetBounds and not from a node that never had one.
  list->GetNode()->SetBox({1, 1, 1}, {5, 5, 5});
  list->GetBounds();
  EXPECT_EQ(list->GetNode()->GetExtent(), 0.0f);
  REFTAB refs(8, 0);
  list->CollectMemberRefs(&refs, GEOMTYPE_STDOBJ | GEOMTYPE_LIST);
  EXPECT_EQ(refs.GetCount(), 2);
}

TEST_F(ListTest, ListsSaveAndLoadTheirTablesWellFormed) {
  ZLIST* list = AddList("list");
  ZGEOM* member = Add("member");
  list->AddGeom(member);
  list->AddGeom(Add("second"));
  list->AddWatcher(Ref(member), 1, 2);
  // A removal leaves the table's loop guard on.
  list->GetMemberTable()->TryRemove(Ref(member));
  ASSERT_TRUE(list->GetMemberTable()->LoopGuardSet());
  const std::vector<u8> saved = SavedRecord(list, SAVEBUFFER_EVENTSDATA);
  // The saved records-per-block word is the table's layout, without the guard.
  EXPECT_EQ(LoadLE32(saved.data() + 9), u32(ZLIST::MemberRecords));
  ZLIST* restored = AddList("restored");
  // The target starts with a different member, so a count of 1 and the second geom as first member
  // prove that the load replaces the old table instead of adding to it.
  restored->AddGeom(member);
  ASSERT_TRUE(LoadRecord(restored, saved, SAVEBUFFER_EVENTSDATA));
  ASSERT_NE(restored->GetMemberTable(), nullptr);
  EXPECT_EQ(restored->GetMemberTable()->GetRecordsPerBlock() & ~REFTAB::LoopGuard, u32(ZLIST::MemberRecords));
  EXPECT_EQ(restored->GetMemberCount(), 1);
  EXPECT_EQ(restored->GetMember(0), list->GetMember(0));
  ASSERT_NE(restored->GetWatcherTable(), nullptr);
  // Both message numbers share one word, the add message in the low 16 bits and the removal
  // message above it: 1 and 2 give 0x00020001.
  EXPECT_EQ(restored->GetWatcherTable()->GetRecordAt(0)[1], uword(1 | 2 << 16));
  // A damaged record size fails the load.
  std::vector<u8> bytes = saved;
  // Byte 13 directly follows the records-per-block word and begins the record size; a size that
  // does not fit this table has to be refused.
  bytes[13] = 0x7F;
  EXPECT_FALSE(LoadRecord(AddList("broken"), bytes, SAVEBUFFER_EVENTSDATA));
}

TEST_F(ListTest, PropertiesAppendTheMembersThatResolve) {
  ZLIST* list = AddList("list");
  ZGEOM* member = Add("member");
  // The middle reference does not resolve and is dropped, but the repeated one is kept, so the
  // count is 2. Reading properties therefore permits duplicates, which AddRef does not.
  u32 refs[] = {Ref(member), 0x40000000 | 62 * 112, Ref(member)};
  DBLKWriter writer(nullptr, 0);
  writer.WritePayload(DBLK_GEOMREFTAB, refs, sizeof refs);
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  list->ReadProperties(&block);
  // The written block belongs to the caller. It is freed only after ReadProperties, because the
  // reader works on that same memory.
  EngineFree(writer.GetBlock());
  EXPECT_EQ(list->GetMemberCount(), 2);
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(ListTest, PathGroupsHideAndMarkTheirSingleChildAndOwnGeoms) {
  auto* path = static_cast<ZPATHGROUP*>(Add("path", "MarkedPath"));
  path->PreInit();
  EXPECT_TRUE(path->GetNode()->Has(ZBaseGeom::Hidden));
  // Called with no child, then one, then two: only the middle call may draw, so exactly one marker
  // is expected. It carries the child's x of 40, a size of 100, the colour 0xC08080 and the name
  // of the path.
  path->DrawPathMarker();
  ZGEOM* point = Add("point", "ZSTDOBJ", path);
  point->SetPos({40, 0, 0});
  path->DrawPathMarker();
  Add("point2", "ZSTDOBJ", path);
  path->DrawPathMarker();
  EXPECT_EQ(g_seen, (Seen{"marker 40 100 12615808 path"}));
  ZGEOM* owned = Add("owned");
  // The reference is taken before the deletion, since the pointer can no longer be used to ask for
  // it afterwards.
  u32 ref = Ref(owned);
  path->GetOwnedGeoms()->Add(ref);
  // The same geom is listed twice, so deleting the path must cope with a reference whose geom is
  // already gone.
  path->GetOwnedGeoms()->Add(ref);
  delete path;
  EXPECT_FALSE(Alive(ref));
}

class MaterialTest : public GeomTest {
 protected:
  // A description block: the eight first entries, and the later four when full.
  ZMaterialDesc* Described(const char* name, ZGEOM* parent, s32 type, bool full) {
    auto* desc = static_cast<ZMaterialDesc*>(Add(name, "ZMaterialDesc", parent));
    DBLKWriter writer(nullptr, 0);
    writer.WriteGeomRef(11);
    writer.WriteGeomRef(12);
    writer.WriteGeomRef(bulletHole);
    writer.WriteLong(type);
    writer.WriteLong(15);
    writer.WriteFloat(2.5f);
    writer.WriteLong(SOLID_HARD);
    writer.WriteGeomRef(17);
    if (full) {
      for (u32 ref : {18u, 19u, 20u, 21u}) writer.WriteGeomRef(ref);
    }
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    desc->ReadProperties(&block);
    EngineFree(writer.GetBlock());
    return desc;
  }
  // Read by Described at the moment of the call, so a test sets it beforehand; 0 stands for a
  // description without a bullet hole.
  u32 bulletHole = 0;
};

TEST_F(MaterialTest, DescriptionsRegisterWithTheirGroupTheSceneOrNowhere) {
  // A description below this plain group registers nowhere, so type 1 cannot be found in the
  // scene. The material group called "Dummies" still takes its own children.
  ZGROUP* dummies = AddGroup("DUMMIES_Materials");
  ZMaterialDesc* hidden = Described("hidden", dummies, 1, true);
  auto* group = static_cast<ZMaterialDescGroup*>(Add("Dummies", "ZMaterialDescGroup"));
  ZMaterialDesc* first = Described("first", group, 2, true);
  ZMaterialDesc* second = Described("second", group, 2, false);
  ZMaterialDesc* loose = Described("loose", nullptr, 3, true);
  // Only the description without a parent is in the scene's table; those of the group are found
  // through the group alone.
  EXPECT_EQ(database->GetMaterialDescTable()->GetCount(), 1);
  EXPECT_EQ(database->FindMaterialDesc(3), loose);
  EXPECT_EQ(database->FindMaterialDesc(1), nullptr);
  // Two descriptions share type 2 and the one registered first wins. The second becomes visible
  // once the first is deleted below.
  EXPECT_EQ(group->FindByType(2), first);
  EXPECT_EQ(group->GetTable()->GetCount(), 2);
  EXPECT_EQ(first->TireDebris, 21u);
  EXPECT_EQ(second->FootPrint, 17u);
  // A short block ends after the eighth entry, and the fields of the later four are then zero.
  EXPECT_EQ(second->FootDust, 0u);
  EXPECT_EQ(second->TireDebris, 0u);
  EXPECT_FLOAT_EQ(second->HoleSize, 2.5f);
  EXPECT_EQ(second->SolidType, u32(SOLID_HARD));
  // The description leaves every node query.
  EXPECT_TRUE(hidden->GetNode()->Has(ZBaseGeom::Inactive));
  // Deleted descriptions leave their tables.
  delete first;
  EXPECT_EQ(group->FindByType(2), second);
  delete loose;
  EXPECT_EQ(database->FindMaterialDesc(3), nullptr);
}

// The marks' images and their materials are the marks suite's; here the marks have no images.
TEST_F(MaterialTest, TheGroupAsksTheBulletMarksAndRefusesOtherBulletHoles) {
  ZGEOM* marks = Add("marks", "ZBulletMarks");
  auto* group = static_cast<ZMaterialDescGroup*>(Add("materials", "ZMaterialDescGroup"));
  bulletHole = Ref(marks);
  ZMaterialDesc* desc = Described("wood", group, 4, true);
  bulletHole = 0;
  ZMaterialDesc* without = Described("glass", group, 5, true);
  // Both indices start with distinct marker values, so it shows which of them PostInit writes. The
  // marks have no images, which turns the 7 into 0; the description without a bullet hole keeps
  // its 9.
  without->markTextureIndex = 9;
  desc->markTextureIndex = 7;
  group->PostInit();
  EXPECT_EQ(desc->markTextureIndex, 0u);
  EXPECT_EQ(without->markTextureIndex, 9u);
  // A geom of another class is accepted when the properties are read; the class is checked only in
  // PostInit, where the group looks at the bullet holes of its descriptions.
  bulletHole = Ref(Add("notMarks"));
  Described("stone", group, 6, true);
  ScopedFatalHook fatal;
  EXPECT_CHECK_FAILS(group->PostInit(), "the bullet hole is a bullet-mark geom");
}

TEST_F(MaterialTest, DescriptionsAndGroupsCopySaveAndLoad) {
  auto* group = static_cast<ZMaterialDescGroup*>(Add("materials", "ZMaterialDescGroup"));
  ZMaterialDesc* desc = Described("wood", group, 4, true);
  ZMaterialDesc* copy = static_cast<ZMaterialDesc*>(Add("copy", "ZMaterialDesc"));
  copy->CopyFrom(desc);
  EXPECT_EQ(copy->Type, 4u);
  EXPECT_EQ(copy->TireDust, 20u);
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  // Both objects go into one buffer one after the other, so they must be loaded in the same order:
  // first the description, then the group.
  ASSERT_TRUE(desc->Save(&writer));
  ASSERT_TRUE(group->Save(&writer));
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, writer.GetBuffer(SAVEBUFFER_EVENTSDATA));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  auto* restored = static_cast<ZMaterialDesc*>(Add("restored", "ZMaterialDesc"));
  ASSERT_TRUE(restored->Load(&reader));
  EXPECT_EQ(restored->DebrisEnter, 11u);
  EXPECT_FLOAT_EQ(restored->HoleSize, 2.5f);
  EXPECT_EQ(restored->TireDebris, 21u);
  auto* other = static_cast<ZMaterialDescGroup*>(Add("other", "ZMaterialDescGroup"));
  ASSERT_TRUE(other->Load(&reader));
  // The group saves references to its descriptions, not the descriptions themselves, so the loaded
  // group finds the original and not the restored one. Copying a group behaves the same way.
  EXPECT_EQ(other->FindByType(4), desc);
  auto* copied = static_cast<ZMaterialDescGroup*>(Add("copied", "ZMaterialDescGroup"));
  copied->CopyFrom(group);
  EXPECT_EQ(copied->FindByType(4), desc);
}

}  // namespace
