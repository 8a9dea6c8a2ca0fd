// The render window base: its frame, the text grid, the console variables, the detail table, the
// root geoms with their view, and the timer table.
#include "engine/drawing/zrenderdraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zviewbase.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

// A window that records which of its device operations the frame calls.
class RecordingWindow : public ZRenderDraw {
 public:
  bool BeginFrame() override {
    calls.push_back("BeginFrame");
    // The base runs first, so its work is done even when begins makes the frame fail.
    return ZRenderDraw::BeginFrame() && begins;
  }
  bool EndFrame() override {
    calls.push_back("EndFrame");
    return true;
  }
  void Present() override { calls.push_back("Present"); }
  void DrawTextGrid(const char* grid, int columns, int rows) override {
    calls.push_back("DrawTextGrid");
    // Copied, because the window clears the grid after drawing. The cells of all rows follow one
    // another, zeros included, so a row is found at row * columns.
    shownGrid.assign(grid, grid + columns * rows);
  }
  void DrawCursor(int) override { calls.push_back("DrawCursor"); }
  void DrawTimerGraph() override { calls.push_back("DrawTimerGraph"); }

  // The text of a row of the grid from the column up to the first empty cell.
  std::string Text(int row, int column = 0) {
    const char* grid = GetTextGrid();
    // A grid not yet made reads like an empty one, so tests that care about the difference ask
    // GetTextGrid.
    if (!grid) return "";
    const char* at = grid + row * GetTextColumns() + column;
    // A text may fill its row to the last cell with no zero after it, so the search is bounded by
    // the cells left in the row. Row and column must lie inside the grid.
    return std::string(at, strnlen(at, size_t(GetTextColumns() - column)));
  }

  std::vector<std::string> calls;
  std::string shownGrid;
  bool begins = true;
};

// A view that records the cameras it is given.
class RecordingView : public ZViewBase {
 public:
  using ZViewBase::ZViewBase;
  // The base is not called, so the lists show exactly what the window passed on. The pointers
  // serve for comparison.
  void AddCamera(ZGEOM* camera) override { cameras.push_back(camera); }
  void RemoveCamera(ZGEOM* camera) override { removed.push_back(camera); }
  std::vector<ZGEOM*> cameras;
  std::vector<ZGEOM*> removed;
};

// Each view it makes is a RecordingView, which the cast in View0 relies on. It can also pretend
// that its arena has a given amount free.
class ViewDrawBase : public ZDrawBase {
 public:
  ZViewBase* CreateViewObject(ZRenderDraw* window, int index, int key) override {
    return new RecordingView(window, this, u32(index), u32(key));
  }
  // 0: the arena's own answer.
  u32 GetLargestFree() override { return largestFree ? largestFree : ZDrawBase::GetLargestFree(); }
  u32 largestFree = 0;
};

class RenderWindowTest : public GeomTest {
 protected:
  RenderWindowTest() {
    // RenderFrame does nothing while the engine is stopped, so the fixture starts it for all
    // tests.
    system->SetEngineRunning(true);
    window = std::make_unique<RecordingWindow>();
  }

  ZCAMERA* Camera(const char* name) { return static_cast<ZCAMERA*>(Add(name, "ZCAMERA")); }
  // Gives the window a draw base whose views record their cameras.
  ViewDrawBase* UseViewDrawBase() {
    auto* drawBase = new ViewDrawBase();
    window->SetDrawBase(drawBase, true);
    return drawBase;
  }
  // Valid after UseViewDrawBase, since another draw base would make views of another type. It is
  // null while view 0 does not exist.
  RecordingView* View0() { return static_cast<RecordingView*>(window->GetView(0)); }

  std::unique_ptr<RecordingWindow> window;
};

// Frame ---------------------------------------------------------------------------------------------

