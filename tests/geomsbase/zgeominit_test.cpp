// Initialisation, duplication, name paths, the property chunk, named entries and the dump.
#include <gtest/gtest.h>

#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"
#include "tests/geomsbase/geomtestsupport.h"

// A shape and a list: families that differ within the base-class bits.
class TestShape : public ZGEOM {
 public:
  using ZGEOM::ZGEOM;
};
class TestList : public ZGEOM {
 public:
  using ZGEOM::ZGEOM;
};
// A class with state of its own, which its copies take in CopyFrom.
class TestCopied : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  // The base part is copied first. The value is taken when the source is of this class too and
  // otherwise stays as it was, while copies counts the calls so that a repeated copy shows.
  void CopyFrom(ZGEOM* other) override {
    ZSTDOBJ::CopyFrom(other);
    ++copies;
    if (auto* source = dynamic_cast<TestCopied*>(other)) value = source->value;
  }
  int value = 0;
  int copies = 0;
};
// The ids of TestShape and TestList differ in their high bits, 0x4000000 against 0x8000000, which
// puts them in different families. The macro also yields the TestList_ClassInfo used below.
ZGEOM_CLASSINFO(TestShape, "ZGEOM", 0x4007F50, 0);
ZGEOM_CLASSINFO(TestList, "ZGEOM", 0x8007F51, 0);
ZGEOM_CLASSINFO(TestCopied, "ZSTDOBJ", 0x2F7F52, 0);

