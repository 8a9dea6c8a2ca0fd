// The scroll area: its own camera (made once, placed over the area's rectangle, shown and hidden
// with the area), whole-pixel scrolling, the attached scrollbar, and the auto scroller.
#include "engine/zwindows/zscrollarea.h"

#include <gtest/gtest.h>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zwindows/zscrollareaautoscroller.h"
#include "engine/zwindows/zscrollbar.h"
#include "engine/zwindows/zwingroupautolayout.h"
#include "tests/zwindows/buttontestsupport.h"

namespace {

// Any number but 0 would do: a start message of 0 means that the scroller starts by itself.
constexpr u16 StartMessage = 0x321;
constexpr u16 StopMessage = 0x322;

class ScrollAreaTest : public ButtonTest {
 protected:
  // An area of the size at the place in the window, whose contents are contentHeight tall.
  ZScrollArea* AddArea(s32 width, s32 height, float contentHeight, ZVec3 at = {100.0f, 50.0f, 0.0f},
                       ZScrollbar* bar = nullptr) {
    auto* area = AddAs<ZScrollArea>("area", "ZScrollArea", window);
    area->SetPos(at);
    DBLKWriter writer(nullptr, 0);
    writer.WriteGroup();
    writer.WriteLong(1);
    writer.WriteLong(0);
    writer.WriteLong(0);
    writer.WriteGroup();
    writer.WriteLong(width);
    writer.WriteLong(height);
    writer.WriteGeomRef(Ref(bar));
    writer.WriteGroup();
    // The block reads from the writer's memory, so that memory may be freed only after
    // ReadProperties is done with it.
    DBLK block(writer.GetBlock());
    area->ReadProperties(&block);
    EngineFree(writer.GetBlock());
    area->Initialise();
    // Bounds are half sizes, hence the halved width and height. They stand in for real contents,
    // whose height decides how far the area can scroll.
    area->GetNode()->SetBoundSize({float(width) * 0.5f, contentHeight * 0.5f, 0.0f});
    return area;
  }
  // A vertical scrollbar of range 100 without a knob.
  ZScrollbar* AddBar() {
    auto* bar = AddAs<ZScrollbar>("bar", "ZScrollbar", window);
    bar->SetRange(100);
    bar->Initialise();
    return bar;
  }
  // The number of cameras named after the area.
  int AreaCameras() {
    int count = 0;
    // Only direct children of the root are counted, which is where the area's camera is put. A
    // child may have no owner, so it is checked before its name is read.
    for (ZBaseGeom* node = root->GetFirstChild(); node; node = node->GetNextSibling()) {
      ZGEOM* geom = node->GetOwner();
      if (geom && std::string(geom->GetShownName()) == "area_Camera") ++count;
    }
    return count;
  }
  bool InCameraList(ZCAMERA* camera) { return screen->ContainsRootGeom(camera); }
  // Whether the mouse is tested against this camera. The list holds references, so the camera's
  // own is compared.
  bool IsMouseCamera(ZCAMERA* camera) {
    for (u32 ref : windows->GetMouseCameras())
      if (ref == Ref(camera)) return true;
    return false;
  }
};

TEST_F(ScrollAreaTest, AnAreaStartsHiddenWithoutACamera) {
  ZScrollArea* area = AddArea(200, 100, 300);
  EXPECT_EQ(area->GetCamera(), nullptr);
  EXPECT_FALSE(area->IsActive());
  EXPECT_FALSE(Shown(area));
}

TEST_F(ScrollAreaTest, ShowingMakesOneCameraAndHidingAndShowingAgainReusesIt) {
  ZScrollArea* area = AddArea(200, 100, 300);
  area->SetHidden(false);
  // The second call finds the area shown already and must not make another camera.
  area->SetHidden(false);
  ZCAMERA* camera = area->GetCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(AreaCameras(), 1);
  EXPECT_TRUE(area->IsActive());
  EXPECT_TRUE(InCameraList(camera));
  EXPECT_TRUE(IsMouseCamera(camera));
  EXPECT_EQ(camera->GetDrawRoomRef(), Ref(area));
  EXPECT_EQ(camera->GetWindowListPriority(), ZScrollArea::DefaultPriority);
  // The area itself stays hidden: its contents are drawn through the camera only.
  EXPECT_FALSE(Shown(area));
  // Hiding takes the camera out of both lists but does not delete it, so showing the area again
  // can put the same one back.
  area->SetHidden(true);
  EXPECT_FALSE(area->IsActive());
  EXPECT_FALSE(InCameraList(camera));
  EXPECT_FALSE(IsMouseCamera(camera));
  area->SetHidden(false);
  EXPECT_EQ(area->GetCamera(), camera);
  EXPECT_EQ(AreaCameras(), 1);
  EXPECT_TRUE(InCameraList(camera));
}

TEST_F(ScrollAreaTest, TheCameraIsDeletedWithTheArea) {
  ZScrollArea* area = AddArea(200, 100, 300);
  area->SetHidden(false);
  // The reference is taken before the deletion. The camera's pointer could not be used afterwards,
  // but a reference can still be asked whether its object lives.
  const u32 cameraRef = Ref(area->GetCamera());
  area->GetNode()->Delete();
  EXPECT_FALSE(Alive(cameraRef));
}

struct RectCase {
  ZVec3 at;
  s32 width, height;
  // The expected view in fractions of the screen. An area at 560 that is 200 wide is cut at 640,
  // which leaves 80 / 640 = 0.125. One that starts left of the screen is moved to 0 and keeps its
  // size, 64 / 640 = 0.1. An empty area still gets one pixel each way.
  ZViewRect rect;
};

class ScrollAreaRectTest : public ScrollAreaTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(ScrollAreaRectTest, TheCameraSeesTheAreasRectangleCutAtTheScreensEdge) {
  const RectCase& row = GetParam();
  ZScrollArea* area = AddArea(row.width, row.height, 10, row.at);
  area->SetHidden(false);
  const ZViewRect rect = area->GetCamera()->GetViewRect();
  EXPECT_FLOAT_EQ(rect.x, row.rect.x);
  EXPECT_FLOAT_EQ(rect.y, row.rect.y);
  EXPECT_FLOAT_EQ(rect.w, row.rect.w);
  EXPECT_FLOAT_EQ(rect.h, row.rect.h);
}

// The screen is 640 x 480.
INSTANTIATE_TEST_SUITE_P(
    Places, ScrollAreaRectTest,
    ::testing::Values(RectCase{{160.0f, 120.0f, 0.0f}, 320, 240, {0.25f, 0.25f, 0.5f, 0.5f}},
                      RectCase{{560.0f, 0.0f, 0.0f}, 200, 480, {0.875f, 0.0f, 0.125f, 1.0f}},
                      RectCase{{-40.0f, -10.0f, 0.0f}, 64, 48, {0.0f, 0.0f, 0.1f, 0.1f}},
                      RectCase{{0.0f, 0.0f, 0.0f}, 0, 0, {0.0f, 0.0f, 1.0f / 640.0f, 1.0f / 480.0f}}));

TEST_F(ScrollAreaTest, ScrollingRoundsUpToAWholePixelAndMovesTheCamera) {
  ZScrollArea* area = AddArea(200, 100, 300);
  area->SetHidden(false);
  // The camera's place before scrolling, so that the checks below measure only the movement.
  const float top = area->GetCamera()->GetNode()->GetPos().y;
  area->SetScroll(10.2f, true);
  EXPECT_EQ(area->GetScroll(), 11.0f);
  EXPECT_EQ(area->GetCamera()->GetNode()->GetPos().y, top + 11.0f);
  // 10.7 ends at 11 just as 10.2 did, so the value is rounded up and not to the nearest pixel.
  area->SetScroll(10.7f, true);
  EXPECT_EQ(area->GetScroll(), 11.0f);
  EXPECT_EQ(area->GetCamera()->GetNode()->GetPos().y, top + 11.0f);
}

TEST_F(ScrollAreaTest, TheScrollbarsDragScrollsTheContentsAndScrollingMovesTheBar) {
  ZScrollbar* bar = AddBar();
  ZScrollArea* area = AddArea(200, 300, 900, {100.0f, 50.0f, 0.0f}, bar);
  EXPECT_EQ(bar->GetOwnerRef(), Ref(area));
  area->SetHidden(false);
  EXPECT_TRUE(Shown(bar));
  // The bar sends a fraction, packed as the bits of a float. Contents of 900 in an area of 300 can
  // scroll by 600, so 0.5 gives 300.
  windows->SendEvent(WINEVENT_SCROLLED, Ref(bar), WinEventFloatBits(0.5f), nullptr);
  EXPECT_EQ(area->GetScroll(), 300.0f);
  area->SetScroll(150.0f, true);
  // The way back uses the same range: 150 / 600 = 0.25.
  EXPECT_EQ(bar->GetFraction(), 0.25f);
  // Another bar's event is not the area's.
  ZScrollbar* other = AddAs<ZScrollbar>("other", "ZScrollbar", window);
  // The event goes to every listener, and the reference in it says which bar moved. The area has
  // to compare it with its own bar.
  windows->SendEvent(WINEVENT_SCROLLED, Ref(other), WinEventFloatBits(1.0f), nullptr);
  EXPECT_EQ(area->GetScroll(), 150.0f);
}

TEST_F(ScrollAreaTest, TheScrollbarShowsOnlyWhileTheContentsFillTheArea) {
  ZScrollbar* bar = AddBar();
  ZScrollArea* area = AddArea(200, 300, 300, {100.0f, 50.0f, 0.0f}, bar);
  EXPECT_FALSE(Shown(bar));  // no camera yet
  area->SetHidden(false);
  EXPECT_TRUE(Shown(bar));  // exactly as tall
  // One pixel more makes the area taller than its contents of 300, and there is nothing left to
  // scroll.
  area->SetHeight(301);
  EXPECT_FALSE(Shown(bar));
}

TEST_F(ScrollAreaTest, AnAutoLayoutInAnAreaStartsAtItsScrollPosition) {
  ZScrollArea* area = AddArea(200, 100, 300);
  area->SetHidden(false);
  area->SetScroll(37.0f, false);
  std::vector<u32> refs;
  for (const char* name : {"first", "second"}) refs.push_back(Ref(Add(name, "WinBox", area)));
  DBLKWriter writer(nullptr, 0);
  writer.WritePayload(DBLK_GEOMREFTAB, refs.data(), u32(refs.size() * 4));
  writer.WriteLong(20);
  writer.WriteLong(0);  // vertical
  writer.WriteLong(1);  // fixed step
  writer.WriteGroup();
  auto* layout = static_cast<ZWINGROUP_AutoLayout*>(area->CreateEvent("ZWINGROUP_AutoLayout", 10));
  ASSERT_NE(layout, nullptr);
  DBREAD reader(DBLK(writer.GetBlock()));
  // The layout needs its list, step and direction before Layout runs, and the block may be freed
  // once they are read.
  layout->ReadProperties(&reader);
  EngineFree(writer.GetBlock());
  layout->Layout();
  EXPECT_EQ(ZGEOM::GeomOf(refs[0])->GetNode()->GetPos().y, 37.0f);
  // The first box starts at the scroll position 37 and the second one step of 20 further, at 57.
  EXPECT_EQ(ZGEOM::GeomOf(refs[1])->GetNode()->GetPos().y, 57.0f);
}

class AutoScrollerTest : public ScrollAreaTest {
 protected:
  ZScrollArea_AutoScroller* Attach(ZScrollArea* area, u16 start, float speed, bool keep) {
    auto* routine = static_cast<ZScrollArea_AutoScroller*>(area->CreateEvent("ZScrollArea_AutoScroller", 0));
    DBLKWriter writer(nullptr, 0);
    writer.WriteMsg(start);
    writer.WriteMsg(StopMessage);
    writer.WriteFloat(speed);
    writer.WriteLong(keep ? 1 : 0);
    writer.WriteGroup();
    DBREAD reader(DBLK(writer.GetBlock()));
    routine->ReadProperties(&reader);
    EngineFree(writer.GetBlock());
    // The init event is sent by hand, and only after the properties are read, because the
    // routine's start depends on them.
    routine->CallTimed(EVENT_INIT, 0, 0);
    return routine;
  }
  void EngineFrame(float seconds) {
    // The frame's length has to be set before the frame runs, since the scroller moves by its
    // speed times this length.
    system->SetFrameDuration(seconds);
    database->Frame(1);
    system->ClearBusyFlag();
  }
};

TEST_F(AutoScrollerTest, TheStartMessageShowsTheAreaAndScrollsItUntilTheStopMessage) {
  ZScrollArea* area = AddArea(200, 100, 2000);
  Attach(area, StartMessage, 40.0f, true);
  // A position other than 0 shows that the start message goes back to the top.
  area->SetScroll(30.0f, false);
  EngineFrame(0.05f);
  EXPECT_EQ(area->GetScroll(), 30.0f);  // not started yet
  area->ReceiveMessage(StartMessage, 0, nullptr);
  EXPECT_EQ(area->GetScroll(), 0.0f);
  EXPECT_TRUE(area->IsActive());
  ASSERT_FALSE(windows->GetWindowStack().empty());
  // The start message also puts the area's window on top of the window stack.
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(window));
  EngineFrame(0.05f);
  // 40 pixels a second for 0.05 s is 2 pixels.
  EXPECT_EQ(area->GetScroll(), 2.0f);
  area->ReceiveMessage(StopMessage, 0, nullptr);
  EngineFrame(0.05f);
  // The stop message ends the movement but leaves the contents where they are.
  EXPECT_EQ(area->GetScroll(), 2.0f);
}

TEST_F(AutoScrollerTest, WithoutAStartMessageItScrollsAtOnceAndPlacesTheArea) {
  ZScrollArea* area = AddArea(200, 100, 2000);
  Attach(area, 0, 40.0f, false);
  // Centred across the 640 x 480 screen, the middle three quarters high.
  EXPECT_EQ(area->GetNode()->GetPos().x, 220.0f);
  EXPECT_EQ(area->GetNode()->GetPos().y, 60.0f);
  EXPECT_EQ(area->GetHeight(), 360.0f);
  // Without a start message nothing else shows the area, so the test does it.
  area->SetHidden(false);
  EngineFrame(0.05f);
  EXPECT_EQ(area->GetScroll(), 2.0f);
}

}  // namespace