TEST_F(RenderWindowTest, NothingIsDrawnWhileTheDeviceIsNotReady) {
  u32 frames = system->GetFrameCounter();
  window->RenderFrame();
  EXPECT_TRUE(window->calls.empty());
  EXPECT_EQ(system->GetFrameCounter(), frames);

  // Now the device is ready and the engine is stopped, so each condition is seen to block the
  // frame by itself.
  window->SetDeviceReady(true);
  system->SetEngineRunning(false);
  window->RenderFrame();
  EXPECT_TRUE(window->calls.empty()) << "nor while the engine is not running";
}

TEST_F(RenderWindowTest, AReadyWindowDrawsAndPresentsOnce) {
  window->SetDeviceReady(true);
  // A leftover count, so that the 0 at the end proves the frame resets its statistics.
  window->GetFrameStats()[FRAMESTAT_TRIANGLES] = 99;
  u32 frames = system->GetFrameCounter();
  window->RenderFrame();
  EXPECT_EQ(window->calls, (std::vector<std::string>{"BeginFrame", "EndFrame", "Present"}));
  EXPECT_EQ(system->GetFrameCounter(), frames + 1);
  EXPECT_EQ(window->GetFrameStats()[FRAMESTAT_TRIANGLES], 0);
}

TEST_F(RenderWindowTest, AFrameThatCannotBeginIsStillPresented) {
  window->SetDeviceReady(true);
  window->begins = false;
  window->RenderFrame();
  // EndFrame is left out when BeginFrame fails, but the frame is still presented and counted.
  EXPECT_EQ(window->calls, (std::vector<std::string>{"BeginFrame", "Present"}));
  EXPECT_EQ(system->GetFrameCounter(), 1u);
}

TEST_F(RenderWindowTest, TheDebugTextIsDrawnOnceAndTheCursorWhenShown) {
  // Printed text is ignored without the debug options, and the window would then have no grid to
  // draw.
  system->EnableDebugOptions();
  window->SetDeviceReady(true);
  window->SetCursorVisible(true);
  window->PrintLine("first line");
  window->RenderFrame();
  // Text and cursor are drawn between BeginFrame and EndFrame, the cursor after the text so that
  // it lies on top.
  EXPECT_EQ(window->calls,
            (std::vector<std::string>{"BeginFrame", "DrawTextGrid", "DrawCursor", "EndFrame", "Present"}));
  int columns = window->GetTextColumns();
  // PrintLine starts at FirstTextRow, so its text begins that many full rows into the copied grid.
  EXPECT_EQ(window->shownGrid.substr(size_t(ZRenderDraw::FirstTextRow * columns), 10), "first line");
  EXPECT_EQ(window->Text(ZRenderDraw::FirstTextRow), "") << "the grid is cleared once drawn";
}

TEST_F(RenderWindowTest, TheTimerTableIsDrawnWhileTheTimersAreOn) {
  system->EnableDebugOptions();
  system->SetTimersValue(1.0f);
  window->SetDeviceReady(true);
  window->PrintAt(0, 0, "x");
  window->RenderFrame();
  // The timer graph comes before the text grid, and no cursor is drawn because it was not switched
  // on.
  EXPECT_EQ(window->calls, (std::vector<std::string>{"BeginFrame", "DrawTimerGraph", "DrawTextGrid",
                                                     "EndFrame", "Present"}));
}

TEST_F(RenderWindowTest, APendingConsoleToggleIsCarriedOutByTheNextFrame) {
  ZConsole console;
  system->SetConsole(&console);
  window->SetDeviceReady(true);
  // This just notes the request; the console opens when the next frame runs.
  window->RequestConsoleToggle();
  window->RenderFrame();
  EXPECT_TRUE(console.IsOpen());
  EXPECT_TRUE(console.IsVisible()) << "the console's frame ran";
  // A request that stayed pending would toggle the console shut again here.
  window->RenderFrame();
  EXPECT_TRUE(console.IsOpen()) << "the request was carried out once";
  system->SetConsole(nullptr);
}

// Text grid -----------------------------------------------------------------------------------------