namespace {

using Seen = std::vector<std::string>;

// The geom that a hook works on: one test deletes it, another gives it a new child.
ZGEOM* g_doomed = nullptr;

TEST_F(GeomTest, InitialiseRunsTheHooksAndEventsOnceAndPostInitOnlyWithoutRoutines) {
  ZGEOM* plain = Add("plain");
  EXPECT_TRUE(plain->Initialise());
  EXPECT_EQ(g_seen, (Seen{"plain:PreInit", "plain:PostInit"}));
  EXPECT_TRUE(plain->GetNode()->Has(ZBaseGeom::Initialised));
  g_seen.clear();
  // The Initialised mark is set by now, so a second call returns true without running a hook.
  EXPECT_TRUE(plain->Initialise());
  EXPECT_TRUE(g_seen.empty());

  // The init event marks a geom with routines initialised: its PostInit is not called.
  ZGEOM* busy = Add("busy");
  busy->CreateEvent("ProbeInit", 0);
  g_seen.clear();
  EXPECT_TRUE(busy->Initialise());
  EXPECT_EQ(g_seen, (Seen{"busy:PreInit", "ProbeInit:1:0:0", "ProbeInit:2:0:0"}));
}

TEST_F(GeomTest, InitialiseOfAGeomThatItsInitDeletesIsFalse) {
  ZGEOM* geom = Add("doomed");
  geom->CreateEvent("ProbeInit", 0);
  g_doomed = geom;
  g_probeHook = [](ZEventBase*, u32 type) {
    if (type == EVENT_INIT) delete g_doomed;
  };
  EXPECT_FALSE(geom->Initialise());
  // No start event, type 2, follows the init: Initialise has to notice that its geom is gone
  // before going on.
  EXPECT_EQ(g_seen, (Seen{"doomed:PreInit", "ProbeInit:1:0:0"}));
}

TEST_F(GeomTest, AGroupInitialisesItsSubtreeButNotWhatItsInitMakes) {
  ZGROUP* group = AddGroup("group");
  Add("grandchild", "RecordingGeom", AddGroup("inner", group));
  ZGEOM* child = Add("child", "RecordingGeom", group);
  child->CreateEvent("ProbeInit", 0);
  g_doomed = group;
  g_probeHook = [](ZEventBase*, u32 type) {
    // The child is made while the group is still walking its children and lands at the end of the
    // list, where the walk would reach it if it simply ran on.
    if (type == EVENT_INIT) static_cast<ZGROUP*>(g_doomed)->CreateChild("late", "RecordingGeom", false, true);
  };
  EXPECT_TRUE(group->Initialise());
  EXPECT_EQ(g_seen, (Seen{"grandchild:PreInit", "grandchild:PostInit", "child:PreInit", "ProbeInit:1:0:0",
                          "ProbeInit:2:0:0"}));
  ZGEOM* late = group->GetLastChild()->GetOwner();
  ASSERT_STREQ(late->GetName(), "late");
  // A geom made during the walk stays uninitialised, so whoever creates it has to see to its
  // Initialise.
  EXPECT_FALSE(late->GetNode()->Has(ZBaseGeom::Initialised));
}

TEST_F(GeomTest, UpdateInitialisedFollowsTheRoutinesThatNeedInit) {
  ZGEOM* geom = Add("geom");
  // The mark is set although ProbeInit has not had its init event, and UpdateInitialised must take
  // it away again.
  geom->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
  geom->CreateEvent("ProbeInit", 0);
  geom->UpdateInitialised();
  EXPECT_FALSE(geom->GetNode()->Has(ZBaseGeom::Initialised));
  geom->CallEvent(EVENT_INIT, 0, 0, nullptr);
  // Now the reverse: the routine is initialised and the mark is cleared by hand, so
  // UpdateInitialised has to put it back.
  geom->GetNode()->ModifyFlags(0, ZBaseGeom::Initialised);
  geom->UpdateInitialised();
  EXPECT_TRUE(geom->GetNode()->Has(ZBaseGeom::Initialised));
}

TEST_F(GeomTest, NamePathsStartBelowTheRootUnlessFull) {
  ZGROUP* a = AddGroup("A");
  // The slash belongs to the name itself, as levels of a path are joined by a backslash.
  ZGEOM* c = Add("B/C", "RecordingGeom", a);
  zstring text;
  a->GetName(&text, false);
  EXPECT_STREQ(text.c_str(), "A");
  a->GetName(&text, true);
  EXPECT_STREQ(text.c_str(), "ROOT\\A");
  c->GetName(&text, false);
  EXPECT_STREQ(text.c_str(), "A\\B/C");
  struct Case {
    ZGEOM* geom;
    bool full;
    const char* last;
  };
  ZGEOM* slashOnly = Add("B/C");
  ZGEOM* deep = Add("D", "RecordingGeom", a);
  // The cut is not simply at the last separator. A\B/C gives B/C, B/C on its own gives C, and A\D
  // comes back whole.
  const Case cases[] = {{c, false, "B/C"}, {slashOnly, false, "C"}, {deep, false, "A\\D"}, {c, true, "B/C"}};
  for (const Case& k : cases) {
    k.geom->GetLastPathPart(&text, k.full);
    EXPECT_STREQ(text.c_str(), k.last);
  }
}

TEST_F(GeomTest, DuplicatesAreMadeInTheGroupWithFreshInitialisation) {
  ZGROUP* target = AddGroup("target");
  ZGEOM* original = Add("original");
  original->SetPos({1, 2, 3});
  original->CreateEvent("ProbeInit", 0);
  original->Initialise();
  g_seen.clear();
  // A null name keeps the name of the original. Nothing is initialised and no event is sent, which
  // the empty g_seen confirms below.
  ZGEOM* copy = original->DuplicateInto(target, nullptr, nullptr, nullptr, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetName(), "original");
  EXPECT_EQ(copy->GetParent(), target);
  EXPECT_EQ(copy->GetNode()->GetPos(), (ZVec3{1, 2, 3}));
  EXPECT_FALSE(copy->GetNode()->Has(ZBaseGeom::Initialised));
  EXPECT_NE(copy->FindEvent("ProbeInit"), nullptr);
  EXPECT_TRUE(g_seen.empty());

  // Duplicated and initialised: PostInit runs although the init event marked the copy.
  ZMat3 mat;
  mat.SetIdentity();
  ZVec3 pos = {9, 9, 9};
  // The position given here replaces the original's {1, 2, 3}, and the duplicate is initialised
  // before it is returned.
  ZGEOM* ready = original->DuplicateAndInit(target, &mat, &pos, nullptr, "ready", nullptr, false);
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->GetNode()->GetPos(), pos);
  EXPECT_EQ(g_seen, (Seen{"ready:PreInit", "ProbeInit:1:0:0", "ProbeInit:2:0:0", "ready:PostInit"}));
  // Without a parent nothing is duplicated.
  EXPECT_EQ(root->DuplicateInto(target, nullptr, nullptr, nullptr, false), nullptr);
}

