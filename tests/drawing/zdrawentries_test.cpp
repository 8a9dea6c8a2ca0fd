// The draw base's records of cameras, rooms, geoms, lights, textures and primitives: acquired, kept
// up to date frame by frame, and released when unused or when their node goes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zmaterialframe.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimheader.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/zquat.h"
#include "tests/drawing/drawbasetestsupport.h"

// A character with a skinned primitive of three bones: bone 1 hangs below bone 0, bone 2 below bone 1.
class TestCharacter : public ZSTDOBJ {
 public:
  TestCharacter(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZSTDOBJ(info, name, node), modifier(nullptr) {}
  int GetBoneCount() override { return 3; }
  // The draw base asks this while it builds the geom entry, so a test must set device before it
  // acquires the character.
  bool IsSkinnedOnDevice() override { return device; }
  ZBoneModifyBase* GetBoneModifier() override { return &modifier; }
  // The bones are returned as stored, without the character's own position. The test with geoms on
  // bones moves the character to x 100 and expects the draw base to add that on top.
  void GetWorldBoneMatrices(ZMatPos* out) override {
    for (int i = 0; i < 3; ++i) out[i] = bones[i];
  }
  // The matrices are ignored; only the number of calls matters, as it shows that the character got
  // its bones back.
  void SetBoneMatrices(const ZMatPos*, const u8*) override { ++bonesHandedBack; }

  ZMatPos bones[3] = {};
  bool device = false;
  int bonesHandedBack = 0;
  ZBoneModifyBase modifier;
};
// This registers the class under its name, which is how Add can make one from the string
// "TestCharacter".
ZGEOM_CLASSINFO(TestCharacter, "ZSTDOBJ", 0x207F41, 0);

// A geom that draws itself: the draw base asks it once a frame.
class SelfDrawer : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  // Answering true gives the entry the CustomDraw flag and puts the geom among those asked in each
  // frame.
  bool HasCustomDraw() override { return true; }
  void UpdateCustom() override { ++updates; }
  int updates = 0;
};
ZGEOM_CLASSINFO(SelfDrawer, "ZSTDOBJ", 0x207F42, 0);

namespace {

// Bone records with the parents 0 <- 1 <- 2.
class BonePrimControl : public ZPrimControlWintel {
 public:
  BonePrimControl() {
    s32 parents[3] = {-1, 0, 1};
    // Each parent index is copied as four bytes into its raw record; -1 marks the root.
    for (int i = 0; i < 3; ++i) memcpy(records + i * BoneRecordBytes + BoneParentAt, &parents[i], 4);
  }
  // The same records are returned whatever primitive is asked for, so each skinned geom in these
  // tests has this chain of three.
  const u8* GetBoneRecords(u32) override { return records; }
  u8 records[3 * BoneRecordBytes] = {};
};

bool Near(const ZVec3& a, const ZVec3& b) { return Vec3Distance(a, b) < 1e-4f; }

ZMat3 Turned(float angle) {
  ZMat3 m;
  Mat3FromAxisAngle(m, {0, 1, 0}, angle);
  return m;
}

// Geoms -------------------------------------------------------------------------------------------------

TEST_F(DrawBaseTest, AGeomEntryTakesTheNodesWorldTransformAndDrawablePrimitives) {
  ZGROUP* group = AddGroup("group");
  group->SetPos({10, 0, 0});
  ZGEOM* box = Add("box", "RecordingGeom", group);
  box->SetPos({0, 5, 0});
  // Of these five records only the first and the last are drawable. The second pair therefore
  // points four records past the start of the chain, and pairs do not match records by index.
  u32 chain = AddPrimChain({{0}, {2}, {1, 0}, {4, 1, ZPrimRecord::MaterialHidden}, {3, 1, 0, 7}});
  box->GetNode()->SetPrimitive(chain);
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, box->GetNode());
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(Near(entry->pos, {10, 5, 0}));
  ASSERT_EQ(entry->primCount, 2) << "markers, records that draw nothing and hidden ones are left out";
  EXPECT_EQ(entry->pairs[0].primitive, chain);
  EXPECT_EQ(entry->pairs[1].primitive, chain + 4 * PrimRecordBytes);
  EXPECT_TRUE(entry->geomFlags & ZGeomEntry::AnimatedPrim);
  EXPECT_EQ(drawBase->GetDrawItem(box->GetNode()->GetDrawId()), entry);
  EXPECT_TRUE(box->GetNode()->Has(ZBaseGeom::HasDrawEntry));
  EXPECT_EQ(drawBase->GetFrameList(ZDrawBase::LIST_ANIMATED).GetCount(), 1u);
  EXPECT_EQ(drawBase->AcquireGeom(nullptr, box->GetNode()), entry) << "the node keeps its entry";
  EXPECT_EQ(drawBase->GetFrameList(ZDrawBase::LIST_GEOMS).GetCount(), 1u) << "an entry in use is listed once";
  DiscardAll();
}

// A device layer's geom record: the drawing core's with a device matrix behind it.
struct DeviceGeomEntry : ZGeomEntry {
  float world[16] = {};
};

