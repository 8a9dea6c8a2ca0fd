// The view: cameras in drawing order, what a camera sees through the portals of its rooms, records
// kept, retired and revived across frames, the flush, the bounded tables of the portal walk and the
// draw context.
#include "engine/drawing/zviewbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <tuple>
#include <vector>

#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zportalclip.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/drawing/ztexturedirectory.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/geomsbase/dedivugeom.h"
#include "engine/geomsbase/zbreath.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/geomsextend/zitem.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/common/lwtest.h"
#include "tests/drawing/drawbasetestsupport.h"

// A geom that draws itself: while it adds, it adds one primitive instance a frame through the view's
// draw context and keeps the last one it got.
class ViewDrawer : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  bool HasCustomDraw() override { return true; }
  bool CustomDraw(ZViewDrawContext* context, ZGEOM*) override {
    ++draws;
    ZMat3 mat;
    mat.SetIdentity();
    if (adding) last = context->AddPrimInst(primitive, &sourceWord, mat, {0, 0, 0}, 3, false);
    for (const Placed& geom : placed) {
      if (geom.extra) {
        context->AddGeomExtra(geom.node, mat, {1, 2, 3}, geom.drawOrder);
      } else {
        context->AddGeom(geom.node, mat, {1, 2, 3}, geom.drawOrder);
      }
    }
    return false;
  }
  // Nodes it places at (1, 2, 3) with a draw-order byte, flagged extra or not.
  struct Placed {
    ZBaseGeom* node;
    u8 drawOrder;
    bool extra;
  };
  std::vector<Placed> placed;
  u32 primitive = 0;
  u32 sourceWord = 1;
  bool adding = true;
  int draws = 0;
  ZViewPrimInst* last = nullptr;
};
ZGEOM_CLASSINFO(ViewDrawer, "ZSTDOBJ", 0x207F46, 0);

// A geom whose primitives draw in order 9.
class OrderedGeom : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  u8 GetDrawOrder() override { return 9; }
};
ZGEOM_CLASSINFO(OrderedGeom, "ZSTDOBJ", 0x207F48, 0);

// A character of three upright bones stacked 10 apart, each in a box of half size (2, 5, 2) around
// it (the skeleton comes from the primitive control below).
class ViewCharacter : public ZSTDOBJ {
 public:
  static constexpr int Bones = 3;
  ViewCharacter(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZSTDOBJ(info, name, node), modifier(nullptr, Bones) {}
  int GetBoneCount() override { return Bones; }
  ZBoneModifyBase* GetBoneModifier() override { return &modifier; }
  void GetWorldBoneMatrices(ZMatPos* out) override {
    for (int i = 0; i < Bones; ++i) out[i] = BonePose(i);
  }
  static ZMatPos BonePose(int bone) {
    ZMatPos pose;
    pose.mat.SetIdentity();
    pose.pos = {0, 10.0f * float(bone), 0};
    return pose;
  }
  ZBoneModifyBase modifier;
};
ZGEOM_CLASSINFO(ViewCharacter, "ZSTDOBJ", 0x207F47, 0);

// A geom and a scene debug geom that count the draws the view's debug pass asks of them.
class DebugDrawnGeom : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  void Draw(ZViewBase*, ZDrawList*, const ZMat3&, const ZVec3& pos) override {
    ++draws;
    at = pos;
  }
  int draws = 0;
  ZVec3 at{};
};
ZGEOM_CLASSINFO(DebugDrawnGeom, "ZSTDOBJ", 0x207F4A, 0);

class DrawnDebugGeom : public DEdivuGeom {
 public:
  using DEdivuGeom::DEdivuGeom;
  void Draw(ZViewBase*, ZDrawList*, const ZMat3&, const ZVec3&) override { ++draws; }
  int draws = 0;
};
ZGEOM_CLASSINFO(DrawnDebugGeom, "DEdivuGeom", 0x2F0C36, 0);

namespace {

class ViewTest : public DrawBaseTest {
 protected:
  // The first Step draws frame 1, or the program's first frame, 0, when asked.
  explicit ViewTest(u32 nodes = NodeCount, bool firstFrameZero = false) : DrawBaseTest(nodes) {
    drawBase->realViews = true;
    renderer.SetCollisionObject(renderer.CreateCollisionObject());
    window->SetSize(640, 480);
    view = drawBase->CreateView(window.get(), 1);
    if (!firstFrameZero) NextFrame();
  }

  ZCAMERA* Camera(const char* name, s32 renderOrder = 0) {
    auto* camera = static_cast<ZCAMERA*>(Add(name, "ZCAMERA"));
    camera->SetWindowListPriority(float(renderOrder));
    return camera;
  }
  // A room below the root whose volume is a cube of the half size around its origin.
  ZROOM* PlacedRoom(const char* name, ZVec3 pos, float half = 50.0f) {
    auto* room = static_cast<ZROOM*>(Add(name, "ZROOM"));
    Place(room, pos);
    room->GetNode()->SetBox({0, 0, 0}, {half, half, half});
    return room;
  }
  static void Place(ZGEOM* geom, ZVec3 pos) {
    ZMat3 mat;
    mat.SetIdentity();
    geom->GetNode()->SetMatPosQuiet(mat, pos);
  }
  // A drawable node of the room, listed among its moving nodes.
  ZGEOM* RoomNode(const char* name, ZROOM* room, ZVec3 pos) {
    ZGEOM* geom = AddDrawable(name, room);
    Place(geom, pos);
    geom->GetNode()->SetBox({0, 0, 0}, {1, 1, 1});
    room->SetMemberList(ZROOM::DynamicList,
                        store->ListAdd(room->GetMemberList(ZROOM::DynamicList), geom->GetNode()));
    return geom;
  }
  // The frame as the window runs it: the flush it asked for, the draw base's views and passes, then
  // its end of frame; the next frame begins.
  void Step() {
    if (drawBase->NeedsGarbageFlush()) drawBase->Flush();
    RunFrame();
    NextFrame();
  }
  bool Drawn(ZGEOM* geom) { return Drawn(geom->GetNode()); }
  bool Drawn(ZBaseGeom* node) {
    const u16 id = node->GetDrawId();
    ZDrawEntry* entry = id ? view->EntryAt(id) : nullptr;
    return entry && entry->kind == DRAWKIND_GEOM && entry->IsInUse();
  }

