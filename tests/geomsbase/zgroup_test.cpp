// Groups: child order, lookups by path, bounds, bound children, flags, properties and save data,
// posted messages, drawing aids, helpers, subtree duplication and the dump.
#include "engine/geomsbase/zgroup.h"

#include <gtest/gtest.h>

#include "engine/drawing/zviewbase.h"
#include "engine/geomsbase/dedivugeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zhelper.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/geomtestsupport.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

using Seen = std::vector<std::string>;

// An invisible object that only gives bounds: a unit box around its origin.
class TestBound : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  // The point comes in the object's own space: for a child at x 5, the group's point 5.5 arrives
  // as 0.5. Points on the faces count as inside, and the second argument is ignored.
  bool ContainsPoint(const ZVec3& p, float) override {
    return std::fabs(p.x) <= 1 && std::fabs(p.y) <= 1 && std::fabs(p.z) <= 1;
  }
  // Measures to the origin and not to the box, so a point 3 above the child gives 3 rather than 2.
  float DistanceToPoint(const ZVec3& p) override { return p.Length(); }
};

// Records what the drawing aids ask of a view.
class RecordingView : public ZViewBase {
 public:
  // The matrix is dropped, so a test sees only the centre and the half size passed with it.
  void DrawDebugBox(const ZMat3&, const ZVec3& centre, const ZVec3& half) override {
    calls.push_back("box " + Text(centre) + " " + Text(half));
  }
  void DrawDebugGrid(const ZMat3&, const ZVec3&, const ZVec3& size) override {
    calls.push_back("grid " + Text(size));
  }
  void DrawDebugColourLine(const ZVec3& from, const ZVec3& to, u32 colour) override {
    calls.push_back("line " + Text(from) + " " + Text(to) + " " + Hex(colour));
  }
  void DrawDebugColourBox(const ZMat3&, const ZVec3& centre, const ZVec3& half, u32 colour) override {
    calls.push_back("box " + Text(centre) + " " + Text(half) + " " + Hex(colour));
  }
  static std::string Hex(u32 colour) {
    char text[16];
    // Six digits with leading zeros keep colours comparable as text: 0x00ff00 becomes "00ff00".
    snprintf(text, sizeof text, "%06x", colour);
    return text;
  }
  static std::string Text(const ZVec3& v) {
    char text[64];
    // %g prints whole numbers without decimals, so 11.0f reads "11" in the expected strings.
    snprintf(text, sizeof text, "%g,%g,%g", double(v.x), double(v.y), double(v.z));
    return text;
  }
  Seen calls;
};

// Follows the sibling chain from the first child, so the names come in list order and
// grandchildren are left out.
Seen ChildNames(ZGROUP* group) {
  Seen names;
  for (ZBaseGeom* node = group->GetFirstChild(); node; node = node->GetNextSibling())
    names.push_back(node->GetOwner()->GetShownName());
  return names;
}

}  // namespace

// Gives the class the information under which Add can make it by name, with the bound type that
// groups look for. It stands at global scope, so the unnamed namespace is closed before it and
// opened again after it.
ZGEOM_STANDIN_CLASSINFO(TestBound, "ZSTDOBJ", GEOMTYPE_ZBOUND, 0);