class TextGridTest : public RenderWindowTest {
 protected:
  // Prints are dropped while debug text is off, so each grid test needs this.
  TextGridTest() { system->EnableDebugOptions(); }
};

TEST_F(TextGridTest, TheGridIsTheScreenOverTheCharacterSize) {
  EXPECT_EQ(window->GetCharWidth(), 5);
  EXPECT_EQ(window->GetCharHeight(), 6);
  // 640 / 5 gives 128 columns and 480 / 6 gives 80 rows.
  EXPECT_EQ(window->GetTextColumns(), 128);
  EXPECT_EQ(window->GetTextRows(), 80);
}

TEST_F(TextGridTest, ATextIsCutAtTheEndOfItsRow) {
  // Columns 120 to 127 take eight of the sixteen characters. The rest is dropped and does not wrap
  // into row 3.
  window->PrintAt(120, 2, "0123456789ABCDEF");
  EXPECT_EQ(window->Text(2, 120), "01234567");
  EXPECT_EQ(window->Text(3), "");
}

TEST_F(TextGridTest, AShorterTextLeavesNothingOfTheLongerOne) {
  window->PrintAt(3, 1, "a longer text");
  window->PrintAt(3, 1, "short");
  EXPECT_EQ(window->Text(1, 3), "short");
  EXPECT_EQ(window->Text(1, 8), "");
  // "short" fills columns 3 to 7. Had the second print put just a zero in column 8, the old "er
  // text" would still stand from column 9, so both columns are checked.
  EXPECT_EQ(window->Text(1, 9), "") << "nothing further along either";
}

TEST_F(TextGridTest, PrintsOutsideTheGridOrWithoutDebugTextAreIgnored) {
  // Each of the four positions is one step outside an edge: the last valid column is 127 and the
  // last valid row 79.
  window->PrintAt(-1, 0, "left");
  window->PrintAt(128, 0, "right");
  window->PrintAt(0, -1, "above");
  window->PrintAt(0, 80, "below");
  // The grid is made by the first print that is accepted, and none was.
  EXPECT_EQ(window->GetTextGrid(), nullptr) << "not even made";
  *system->DebugValue() = 0.0f;
  window->PrintAt(0, 0, "quiet");
  EXPECT_EQ(window->GetTextGrid(), nullptr);
}

TEST_F(TextGridTest, TheGridFollowsTheWindowSize) {
  window->PrintAt(100, 70, "wide");
  window->SetSize(320, 240);
  // After the resize there are 320 / 5 = 64 columns, so column 60 has room for four characters.
  // The earlier text at column 100, row 70 has no place in the new grid.
  window->PrintAt(60, 30, "narrow");
  EXPECT_EQ(window->GetTextColumns(), 64);
  EXPECT_EQ(window->Text(30, 60), "narr");
}

TEST_F(TextGridTest, TheSystemsDebugTextReachesTheGrid) {
  system->DebugText(4, 5, "%s=%d", "count", 7);
  // DebugText takes the column first and then the row, whereas Text takes the row first.
  EXPECT_EQ(window->Text(5, 4), "count=7");
}

// Console variables -----------------------------------------------------------------------------------

struct FontSizeCase {
  const char* line;
  float x;
  float y;
};

class FontSizeTest : public RenderWindowTest, public ::testing::WithParamInterface<FontSizeCase> {
 protected:
  // The base fixture made its window before there was a console, so that one could not register.
  // It is replaced once the console is installed.
  FontSizeTest() {
    system->SetConsole(&console);
    window = std::make_unique<RecordingWindow>();  // registers with the console
  }
  ~FontSizeTest() override {
    // The console is a member of this class and is destroyed before the base's members. The window
    // is registered with it, so it has to go first.
    window.reset();
    system->SetConsole(nullptr);
  }
  ZConsole console;
};