  ZViewBase* view;
};

}  // namespace

// Cameras ---------------------------------------------------------------------------------------------

TEST_F(ViewTest, CamerasGoInRenderOrderEqualOnesAfterHeldOnesNumberedFromOne) {
  ZCAMERA* a = Camera("a", 5);
  ZCAMERA* b = Camera("b", 1);
  ZCAMERA* c = Camera("c", 5);
  for (ZCAMERA* camera : {a, b, c}) view->AddCamera(camera);
  ASSERT_EQ(view->GetCameraCount(), 3);
  EXPECT_EQ(view->GetCameraGeom(0), b);
  EXPECT_EQ(view->GetCameraGeom(1), a);
  EXPECT_EQ(view->GetCameraGeom(2), c);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(view->GetCameraRecord(i)->ordinal, i + 1);
  EXPECT_EQ(view->FindCameraContext(a->GetNode()), view->GetDrawContext());
  EXPECT_TRUE(drawBase->NeedsGarbageFlush()) << "a camera added to an active view flushes the next frame";

  view->RemoveCamera(b);
  ASSERT_EQ(view->GetCameraCount(), 2);
  EXPECT_EQ(view->GetCameraGeom(0), a);
  EXPECT_EQ(view->GetCameraRecord(0)->ordinal, 1);
  EXPECT_EQ(view->FindCameraContext(b->GetNode()), nullptr);
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(view->RemoveCamera(b), "at >= 0");
}

TEST_F(ViewTest, CamerasAddedBeforeTheViewBeginsWaitInTheirOrder) {
  view->End();
  ZCAMERA* a = Camera("a", 2);
  ZCAMERA* b = Camera("b", 2);
  view->AddCamera(a);
  view->AddCamera(b);
  EXPECT_EQ(view->GetCameraCount(), 0);
  EXPECT_EQ(view->GetPendingCount(), 2);
  view->Begin();
  EXPECT_EQ(view->GetPendingCount(), 0);
  ASSERT_EQ(view->GetCameraCount(), 2);
  EXPECT_EQ(view->GetCameraGeom(0), a);
  EXPECT_EQ(view->GetCameraGeom(1), b);
}

TEST_F(ViewTest, ACameraWhoseGeomWentLeavesTheViewAtTheFlush) {
  ZCAMERA* kept = Camera("kept", 1);
  ZCAMERA* gone = Camera("gone", 2);
  view->AddCamera(kept);
  view->AddCamera(gone);
  drawBase->ReleaseDrawItem(gone->GetNode());
  LogCapture log;
  drawBase->Flush();
  ASSERT_EQ(view->GetCameraCount(), 1);
  EXPECT_EQ(view->GetCameraGeom(0), kept);
  EXPECT_FALSE(log.Contains("no room for the camera"));
}

// Portal visibility -----------------------------------------------------------------------------------

// A camera at the origin of the hall looking along +z; the cellar lies behind a 4 x 4 opening in the
// hall's wall at z = 50. Each room's record of the opening is wound so that its normal points into
// the room that holds the record, as the scene's portal tables are built.
class PortalViewTest : public ViewTest {
 protected:
  explicit PortalViewTest(bool firstFrameZero = false) : ViewTest(NodeCount, firstFrameZero) {
    hall = PlacedRoom("hall", {0, 0, 0});
    cellar = PlacedRoom("cellar", {0, 0, 100});
    SetPortal(hall, {{-2, -2, 50}, {-2, 2, 50}, {2, 2, 50}, {2, -2, 50}}, cellar);
    SetPortal(cellar, {{-2, -2, -50}, {2, -2, -50}, {2, 2, -50}, {-2, 2, -50}}, hall);
    camera = Camera("eye");
    view->AddCamera(camera);
  }
  static void SetPortal(ZROOM* room, std::initializer_list<ZVec3> corners, ZROOM* neighbour) {
    auto* record = static_cast<ZRoomPortal*>(EngineAlloc(sizeof(ZRoomPortal)));
    std::copy(corners.begin(), corners.end(), record->corners);
    record->neighbour = neighbour;
    room->SetPortals(record, 1);
  }
  ZROOM* hall;
  ZROOM* cellar;
  ZCAMERA* camera;
};

TEST_F(PortalViewTest, ANodeBehindAPortalIsDrawnOnlyInsideThePortalsClipSet) {
  ZGEOM* inHall = RoomNode("chair", hall, {10, 5, 30});
  ZGEOM* throughOpening = RoomNode("barrel", cellar, {0, 0, 20});
  ZGEOM* besideOpening = RoomNode("crate", cellar, {0, 30, 20});
  ZGEOM* behindCamera = RoomNode("lamp", hall, {0, 0, -30});
  Step();
  EXPECT_TRUE(Drawn(inHall)) << "the camera's room is culled by the frustum alone";
  EXPECT_TRUE(Drawn(throughOpening));
  EXPECT_FALSE(Drawn(besideOpening)) << "inside the frustum, outside the opening";
  EXPECT_FALSE(Drawn(behindCamera));
  EXPECT_EQ(view->GetRoomCount(), 2u);
  EXPECT_EQ(view->GetGeomCount(), 2u);
  EXPECT_EQ(camera->GetRoom(), hall);
}