namespace {

TEST_F(GeomTest, GroupChildrenComeBeforeAllOtherChildren) {
  ZGROUP* group = AddGroup("group");
  Add("a", "ZSTDOBJ", group);
  Add("b", "ZSTDOBJ", group);
  AddGroup("g1", group);
  AddGroup("g2", group);
  group->AddChildGeom(group->CreateChild("front", "ZSTDOBJ", true, true), true, true);
  // Groups go to the head as they are added, so the newest leads. "front" asked for the first
  // place but gets it only behind the groups, ahead of a and b, which keep their order of adding.
  EXPECT_EQ(ChildNames(group), (Seen{"g2", "g1", "front", "a", "b"}));
  EXPECT_EQ(group->GetChildCount(), 5u);
  // Moving a child to another group takes it out of the first.
  ZGROUP* other = AddGroup("other");
  other->AddChildGeom(group->FindChild("a"), false, true);
  EXPECT_EQ(ChildNames(group), (Seen{"g2", "g1", "front", "b"}));
  EXPECT_EQ(ChildNames(other), (Seen{"a"}));
  EXPECT_EQ(group->GetChildCount(), 4u);
}

TEST_F(GeomTest, ChildrenAreFoundByPathWithTheRootByNameInAnyCase) {
  ZGROUP* a = AddGroup("A");
  ZGROUP* b = AddGroup("B", a);
  ZGEOM* leaf = Add("Leaf", "ZSTDOBJ", b);
  // The root answers to its own name, which a search from another group does not find, as the
  // check on a shows further down.
  EXPECT_EQ(root->FindChild("root"), root);
  EXPECT_EQ(root->FindChild("ROOT\\A\\B"), b);
  // A second group of the same name, now first, whose subtree holds another leaf.
  ZGROUP* twin = AddGroup("a");
  ZGEOM* other = Add("Other", "ZSTDOBJ", AddGroup("b", twin));
  // The twin is searched first, being the newest group, but its b holds nothing that matches
  // "le*". The search must then go back and try the older A instead of giving up at the first
  // group of that name.
  EXPECT_EQ(root->FindChild("a\\b\\le*"), leaf);
  EXPECT_EQ(root->FindChild("A\\B\\Other"), other);
  // Only "ROOT\" in capitals is stripped.
  EXPECT_EQ(root->FindChild("root\\A\\B"), nullptr);
  // A path that matches only in part gives null, not the last group reached.
  EXPECT_EQ(root->FindChild("A\\Missing"), nullptr);
  EXPECT_EQ(a->FindChild("ROOT"), nullptr);
  // Among the siblings after a node, by the last segment.
  ZGEOM* first = Add("Same", "ZSTDOBJ", b);
  ZGEOM* second = Add("Same", "ZSTDOBJ", b);
  // The start node itself is passed over, so the search from first gives second. The "x" segment
  // names no group here and does no harm.
  EXPECT_EQ(b->FindChild("x\\same", first->GetNode()), second);
  EXPECT_EQ(b->FindChild("same", second->GetNode()), nullptr);
}

TEST_F(GeomTest, WorldFileGroupsAreFoundByFlagAndSkippedByOtherLookups) {
  ZGROUP* loaded = AddGroup("World");
  loaded->ModifyGroupFlags(GROUPFLAG_LOADEDWORLD, 0);
  ZGEOM* inside = Add("Thing", "ZSTDOBJ", AddGroup("Sub", loaded));
  ZGROUP* master = AddGroup("World");
  master->ModifyGroupFlags(GROUPFLAG_MASTERWORLD, 0);
  // Both groups are called World, so the flag alone decides which one each lookup returns.
  EXPECT_EQ(root->FindLoadedWorldGroup("world"), loaded);
  EXPECT_EQ(root->FindMasterWorldGroup("WORLD"), master);
  // The rest of the path leads on from the flagged group to an unflagged geom below it.
  EXPECT_EQ(root->FindLoadedWorldGroup("World\\Sub\\Thing"), inside);
  // Names must match in full; a leading part is not enough.
  EXPECT_EQ(root->FindLoadedWorldGroup("Worl"), nullptr);
  // Two groups of this name exist, but the plain lookup passes over both because of their flags.
  EXPECT_EQ(root->FindChild("World"), nullptr);
}

TEST_F(GeomTest, BoundsUniteTheChildrenButNotDynamicExcludedOrMovingToCreation) {
  ZGROUP* group = AddGroup("group");
  ZGEOM* a = Add("a", "ZSTDOBJ", group);
  a->GetNode()->SetBox({0, 0, 0}, {1, 1, 1});
  a->SetPos({10, 0, 0});
  ZGEOM* b = Add("b", "ZSTDOBJ", group);
  b->GetNode()->SetBox({0, 0, 0}, {1, 1, 1});
  b->SetPos({-10, 0, 0});
  // This name alone keeps the child out of the bounds. Its box of 50 would otherwise swamp the
  // other two.
  ZGEOM* moving = Add("MOVETOCREATION", "ZSTDOBJ", group);
  moving->GetNode()->SetBox({0, 0, 0}, {50, 50, 50});
  ZGEOM* dynamic = Add("dynamic", "ZSTDOBJ", group);
  dynamic->GetNode()->SetBox({0, 0, 0}, {80, 80, 80});
  dynamic->GetNode()->SetDynamic(true);
  // Making a child dynamic marks its group and the groups above it, here up to the root.
  EXPECT_TRUE(group->GetGroupFlags() & GROUPFLAG_DYNAMIC);
  EXPECT_TRUE(root->GetGroupFlags() & GROUPFLAG_DYNAMIC);
  EXPECT_TRUE(group->GetBounds());
  EXPECT_EQ(group->GetNode()->GetBoundCenter(), (ZVec3{0, 0, 0}));
  // Child a spans 9 to 11 on x and b spans -11 to -9. Together they reach from -11 to 11, which
  // gives the centre 0 and the half size 11.
  EXPECT_EQ(group->GetNode()->GetBoundSize(), (ZVec3{11, 1, 1}));
  // The extent is the length of the half size plus 1: 121 + 1 + 1 = 123 under the root.
  EXPECT_FLOAT_EQ(group->GetNode()->GetExtent(), std::sqrt(123.0f) + 1.0f);
  EXPECT_EQ(group->GetBoundSizeCopy(), (ZVec3{11, 1, 1}));
  ZVec3 centre, half;
  // The last argument lets the MOVETOCREATION child in, so the half size grows to 50. The dynamic
  // child with its 80 stays out even so.
  group->GetChildrenBox(&centre, &half, true);
  EXPECT_EQ(half, (ZVec3{50, 50, 50}));

  // Children that are all so named give no bounds.
  ZGROUP* empty = AddGroup("empty");
  Add("MOVETOCREATION", "ZSTDOBJ", empty)->GetNode()->SetBox({0, 0, 0}, {3, 3, 3});
  EXPECT_FALSE(empty->GetBounds());
  // With no child that counts, GetBounds answers false and the extent is zero.
  EXPECT_EQ(empty->GetNode()->GetExtent(), 0.0f);
  // The root with debug display and no children is flat and wide.
  ZGROUP* lone = static_cast<ZGROUP*>(Make("lone", "ZGROUP")->GetOwner());
  lone->SetDebugDisplay(true);
  EXPECT_TRUE(lone->GetBounds());
  EXPECT_EQ(lone->GetNode()->GetBoundSize(), (ZVec3{2500, 0.0001220703125f, 2500}));
  // The wide flat box goes to the node alone. The group's own copy stays zero, whereas the bounds
  // of real children above were stored in both.
  EXPECT_EQ(lone->GetBoundSizeCopy(), (ZVec3{0, 0, 0}));
  lone->GetChildrenBox(&centre, &half, false);
  // With no children to unite, the half size comes back hugely negative instead of zero. A caller
  // must not take it for a real size.
  EXPECT_EQ(half.x, -1e38f);
}

TEST_F(GeomTest, BoundChildrenDecideContainmentAndTheirTableGoesWithTheLast) {
  ZGROUP* group = AddGroup("group");
  ZGEOM* near = Add("near", "TestBound", group);
  near->SetPos({5, 0, 0});
  ZGEOM* far = Add("far", "TestBound", group);
  far->SetPos({-5, 0, 0});
  // The table appears with the bound children and follows them, so its count is that of the living
  // ones.
  ASSERT_NE(group->GetBoundTable(), nullptr);
  EXPECT_EQ(group->GetBoundTable()->GetCount(), 2);
  // The half size comes first and the centre second: a box from -10 to 10 around the origin.
  group->SetBoundCopies({10, 10, 10}, {0, 0, 0});
  EXPECT_TRUE(group->ContainsPoint({5.5f, 0, 0}, 0));
  // The origin lies inside the group's box but in neither child, and while bound children exist
  // one of them must contain the point.
  EXPECT_FALSE(group->ContainsPoint({0, 0, 0}, 0));
  // The same point passes with 0 as the second argument. TestBound ignores that argument, so the
  // refusal comes from the group itself.
  EXPECT_FALSE(group->ContainsPoint({5.5f, 0, 0}, 5));
  // The nearest child counts: far is 3 away, while near is about 10.4 away.
  EXPECT_FLOAT_EQ(group->DistanceToPoint({-5, 3, 0}), 3.0f);
  // The line runs along x right through the box and is still refused while bound children exist.
  // The same call succeeds below, once they are gone.
  EXPECT_FALSE(group->TestLineThroughBounds({-20, 0, 0}, {40, 0, 0}, 0));
  // The destructor takes the child out of the group's table. Deleting the last one also drops the
  // table, so a table pointer must not be kept across a delete.
  delete near;
  EXPECT_EQ(group->GetBoundTable()->GetCount(), 1);
  delete far;
  EXPECT_EQ(group->GetBoundTable(), nullptr);
  // Without bound children the box alone decides.
  EXPECT_TRUE(group->ContainsPoint({9, 9, 9}, 0));
  // The nearest point of the box is (10, 10, 0), so the distance is the root of 3 * 3 + 4 * 4,
  // which is 5.
  EXPECT_FLOAT_EQ(group->DistanceToPoint({13, 14, 0}), 5.0f);
  EXPECT_TRUE(group->TestLineThroughBounds({-20, 0, 0}, {40, 0, 0}, 0));
  EXPECT_FALSE(group->TestLineThroughBounds({-20, 30, 0}, {40, 0, 0}, 0));
}

TEST_F(GeomTest, ResetMovesTheOriginToTheBoundCentreOnce) {
  ZGROUP* group = AddGroup("group");
  group->SetPos({100, 0, 0});
  group->GetNode()->SetBoundCenter({4, 0, 0});
  ZGEOM* child = Add("child", "ZSTDOBJ", group);
  child->SetPos({6, 0, 0});
  group->SetReset(true);
  // The second call must do nothing; swapping again would bring the first position back.
  group->SetReset(true);
  EXPECT_EQ(group->GetNode()->GetPos(), (ZVec3{4, 0, 0}));
  EXPECT_EQ(group->GetNode()->GetBoundCenter(), (ZVec3{100, 0, 0}));
  // Position and bound centre change places, so the origin moves from 100 to 4. The child is
  // shifted by the difference of 96, from 6 to 102, and stays at 106 in its parent's space.
  EXPECT_EQ(child->GetNode()->GetPos(), (ZVec3{102, 0, 0}));
  EXPECT_TRUE(group->GetGroupFlags() & GROUPFLAG_RESET);
  group->SetReset(false);
  // Switching off swaps both back and undoes the shift of the child, so no state is lost on the
  // way.
  EXPECT_EQ(group->GetNode()->GetPos(), (ZVec3{100, 0, 0}));
  EXPECT_EQ(child->GetNode()->GetPos(), (ZVec3{6, 0, 0}));
}

TEST_F(GeomTest, GroupsPassPostedMessagesToTheirChildrenButNotSentOnes) {
  ZGROUP* group = AddGroup("group");
  Add("child", "RecordingGeom", group);
  Add("grandchild", "RecordingGeom", AddGroup("inner", group));
  ZGEOM* poster = Add("poster");
  // A sent message ends at the group. No recording geom hears it, so the list stays empty.
  poster->SendMessage(group, 5, 6);
  EXPECT_TRUE(g_seen.empty());
  poster->PostMessageToRef(Ref(group), 5, 6);
  // The inner group stands before the plain child in the list, so its subtree is served first.
  EXPECT_EQ(g_seen, (Seen{"grandchild:OnMessage:5:6", "child:OnMessage:5:6"}));
}

TEST_F(GeomTest, GroupPropertiesAndSaveData) {
  ZGROUP* group = AddGroup("group");
  DBLKWriter writer(nullptr, 0);
  // After the first integer come the optional entries: the scale and two switches. The 0 takes one
  // default flag away, and the 1 leaves ShinesOut as the one that remains.
  writer.WriteLong(7);
  writer.WriteFloat(2.5f);
  writer.WriteLong(0);
  writer.WriteLong(1);
  writer.WriteGroup();
  // This value lies behind the closing group mark. Finding an integer next shows that the reader
  // took the mark and stopped there.
  writer.WriteLong(99);
  DBLK block(writer.GetBlock());
  group->ReadProperties(&block);
  EXPECT_FLOAT_EQ(group->GetScale(), 2.5f);
  EXPECT_EQ(group->GetGroupFlags() & GROUPFLAG_DEFAULT, u32(GROUPFLAG_SHINESOUT));
  EXPECT_EQ(block.GetType(), DBLK_LONG);
  // The block read from the writer's memory, so that memory is freed only when the reading is
  // over.
  EngineFree(writer.GetBlock());
  // A block of an older version: no optional entries.
  DBLKWriter old(nullptr, 0);
  old.WriteGroup();
  DBLK oldBlock(old.GetBlock());
  group->ReadProperties(&oldBlock);
  // Missing entries bring back the defaults, even over the 2.5 and the cleared flag of the earlier
  // read.
  EXPECT_FLOAT_EQ(group->GetScale(), 1.0f);
  EXPECT_EQ(group->GetGroupFlags() & GROUPFLAG_DEFAULT, u32(GROUPFLAG_DEFAULT));
  EngineFree(old.GetBlock());

  group->SetAmbient(0.5f, 0.0f);
  group->SetValueA(3);
  group->SetValueB(4);
  group->SetBoundCopies({1, 2, 3}, {4, 5, 6});
  const std::vector<u8> bytes = SavedRecord(group, SAVEBUFFER_EVENTSDATA);
  // The record is 56 bytes long. A field added to the save data changes this sum, and data saved
  // earlier would no longer fit.
  EXPECT_EQ(bytes.size(), 8u + 24 + 12 + 12);
  ZGROUP* restored = AddGroup("restored");
  ASSERT_TRUE(LoadRecord(restored, bytes, SAVEBUFFER_EVENTSDATA));
  float a = 0, b = 0;
  restored->GetAmbient(&a, &b);
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_EQ(restored->GetValueA(), 3);
  EXPECT_EQ(restored->GetValueB(), 4);
  EXPECT_EQ(restored->GetGroupFlags(), group->GetGroupFlags());
  EXPECT_EQ(restored->GetBoundCenterCopy(), (ZVec3{4, 5, 6}));
  // A copy takes the ambient, value B and the flags but keeps its own loaded-world bit.
  ZGROUP* copy = AddGroup("copy");
  copy->ModifyGroupFlags(GROUPFLAG_LOADEDWORLD, 0);
  copy->CopyFrom(group);
  EXPECT_EQ(copy->GetValueB(), 4);
  // Value A is not copied: the new group still has -1, although the source holds 3.
  EXPECT_EQ(copy->GetValueA(), -1);
  EXPECT_EQ(copy->GetGroupFlags(), group->GetGroupFlags() | GROUPFLAG_LOADEDWORLD);
  // Setting both ambient values to zero also takes the ambient flag away.
  group->SetAmbient(0, 0);
  EXPECT_FALSE(group->GetGroupFlags() & GROUPFLAG_AMBIENT);
}

TEST_F(GeomTest, WalksVisitGroupsOnlyOrStopAtRooms) {
  ZGROUP* group = AddGroup("group");
  ZGROUP* room = static_cast<ZGROUP*>(Add("room", "ZROOM", group));
  Add("inRoom", "ZSTDOBJ", room);
  ZGROUP* inner = AddGroup("inner", group);
  Add("leaf", "ZSTDOBJ", inner);
  // Runs one of the three walks. A step moves the node pointer forward in place and sets it to
  // null at the end. The walk starts at the group's own node, which is therefore not listed.
  auto walk = [group](void (ZGROUP::*step)(ZBaseGeom**)) {
    Seen names;
    ZBaseGeom* node = group->GetNode();
    for ((group->*step)(&node); node; (group->*step)(&node))
      names.push_back(node->GetOwner()->GetShownName());
    return names;
  };
  // Each walk goes depth first, so a group's contents follow it before its next sibling. The inner
  // group leads because it was added last.
  EXPECT_EQ(walk(&ZGROUP::GetNextChild), (Seen{"inner", "leaf", "room", "inRoom"}));
  EXPECT_EQ(walk(&ZGROUP::GetNextGroup), (Seen{"inner", "room"}));
  // The room itself is still visited, but the walk does not go down into it.
  EXPECT_EQ(walk(&ZGROUP::GetNextChildOutsideRooms), (Seen{"inner", "leaf", "room"}));
  REFTAB refs(8, 0);
  group->CollectRefs(&refs, GEOMTYPE_STDOBJ);
  // Only inRoom and leaf are of the plain type; the room and the inner group do not count.
  EXPECT_EQ(refs.GetCount(), 2);
  EXPECT_EQ(AddGroup("lonely")->GetDepth(), 1);
}

TEST_F(GeomTest, SubtreesAreDuplicatedInChildOrder) {
  ZGROUP* group = AddGroup("group");
  Add("a", "RecordingGeom", AddGroup("inner", group));
  Add("b", "RecordingGeom", group);
  // The nameless child shows that a copy does not depend on names; it is listed by its
  // placeholder.
  Add(nullptr, "ZSTDOBJ", group);
  ZGROUP* target = AddGroup("target");
  // The last argument asks for the children too. The null arguments leave the name and the other
  // settings to the source, as the copied names show.
  ZGEOM* copy = group->DuplicateInto(target, nullptr, nullptr, nullptr, true);
  ASSERT_NE(copy, nullptr);
  auto* copied = static_cast<ZGROUP*>(copy);
  EXPECT_EQ(ChildNames(copied), (Seen{"inner", "b", "<NONAME>"}));
  EXPECT_NE(copied->FindChild("inner\\a"), nullptr);
  // Plain duplication leaves out initialisation: no recording geom has been called, and the copy
  // of b lacks the flag. The caller still has to initialise the subtree.
  EXPECT_TRUE(g_seen.empty());
  EXPECT_FALSE(copied->FindChild("b")->GetNode()->Has(ZBaseGeom::Initialised));
  // Without children only the group; with initialisation every node of the copy.
  EXPECT_EQ(
      static_cast<ZGROUP*>(group->DuplicateInto(target, nullptr, "bare", nullptr, false))->GetChildCount(),
      0u);
  ZGEOM* ready = group->DuplicateAndInit(target, nullptr, nullptr, nullptr, "ready", nullptr, true);
  ASSERT_NE(ready, nullptr);
  // One node gets both calls before the next node gets its first, in the order of the walk, so a
  // comes before b.
  EXPECT_EQ(g_seen, (Seen{"a:PreInit", "a:PostInit", "b:PreInit", "b:PostInit"}));
  // Duplication into the group itself copies the children it had.
  group->DuplicateInto(group, nullptr, "self", nullptr, true);
  // The copy becomes a child of the very group being copied. The count of 3 shows that it was not
  // copied into itself in turn.
  EXPECT_EQ(static_cast<ZGROUP*>(group->FindChild("self"))->GetChildCount(), 3u);
}

TEST_F(GeomTest, WorldGroupsAlongAPathAreFoundOrCopiedOnce) {
  ZGROUP* level = AddGroup("Level");
  ZGROUP* part = AddGroup("Part", level);
  ZGROUP* elsewhere = AddGroup("Elsewhere");
  ZGROUP* loaded = AddGroup("Level", elsewhere);
  loaded->ModifyGroupFlags(GROUPFLAG_LOADEDWORLD, 0);
  // The pointer works both ways: it names the group to start in and comes back as the group that
  // was found or made.
  ZGROUP* result = elsewhere;
  root->FindOrDuplicateWorldGroup(part, &result);
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result->GetName(), "Part");
  EXPECT_NE(result, part);
  ZGROUP* second = elsewhere;
  root->FindOrDuplicateWorldGroup(part, &second);
  // The second search finds the copy made by the first, so repeated calls do not pile up groups.
  EXPECT_EQ(second, result);
  // The loaded group of the same name is not taken for a match, so a new Level is made beside it
  // to hold the copied Part.
  EXPECT_EQ(ChildNames(elsewhere), (Seen{"Level", "Level"}));
}