// The character sizes are the font size times 5 x 6 pixels, as integers: a size that is no finite
// number from 0.1 to 64 leaves both as they were.
TEST_P(FontSizeTest, SetsTheFontSizeOfTheOnScreenText) {
  system->ExecuteConsoleLine(GetParam().line);
  float size[2];
  window->GetFontSize(size);
  EXPECT_EQ(size[0], GetParam().x);
  EXPECT_EQ(size[1], GetParam().y);
  EXPECT_EQ(window->GetCharWidth(), int(5.0f * GetParam().x));
  EXPECT_EQ(window->GetCharHeight(), int(6.0f * GetParam().y));
}

// One number sets both directions. With two numbers, one bad half rejects the pair: "2,1e11"
// leaves 1 and 1, not 2 and 1. The bare name changes nothing, and -2147483649 lies below the range
// of a 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Lines, FontSizeTest,
    ::testing::Values(FontSizeCase{"r_font_size 2", 2, 2}, FontSizeCase{"r_font_size 2,3", 2, 3},
                      FontSizeCase{"r_font_size 0", 1, 1}, FontSizeCase{"r_font_size -1,2", 1, 1},
                      FontSizeCase{"r_font_size 2,1e11", 1, 1}, FontSizeCase{"r_font_size 1e11", 1, 1},
                      FontSizeCase{"r_font_size inf", 1, 1}, FontSizeCase{"r_font_size nan,2", 1, 1},
                      FontSizeCase{"r_font_size -2147483649", 1, 1}, FontSizeCase{"r_font_size", 1, 1}));

TEST_F(FontSizeTest, ReportsTheFontSizeAndRefusesSizesOutsideItsRange) {
  system->ExecuteConsoleLine("r_font_size");
  EXPECT_TRUE(log.Contains("Fontsize = 1.000000,1.000000"));
  system->ExecuteConsoleLine("r_font_size 0");
  EXPECT_TRUE(log.Contains("ERROR: r_font_size needs a finite number from 0.1 to 64: '0'; it stays 1"));
  const float huge[2] = {1e11f, 1.0f};
  // Setting the size from code is held to the same range as the console line, but with a message
  // of its own.
  window->SetFontSize(huge);
  EXPECT_TRUE(log.Contains("Error: Font size must be from 0.1 to 64"));
}

TEST_F(FontSizeTest, TheDebugValuesAreBoundToTheSystemInterface) {
  system->ExecuteConsoleLine("ip_debug 1");
  system->ExecuteConsoleLine("ip_timers 1");
  system->ExecuteConsoleLine("ip_displaymemory 1");
  system->ExecuteConsoleLine("r_show_cursor 1");
  // The values are read back through the system and the window, not the console, so a variable
  // bound to a mere copy would fail.
  EXPECT_TRUE(system->AreTimersOn());
  EXPECT_TRUE(system->IsMemoryDisplayOn());
  EXPECT_TRUE(window->IsCursorVisible());
}

// Detail table ----------------------------------------------------------------------------------------

TEST_F(RenderWindowTest, TheDetailTableFollowsTheLevelOfDetail) {
  window->BuildDetailTable(0);
  // The pointer is fetched once and read again after later builds, so a build must rewrite the
  // same array.
  const u8* table = window->GetDetailTable();
  std::vector<int> first(table, table + 34);
  // Entry i is judged by i + 1, and its value is 1 plus the number of powers of two from 1 to 32
  // that lie below it. Entry 4 stands for 5, which is above 1, 2 and 4, giving 4. From entry 32 on
  // the value stays 7.
  EXPECT_EQ(first, (std::vector<int>{1, 2, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6,
                                     6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7}));
  EXPECT_EQ(table[255], 7);

  window->BuildDetailTable(2);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[4], 1) << "5 <= 8";
  EXPECT_EQ(table[254], 6);
  EXPECT_EQ(table[255], 6) << "256 reaches the last threshold";
  // A copy is needed, because the next build overwrites the table.
  std::vector<u8> level2(table, table + 256);
  window->BuildDetailTable(9);
  EXPECT_EQ(std::vector<u8>(table, table + 256), level2) << "levels above 2 are taken as 2";
}