// After the walk, what it reached draws its debug shapes when its debug display is on, and so does
// the scene's debug geom; what the camera does not see draws none.
TEST_F(PortalViewTest, TheWalksGeomsWithDebugDisplayAndTheScenesDebugGeomDrawTheirShapes) {
  auto debugNode = [&](const char* name, ZVec3 pos, bool shown) {
    auto* geom = static_cast<DebugDrawnGeom*>(Add(name, "DebugDrawnGeom", hall));
    geom->GetNode()->SetPrimitive(AddPrimChain({PrimSpec{}}));
    Place(geom, pos);
    geom->GetNode()->SetBox({0, 0, 0}, {1, 1, 1});
    hall->SetMemberList(ZROOM::DynamicList,
                        store->ListAdd(hall->GetMemberList(ZROOM::DynamicList), geom->GetNode()));
    geom->SetDebugDisplay(shown);
    return geom;
  };
  DebugDrawnGeom* shown = debugNode("shown", {10, 5, 30}, true);
  DebugDrawnGeom* plain = debugNode("plain", {-10, 5, 30}, false);
  DebugDrawnGeom* behind = debugNode("behind", {0, 0, -30}, true);
  auto* debugGeom = static_cast<DrawnDebugGeom*>(Add("DebugGeomIntern", "DrawnDebugGeom"));
  database->SetDebugGeomRef(ZGEOM::RefOf(debugGeom));
  Step();
  ASSERT_TRUE(Drawn(shown));
  EXPECT_EQ(shown->draws, 1);
  EXPECT_FLOAT_EQ(shown->at.x, 10.0f) << "at its place in the world";
  EXPECT_FLOAT_EQ(shown->at.z, 30.0f);
  EXPECT_EQ(plain->draws, 0);
  EXPECT_EQ(behind->draws, 0);
  EXPECT_EQ(debugGeom->draws, 1);
  database->SetDebugGeomRef(0);
}

TEST_F(PortalViewTest, ACameraLookingAwayFromTheOpeningReachesOnlyItsRoom) {
  ZGEOM* throughOpening = RoomNode("barrel", cellar, {0, 0, 20});
  ZMat3 back;
  back.SetIdentity();
  back.r[0] = {0, 0, -1};
  back.r[2] = {-1, 0, 0};
  camera->GetNode()->SetMatPosQuiet(back, {0, 0, 0});
  Step();
  EXPECT_FALSE(Drawn(throughOpening));
  EXPECT_EQ(view->GetRoomCount(), 1u);
}

// A camera that leaves every room's volume (one raised above an open yard, whose box ends at the top
// of its tallest object) still stands in the room it was last in: the room's static floor, and what
// its portal shows, go on drawing. A camera that never stood in a room has no room to stand in.
class CameraOutsideTest : public PortalViewTest {
 protected:
  CameraOutsideTest() {
    floor = store->AllocNodes(1);
    floor->SetParent(hall->GetNode());
    floor->SetPos({0, -10, 30});
    floor->SetBox({0, 0, 0}, {40, 1, 20});
    hall->SetMemberList(ZROOM::StaticList, store->ListAdd(nullptr, floor));
  }
  static constexpr ZVec3 BehindTheHall = {0, 0, -80};
  ZBaseGeom* floor;
};

TEST_F(CameraOutsideTest, ACameraThatLeftEveryRoomDrawsTheRoomItWasLastIn) {
  ZGEOM* throughOpening = RoomNode("barrel", cellar, {0, 0, 20});
  Step();
  ASSERT_TRUE(Drawn(floor));
  Place(camera, BehindTheHall);
  Step();
  EXPECT_TRUE(Drawn(floor)) << "the hall's floor";
  EXPECT_TRUE(Drawn(throughOpening)) << "the cellar through the opening";
  EXPECT_EQ(camera->GetRoom(), hall);
}

TEST_F(CameraOutsideTest, ACameraThatNeverStoodInARoomDrawsNoRoomsStatics) {
  Place(camera, BehindTheHall);
  Step();
  EXPECT_FALSE(Drawn(floor));
  EXPECT_EQ(camera->GetRoom(), ZCAMERA::GetDefaultRoom());
}

TEST_F(PortalViewTest, MoreThanThirtyPortalTargetsAreLoggedAndDropped) {
  constexpr int Rooms = ZViewBase::MaxPortalTargets + 1;
  auto* records = static_cast<ZRoomPortal*>(EngineAlloc(sizeof(ZRoomPortal) * Rooms));
  for (int i = 0; i < Rooms; ++i) {
    const std::string name = "side" + std::to_string(i);
    records[i] = {{{-2, -2, 50}, {-2, 2, 50}, {2, 2, 50}, {2, -2, 50}},
                  PlacedRoom(name.c_str(), {0, 1000, 0}, 1)};
  }
  hall->SetPortals(records, Rooms);
  LogCapture log;
  Step();
  EXPECT_TRUE(log.Contains("more than 30 portal targets"));
  EXPECT_EQ(view->GetRoomCount(), 1u + ZViewBase::MaxPortalTargets);
}

// The portals the scene load builds from a pair of gates: each room's gate faces into its room.
TEST_F(ViewTest, PortalsBuiltFromGatesLetTheCameraSeeThroughTheOpeningOnly) {
  ZROOM* hall = PlacedRoom("hall", {0, 0, 0});
  ZROOM* cellar = PlacedRoom("cellar", {0, 0, 100});
  const ZVec3 intoHall[4] = {{2, -2, 0}, {-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}};
  const ZVec3 intoCellar[4] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
  for (auto [room, corners, z] :
       {std::tuple{hall, intoHall, 50.0f}, std::tuple{cellar, intoCellar, -50.0f}}) {
    auto* gate = static_cast<ZGATE*>(Add(room == hall ? "door" : "back", "ZGATE", room));
    gate->SetCorners(corners);
    Place(gate, {0, 0, z});
    gate->GetNode()->SetBox({0, 0, 0}, {2, 2, 0});
  }
  database->BuildRoomPortals();
  ASSERT_EQ(hall->GetPortalCount(), 1u);
  ZGEOM* throughOpening = RoomNode("barrel", cellar, {0, 0, 20});
  ZGEOM* besideOpening = RoomNode("crate", cellar, {0, 30, 20});
  view->AddCamera(Camera("eye"));
  Step();
  EXPECT_TRUE(Drawn(throughOpening));
  EXPECT_FALSE(Drawn(besideOpening));
}