TEST_F(DrawBaseTest, ADeviceLayerKeepsLargerGeomRecordsInItsOwnArray) {
  // The array can only be replaced while the draw base is released. Init then has to keep the
  // array it finds instead of making one with the smaller record.
  drawBase->Release();
  drawBase->SetDrawArray(ZDrawBase::ARRAY_GEOMS, new ZDrawArray<DeviceGeomEntry>(drawBase->GetPagePool()));
  drawBase->Init();
  ZDrawArrayBase* array = drawBase->GetDrawArray(ZDrawBase::ARRAY_GEOMS);
  EXPECT_EQ(array->GetElementSize(), sizeof(DeviceGeomEntry)) << "the base kept the array it was given";
  // Callers still see a plain ZGeomEntry; the larger element size matters only to the array that
  // spaces the records.
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, AddDrawable("box")->GetNode());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, DRAWKIND_GEOM);
  EXPECT_EQ(array->GetCount(), 1u);
  DiscardAll();
}

TEST_F(DrawBaseTest, ANodeWith300DrawablePrimitivesGets256Pairs) {
  ZGEOM* heap = Add("heap");
  // The limit cuts the chain off without failing: the last 44 primitives get no pair, and the
  // entry can still be used.
  heap->GetNode()->SetPrimitive(AddPrimChain(std::vector<PrimSpec>(300)));
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, heap->GetNode());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->primCount, 256);
  DiscardAll();
}

TEST_F(DrawBaseTest, AMovingNodesEntryFollowsItEveryFrameAndAStaticOneOnAFullRefresh) {
  ZGEOM* mover = AddDrawable("mover");
  mover->GetNode()->SetDynamic(true);
  ZGEOM* statue = AddDrawable("statue");
  ZGeomEntry* moving = drawBase->AcquireGeom(nullptr, mover->GetNode());
  ZGeomEntry* still = drawBase->AcquireGeom(nullptr, statue->GetNode());
  // Both nodes move only after their entries were built at the origin, so an entry shows a new
  // position only if a frame refreshed it.
  mover->SetPos({1, 2, 3});
  statue->SetPos({4, 5, 6});
  drawBase->RenderViews(window.get());
  EXPECT_TRUE(Near(moving->pos, {1, 2, 3}));
  EXPECT_TRUE(Near(still->pos, {0, 0, 0}));
  // CutSequenceCount gives access to the counter itself. It is set back to 0 below, so the later
  // frames again refresh only what is on the moved list.
  window->CutSequenceCount() = 1;
  drawBase->RenderViews(window.get());
  EXPECT_TRUE(Near(still->pos, {4, 5, 6})) << "a cut sequence refreshes every geom in use";
  window->CutSequenceCount() = 0;

  // The mover moves once more after this, and its entry must keep (1, 2, 3). The record still
  // exists, but it no longer follows its node.
  drawBase->DiscardGeom(moving);
  mover->SetPos({9, 9, 9});
  drawBase->RenderViews(window.get());
  EXPECT_TRUE(Near(moving->pos, {1, 2, 3})) << "an unused entry left the moved list";
  EXPECT_EQ(drawBase->GetFrameList(ZDrawBase::LIST_MOVED).GetCount(), 0u);
  EXPECT_EQ(drawBase->GetFrameList(ZDrawBase::LIST_GEOMS).GetCount(), 1u);
  DiscardAll();
}

TEST_F(DrawBaseTest, ANodeThatAskedHearsWhenItsEntryEntersAndLeavesTheView) {
  ZGEOM* watcher = AddDrawable("watcher");
  // The flag is read when the entry is built and copied into the entry's own flags, so it has to
  // be set before AcquireGeom.
  watcher->SetExtraFlags(GEOMEXTRA_FLAG, GEOMEXTRA_FLAG);
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, watcher->GetNode());
  ASSERT_TRUE(entry->flags & ZDrawEntry::VisibilityMsg);
  g_seen.clear();
  drawBase->RenderViews(window.get());
  // Message 1025 tells the node that its entry came into view, and 1024 below that it left.
  EXPECT_EQ(g_seen, std::vector<std::string>{"watcher:OnMessage:1025:0"});
  NextFrame();
  g_seen.clear();
  drawBase->RenderViews(window.get());
  EXPECT_TRUE(g_seen.empty()) << "not used in this frame";
  // The leaving message is sent by the discard itself, without waiting for a garbage collection.
  drawBase->DiscardGeom(entry);
  EXPECT_EQ(g_seen, std::vector<std::string>{"watcher:OnMessage:1024:0"});
  EXPECT_FALSE(watcher->GetNode()->Has(ZBaseGeom::HasDrawEntry));
  DiscardAll();
}

TEST_F(DrawBaseTest, AGeomThatDrawsItselfIsAskedEveryFrameWhileItsEntryIsUsed) {
  auto* drawer = static_cast<SelfDrawer*>(Add("flare", "SelfDrawer"));
  drawer->GetNode()->SetPrimitive(AddPrimChain({{0}}));
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, drawer->GetNode());
  // This node never asked for visibility messages, yet it gets that flag along with CustomDraw
  // because it draws itself.
  EXPECT_EQ(entry->flags & (ZDrawEntry::VisibilityMsg | ZDrawEntry::CustomDraw),
            ZDrawEntry::VisibilityMsg | ZDrawEntry::CustomDraw);
  drawBase->RenderViews(window.get());
  drawBase->RenderViews(window.get());
  EXPECT_EQ(drawer->updates, 2);
  drawBase->DiscardGeom(entry);
  drawBase->RenderViews(window.get());
  EXPECT_EQ(drawer->updates, 2) << "an unused entry left the list";
  DiscardAll();
}