TEST_F(RenderWindowTest, ANewWindowBuildsTheTableForTheOption) {
  // The option must be set before the window is constructed. The fixture's window already has its
  // table, so a second one is made.
  system->SetLevelOfDetail(1);
  RecordingWindow other;
  EXPECT_EQ(other.GetDetailTable()[0], 0);
  EXPECT_EQ(other.GetDetailTable()[1], 0) << "2 <= 2";
  EXPECT_EQ(other.GetDetailTable()[2], 1);
}

// Root geoms --------------------------------------------------------------------------------------------

TEST_F(RenderWindowTest, ACameraAddedTwiceIsKeptOnceAndRegisteredOnce) {
  ViewDrawBase* drawBase = UseViewDrawBase();
  // Initialising makes the draw base active; otherwise there would be no view 0 to receive the
  // camera.
  drawBase->Init();
  ZCAMERA* camera = Camera("Cam");
  window->AddRootGeom(camera, 5);
  EXPECT_EQ(camera->GetViewportWidth(), 640.0f) << "the camera took the window's size";
  window->SetSize(800, 600);
  // The repeated call brings a new sort value and comes after a resize, so a second registration
  // would show as a second entry, a width of 800 or a camera listed twice in the view.
  window->AddRootGeom(camera, 1);
  EXPECT_EQ(window->GetRootGeomTable()->GetCount(), 1);
  EXPECT_EQ(camera->GetViewportWidth(), 640.0f) << "told only the first time";
  ASSERT_NE(View0(), nullptr);
  EXPECT_EQ(View0()->cameras, (std::vector<ZGEOM*>{camera}));
  ZViewport viewport = View0()->GetViewport();
  // The viewport keeps the 640 x 480 of the first call, although the window is now 800 x 600.
  EXPECT_EQ(viewport.right, 640);
  EXPECT_EQ(viewport.bottom, 480);
}

TEST_F(RenderWindowTest, RootGeomsKeepTheirSortOrderNewOnesInFrontOfEqualOnes) {
  ZCAMERA* a = Camera("A");
  ZCAMERA* b = Camera("B");
  ZCAMERA* c = Camera("C");
  window->AddRootGeom(a, 5);
  window->AddRootGeom(b, 1);
  window->AddRootGeom(c, 5);
  // After A (5) and B (1) the order is B, A. C also has 5 and goes in front of A, which gives B,
  // C, A.
  EXPECT_EQ(window->GetRootGeoms(), (std::vector<ZGEOM*>{b, c, a}));
  EXPECT_EQ(window->GetRootGeomSort(2), 5.0f);
  // B moves from 1 to 9 and so from the front to the back, while C and A keep their order.
  EXPECT_TRUE(window->ResortRootGeom(b, 9));
  EXPECT_EQ(window->GetRootGeoms(), (std::vector<ZGEOM*>{c, a, b}));
  EXPECT_EQ(View0(), nullptr) << "no view while the draw base is inactive";
}

TEST_F(RenderWindowTest, RemovedAndVanishedGeomsLeaveTheTable) {
  UseViewDrawBase()->Init();
  ZCAMERA* a = Camera("A");
  ZCAMERA* b = Camera("B");
  window->AddRootGeom(a, 1);
  window->AddRootGeom(b, 2);
  EXPECT_TRUE(window->RemoveRootGeom(a));
  // A second removal finds nothing and says so, and the view is not told again, as its list shows.
  EXPECT_FALSE(window->RemoveRootGeom(a));
  EXPECT_FALSE(window->ContainsRootGeom(a));
  EXPECT_EQ(View0()->removed, (std::vector<ZGEOM*>{a}));
  u32 ref = Ref(b);
  // The geom goes without a call to RemoveRootGeom, so the table itself has to notice that the
  // reference no longer resolves.
  b->GetNode()->Delete();
  EXPECT_EQ(window->GetRootGeom(0), 0u) << ref << " no longer resolves";
  EXPECT_EQ(window->GetRootGeomTable()->GetCount(), 0);
}