// A group-tree camera without planes draws every leaf of its room's tree that is not switched off.
TEST_F(ViewTest, AGroupTreeCameraWithoutPlanesDrawsEveryLeafNotSwitchedOff) {
  ZCAMERA* camera = Camera("eye");
  camera->SetCameraFlags(CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES,
                         CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES);
  ZGEOM* behind = AddDrawable("behind");
  Place(behind, {0, 0, -500});
  ZGEOM* hidden = AddDrawable("hidden");
  hidden->GetNode()->SetHidden(true);
  ZGROUP* shelf = AddGroup("shelf");
  ZGEOM* onShelf = AddDrawable("vase", shelf);
  view->AddCamera(camera);
  Step();
  EXPECT_TRUE(Drawn(behind));
  EXPECT_TRUE(Drawn(onShelf));
  EXPECT_FALSE(Drawn(hidden));
}

// A group-tree camera bound to a group (its draw-room reference) walks that group's tree instead of
// its room's, and leaves out the child groups that carry their own layer (group flag 0x400).
TEST_F(ViewTest, AGroupTreeCameraBoundToAGroupDrawsThatGroupWithoutItsOwnLayerGroups) {
  ZCAMERA* camera = Camera("eye");
  camera->SetCameraFlags(CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES,
                         CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES);
  ZGEOM* outside = AddDrawable("outside");
  ZGROUP* screen = AddGroup("screen");
  screen->ModifyGroupFlags(0x400, 0);
  ZGEOM* label = AddDrawable("label", screen);
  ZGROUP* nested = AddGroup("nested", screen);
  nested->ModifyGroupFlags(0x400, 0);
  ZGEOM* hiddenLabel = AddDrawable("nestedLabel", nested);
  ZGROUP* panel = AddGroup("panel", screen);
  ZGEOM* button = AddDrawable("button", panel);
  camera->SetDrawRoomRef(ZGEOM::RefOf(screen));
  view->AddCamera(camera);
  Step();
  EXPECT_TRUE(Drawn(label));
  EXPECT_TRUE(Drawn(button));
  EXPECT_FALSE(Drawn(hiddenLabel));
  EXPECT_FALSE(Drawn(outside));
}

// A group whose bounds lag behind a dynamic node it holds (tree flag 0x8000) is entered without the
// sphere test; any other group whose sphere lies outside the frustum is left out with its leaves.
TEST_F(ViewTest, AGroupTreeCameraEntersAGroupOutsideTheFrustumOnlyWhenItHoldsADynamicNode) {
  ZCAMERA* camera = Camera("eye");
  camera->SetCameraFlags(CAMFLAG_GATESDISABLED, CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES);
  view->AddCamera(camera);
  ZGROUP* crates = AddGroup("crates");
  ZGEOM* crate = AddDrawable("crate", crates);
  Place(crates, {0, 0, -500});
  Place(crate, {0, 0, 600});  // in front of the camera
  crates->GetNode()->SetBox({0, 0, 0}, {1, 1, 1});
  for (bool dynamic : {false, true}) {
    const u32 flag = GROUPFLAG_DYNAMIC;
    crates->ModifyGroupFlags(dynamic ? flag : 0, dynamic ? 0 : flag);
    Step();
    EXPECT_EQ(Drawn(crate), dynamic) << "dynamic " << dynamic;
  }
}

// Skinned geoms -----------------------------------------------------------------------------------------

namespace {

class SkeletonPrimControl : public ZPrimControlWintel {
 public:
  SkeletonPrimControl() {
    skeleton.boneCount = ViewCharacter::Bones;
    skeleton.boneBoxes = boxes;
  }
  const ZSkeletonData* GetSkeleton(u32) override { return &skeleton; }
  ZBoneBox boxes[ViewCharacter::Bones] = {
      {{0, 0, 0}, {2, 5, 2}}, {{0, 0, 0}, {2, 5, 2}}, {{0, 0, 0}, {2, 5, 2}}};
  ZSkeletonData skeleton;
};

}  // namespace

// A hero 30 ahead of a camera that sees the whole tree, a sword on its bone 1 and a bystander.
class SkinnedViewTest : public ViewTest {
 protected:
  SkinnedViewTest() {
    auto* control = new SkeletonPrimControl();
    renderer.SetPrimControl(control);
    camera = Camera("eye");
    camera->SetCameraFlags(CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES,
                           CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES);
    view->AddCamera(camera);
    hero = static_cast<ViewCharacter*>(Add("hero", "ViewCharacter"));
    hero->GetNode()->SetPrimitive(AddPrimChain({PrimSpec{1}}));
    Place(hero, {0, 0, 30});
    ZMatPos bones[ViewCharacter::Bones];
    hero->GetWorldBoneMatrices(bones);
    hero->modifier.UpdateBoneBounds(bones, control->boxes);
    sword = AddGroup("sword");
    blade = AddDrawable("blade", sword);
    EXPECT_TRUE(hero->modifier.AttachBaseGeomToBone(sword->GetNode(), 1, nullptr, nullptr));
    bystander = AddDrawable("bystander");
    Place(bystander, {0, 0, 60});
  }
  ~SkinnedViewTest() override { hero->modifier.DetachBaseGeom(sword->GetNode(), 1); }

  ZViewGeom* Record(ZGEOM* geom) {
    ZDrawEntry* entry = view->EntryAt(geom->GetNode()->GetDrawId());
    return entry && entry->kind == DRAWKIND_GEOM ? static_cast<ZViewGeom*>(entry) : nullptr;
  }
  // The sort keys of the geom's instances; empty when it has none in the table.
  std::vector<u32> Keys(ZGEOM* geom) {
    std::vector<u32> keys;
    ZViewGeom* record = Record(geom);
    for (ZViewPrimInst* inst = record ? record->insts : nullptr; inst; inst = inst->geomLink) {
      if (inst->sortIndex != ZViewPrimInst::NotSorted)
        keys.push_back(view->GetSortTable().At(inst->sortIndex).key);
    }
    return keys;
  }
  // Every key of the geom carries the skinned marks (bits 27-30).
  bool Marked(ZGEOM* geom) {
    std::vector<u32> keys = Keys(geom);
    return !keys.empty() && std::all_of(keys.begin(), keys.end(), [](u32 key) {
      return (key & ZViewSortTable::SkinnedMark) == ZViewSortTable::SkinnedMark;
    });
  }

