// The base map: camera fitting, the layouts of the title column and the button row, the objective
// lines, closing, the view callbacks through the map helper, the cameras and display mode while a
// map is open, and a map scene that lacks a required part.
#include "LWGui/cbasemap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/LWGui/maptestsupport.h"
#include "tests/LWGui/routinetestsupport.h"

// A map window of no kind of its own, counting the view callbacks it gets.
class ZWINDOW_MapUnderTest : public CBaseMap {
 public:
  // Records the call before the base class decides whether to act on it, so callbacks that change
  // nothing are counted too.
  void OnMapViewDraw(ZViewDrawContext* view, s32 mapType) override {
    callbacks.push_back(mapType);
    CBaseMap::OnMapViewDraw(view, mapType);
  }
  std::vector<s32> callbacks;
};
ZROUT_CLASSINFO(ZWINDOW_MapUnderTest, "MapUnderTest", "ZWINDOW", 1, 307);

namespace {

// Half of pi, the expected field of view for the 90 degrees the fit is asked for.
constexpr float Radians90 = 1.5707964f;
// The test screen.
constexpr float W = 800.0f;
constexpr float H = 600.0f;

class BaseMapTest : public MapTest {
 protected:
  // Returns the map routine and leaves the window it is attached to in mapWindow. Another call
  // overwrites mapWindow, so a test with several maps has to keep the earlier windows itself.
  ZWINDOW_MapUnderTest* MakeMap(const char* name = "Map") {
    return MakeMapWindow<ZWINDOW_MapUnderTest>(name, "ZWINDOW_MapUnderTest", &mapWindow);
  }
  ZGEOM* Row(ZWINDOW* window) { return CBaseMap::FindChild(window, "Buttons"); }
  ZWINDOW* mapWindow = nullptr;
};

TEST_F(BaseMapTest, FittingABoxPutsTheCameraAboveItsCentreLookingDownSoItsWidthFillsTheScreenLessTheMargins) {
  ZCAMERA* camera = AddCamera("Eye");
  ZGEOM* box = AddBox("Box", root, {100.0f, 0.0f, -20.0f}, {500.0f, 100.0f, 200.0f});
  ZVec3 extent;
  CBaseMap::FitCameraToGeom(camera, box, 0.125f, &extent, 90.0f);
  EXPECT_VEC3_NEAR(camera->GetNode()->GetPos(), 100.0f, 666.667f, -20.0f, 0.01f);
  const ZMat3& mat = camera->GetNode()->GetMat();
  EXPECT_VEC3_NEAR(mat.r[0], 0.0f, -1.0f, 0.0f, 1e-6f) << "looking down";
  EXPECT_VEC3_NEAR(mat.r[1], 0.0f, 0.0f, 1.0f, 1e-6f) << "+z at the top";
  EXPECT_NEAR(camera->GetFov(), Radians90, 1e-6f);
  EXPECT_NEAR(camera->GetNear(), 333.333f, 0.01f);
  EXPECT_NEAR(camera->GetFar(), 1000.0f, 0.01f);
  EXPECT_VEC3_NEAR(extent, 666.667f, 100.0f, 200.0f, 0.01f);
  // Sets up the projection with the fitted values and the screen's size, so that the projected
  // point comes out in pixels. The box's right edge, 100 + 500 = 600, lies 0.75 of the way from
  // the centre to the side, which is 0.875 of the width.
  camera->SetupProjection(camera->GetFov(), camera->GetNear(), camera->GetFar(), Width, Height, 1.0f);
  const ZVec3 rightEdge = CBaseMap::ProjectToScreen(camera, {600.0f, 0.0f, -20.0f});
  EXPECT_NEAR(rightEdge.x, Width * (1.0f - 0.125f), 0.01f);
  EXPECT_NEAR(rightEdge.y, Height / 2.0f, 0.01f);
}

// The box lands on the limit itself: 15000 / 0.75 = 20000. The angle is then 2 * atan(20000 *
// 0.00005) = 2 * atan(1), or 90 degrees. Near and far lie 500 on either side of the distance here,
// where the rule of the nearer fit would give 10000 and 30000.
TEST_F(BaseMapTest, AFitFartherThanTwentyThousandNarrowsTheFieldOfViewInstead) {
  ZCAMERA* camera = AddCamera("Eye");
  ZGEOM* box = AddBox("Box", root, {0.0f, 0.0f, 0.0f}, {15000.0f, 1.0f, 1.0f});
  ZVec3 extent;
  CBaseMap::FitCameraToGeom(camera, box, 0.125f, &extent, 90.0f);
  EXPECT_NEAR(camera->GetNode()->GetPos().y, 20000.0f, 0.01f);
  EXPECT_NEAR(camera->GetFov(), 2.0f * std::atan(20000.0f * 0.00005f), 1e-5f);
  EXPECT_NEAR(camera->GetNear(), 19500.0f, 0.01f);
  EXPECT_NEAR(camera->GetFar(), 20500.0f, 0.01f);
}

// The screen layouts: the title column's x and the button row's place.
struct LayoutRow {
  // The first two fields are the settings a case applies; the other three are what it expects. The
  // title share is a fraction of the screen's width, while the row's place is in pixels.
  bool wideOption;
  bool tripleWidth;
  float titleShare;
  float rowX;
  float rowY;
};

class MapLayoutTest : public BaseMapTest, public ::testing::WithParamInterface<LayoutRow> {};

TEST_P(MapLayoutTest, PlacesTheTitleColumnAndTheButtonRowForTheScreen) {
  const LayoutRow& row = GetParam();
  configuration.SetWideScreen(row.wideOption);
  screen->SetSplitFlag(row.tripleWidth);
  BuildLevel();
  BuildMap();
  MakeMap();
  windows->PushWindow(mapWindow);
  // The title column is placed by the first text camera callback after the window opens, so the
  // push has to come before this draw.
  HelperOf(textCam)->CustomDraw(nullptr, textCam);
  // The share is cut to whole pixels: 0.125 of 800 is 100. The info text then gets x = 800 - 2 *
  // 100 = 600.
  const float x = std::trunc(row.titleShare * Width);
  EXPECT_EQ(title->GetParent()->GetNode()->GetPos().x, x);
  EXPECT_EQ(infoText->GetNode()->GetPos().x, Width - 2.0f * x);
  EXPECT_EQ(infoText->GetNode()->GetPos().y, 20.0f);
  const ZVec3 at = Row(mapWindow)->GetNode()->GetPos();
  EXPECT_EQ(at.x, row.rowX);
  EXPECT_EQ(at.y, row.rowY);
  // This flag follows the wide-screen option alone; the triple width has no effect on it.
  EXPECT_EQ(hud->GetMapLayoutFlag(), row.wideOption ? 1 : 0);
  // The checks above are EXPECTs, which carry on after a failure, so the flag is cleared in that
  // case too.
  screen->SetSplitFlag(false);
}

// Triple width overrides the wide-screen option, so the last two cases expect the same layout:
// title and row both at 0.37 * 800 = 296, and the row 15 pixels above the bottom instead of 40.
INSTANTIATE_TEST_SUITE_P(Screens, MapLayoutTest,
                         ::testing::Values(LayoutRow{false, false, 0.125f, 60.0f, H - 40.0f},
                                           LayoutRow{true, false, 0.23f, 60.0f, H - 40.0f},
                                           LayoutRow{false, true, 0.37f, 0.37f * W, H - 15.0f},
                                           LayoutRow{true, true, 0.37f, 0.37f * W, H - 15.0f}));

TEST_F(BaseMapTest, TheTitleColumnStandsAtTheHeightOfTheBackgroundsHeader) {
  BuildLevel();
  BuildMap();
  MakeMap();
  windows->PushWindow(mapWindow);
  // The header belongs to the background's scene, so its height on screen comes from the
  // background camera, although the column compared with it is placed by the text camera's
  // callback.
  const float headerY = CBaseMap::ProjectToScreen(backgroundCam, WorldPositionOf(header)).y;
  HelperOf(textCam)->CustomDraw(nullptr, textCam);
  EXPECT_FLOAT_EQ(title->GetParent()->GetNode()->GetPos().y, headerY);
  EXPECT_LT(headerY, Height / 2.0f) << "the header lies towards the top";
}

TEST_F(BaseMapTest, AnObjectivesGroupOfTenTextsGivesEightLinesAndSkipsItsGroups) {
  BuildLevel();
  MapScene scene;
  scene.objectiveTexts = 10;
  BuildMap(scene);
  CBaseMap* map = MakeMap();
  ASSERT_EQ(map->GetLineCount(), 8);
  EXPECT_STREQ(map->GetObjectiveLine(0)->GetName(), "Line0");
  EXPECT_STREQ(map->GetObjectiveLine(7)->GetName(), "Line7");
  // Each call takes the next free line, so the ninth finds none and returns null. Clearing sets
  // the used count back to 0.
  for (int i = 0; i < 8; ++i) EXPECT_NE(map->NextObjectiveLine(), nullptr);
  EXPECT_EQ(map->NextObjectiveLine(), nullptr);
  map->ClearObjectiveLines();
  EXPECT_EQ(map->GetUsedLines(), 0);
}

TEST_F(BaseMapTest, CloseAllWindowsClosesEveryWindowFromAnOpenMapAndIsIgnoredByAClosedOne) {
  BuildLevel();
  BuildMap();
  MakeMap();
  ZWINDOW* other = AddWindow("Other", windows, nullptr, windows);
  const u16 closeAll = EngineMessageId("Msg_CloseAllWindows");
  windows->PushWindow(other);
  // The map is not on the stack yet, so the message must leave the other window open. Sent again
  // with the map open above that window, it empties the whole stack.
  mapWindow->SendMessage(mapWindow, closeAll, 0);
  EXPECT_EQ(windows->GetWindowStack().size(), 1u) << "the map is closed";
  windows->PushWindow(mapWindow);
  ASSERT_EQ(windows->GetWindowStack().size(), 2u);
  mapWindow->SendMessage(mapWindow, closeAll, 0);
  EXPECT_TRUE(windows->GetWindowStack().empty());
}

TEST_F(BaseMapTest, OnlyATextCameraCallbackAfterAnOpenPlacesTheTitleColumnAndOnlyOnce) {
  BuildLevel();
  BuildMap();
  ZWINDOW_MapUnderTest* map = MakeMap();
  HelperOf(textCam)->CustomDraw(nullptr, textCam);
  // The helper calls the map even while its window is closed; it is the map that decides to do
  // nothing then.
  EXPECT_EQ(map->callbacks, (std::vector<s32>{1})) << "registered with the text camera's helper";
  ZGEOM* column = title->GetParent();
  const ZVec3 before = column->GetNode()->GetPos();
  map->OnMapViewDraw(nullptr, 1);
  EXPECT_EQ(column->GetNode()->GetPos(), before) << "closed";
  windows->PushWindow(mapWindow);
  // Type 2 is not the text camera, so the layout must stay pending and the column must not move,
  // although the map is now open.
  map->OnMapViewDraw(nullptr, 2);
  EXPECT_TRUE(map->IsLayoutPending());
  EXPECT_EQ(column->GetNode()->GetPos(), before);
  map->OnMapViewDraw(nullptr, 1);
  EXPECT_FALSE(map->IsLayoutPending());
  // Moves the column back to its old place, so that a second placement would show as a changed
  // position.
  column->SetPos(before);
  map->OnMapViewDraw(nullptr, 1);
  EXPECT_EQ(column->GetNode()->GetPos(), before);
}

TEST_F(BaseMapTest, OpeningTradesTheHeroCameraForTheMapCamerasInMapModeAndClosingTradesBack) {
  BuildLevel();
  BuildMap();
  MakeMap();
  // The checks up to the push describe a map that is made but not yet open: the game camera still
  // draws, the text camera is set up but disabled, and the display already knows the zone camera.
  ASSERT_TRUE(gameCamera->IsRendering());
  EXPECT_FALSE(textCam->IsRendering()) << "readied disabled";
  EXPECT_EQ(textCam->GetCameraFlags(), CBaseMap::CameraFlags);
  // Fitting the camera sets the projection-changed bit on top of the flags the map gave it, so
  // that bit is masked out before comparing.
  EXPECT_EQ(backgroundCam->GetCameraFlags() & ~CAMFLAG_PROJECTIONCHANGED, CBaseMap::BackgroundCameraFlags)
      << "fitted since";
  EXPECT_EQ(textCam->GetDrawRoomRef(), Ref(textCam->GetParent()));
  EXPECT_TRUE(textCam->GetParent()->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_EQ(hud->GetMapCamera(), zoneCam);
  windows->PushWindow(mapWindow);
  EXPECT_FALSE(gameCamera->IsRendering());
  for (ZCAMERA* camera : {textCam, overlayCam, backgroundCam}) EXPECT_TRUE(camera->IsRendering());
  EXPECT_EQ(hud->GetMode(), ZOnScreenDisplay::ModeMap);
  EXPECT_FALSE(title->GetNode()->Has(ZBaseGeom::Hidden));
  windows->PopWindow();
  EXPECT_TRUE(gameCamera->IsRendering());
  for (ZCAMERA* camera : {textCam, overlayCam, backgroundCam}) EXPECT_FALSE(camera->IsRendering());
  EXPECT_EQ(hud->GetMode(), 0u);
  EXPECT_TRUE(title->GetNode()->Has(ZBaseGeom::Hidden));
}

TEST_F(BaseMapTest, MapIconTypesTranslateToTheDisplaysKinds) {
  // Several rows are the ends of a range that shares one pair: 0 and 3, 5 and 9, 10 and 12. Type
  // 5, for example, gives 6 while not done and 7 when done. Types 4 and 13 to 18 give the same
  // kind either way, and 19 lies past the last type and gives -1.
  const struct {
    s32 type;
    s32 notDone, done;
  } rows[] = {{0, 0, 1},  {3, 0, 1},  {4, 2, 2},    {5, 6, 7},    {9, 6, 7},  {10, 4, 5},   {12, 4, 5},
              {13, 3, 3}, {14, 8, 8}, {15, 10, 10}, {16, 11, 11}, {17, 9, 9}, {18, 12, 12}, {19, -1, -1}};
  for (const auto& row : rows) {
    EXPECT_EQ(CBaseMap::DisplayIconKind(row.type, false), row.notDone) << row.type;
    EXPECT_EQ(CBaseMap::DisplayIconKind(row.type, true), row.done) << row.type;
  }
  EXPECT_STREQ(CBaseMap::GetIconName(9), "IconBlowup_05");
  EXPECT_EQ(CBaseMap::GetIconName(13), nullptr);
}

// A loaded game brings a scene's routines back from their properties and saved state, without
// their init events; the load's first pass over the scene then has the map find its elements.
TEST_F(BaseMapTest, AMapBroughtBackByALoadFindsItsElementsInTheLoadsFirstPass) {
  BuildLevel();
  BuildMap();
  ZWINDOW_MapUnderTest* saved = MakeMap();
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(saved->SaveState(&writer));
  // Adds a second routine to the same window to play the loaded one; the first serves only as the
  // source of the saved state.
  auto* loaded = static_cast<ZWINDOW_MapUnderTest*>(mapWindow->CreateEvent("ZWINDOW_MapUnderTest", 0));
  // The properties hold a single reference, to the button row. The other elements must be found by
  // the map itself in PostLoad(0), which is why HasMap is still false after LoadState.
  ReadRoutineProperties(loaded, [&](DBLKWriter& w) { w.WriteGeomRef(Ref(Row(mapWindow))); });
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, writer.GetBuffer(SAVEBUFFER_GEOMSDATA));
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(loaded->LoadState(&reader));
  ASSERT_FALSE(loaded->HasMap());
  loaded->PostLoad(0);
  EXPECT_TRUE(loaded->IsReactivated());
  EXPECT_TRUE(loaded->HasMap());
  loaded->PostLoad(1);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

// A map scene without one of its required parts.
class MissingPartTest : public BaseMapTest, public ::testing::WithParamInterface<MapScene> {};

TEST_P(MissingPartTest, LogsOneErrorAndOpensAsAPlainWindow) {
  BuildLevel();
  BuildMap(GetParam());
  CBaseMap* map = MakeMap();
  // Making the map has already run the lookups and logged the error. This second run must not log
  // it again, which the search from just past the first match checks.
  map->Activate();  // the lookups again, as after a load
  EXPECT_FALSE(map->HasMap());
  const std::string& text = log.text();
  const size_t first = text.find("ERROR: CBaseMap, window Map has no");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("ERROR: CBaseMap", first + 1), std::string::npos) << "once";
  windows->PushWindow(mapWindow);
  // A map that lacks a part does not trade cameras when it opens, so the game camera keeps
  // drawing.
  EXPECT_TRUE(gameCamera->IsRendering());
  EXPECT_EQ(hud->GetMode(), ZOnScreenDisplay::ModeText) << "a plain window's display mode";
  windows->PopWindow();
  EXPECT_EQ(hud->GetMode(), 0u);
}

// Clears one flag and leaves the scene's other defaults alone, so the logged error can only
// concern this part.
MapScene WithoutZoneCamera() {
  MapScene scene;
  scene.zoneCamera = false;
  return scene;
}

MapScene WithoutTextHelper() {
  MapScene scene;
  scene.textHelper = false;
  return scene;
}

INSTANTIATE_TEST_SUITE_P(Parts, MissingPartTest, ::testing::Values(WithoutZoneCamera(), WithoutTextHelper()));

// Making a map registers it with the helper, without its window being opened. The slots fill in
// that order, so slot 0 holds A and slot 3 holds D, and E finds no slot left.
TEST_F(BaseMapTest, AHelperKeepsFourWindowsOnceEachAndForgetsOnesThatAreGone) {
  BuildLevel();
  BuildMap();
  std::vector<ZWINDOW_MapUnderTest*> maps;
  std::vector<ZWINDOW*> mapWindows;
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    maps.push_back(MakeMap(name));
    mapWindows.push_back(mapWindow);
  }
  maps[0]->Activate();  // registers again
  ZMapHelper* helper = HelperOf(textCam);
  EXPECT_EQ(helper->GetMapType(), CBaseMap::MapTypeText);
  for (int i = 0; i < ZMapHelper::Slots; ++i) EXPECT_EQ(helper->GetSlot(i), maps[size_t(i)]->GetHandle());
  EXPECT_TRUE(helper->CustomDraw(nullptr, textCam));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(maps[size_t(i)]->callbacks.size(), 1u) << i;
  EXPECT_TRUE(maps[4]->callbacks.empty()) << "a fifth window is ignored";
  // The handle is taken while the routine still exists. Once the routine is removed the handle
  // resolves to null, and the next draw must pass over that slot and still reach A, whose count
  // goes from 1 to 2.
  const REF gone = maps[1]->GetHandle();
  mapWindows[1]->RemoveEvent(maps[1]);
  EXPECT_EQ(CBaseMap::FromHandle(gone), nullptr);
  helper->CustomDraw(nullptr, textCam);
  EXPECT_EQ(maps[0]->callbacks.size(), 2u);
}

}  // namespace