TEST_F(GeomTest, TheDumpPrintsTheSubtreeIndentedInBraces) {
  ZGROUP* group = AddGroup("group");
  ZGROUP* inner = AddGroup("inner", group);
  // The first argument sets bits and the second clears them. The expected line for inner therefore
  // has ContainsLight and lacks ShinesIn.
  inner->ModifyGroupFlags(GROUPFLAG_LOADEDWORLD | GROUPFLAG_LIGHT, GROUPFLAG_SHINESIN);
  Add("leaf", "ZSTDOBJ", group)->GetNode()->ModifyFlags(ZBaseGeom::Hidden, 0);
  // Emptied here so that the search below sees the text of the dump alone.
  log.Clear();
  group->DebugDump(0, 0);
  const std::string& text = log.text();
  const char* lines[] = {
      "ZGROUP::group [ 0.000000, 0.000000, 0.000000] ((NoReset)ShinesIn ShinesOut )\n",
      "{\n",
      "    Loaded world file",
      "    ZGROUP::inner [ 0.000000, 0.000000, 0.000000] ((NoReset)ShinesOut ContainsLight )\n",
      "    {\n",
      "    }\n",
      "    ZSTDOBJ::leaf [ 0.000000, 0.000000, 0.000000] (Hidden)\n",
      "}\n"};
  size_t at = 0;
  for (const char* line : lines) {
    // The search goes on from the end of the last match. The pieces must therefore appear in this
    // order, and a brace already matched cannot be counted twice. Other text may lie between them.
    size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\nin\n" << text;
    at = found + strlen(line);
  }
}