TEST_F(RenderWindowTest, ARestoredDrawBaseGivesViewZeroTheCamerasThatStillExist) {
  // Init is left out on purpose. The cameras are added while the draw base is inactive, so no view
  // has heard of them until RestoreDrawBase activates it and passes them on.
  ViewDrawBase* drawBase = UseViewDrawBase();
  ZCAMERA* a = Camera("A");
  ZCAMERA* b = Camera("B");
  window->AddRootGeom(a, 1);
  window->AddRootGeom(b, 2);
  b->GetNode()->Delete();
  window->RestoreDrawBase();
  EXPECT_TRUE(drawBase->IsActive());
  ASSERT_NE(View0(), nullptr);
  EXPECT_EQ(View0()->cameras, (std::vector<ZGEOM*>{a}));
}

TEST_F(RenderWindowTest, RootGeomsGoThroughASavedGame) {
  ZCAMERA* a = Camera("A");
  ZCAMERA* b = Camera("B");
  window->AddRootGeom(a, 3);
  window->AddRootGeom(b, 1);
  std::vector<u8> saved =
      SavedBytes([&](ZSaveGame* writer) { EXPECT_TRUE(window->SaveRootGeoms(writer)); }, SAVEBUFFER_RENDER);
  // A 4-byte count and 8 bytes for each of the two geoms, 20 in all.
  EXPECT_EQ(saved.size(), 4u + 2 * 8u);

  // A second window in the same scene, so the saved references still resolve to A and B. They come
  // back in sort order, B (1) before A (3).
  RecordingWindow restored;
  auto loadInto = [&](ZLoadGame* reader) { return restored.LoadRootGeoms(reader); };
  ASSERT_TRUE(ReadBack(saved, loadInto, SAVEBUFFER_RENDER));
  EXPECT_EQ(restored.GetRootGeoms(), (std::vector<ZGEOM*>{b, a}));

  // 17 bytes are left: the count, one whole entry and 5 bytes of the second. The load must refuse
  // the lot and not take over the first entry.
  saved.resize(saved.size() - 3);
  EXPECT_FALSE(ReadBack(saved, loadInto, SAVEBUFFER_RENDER));
  EXPECT_EQ(restored.GetRootGeoms(), (std::vector<ZGEOM*>{b, a})) << "a damaged table changes nothing";
}

// Draw base -----------------------------------------------------------------------------------------------

TEST_F(RenderWindowTest, TheLentAreaLeavesTheDrawBase200Kb) {
  ViewDrawBase* drawBase = UseViewDrawBase();
  drawBase->Init();
  // Measured before the loan, as both the size lent and the full return are checked against it.
  u32 largest = drawBase->GetLargestFree();
  void* area = nullptr;
  int size = window->LockDrawBaseGeomsBuffer(&area);
  // 204800 is 200 * 1024, the part the draw base keeps for itself.
  EXPECT_EQ(size, int(largest) - 204800);
  EXPECT_NE(area, nullptr);
  EXPECT_TRUE(
      log.Contains("ZRenderDraw::LockDrawBaseGeomsBuffer size " + std::to_string(size / 1024) + "Kb"));
  EXPECT_EQ(drawBase->GetLargestFree(), 204800u);
  window->UnlockDrawBaseGeomsBuffer();
  EXPECT_EQ(drawBase->GetLargestFree(), largest) << "the lent area came back whole";

  // 1000 bytes are less than the reserve, so the difference would be negative. The answer is 0,
  // and the pointer from the first loan is overwritten with null.
  drawBase->largestFree = 1000;
  EXPECT_EQ(window->LockDrawBaseGeomsBuffer(&area), 0);
  EXPECT_EQ(area, nullptr) << "an arena below the reserve lends nothing";
  // Unlocking is accepted after a lock that lent nothing, so callers can pair the calls without
  // looking at the size.
  window->UnlockDrawBaseGeomsBuffer();
}