TEST_F(DrawBaseTest, AGroupsChildrenLoseTheirEntriesTogether) {
  ZGROUP* shelf = AddGroup("shelf");
  ZGEOM* cup = AddDrawable("cup", shelf);
  ZGEOM* jug = AddDrawable("jug", shelf);
  ZGeomEntry* cupEntry = drawBase->AcquireGeom(nullptr, cup->GetNode());
  drawBase->AcquireGeom(nullptr, jug->GetNode());
  // The pair for the primitive exists, but its instance is only made later, so a caller has to
  // expect null here.
  EXPECT_EQ(cupEntry->FindPrimInst(cup->GetNode()->GetPrimitive()), nullptr) << "no instance made yet";
  drawBase->ReleaseGroupDrawItems(shelf->GetNode());
  EXPECT_EQ(cup->GetNode()->GetDrawId(), 0);
  EXPECT_EQ(jug->GetNode()->GetDrawId(), 0);
  EXPECT_EQ(cupEntry->node, nullptr);
  {
    // The inner block limits the fatal hook to this one check. A node that is not a group has no
    // children to release, so the call is refused.
    ScopedFatalHook hook;
    EXPECT_CHECK_FAILS(drawBase->ReleaseGroupDrawItems(cup->GetNode()), "isGroup");
  }
  DiscardAll();
}

TEST_F(DrawBaseTest, ADeletedNodeIsForgottenAndItsEntryRecycledLater) {
  ZGEOM* box = AddDrawable("box");
  ZBaseGeom* node = box->GetNode();
  drawBase->CreateView(window.get(), 1);
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, node);
  // The id is saved first, because the node can no longer be asked once it is deleted.
  u16 id = node->GetDrawId();
  View(1)->entries[id] = 0;
  node->Delete();
  EXPECT_EQ(entry->node, nullptr);
  EXPECT_EQ(drawBase->GetDrawItem(id), nullptr);
  EXPECT_TRUE(View(1)->entries.empty()) << "the views forgot the id";
  // Deleting the node cuts the links in both directions but leaves the record in its array. The
  // record is freed only after it has been discarded and a collection has run.
  EXPECT_EQ(Count(ZDrawBase::ARRAY_GEOMS), 1) << "the record waits for its views to discard it";
  drawBase->DiscardGeom(entry);
  drawBase->CollectGarbage(0, Frame());
  EXPECT_EQ(Count(ZDrawBase::ARRAY_GEOMS), 0);
}

TEST_F(DrawBaseTest, ANewPrimitiveReleasesTheNodesEntry) {
  ZGEOM* box = AddDrawable("box");
  drawBase->AcquireGeom(nullptr, box->GetNode());
  // The entry's pairs were built from the old chain, so it is dropped rather than patched. The
  // node's draw id falls to 0, and the next AcquireGeom builds an entry with both new primitives.
  box->GetNode()->SetPrimitive(AddPrimChain({{0}, {0}}));
  EXPECT_EQ(box->GetNode()->GetDrawId(), 0);
  ZGeomEntry* rebuilt = drawBase->AcquireGeom(nullptr, box->GetNode());
  EXPECT_EQ(rebuilt->primCount, 2);
  DiscardAll();
}

TEST_F(DrawBaseTest, PrimitivesAddedAndRemovedAtRunTimeGiveTheirArenaBytesBack) {
  drawBase->CreateView(window.get(), 1);
  ZGEOM* wall = AddDrawable("wall");
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, wall->GetNode());
  // The free total is taken after the entry exists. Adding a pair replaces the pair array with a
  // larger one and removing it shrinks it again, so an old array that was not freed would show up
  // as a difference at the end.
  u32 free = drawBase->GetArena()->GetFreeTotal();
  u32 decal = AddPrimChain({{0}});
  g_viewCalls.clear();
  ASSERT_TRUE(drawBase->AddPrimInst(wall->GetNode(), decal));
  EXPECT_EQ(g_viewCalls,
            std::vector<std::string>{"0:MarkGeomForRebuild " + std::to_string(wall->GetNode()->GetDrawId())});
  ASSERT_EQ(entry->primCount, 2);
  EXPECT_EQ(entry->pairs[1].primitive, decal);
  // The instance is linked by hand in both directions: it names its geom and its pair index, and
  // the pair names it. Removing the pair has to undo the link on the instance's side, or it would
  // point at a geom that no longer lists it.
  ZPrimInstEntry* instance = drawBase->NewPrimInstEntry();
  instance->geom = entry;
  instance->subIndex = 1;
  entry->pairs[1].instance = instance;
  drawBase->RemovePrimInst(wall->GetNode(), decal);
  EXPECT_EQ(entry->primCount, 1);
  EXPECT_EQ(instance->geom, nullptr) << "the instance lost its geom";
  EXPECT_EQ(drawBase->GetArena()->GetFreeTotal(), free) << "no arena bytes were lost";
  // Removing the only remaining primitive is refused, so an entry has at least one pair left after
  // a removal.
  drawBase->RemovePrimInst(wall->GetNode(), entry->pairs[0].primitive);
  EXPECT_EQ(entry->primCount, 1) << "the last pair stays";
  // The removal only unlinked the instance and did not free it, so the test gives it back here.
  drawBase->FreePrimInstEntry(instance);
  DiscardAll();
}