TEST_F(GeomTest, ADuplicateTakesItsClassStateOnceThroughCopyFrom) {
  auto* original = static_cast<TestCopied*>(Add("original", "TestCopied"));
  original->value = 7;
  auto* copy = dynamic_cast<TestCopied*>(
      original->DuplicateInto(AddGroup("target"), nullptr, nullptr, nullptr, false));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->value, 7);
  // A count of 2 would mean that duplication had run CopyFrom twice over the same state.
  EXPECT_EQ(copy->copies, 1);
}

TEST_F(GeomTest, DuplicatingAcrossFamiliesFailsAndDeletesTheTarget) {
  ZGEOM* shape = Add("shape", "TestShape");
  ZGEOM* list = Add(nullptr, "TestList");
  u32 ref = Ref(list);
  // True means failure here: the target has been deleted and its pointer must not be used again,
  // which is why the reference was read beforehand. Success returns false, as the last check
  // shows.
  EXPECT_TRUE(shape->Duplicate(list, nullptr));
  EXPECT_FALSE(Alive(ref));
  EXPECT_TRUE(log.Contains("Cant duplicate TestShape::shape -> TestList::<NONAME> different base classes"));
  EXPECT_EQ(shape->DuplicateInto(AddGroup("other"), nullptr, "asList", &TestList_ClassInfo, false), nullptr);
  // Groups and standard objects share those bits.
  EXPECT_FALSE(Add("object")->Duplicate(AddGroup("group"), nullptr));
}

TEST_F(GeomTest, DuplicatesByReferenceAreMadeByTypeUnlessACreationContextIsHeld) {
  ZGROUP* target = AddGroup("target");
  ZGEOM* original = Add("original", "ZSTDOBJ");
  ZGEOM* byType = original->DuplicateIntoByRef(target, 0x1234, nullptr, nullptr, false);
  ASSERT_NE(byType, nullptr);
  EXPECT_STREQ(byType->GetClassName(), "ZSTDOBJ");
  database->creationContext = true;
  ZGEOM* byClass = original->DuplicateAndInitByRef(target, 0x1234, nullptr, nullptr, nullptr, "ctx", false);
  ASSERT_NE(byClass, nullptr);
  EXPECT_TRUE(byClass->GetNode()->Has(ZBaseGeom::Initialised));
}