TEST_F(GeomTest, DrawingAidsDrawBoundsAndTheRootGrid) {
  RecordingView view;
  ZMat3 mat;
  mat.SetIdentity();
  ZGROUP* group = AddGroup("group");
  group->GetNode()->SetBox({1, 2, 3}, {4, 4, 4});
  group->Draw(&view, nullptr, mat, {10, 0, 0});
  root->Draw(&view, nullptr, mat, {0, 0, 0});
  EXPECT_TRUE(view.calls.empty());
  // The box of a group hangs on this bit, while the grid of the root needs the debug display.
  group->SetDebugBit8(true);
  group->Draw(&view, nullptr, mat, {10, 0, 0});
  root->SetDebugDisplay(true);
  root->Draw(&view, nullptr, mat, {0, 0, 0});
  // The box is moved by the position passed in, 1 + 10 = 11, and drawn one unit larger on each
  // side, 4 + 1 = 5.
  EXPECT_EQ(view.calls, (Seen{"box 11,2,3 5,5,5", "grid 5000,1,5000"}));
  // A plain geom's bounds follow the same rule: the debug display alone draws no box.
  ZGEOM* crate = Add("crate", "ZSTDOBJ", group);
  crate->GetNode()->SetBox({1, 2, 3}, {4, 4, 4});
  view.calls.clear();
  crate->SetDebugDisplay(true);
  crate->Draw(&view, nullptr, mat, {10, 0, 0});
  EXPECT_TRUE(view.calls.empty());
  // For a plain geom it is bit 4 that draws the bounds, not the bit 8 a group uses.
  crate->SetDebugBit4(true);
  crate->Draw(&view, nullptr, mat, {10, 0, 0});
  EXPECT_EQ(view.calls, (Seen{"box 11,2,3 5,5,5"}));
  // The switch reaches the children.
  ZGEOM* child = Add("child", "ZSTDOBJ", group);
  group->SetDebugBit10(true);
  EXPECT_TRUE(child->GetFlags() & GEOMDEBUG_DRAW);
}

