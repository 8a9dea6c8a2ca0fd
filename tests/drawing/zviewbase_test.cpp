// The view: cameras in drawing order, what a camera sees through the portals of its rooms, records
// kept, retired and revived across frames, the flush, the bounded tables of the portal walk and the
// draw context.
#include "engine/drawing/zviewbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zportalclip.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zstdobj.h"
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
    return false;
  }
  u32 primitive = 0;
  u32 sourceWord = 1;
  bool adding = true;
  int draws = 0;
  ZViewPrimInst* last = nullptr;
};
ZGEOM_CLASSINFO(ViewDrawer, "ZSTDOBJ", 0x207F46, 0);

namespace {

class ViewTest : public DrawBaseTest {
 protected:
  ViewTest() {
    drawBase->realViews = true;
    renderer.SetCollisionObject(renderer.CreateCollisionObject());
    window->SetSize(640, 480);
    view = drawBase->CreateView(window.get(), 1);
    NextFrame();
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
  bool Drawn(ZGEOM* geom) {
    const u16 id = geom->GetNode()->GetDrawId();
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

// Portal visibility -----------------------------------------------------------------------------------

// A camera at the origin of the hall looking along +z; the cellar lies behind a 4 x 4 opening in the
// hall's wall at z = 50. Each room's record of the opening is wound so that its normal points into
// the room that holds the record, as the scene's portal tables are built.
class PortalViewTest : public ViewTest {
 protected:
  PortalViewTest() {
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