// Skinned geoms -----------------------------------------------------------------------------------------

class SkinnedEntryTest : public DrawBaseTest {
 protected:
  SkinnedEntryTest() {
    renderer.SetPrimControl(new BonePrimControl());
    // This calls the fixture's own AddDrawable below, which hides the base version and makes a
    // TestCharacter with a skinned primitive.
    character = static_cast<TestCharacter*>(AddDrawable("hero"));
    // Bone 1 a quarter turn about y and 10 units up from bone 0; bone 2 10 further along bone 1's z.
    for (ZMatPos& bone : character->bones) bone.mat.SetIdentity();
    // The angle is a quarter turn, pi / 2. It turns bone 1's z axis onto the world's x axis, so
    // going 10 units along z from (0, 10, 0) leads to (10, 10, 0), where bone 2 is placed.
    character->bones[1].mat = Turned(1.5707964f);
    character->bones[1].pos = {0, 10, 0};
    character->bones[2].mat = Turned(1.5707964f);
    character->bones[2].pos = {10, 10, 0};
  }

  ZGEOM* AddDrawable(const char* name) {
    ZGEOM* geom = Add(name, "TestCharacter");
    geom->GetNode()->SetPrimitive(AddPrimChain({{1}}));
    return geom;
  }

  TestCharacter* character;
  // The first geom record makes the page pool take a whole block from the arena, so the tests that
  // measure arena use have to count this block too.
  const u32 PoolBlock = ZDrawPagePool::BlockBytes(ZDrawPagePool::DefaultPagesPerBlock);
};

TEST_F(SkinnedEntryTest, ACharacterOfThreeBonesGetsItsSkinningBlockAndLocalPoses) {
  // This is measured before any geom entry exists, so the difference below includes the first
  // block of pages as well as the skinning block and the pair.
  u32 free = drawBase->GetArena()->GetFreeTotal();
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, character->GetNode());
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->boneCount, 3);
  EXPECT_EQ(ZSkinEntry::BlockBytes(3, false), 144u + 396u);
  EXPECT_EQ(free - drawBase->GetArena()->GetFreeTotal(),
            PoolBlock + ZDrawArena::RoundUp(144 + 396) + ZDrawArena::RoundUp(sizeof(ZPrimPair)))
      << "a block of pages for the geom records, the skinning block and one pair";
  EXPECT_EQ(entry->skin->light[ZSkinEntry::LightFreshAt], -1.0f) << "the light record starts fresh";
  // The history holds each bone relative to its parent. Bone 2 is (10, 0, 0) from bone 1 in the
  // world, and in the frame of the turned bone 1 that becomes (0, 0, 10).
  ZBoneHistory* history = entry->skin->GetBoneHistory(3);
  EXPECT_EQ(history[0].rotation, (ZQuat{0, 0, 0, 1}));
  EXPECT_TRUE(Near(history[1].position, {0, 10, 0}));
  EXPECT_TRUE(Near(history[2].position, {0, 0, 10})) << "bone 2 lies along bone 1's z axis";
  ZQuat identity = {0, 0, 0, 1};
  // A quaternion and its negative describe the same turn, so the absolute value of the dot product
  // is compared with 1.
  EXPECT_GT(std::fabs(QuatDot(history[2].rotation, identity)), 0.9999f)
      << "bone 2 is not turned against bone 1";
  EXPECT_EQ(history[1].track, 0);
  drawBase->UpdateSkin(character->GetNode());
  EXPECT_EQ(history[1].track, -1) << "a pose that continues has no track";
  EXPECT_EQ(drawBase->GetFrameList(ZDrawBase::LIST_SKINNED).GetCount(), 1u);
  ZBaseGeom* nodes[4];
  EXPECT_EQ(drawBase->GetSkinnedNodes(nodes), 1);
  EXPECT_EQ(nodes[0], character->GetNode());
  DiscardAll();
  EXPECT_EQ(character->bonesHandedBack, 1) << "the character took its bones back";
  // The free total is back at its first value, so the block of pages has gone back to the arena
  // along with the skinning block and the pair.
  EXPECT_EQ(drawBase->GetArena()->GetFreeTotal(), free);
}

TEST_F(SkinnedEntryTest, DeviceSkinningAddsTheDeviceArea) {
  // This must be set before the acquisition, which is when the size of the skinning block is
  // fixed. The device area then adds 736 bytes to the same 144 + 396.
  character->device = true;
  u32 free = drawBase->GetArena()->GetFreeTotal();
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, character->GetNode());
  EXPECT_TRUE(entry->geomFlags & ZGeomEntry::DeviceSkinned);
  EXPECT_EQ(free - drawBase->GetArena()->GetFreeTotal(),
            PoolBlock + ZDrawArena::RoundUp(144 + 396) + 736 + ZDrawArena::RoundUp(sizeof(ZPrimPair)));
  DiscardAll();
}