  ZCAMERA* camera;
  ViewCharacter* hero;
  ZGROUP* sword;
  ZGEOM* blade;
  ZGEOM* bystander;
};

struct SkinnedCase {
  const char* what;
  ZVec3 cameraPos;
  u8 forceByte;
  bool drawIndexOverride;  // distance byte 255: a coarser level of detail
  bool marked;
};

class SkinnedInstsTest : public SkinnedViewTest, public ::testing::WithParamInterface<SkinnedCase> {};

TEST_P(SkinnedInstsTest, TheHeroAndItsSwordAreLeftOutOfThePassesOnlyWhenTheyMustBe) {
  const SkinnedCase& c = GetParam();
  hero->SetForceByte(c.forceByte);
  hero->modifier.SetDrawIndexOverride(c.drawIndexOverride, 255);
  Place(camera, c.cameraPos);
  Step();
  ASSERT_NE(Record(hero), nullptr);
  if (c.drawIndexOverride) {
    EXPECT_EQ(Record(hero)->distance, 255) << "the override replaces the distance";
  }
  const std::vector<u32> heroKeys = Keys(hero);
  const std::vector<u32> bladeKeys = Keys(blade);
  ASSERT_EQ(heroKeys.size(), 1u);
  ASSERT_EQ(bladeKeys.size(), 1u);

  view->MarkSkinnedKeys();
  EXPECT_EQ(Marked(hero), c.marked);
  EXPECT_EQ(Marked(blade), c.marked) << "what hangs on the bones goes with the hero";
  EXPECT_FALSE(Marked(bystander));
  EXPECT_EQ(view->GetSortTable().GetCursor(), 0);
  view->RestoreSkinnedKeys();
  EXPECT_EQ(Keys(hero), heroKeys);
  EXPECT_EQ(Keys(blade), bladeKeys);
  EXPECT_EQ(view->GetSortTable().GetCursor(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinnedInstsTest,
    ::testing::Values(SkinnedCase{"camera outside the bones", {0, 0, 0}, 0, false, false},
                      SkinnedCase{"camera inside bone 1", {0, 12, 30}, 0, false, true},
                      SkinnedCase{"force byte", {0, 0, 0}, 1, false, true},
                      SkinnedCase{"inside, coarser level", {0, 12, 30}, 0, true, false},
                      SkinnedCase{"force byte, coarser level", {0, 0, 0}, 1, true, true}),
    [](const ::testing::TestParamInfo<SkinnedCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(SkinnedViewTest, TheDrawIndexOverrideSetsTheLevelOfDetailOfTheHero) {
  const u8* levels = window->GetDetailTable();
  ASSERT_NE(levels[255], levels[0]);
  Step();
  EXPECT_EQ(Record(hero)->lodMask, 1u << levels[Record(hero)->distance]);
  hero->modifier.SetDrawIndexOverride(true, 255);
  Step();
  EXPECT_EQ(Record(hero)->distance, 255);
  EXPECT_EQ(Record(hero)->lodMask, 1u << levels[255]);
  hero->modifier.SetDrawIndexOverride(false, 255);
  Step();
  EXPECT_LT(Record(hero)->distance, 255) << "without the override the distance counts again";
}

TEST_F(SkinnedViewTest, ASwordFirstDrawnOnTheHerosBonesLinksToTheHeroUntilTheHeroGoes) {
  sword->ModifyGroupFlags(0x400, 0);  // left out of the tree walk: only the bones bring it
  Step();
  ASSERT_TRUE(Drawn(blade));
  auto* bladeEntry = static_cast<ZGeomEntry*>(drawBase->GetDrawItem(blade->GetNode()->GetDrawId()));
  ZDrawEntry* heroEntry = drawBase->GetDrawItem(hero->GetNode()->GetDrawId());
  EXPECT_EQ(bladeEntry->link, heroEntry);
  EXPECT_TRUE(bladeEntry->geomFlags & ZGeomEntry::OtherLink);
  drawBase->ReleaseDrawItem(hero->GetNode());
  EXPECT_EQ(bladeEntry->link, nullptr);
  EXPECT_FALSE(bladeEntry->geomFlags & ZGeomEntry::OtherLink);
}

// An item that counts the frames it was asked to draw itself on a bone.
class CountingItem : public ZItem {
 public:
  CountingItem(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZItem(info, name, node) {}
  bool DrawAttached(int bone, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat, const ZVec3& pos,
                    u32 flags) override {
    ++draws;
    lastBone = bone;
    lastCarrier = carrier;
    return ZItem::DrawAttached(bone, view, carrier, mat, pos, flags);
  }
  int draws = 0;
  int lastBone = -1;
  ZGEOM* lastCarrier = nullptr;
};
ZGEOM_CLASSINFO(CountingItem, "ZItem", 0x1F0C15, 0);

TEST_F(SkinnedViewTest, AnItemOnTheBonesDrawsItselfOnceAFrameWithTheCharacter) {
  auto* torch = static_cast<CountingItem*>(Add("torch", "CountingItem"));
  ZGEOM* flame = AddDrawable("flame", torch);
  // The hands mark what they carry.
  torch->GetNode()->SetTreeHidden(true);
  flame->GetNode()->SetTreeHidden(true);
  ASSERT_TRUE(hero->modifier.AttachBaseGeomToBone(torch->GetNode(), 1, nullptr, nullptr));
  for (int frame = 0; frame < 3; ++frame) Step();
  EXPECT_EQ(torch->draws, 3);
  EXPECT_EQ(torch->lastBone, 1);
  EXPECT_EQ(torch->lastCarrier, hero);
  EXPECT_TRUE(Drawn(flame));
  hero->modifier.DetachBaseGeom(torch->GetNode(), 1);
}

// A breath object that counts the bindings it was asked to draw.
class CountingBreath : public ZBreath {
 public:
  using ZBreath::ZBreath;
  void DrawBinding(int index, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat, const ZVec3& pos) override {
    ++draws;
    lastBone = Binding(index).boneKey;
    ZBreath::DrawBinding(index, view, carrier, mat, pos);
  }
  int draws = 0;
  u32 lastBone = 0;
};
ZGEOM_CLASSINFO(CountingBreath, "ZSTDOBJ", 0x207F49, 0);

TEST_F(SkinnedViewTest, BreathOnTheHerosHeadDrawsItselfOnceAFrameAsOneItem) {
  Step();
  const u32 before = view->GetSortTable().Count();
  auto* breath = static_cast<CountingBreath*>(Add("breath", "CountingBreath"));
  breath->PreInit();
  breath->PreCalcPrim = s32(AddPrimChain({PrimSpec{}}));
  breath->Breathe(hero);
  ASSERT_EQ(breath->GetBindingCount(), 1);
  for (int frame = 0; frame < 3; ++frame) Step();
  EXPECT_EQ(breath->draws, 3);
  EXPECT_EQ(breath->lastBone, ZBoneParticle::HeadBone);
  EXPECT_EQ(view->GetSortTable().Count(), before + 1) << "the puff's particles are one item";
  breath->RemoveBinding(0);
  Step();
  EXPECT_EQ(breath->draws, 3) << "released: no longer asked";
  EXPECT_EQ(view->GetSortTable().Count(), before);
}

// Sort keys ---------------------------------------------------------------------------------------------

namespace {

// The texture table of the key test: texture 5 alone. It outlives every fixture, whose flush at the
// end still reads the textures it drew.
class OneTextureDirectory : public ZTextureDirectory {
 public:
  OneTextureDirectory() { texture.id = 5; }
  ZTextureEntry* GetEntry(u32 id, u32) override { return id == texture.id ? &texture : nullptr; }
  ZTextureEntry texture;
} g_oneTexture;

}  // namespace

TEST_F(ViewTest, AnInstanceIsKeyedByCameraDrawOrderMaterialTextureAndType) {
  renderer.SetTextureDirectory(&g_oneTexture);
  ZCAMERA* idle = Camera("idle", 0);
  idle->SetCameraFlags(0, CAMFLAG_RENDERING);
  ZCAMERA* eye = Camera("eye", 1);
  eye->SetCameraFlags(CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES,
                      CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES);
  view->AddCamera(idle);
  view->AddCamera(eye);
  // A mesh of flags 0x2 in the common vertex layout with texture 5, drawn by the second camera.
  const u32 mesh = AddPrimChain({PrimSpec{0, 1, 0x2}});
  primBuffer[mesh + ZPrimRecord::MarkerByteAt] = 16;
  ZPrimRecord::Put<u16>(primBuffer + mesh, ZPrimRecord::MaterialIdAt, 5);
  ZGEOM* vase = Add("vase");
  vase->GetNode()->SetPrimitive(mesh);
  Step();
  auto* record = static_cast<ZViewGeom*>(view->EntryAt(vase->GetNode()->GetDrawId()));
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->insts, nullptr);
  ASSERT_NE(record->insts->sortIndex, ZViewPrimInst::NotSorted);
  EXPECT_EQ(view->GetSortTable().At(record->insts->sortIndex).key, 0x10028050u);
}

// Draw callbacks ----------------------------------------------------------------------------------------

TEST_F(PortalViewTest, ACallbackGetsItsInstanceBackEachFrameUntilItStopsAddingIt) {
  auto* drawer = static_cast<ViewDrawer*>(Add("drawer", "ViewDrawer", hall));
  Place(drawer, {0, 0, 30});
  drawer->GetNode()->SetBox({0, 0, 0}, {1, 1, 1});
  drawer->GetNode()->SetPrimitive(AddPrimChain({PrimSpec{}}));
  drawer->primitive = AddPrimChain({PrimSpec{}});
  hall->SetMemberList(ZROOM::DynamicList, store->ListAdd(nullptr, drawer->GetNode()));
  Step();
  ASSERT_EQ(drawer->draws, 1);
  ZViewPrimInst* first = drawer->last;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->drawOrder, 3);
  EXPECT_EQ(first->source, &drawer->sourceWord);
  EXPECT_EQ(view->GetSortTable().Count(), 2u)
      << "the callback's instance and the sentinel; the geom draws nothing";

  Step();
  EXPECT_EQ(drawer->last, first);
  EXPECT_TRUE(first->IsInUse());

  drawer->adding = false;
  Step();
  EXPECT_FALSE(first->IsInUse()) << "released after the frame in which it was not added";
  EXPECT_EQ(view->GetSortTable().Count(), 1u);
}

// Level of detail --------------------------------------------------------------------------------------

TEST_F(ViewTest, AGeomKeepsOnlyTheInstancesOfPrimitivesOfItsLevelOfDetail) {
  ZROOM* hall = PlacedRoom("hall", {0, 0, 0}, 5000);
  ZCAMERA* camera = Camera("eye");
  view->AddCamera(camera);
  const u8* levels = window->GetDetailTable();
  const float scale = ZPortalClip::LodScale(camera->GetFov());
  const u8 nearMask = u8(1u << levels[ZPortalClip::DistanceByte(30, scale)]);
  const u8 farMask = u8(1u << levels[ZPortalClip::DistanceByte(3000, scale)]);
  ASSERT_NE(nearMask, farMask);
  ZGEOM* tree = RoomNode("tree", hall, {0, 0, 30});
  const u32 chain = AddPrimChain({PrimSpec{}, PrimSpec{}});
  const u32 second = chain + PrimRecordBytes;
  primBuffer[chain + ZPrimRecord::LodMaskAt] = nearMask;
  primBuffer[second + ZPrimRecord::LodMaskAt] = farMask;
  tree->GetNode()->SetPrimitive(chain);
  auto drawnPrimitives = [&] {
    auto* record = static_cast<ZViewGeom*>(view->EntryAt(tree->GetNode()->GetDrawId()));
    std::vector<u32> primitives;
    for (ZViewPrimInst* inst = record ? record->insts : nullptr; inst; inst = inst->geomLink)
      primitives.push_back(inst->shared->prim->primitive);
    return primitives;
  };
  Step();
  EXPECT_EQ(drawnPrimitives(), std::vector<u32>{chain});
  Place(camera, {0, 0, -2970});
  Step();
  EXPECT_EQ(drawnPrimitives(), std::vector<u32>{second});
  Place(camera, {0, 0, 0});
  Step();
  EXPECT_EQ(drawnPrimitives(), std::vector<u32>{chain});
}

// Records across frames --------------------------------------------------------------------------------

TEST_F(PortalViewTest, RecordsAreRetiredWhenLostRevivedWhenSeenAgainAndFreedByTheGarbagePass) {
  ZGEOM* chair = RoomNode("chair", hall, {0, 0, 30});
  Step();
  ASSERT_TRUE(Drawn(chair));
  const u16 id = chair->GetNode()->GetDrawId();
  ZDrawEntry* record = view->EntryAt(id);
  const u32 geoms = view->GetArrayCount(ZViewBase::VARRAY_GEOMS);
  const u32 insts = view->GetArrayCount(ZViewBase::VARRAY_PRIMINSTS);
  EXPECT_EQ(insts, 1u) << "one instance for the chair's one primitive";
  EXPECT_EQ(view->GetSortTable().Count(), 2u) << "the chair's instance and the sentinel";

  chair->GetNode()->SetHidden(true);
  Step();
  EXPECT_EQ(view->EntryAt(id), record) << "retired, still registered";
  EXPECT_FALSE(record->IsInUse());
  EXPECT_EQ(view->GetSortTable().Count(), 1u) << "a retired instance leaves the table";

  chair->GetNode()->SetHidden(false);
  Step();
  EXPECT_EQ(view->EntryAt(id), record) << "revived, not made again";
  EXPECT_TRUE(record->IsInUse());
  EXPECT_EQ(view->GetArrayCount(ZViewBase::VARRAY_GEOMS), geoms);
  EXPECT_EQ(view->GetArrayCount(ZViewBase::VARRAY_PRIMINSTS), insts);
  EXPECT_EQ(view->GetSortTable().Count(), 2u);

  chair->GetNode()->SetHidden(true);
  Step();
  drawBase->CollectGarbage(0, Frame());
  EXPECT_EQ(view->EntryAt(id), nullptr);
  EXPECT_EQ(view->GetArrayCount(ZViewBase::VARRAY_GEOMS), 0u);
  EXPECT_EQ(view->GetArrayCount(ZViewBase::VARRAY_PRIMINSTS), 0u);
}

TEST_F(PortalViewTest, AFlushLeavesEveryArrayAndTheDrawEntryTableEmpty) {
  RoomNode("chair", hall, {0, 0, 30});
  RoomNode("barrel", cellar, {0, 0, 20});
  Step();
  ASSERT_EQ(view->GetGeomCount(), 2u);
  drawBase->Flush();
  for (int array = ZViewBase::VARRAY_ROOMS; array < ZViewBase::VARRAY_COUNT; ++array)
    EXPECT_EQ(view->GetArrayCount(ZViewBase::ViewArray(array)), 0u) << "array " << array;
  for (u32 id = 0; id < ZViewBase::DrawEntrySlots; ++id) {
    ZDrawEntry* entry = view->EntryAt(id);
    EXPECT_TRUE(!entry || entry->kind == DRAWKIND_CAMERA) << "id " << id;
  }
  EXPECT_EQ(view->GetCameraCount(), 1) << "the draw base gives the view its camera back";
  EXPECT_EQ(view->GetSortTable().Count(), 1u) << "only the sentinel";
}

// Two views draw the chair's primitive from the program's first frame on (so the primitive's shared
// entry keeps stamp 0 while it is drawn); the second view's camera turns away, so that view retires
// its records while the first still draws the primitive. The garbage pass frees each retired record
// once.
class TwoViewsFromTheFirstFrameTest : public PortalViewTest {
 protected:
  TwoViewsFromTheFirstFrameTest() : PortalViewTest(true) {}
};

TEST_F(TwoViewsFromTheFirstFrameTest, ARecordOfTheSecondViewIsFreedOnceWhileTheFirstStillDrawsItsPrimitive) {
  ZGEOM* chair = RoomNode("chair", hall, {0, 0, 30});
  ZViewBase* second = drawBase->CreateView(window.get(), 2);
  ZCAMERA* other = Camera("other");
  second->AddCamera(other);
  Step();
  ASSERT_TRUE(Drawn(chair));
  ASSERT_EQ(second->GetArrayCount(ZViewBase::VARRAY_PRIMS), 1u);
  const ZMat3 away{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  other->GetNode()->SetMatPosQuiet(away, {0, 0, 0});
  for (int frame = 0; frame < 3; ++frame) {
    Step();
    drawBase->CollectGarbage(0, Frame());
  }
  EXPECT_TRUE(Drawn(chair)) << "the first view still draws it";
  EXPECT_EQ(second->GetArrayCount(ZViewBase::VARRAY_PRIMS), 0u);
  EXPECT_EQ(second->GetArrayCount(ZViewBase::VARRAY_PRIMINSTS), 0u);
  EXPECT_EQ(view->GetArrayCount(ZViewBase::VARRAY_PRIMS), 1u);
  ScopedFatalHook hook(ScopedFatalHook::Count);
  drawBase->Flush();
  EXPECT_EQ(hook.calls(), 0);
}

// Bounded tables of one camera pass ---------------------------------------------------------------------

// A hall holding the camera, with room for thousands of nodes.
class CrowdedRoomTest : public ViewTest {
 protected:
  CrowdedRoomTest() : ViewTest(5000) {
    hall = PlacedRoom("hall", {0, 0, 0}, 500);
    view->AddCamera(Camera("eye"));
  }
  // Consecutive ownerless nodes of the hall at the positions, listed in one of its member lists.
  ZBaseGeom* Nodes(ZROOM::MemberList list, const std::vector<ZVec3>& positions) {
    ZBaseGeom* nodes = store->AllocNodes(u32(positions.size()));
    ZMemberChunk* members = nullptr;
    for (size_t i = 0; i < positions.size(); ++i) {
      nodes[i].SetParent(hall->GetNode());
      nodes[i].SetPos(positions[i]);
      nodes[i].SetBox({0, 0, 0}, {1, 1, 1});
      members = store->ListAdd(members, &nodes[i]);
    }
    hall->SetMemberList(list, members);
    return nodes;
  }
  static constexpr ZVec3 InFront = {0, 0, 100};
  static constexpr ZVec3 Behind = {0, 0, -100};

  ZROOM* hall;
};

TEST_F(CrowdedRoomTest, NodesBeyondTheBoxesOfOneRoomTestAreLoggedAndNotDrawn) {
  const int count = ZViewBase::MaxRoomBoxes + 40;
  ZBaseGeom* nodes = Nodes(ZROOM::DynamicList, std::vector<ZVec3>(count, InFront));
  LogCapture log;
  Step();
  EXPECT_TRUE(log.Contains("more than 512 nodes in one room test"));
  EXPECT_EQ(view->GetGeomCount(), u32(ZViewBase::MaxRoomBoxes));
  EXPECT_TRUE(Drawn(&nodes[ZViewBase::MaxRoomBoxes - 1]));
  EXPECT_FALSE(Drawn(&nodes[ZViewBase::MaxRoomBoxes]));
}

TEST_F(CrowdedRoomTest, StaticBoxesBeyondTheCodesOfOneCameraAreLoggedAndNotDrawn) {
  const int count = ZViewBase::MaxStaticCodes + 40;
  std::vector<ZVec3> positions(count, Behind);
  for (int at : {0, ZViewBase::MaxStaticCodes - 1, ZViewBase::MaxStaticCodes, count - 1})
    positions[at] = InFront;
  ZBaseGeom* nodes = Nodes(ZROOM::StaticList, positions);
  LogCapture log;
  Step();
  EXPECT_TRUE(log.Contains("more than 4096 static boxes"));
  EXPECT_TRUE(Drawn(&nodes[0]));
  EXPECT_TRUE(Drawn(&nodes[ZViewBase::MaxStaticCodes - 1])) << "the last box with a code";
  EXPECT_FALSE(Drawn(&nodes[ZViewBase::MaxStaticCodes]));
  EXPECT_FALSE(Drawn(&nodes[count - 1]));
  EXPECT_EQ(view->GetGeomCount(), 2u);
}

// Failure ---------------------------------------------------------------------------------------------

namespace {

// A view whose draw arrays cannot be made.
class ArraylessView : public ZViewBase {
 public:
  using ZViewBase::ZViewBase;
  void CreateDrawLists() override {}
};

}  // namespace

TEST_F(ViewTest, MissingDrawArraysMakeTheAddOperationsFail) {
  ArraylessView bare(window.get(), drawBase, 30, 99);
  bare.Begin();
  ZROOM* room = PlacedRoom("hall", {0, 0, 0});
  ZGEOM* node = AddDrawable("chair", room);
  EXPECT_EQ(bare.AddRoom(room, nullptr), nullptr);
  ZViewRoom standIn;
  standIn.shared = drawBase->AcquireRoom(room);
  EXPECT_EQ(bare.AddGeomEntry(&standIn, node->GetNode()), nullptr);
  EXPECT_EQ(bare.AddClipSet(&standIn), nullptr);
  LogCapture log;
  bare.AddCamera(Camera("eye"));
  EXPECT_EQ(bare.GetCameraCount(), 0);
  EXPECT_TRUE(log.Contains("no room for the camera"));
  bare.End();
  DiscardAll();
}

// Draw context ----------------------------------------------------------------------------------------

TEST_F(ViewTest, TheDrawContextAnswersTheViewsSizeAndPixelAspect) {
  window->SetSize(800, 600);
  view->SetViewport({0, 0, 400, 300});
  ZViewDrawContext* context = view->GetDrawContext();
  EXPECT_EQ(context->GetWidth(), 400);
  EXPECT_EQ(context->GetHeight(), 300);
  EXPECT_FLOAT_EQ(context->GetPixelAspect(), 1.0f);
  EXPECT_EQ(context->GetView(), view);
  const u32 nothing = 0;
  ZMat3 mat;
  mat.SetIdentity();
  EXPECT_EQ(context->AddPrimInst(AddPrimChain({PrimSpec{}}), &nothing, mat, {0, 0, 0}, 0, false), nullptr);
}

TEST_F(ViewTest, GeomsPlacedThroughTheDrawContextTakeItsTransformAndDrawOrder) {
  ZCAMERA* camera = Camera("eye");
  camera->SetCameraFlags(CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES,
                         CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES);
  view->AddCamera(camera);
  auto* drawer = static_cast<ViewDrawer*>(Add("drawer", "ViewDrawer"));
  drawer->GetNode()->SetPrimitive(AddPrimChain({PrimSpec{}}));
  drawer->adding = false;
  ZGEOM* own = Add("own", "OrderedGeom");
  ZGEOM* given = Add("given", "OrderedGeom");
  for (ZGEOM* geom : {own, given}) geom->GetNode()->SetHidden(true);  // only the drawer places them
  drawer->placed = {{own->GetNode(), ZViewDrawContext::KeepDrawOrder, false}, {given->GetNode(), 7, true}};
  Step();
  for (auto [geom, order, extra] : {std::tuple{own, 9, false}, std::tuple{given, 7, true}}) {
    auto* record = static_cast<ZViewGeom*>(view->EntryAt(geom->GetNode()->GetDrawId()));
    ASSERT_NE(record, nullptr) << geom->GetName();
    EXPECT_EQ(record->drawOrder, order) << geom->GetName();
    EXPECT_EQ((record->flags & ZDrawEntry::Extra) != 0, extra) << geom->GetName();
    ASSERT_NE(record->matrix, nullptr) << "a placed geom keeps a matrix of its own";
    EXPECT_EQ(record->matrix->pos, (ZVec3{1, 2, 3}));
  }
}