TEST_F(RenderWindowTest, ReleasingTheViewsTakesTheDeviceDown) {
  UseViewDrawBase()->Init();
  window->AddRootGeom(Camera("A"), 1);
  window->SetDeviceReady(true);
  window->ReleaseViews();
  EXPECT_EQ(View0(), nullptr);
  // With the device no longer ready, RenderFrame draws nothing until it is set ready again.
  EXPECT_FALSE(window->IsDeviceReady());
}

// Timer table --------------------------------------------------------------------------------------------

s64 g_cycles = 0;
// The counters take a plain function pointer, so the fake time has to be a global that the test's
// lambda can also set.
s64 FakeClock() { return g_cycles; }

TEST_F(RenderWindowTest, TheTimerTableShowsEachScopeWithoutItsChildrenAndBookkeeping) {
  system->EnableDebugOptions();
  system->SetTimersValue(1.0f);
  system->SetCyclesPerSecond(60000.0f);  // 1000 cycles a 1/60-second frame
  window->GetCounters()->SetCycleClock(&FakeClock);
  // Gives the stamp at which a call begins and moves the clock 10 cycles on, so the counters see
  // the call end at stamp + 10. The argument is evaluated before the call, so the clock is already
  // set when the call reads it.
  auto at = [](s64 stamp) {
    g_cycles = stamp + 10;  // every start and stop costs 10 cycles
    return stamp;
  };
  system->StartProfile(at(0), "Frame");
  system->StartProfile(at(100), "Draw");
  // Draw runs from 110, when its start has finished, to 400, which makes 290 cycles.
  system->StopProfile(at(400), "Draw");
  system->StopProfile(at(1000), "Frame");

  // The result is the row after the table: a heading in row 4, two scopes in 5 and 6, and the sum
  // in 7.
  EXPECT_EQ(window->DrawTimers(ZRenderDraw::TimerTableRow), 8);
  EXPECT_EQ(window->Text(4, 20), "    Total Raw   Peak   Avg.  Calls   Cycles");
  EXPECT_EQ(window->Text(5), "Frame");
  // A scope's name is indented by its depth. The cells between the name and column 20 are empty,
  // so Text stops after the name.
  EXPECT_EQ(window->Text(6), " Draw");
  // Frame: 1000 less its start (10) and Draw's bookkeeping (20); its own time also less Draw's 290.
  EXPECT_EQ(window->Text(5, 20), ":  0.970 0.680 0.000 0.000    1      680");
  EXPECT_EQ(window->Text(6, 20), ":  0.290 0.290 0.000 0.000    1      290");
  // The own times 0.680 and 0.290 add up to 0.970 of a frame, and 60 / 0.970 is 61.856 frames a
  // second.
  EXPECT_EQ(window->Text(7, 1), "SUM:               :        0.970 - 61.856");
}

TEST_F(RenderWindowTest, AProfileScopeTimesItsBlockOnlyWhileTheTimersAreOn) {
  { ZProfileScope scope("SoundEngine"); }
  // The timers were off when the scope above opened, so it left no entry.
  EXPECT_EQ(window->GetCounters()->GetCount(), 0);
  system->EnableDebugOptions();
  system->SetTimersValue(1.0f);
  {
    ZProfileScope scope("SoundEngine");
    // Depth counts the scopes still open, so it is 1 inside the block and drops to 0 when the
    // destructor closes the scope. The entry itself stays in the table.
    EXPECT_EQ(window->GetCounters()->GetDepth(), 1);
  }
  EXPECT_EQ(window->GetCounters()->GetDepth(), 0);
  EXPECT_EQ(window->GetCounters()->GetCount(), 1);
}

}  // namespace