TEST_F(SkinnedEntryTest, GeomsOnBonesFollowTheBoneAndGoWithTheCharacter) {
  ZGROUP* sword = AddGroup("sword");
  // The base version is named in full because the fixture's own AddDrawable would make another
  // skinned character.
  ZGEOM* blade = DrawBaseTest::AddDrawable("blade", sword);
  blade->SetPos({0, 0, 2});
  character->SetPos({100, 0, 0});
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, character->GetNode());
  ZVec3 offset = {1, 0, 0};
  // Attaching releases the sword's children; they come back as geoms that follow the bone.
  ASSERT_TRUE(character->modifier.AttachBaseGeomToBone(sword->GetNode(), 1, nullptr, &offset));
  // The blade is acquired only after the attachment, since attaching releases any entries the
  // sword's children already had.
  ZGeomEntry* bladeEntry = drawBase->AcquireGeom(nullptr, blade->GetNode());
  // The blade's place on the bone is its own (0, 0, 2) plus the offset (1, 0, 0). The bone's turn
  // makes (2, 0, -1) of that (1, 0, 2), and with the bone at y 10 and the character at x 100 the
  // blade should be at (102, 10, -1).
  drawBase->RenderViews(window.get());
  // Bone 1 at (0, 10, 0) turned a quarter about y: its x axis is the world's -z, its z axis the world's x.
  EXPECT_TRUE(Near(bladeEntry->pos, ZVec3{100, 10, 0} + character->bones[1].mat.LocalToParent({1, 0, 2})))
      << bladeEntry->pos.x << " " << bladeEntry->pos.y << " " << bladeEntry->pos.z;

  ZGEOM* attached[8];
  EXPECT_EQ(drawBase->CollectAttachedGeoms(entry, attached, 8), 1);
  // The result names the attached group itself, not the blade inside it.
  EXPECT_EQ(attached[0], sword);
  EXPECT_EQ(drawBase->CollectAttachedGeoms(entry, attached, 0), 0) << "no more than asked";
  // Releasing the character also releases what hangs on its bones; otherwise the blade's entry
  // would go on following a bone whose matrices are gone.
  drawBase->ReleaseDrawItem(character->GetNode());
  EXPECT_EQ(blade->GetNode()->GetDrawId(), 0) << "the sword's children lost their draw items";
  EXPECT_EQ(bladeEntry->node, nullptr);
  DiscardAll();
}

TEST_F(SkinnedEntryTest, AnAttachmentWhoseGeomIsGoneIsDropped) {
  ZGEOM* ring = Add("ring");
  ZGEOM* amulet = Add("amulet");
  character->modifier.AttachBaseGeomToBone(ring->GetNode(), 0, nullptr, nullptr);
  character->modifier.AttachBaseGeomToBone(amulet->GetNode(), 2, nullptr, nullptr);
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, character->GetNode());
  // The modifier still lists the ring at this point. Collecting must not return the deleted geom,
  // and the attachment count has to fall from 2 to 1.
  ring->GetNode()->Delete();
  ZGEOM* attached[8];
  EXPECT_EQ(drawBase->CollectAttachedGeoms(entry, attached, 8), 1);
  EXPECT_EQ(attached[0], amulet);
  EXPECT_EQ(character->modifier.GetAttachmentCount(), 1);
  DiscardAll();
}

// Rooms -------------------------------------------------------------------------------------------------

class RoomEntryTest : public DrawBaseTest {
 protected:
  RoomEntryTest() {
    room = static_cast<LitRoom*>(Add("hall", "LitRoom"));
    // The room is both moved and turned, so a table built in world coordinates by mistake would
    // give clearly different boxes.
    room->SetMatPos(Turned(1.5707964f), {1000, 0, 0});
    shelf = AddGroup("shelf", room);
    shelf->SetPos({0, 0, 50});
    // These nodes come straight from the store, as room members without a geom object of their
    // own. They sit at x 0, 10 and 20 on the shelf.
    nodes = store->AllocNodes(3);
    for (int i = 0; i < 3; ++i) {
      ZBaseGeom& node = nodes[i];
      node.SetParent(shelf->GetNode());
      node.SetPos({float(10 * i), 0, 0});
      node.SetBox({0, 1, 0}, {1, 2, 3});
    }
    ZMemberChunk* members = nullptr;
    // ListAdd starts from null and returns the list to go on with, so its result has to be kept
    // after each call.
    for (int i = 0; i < 3; ++i) members = store->ListAdd(members, &nodes[i]);
    room->SetMemberList(ZROOM::StaticList, members);
  }

  LitRoom* room;
  ZGROUP* shelf;
  ZBaseGeom* nodes;
};