TEST_F(GeomTest, DebugDrawingGoesThroughOneDebugGeomMadeOnDemand) {
  ZGROUP* group = AddGroup("group");
  // Asking for the debug geom does not make it. Only adding a shape does, and the calls before
  // that just answer false.
  EXPECT_EQ(group->GetDebugGeom(), nullptr);
  EXPECT_FALSE(group->DebugDraw4(1, 2, 3, 4));
  EXPECT_FALSE(group->UpdateDebugBox(1, Identity3(), {}, {}, 0, 0)) << "no debug geom to ask";
  const int line = group->AddDebugLine({1, 2, 3}, {4, 5, 6}, 0xaa8800);
  ZGEOM* debug = group->GetDebugGeom();
  ASSERT_NE(debug, nullptr);
  EXPECT_STREQ(debug->GetName(), "DebugGeomIntern");
  // It hangs under the root even though the call came through the group, so shapes added elsewhere
  // can share it.
  EXPECT_EQ(debug->GetParent(), root);
  const int box = group->AddDebugBox(Identity3(), {10, 0, 0}, {1, 2, 3}, 0xff0000, 0);
  EXPECT_EQ(root->GetChildCount(), 2u) << "one debug geom for both";
  // A shape's number is never 0 here, because 0 is the answer when no shape could be added.
  EXPECT_NE(line, 0);
  EXPECT_NE(box, 0);
  EXPECT_NE(line, box);
  EXPECT_EQ(group->DebugQuery5(1, 2, 3, 4, 5), 0);

  // What it keeps is drawn, in world space, until it is removed; a box can be moved.
  RecordingView view;
  // The position of 50 does not show up in the drawn coordinates, because the shapes are kept in
  // world space.
  debug->Draw(&view, nullptr, Identity3(), {50, 0, 0});
  EXPECT_EQ(view.calls, (Seen{"line 1,2,3 4,5,6 aa8800", "box 10,0,0 1,2,3 ff0000"}));
  // The box keeps its number when it is changed, so the same number removes it afterwards.
  EXPECT_TRUE(group->UpdateDebugBox(box, Identity3(), {20, 0, 0}, {4, 4, 4}, 0x00ff00, 0));
  group->RemoveDebugLine(line);
  view.calls.clear();
  debug->Draw(&view, nullptr, Identity3(), {});
  EXPECT_EQ(view.calls, (Seen{"box 20,0,0 4,4,4 00ff00"}));
  group->RemoveDebugBox(box);
  // Removing number 0 is allowed and does nothing, so the result of a failed add may be passed on.
  group->RemoveDebugBox(0);
  view.calls.clear();
  debug->Draw(&view, nullptr, Identity3(), {});
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(GeomTest, AFullDebugGeomKeepsNoMoreShapes) {
  for (size_t i = 0; i < DEdivuGeom::MaxShapes; ++i) ASSERT_NE(root->AddDebugLine({}, {1, 0, 0}, 0), 0) << i;
  EXPECT_EQ(root->AddDebugLine({}, {1, 0, 0}, 0), 0);
  // Lines and boxes share one limit: the lines alone have used it up, so a box is refused although
  // there is none yet.
  EXPECT_EQ(root->AddDebugBox(Identity3(), {}, {1, 1, 1}, 0, 0), 0);
  auto* debug = static_cast<DEdivuGeom*>(root->GetDebugGeom());
  EXPECT_EQ(debug->GetLineCount(), DEdivuGeom::MaxShapes);
  EXPECT_EQ(debug->GetBoxCount(), 0u);
  // Counts on 1 being the number of one of the lines added above.
  root->RemoveDebugLine(1);
  EXPECT_NE(root->AddDebugBox(Identity3(), {}, {1, 1, 1}, 0, 0), 0) << "a removed shape makes room";
}

TEST_F(GeomTest, HelpersAreTextMarkersAtTheirPosition) {
  ZGROUP* group = AddGroup("group");
  ZGEOM* geom = group->CreateHelper({1, 2, 3}, "here", 0xFF00FF, "marker");
  ASSERT_NE(geom, nullptr);
  auto* helper = static_cast<ZHELPER*>(geom);
  EXPECT_STREQ(helper->GetText(), "here");
  EXPECT_EQ(helper->GetTextColour(), 0xFF00FFu);
  // The text is the only shape that is on, so the helper draws neither box, cross nor line.
  EXPECT_EQ(helper->GetShapeFlags(), u32(HELPERSHAPE_TEXT));
  EXPECT_EQ(helper->GetNode()->GetPos(), (ZVec3{1, 2, 3}));
  EXPECT_EQ(helper->GetParent(), group);
}

TEST_F(GeomTest, GroupAmbientQueryIsDisabled) {
  // Left without values on purpose: the query answers false, and the four are not read afterwards.
  float a, b, c, d;
  EXPECT_FALSE(root->GetAmbientSettings(&a, &b, &c, &d));
  EXPECT_TRUE(log.Contains("GetAmbientSettings is disabled"));
}

}  // namespace