TEST_F(GeomTest, ThePropertyChunkIsSharedAndItsItemsFoundByNumber) {
  ZGEOM* geom = Add("geom");
  EXPECT_EQ(geom->FindChunkItem(1), nullptr);
  // Header (32 bytes), count 2, then items {7, 3 bytes "abc" padded} and {9, 4 bytes}.
  auto* chunk = static_cast<u8*>(EngineAlloc(32));
  // An item is a number, a size and data padded to 4 bytes. Item 7 starts at 8 and takes 4 + 4 + 4
  // bytes, so item 9 starts at 20 and ends at 32, the size in the low bits of the header.
  const u32 words[] = {0x80000020u, 2, 7, 3, 0x00636261, 9, 4, 0x11223344};
  for (int i = 0; i < 8; ++i) StoreLE32(chunk + 4 * i, words[i]);
  geom->SetPropertyChunk(chunk);
  // The pointer returned is to the item's number, not to its data 8 bytes further on.
  EXPECT_EQ(geom->FindChunkItem(9), chunk + 20);
  EXPECT_EQ(geom->FindChunkItem(7), chunk + 8);
  EXPECT_EQ(geom->FindChunkItem(8), nullptr);
  ZGEOM* copy = Add("copy");
  copy->CopyExtraData(geom);
  EXPECT_EQ(copy->FindChunkItem(9), chunk + 20);
  geom->FreeExtraData();
  // The chunk has to outlive the first geom's extra data for as long as the copy still refers to
  // it.
  EXPECT_EQ(copy->FindChunkItem(9), chunk + 20);
  // Items at a stored offset; items reaching past the chunk's size and headers without their top
  // bit hold none.
  StoreLE32(chunk, 0xC0000020u);
  // With the second-highest header bit set, the word at 8 is the offset of the first item, here 20
  // for item 9.
  StoreLE32(chunk + 8, 20);
  EXPECT_EQ(copy->FindChunkItem(9), chunk + 20);
  // With a size of 5, item 9 would end at 20 + 8 + 5 = 33, past the 32 bytes of the chunk.
  StoreLE32(chunk + 24, 5);
  EXPECT_EQ(copy->FindChunkItem(9), nullptr);
  StoreLE32(chunk, 0x20);
  EXPECT_EQ(copy->FindChunkItem(7), nullptr);
}

TEST_F(GeomTest, NamedEntriesTakeTheirRateFromTheListAndAreCopiedShared) {
  ZGEOM* geom = Add("geom");
  REFTAB list(4, 1);
  list.Add(11)[1] = 2;
  list.Add(12)[1] = 5;
  EXPECT_EQ(geom->AddNamedEntry("Walk", &list), 1);
  EXPECT_EQ(geom->AddNamedEntry("Idle", nullptr), 2);
  // An entry without a name still takes the next number.
  EXPECT_EQ(geom->AddNamedEntry(nullptr, nullptr), 3);
  EXPECT_FLOAT_EQ(geom->GetNamedEntryRate("walk"), 5.0f);
  // 25 is the rate of an entry without a list, and further down of one whose list holds 0.
  EXPECT_FLOAT_EQ(geom->GetNamedEntryRate("Idle"), 25.0f);
  EXPECT_EQ(geom->GetNamedEntryValue("W*"), -1);
  geom->SetNamedEntryValue("W*", 42);
  // Restarting does not reset the value: the copy made below still reads 42.
  geom->RestartNamedEntry("W*");
  REFTAB empty(4, 1);
  empty.Add(13)[1] = 0;
  geom->AddNamedEntry("Zero", &empty);
  EXPECT_FLOAT_EQ(geom->GetNamedEntryRate("Zero"), 25.0f);
  ZGEOM* copy = Add("copy");
  copy->CopyNamedEntries(geom);
  EXPECT_EQ(copy->GetNamedEntryValue("Walk"), 42);
  geom->FreeExtraData();
  EXPECT_FLOAT_EQ(copy->GetNamedEntryRate("Walk"), 5.0f);
}

TEST_F(GeomTest, TheDumpShowsClassNamePositionAndState) {
  ZGEOM* geom = Add("dumped", "ZSTDOBJ");
  geom->SetPos({1, 2, 3});
  geom->GetNode()->ModifyFlags(ZBaseGeom::Hidden | ZBaseGeom::Inactive, 0);
  // The first argument appears as two leading spaces, and the names of the set flags are run
  // together without a separator.
  geom->DebugDump(2, 0);
  EXPECT_TRUE(log.Contains("  ZSTDOBJ::dumped [ 1.000000, 2.000000, 3.000000] (HiddenInactive)\n"));
}

}  // namespace