TEST_F(RoomEntryTest, ARoomTableHoldsItsNodesBoxesInTheRoomsFrame) {
  ZRoomEntry* entry = drawBase->AcquireRoom(room);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(Near(entry->pos, {1000, 0, 0}));
  ASSERT_EQ(entry->recordCount, 3);
  for (int i = 0; i < 3; ++i) {
    const ZRoomTableRecord& record = entry->records[i];
    EXPECT_EQ(entry->nodes[i], &nodes[i]);
    // The node's x, the box centre's height of 1 and the shelf's z of 50 add up; for the last node
    // that is (20, 1, 50). The room's 1000 units do not appear.
    EXPECT_TRUE(Near(record.centre, {float(10 * i), 1, 50})) << "the shelf's offset, not the room's turn";
    EXPECT_TRUE(Near(record.halfSize, {1, 2, 3}));
    EXPECT_FLOAT_EQ(record.radius, nodes[i].GetExtent());
  }
  EXPECT_EQ(drawBase->AcquireRoom(room), entry);
  DiscardAll();
}

TEST_F(RoomEntryTest, AChangedRoomBuildsItsTableAgainAtItsNextAcquisition) {
  ZRoomEntry* entry = drawBase->AcquireRoom(room);
  nodes[1].SetPos({0, 7, 0});
  // Marking only sets the Rebuild flag. The table keeps its old boxes until the next AcquireRoom,
  // which then finds node 1 at height 7 + 1 = 8.
  drawBase->MarkDrawItemChanged(room->GetNode());
  EXPECT_TRUE(entry->roomFlags & ZRoomEntry::Rebuild);
  drawBase->AcquireRoom(room);
  EXPECT_TRUE(Near(entry->records[1].centre, {0, 8, 50}));
  EXPECT_FALSE(entry->roomFlags & ZRoomEntry::Rebuild);
  DiscardAll();
}

TEST_F(RoomEntryTest, ARoomWhoseTableFindsNoRoomTriesAgainAtItsNextAcquisition) {
  drawBase->AcquireRoom(root);  // the room records have their page
  // Taking the largest free block leaves no space for a table. The root was acquired first because
  // otherwise the room record itself could not get its page, and the test would fail earlier than
  // intended.
  u32 restBytes = drawBase->GetLargestFree();
  void* rest = drawBase->Alloc(restBytes);
  ZRoomEntry* entry = drawBase->AcquireRoom(room);
  ASSERT_NE(entry, nullptr);
  // A failed table still gives a usable entry with no records, and Rebuild stays set so that a
  // later acquisition tries again.
  EXPECT_EQ(entry->recordCount, 0);
  EXPECT_TRUE(log.Contains("WARNING: no room for room table!"));
  EXPECT_TRUE(entry->roomFlags & ZRoomEntry::Rebuild);
  drawBase->Free(rest, restBytes);
  drawBase->AcquireRoom(room);
  EXPECT_EQ(entry->recordCount, 3);
  DiscardAll();
}

TEST_F(RoomEntryTest, AGeomOfTheRoomIsLitByTheRoomsLightGroup) {
  ZGEOM* sun = Add("sun");
  room->lightGroup = sun->GetNode();
  ZRoomEntry* roomEntry = drawBase->AcquireRoom(room);
  ZGeomEntry* geom = drawBase->AcquireGeom(roomEntry, AddDrawable("vase", room)->GetNode());
  // The link to the light is looked up through the geom's node, and the light counts how many
  // geoms use it. That count has to fall again on release, or the light would seem to be in use
  // for good.
  ZLightEntry* light = static_cast<ZLightEntry*>(drawBase->GetLinkedEntry(geom->node));
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->node, sun->GetNode());
  EXPECT_EQ(light->linkCount, 1);
  EXPECT_TRUE(geom->geomFlags & ZGeomEntry::LightLink);
  drawBase->DiscardGeom(geom);
  drawBase->CollectGarbage(0, Frame());
  EXPECT_EQ(light->linkCount, 0) << "a released geom unlinks";
  DiscardAll();
}

TEST_F(RoomEntryTest, ANodeBelowADynamicGroupInAnUnlitRoomTakesTheDefaultRoomsLightGroup) {
  ZGEOM* sky = Add("sky");
  auto* outdoors = static_cast<LitRoom*>(Add("outdoors", "LitRoom"));
  outdoors->lightGroup = sky->GetNode();
  // The root group acts as the default room, so the test swaps in the lit one while the entries
  // are built and puts the usual root back before checking.
  database->SetRootGroup(outdoors);
  ZRoomEntry* roomEntry = drawBase->AcquireRoom(room);
  ZGeomEntry* still = drawBase->AcquireGeom(roomEntry, AddDrawable("still", room)->GetNode());
  ZGEOM* carried = AddDrawable("carried", room);
  // The flag is set by hand in place of a real dynamic group. It is the only difference that
  // matters between this node and the static one.
  carried->GetNode()->ModifyFlags(ZBaseGeom::InDynamicGroup, 0);
  ZGeomEntry* moving = drawBase->AcquireGeom(roomEntry, carried->GetNode());
  database->SetRootGroup(root);
  EXPECT_EQ(drawBase->GetLinkedEntry(still->node), nullptr) << "a static node of an unlit room is unlit";
  auto* light = static_cast<ZLightEntry*>(drawBase->GetLinkedEntry(moving->node));
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->node, sky->GetNode());
  DiscardAll();
}

TEST_F(RoomEntryTest, OnlyRoomsAreMarkedChanged) {
  ZGEOM* camera = Add("camera");
  drawBase->AcquireCamera(camera);
  drawBase->MarkDrawItemChanged(camera->GetNode());
  ZTextureEntry texture;
  ZTextureDrawEntry* entry = drawBase->AcquireTexture(&texture);
  ZGEOM* odd = Add("odd");
  // Giving the node a texture's draw id makes the lookup find a record of a kind that no node
  // should have, which is what the check catches.
  odd->GetNode()->SetDrawId(texture.drawId);
  {
    ScopedFatalHook hook;
    EXPECT_CHECK_FAILS(
        drawBase->MarkDrawItemChanged(odd->GetNode()),
        "entry->kind == DRAWKIND_CAMERA || entry->kind == DRAWKIND_GEOM || entry->kind == DRAWKIND_LIGHT");
  }
  // The id belongs to the texture, so it is taken off the node again before everything is
  // discarded.
  odd->GetNode()->SetDrawId(0);
  (void)entry;
  DiscardAll();
}

// Textures and primitives -------------------------------------------------------------------------------

TEST_F(DrawBaseTest, ScrollingTexturesAreListedAndASeventeenthIsFatal) {
  // One texture more than the limit is needed for the fatal case; the last one has index 16.
  ZTextureEntry still, scrolling[ZDrawBase::MaxAnimatedTextures + 1];
  ZTextureDrawEntry* entry = drawBase->AcquireTexture(&still);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->texture, &still);
  EXPECT_EQ(drawBase->GetDrawItem(still.drawId), entry);
  EXPECT_EQ(drawBase->uploadedTextures, 1);
  EXPECT_EQ(drawBase->AcquireTexture(&still), entry);
  EXPECT_EQ(drawBase->uploadedTextures, 1) << "uploaded once";
  for (int i = 0; i < ZDrawBase::MaxAnimatedTextures; ++i) {
    scrolling[i].scroll[0] = 0.5f;
    drawBase->AcquireTexture(&scrolling[i]);
  }
  EXPECT_EQ(drawBase->GetAnimatedTextureCount(), ZDrawBase::MaxAnimatedTextures);
  // Scrolling along the second axis alone counts too, so either component being nonzero makes a
  // texture animated.
  scrolling[16].scroll[1] = 1.0f;
  {
    ScopedFatalHook hook;
    EXPECT_CHECK_FAILS(drawBase->AcquireTexture(&scrolling[16]), "m_animatedCount < MaxAnimatedTextures");
  }
  DiscardAll();
  // The list of animated textures has a fixed size, so released textures must leave it or it would
  // fill up over time.
  EXPECT_EQ(drawBase->GetAnimatedTextureCount(), 0) << "released textures leave the list";
  EXPECT_EQ(scrolling[3].drawId, 0);
}

TEST_F(DrawBaseTest, AResourceIsSharedByItsPrimitivesDrawIdAndANeverUsedOneGoesWithItsLastInstance) {
  u32 prim = AddPrimChain({{0}});
  ZPrimInstEntry* first = drawBase->NewPrimInstEntry();
  ZPrimInstEntry* second = drawBase->NewPrimInstEntry();
  ASSERT_TRUE(drawBase->AcquireResource(first, prim));
  ASSERT_NE(first->prim, nullptr);
  // The id is stored in the primitive's own header, and that is how the second instance finds the
  // record the first one made.
  u16 id = ZPrimHeader(primBuffer + prim).GetDrawId();
  EXPECT_EQ(drawBase->GetDrawItem(id), first->prim);
  ASSERT_TRUE(drawBase->AcquireResource(second, prim));
  EXPECT_EQ(second->prim, first->prim);
  drawBase->ReleaseResource(first);
  EXPECT_EQ(first->prim, nullptr);
  EXPECT_EQ(second->prim->primitive, prim) << "the other instance still points at a live record";
  EXPECT_EQ(ZPrimHeader(primBuffer + prim).GetDrawId(), id);
  // The record was never touched, so it is freed as soon as its last instance lets go, without a
  // garbage collection.
  drawBase->ReleaseResource(second);
  EXPECT_EQ(ZPrimHeader(primBuffer + prim).GetDrawId(), 0) << "a record that was never used went at once";
  EXPECT_EQ(Count(ZDrawBase::ARRAY_PRIMS), 0);
  drawBase->FreePrimInstEntry(first);
  drawBase->FreePrimInstEntry(second);

  // When the upload fails, the half-made record and its draw id have to be given back as well,
  // which the two counts below confirm.
  drawBase->uploads = false;
  ZPrimInstEntry* third = drawBase->NewPrimInstEntry();
  EXPECT_FALSE(drawBase->AcquireResource(third, prim)) << "the device could not take it";
  EXPECT_EQ(Count(ZDrawBase::ARRAY_PRIMS), 0);
  EXPECT_EQ(drawBase->GetDrawIdsInUse(), 0);
  drawBase->FreePrimInstEntry(third);
}

TEST_F(DrawBaseTest, ThePrimitiveControlSetsTheLevelOfANodesInstance) {
  ZGEOM* box = AddDrawable("box");
  ZGeomEntry* entry = drawBase->AcquireGeom(nullptr, box->GetNode());
  ASSERT_NE(entry, nullptr);
  ZPrimInstEntry* instance = drawBase->NewPrimInstEntry();
  entry->pairs[0].instance = instance;
  instance->geom = entry;
  ZPrimControlWintel prims;
  // Levels are whole numbers and the fraction is cut off, not rounded: 300.75 becomes 300.
  prims.SetPrimInstLevel(box->GetNode(), 300.75f);
  EXPECT_EQ(instance->level, 300);
  drawBase->SetPrimInstLevel(box->GetNode()->GetDrawId(), box->GetNode()->GetPrimitive() + 64, 5.0f);
  EXPECT_EQ(instance->level, 300) << "another primitive has no instance here";
  drawBase->FreePrimInstEntry(instance);
  // The pair still points at the instance that was just freed, so the link is cleared before
  // DiscardAll goes through the entry.
  entry->pairs[0].instance = nullptr;
  DiscardAll();
}

TEST_F(DrawBaseTest, AUsedPrimitiveRecordIsReleasedThroughTheRing) {
  u32 prim = AddPrimChain({{0}});
  ZPrimInstEntry* instance = drawBase->NewPrimInstEntry();
  drawBase->AcquireResource(instance, prim);
  ZPrimEntry* shared = instance->prim;
  // Touching the record marks it as used. From then on it has to be discarded and collected,
  // unlike the untouched record in the sharing test above, which went at once.
  drawBase->Touch(shared);
  drawBase->Discard(shared);
  drawBase->Discard(instance);
  drawBase->CollectGarbage(0, Frame());
  EXPECT_EQ(Count(ZDrawBase::ARRAY_PRIMS), 0);
  EXPECT_EQ(Count(ZDrawBase::ARRAY_PRIMINSTS), 0);
  EXPECT_EQ(ZPrimHeader(primBuffer + prim).GetDrawId(), 0);
}

// Two characters share one figure: the ring releases one's instance and the used record while the
// other's instance, still pointing at the record, is drawn again later.
TEST_F(DrawBaseTest, TheRingKeepsAUsedPrimitiveRecordWhileAnotherInstanceStillPointsAtIt) {
  u32 prim = AddPrimChain({{0}});
  ZPrimInstEntry* gone = drawBase->NewPrimInstEntry();
  ZPrimInstEntry* kept = drawBase->NewPrimInstEntry();
  ASSERT_TRUE(drawBase->AcquireResource(gone, prim));
  ASSERT_TRUE(drawBase->AcquireResource(kept, prim));
  ZPrimEntry* shared = kept->prim;
  drawBase->Touch(shared);
  drawBase->Discard(shared);
  drawBase->Discard(gone);
  // Both the record and one instance have been discarded, but only the instance may go. Freeing
  // the record would leave the other instance with a pointer to memory that could be given to
  // something else.
  drawBase->CollectGarbage(0, Frame());
  EXPECT_EQ(Count(ZDrawBase::ARRAY_PRIMINSTS), 1);
  ASSERT_EQ(Count(ZDrawBase::ARRAY_PRIMS), 1);
  drawBase->Touch(kept->prim);  // drawn again
  EXPECT_EQ(kept->prim->primitive, prim);
  EXPECT_EQ(drawBase->GetDrawItem(ZPrimHeader(primBuffer + prim).GetDrawId()), shared);
  // Being used again takes the record out of its discarded state, so it is discarded a second time
  // together with its last instance, and this time both are freed.
  drawBase->Discard(kept->prim);
  drawBase->Discard(kept);
  drawBase->CollectGarbage(0, Frame());
  EXPECT_EQ(Count(ZDrawBase::ARRAY_PRIMS), 0) << "it goes with the last instance";
  EXPECT_EQ(Count(ZDrawBase::ARRAY_PRIMINSTS), 0);
  EXPECT_EQ(ZPrimHeader(primBuffer + prim).GetDrawId(), 0);
}

TEST_F(DrawBaseTest, AMaterialPicksAFrameOfItsTexture) {
  ZTextureEntry texture;
  ZMaterialFrame material{&texture, 0};
  EXPECT_EQ(material.GetFrameCount(), 1);
  EXPECT_FALSE(material.IsAnimated());
  // The first number is the count and the three after it are the frames, so frames 0 to 2 exist
  // and 3 is past the end. Without such an array the texture counts as a single frame.
  texture.frames.reset(new u32[4]{3, 9, 10, 11});
  EXPECT_EQ(material.GetFrameCount(), 3);
  EXPECT_TRUE(material.IsAnimated());
  EXPECT_EQ(material.GetFrameTexture(0), &texture);
  EXPECT_EQ(material.GetFrameTexture(3), nullptr) << "past the frames";
  // Like a level, a frame number is cut to a whole number: 2.9 selects frame 2.
  material.SetFrame(2.9f);
  EXPECT_EQ(material.frame, 2);
  material.SetFrame(0);
  // Frame 0 is the texture itself, which has not been acquired yet. The lookup returns null
  // instead of making a record, and finds one only after AcquireTexture.
  EXPECT_EQ(material.GetFrameEntry(), nullptr) << "no record yet";
  ZTextureDrawEntry* entry = drawBase->AcquireTexture(&texture);
  EXPECT_EQ(material.GetFrameEntry(), entry) << "found through the first render window";
  DiscardAll();
}

}  // namespace
