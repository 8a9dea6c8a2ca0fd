// The Direct3D render window's overlays: what each draws (recorded primitives on the recording
// backend) and that they show in a headless OpenGL frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/zstdlib/rangealloc.h"
#include "engine/zstdlib/zconsole.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/recordingobject.h"
#include "tests/renderd3d/renderwindowtest.h"

namespace {

// A Direct3D render window that keeps every user primitive it draws.
class OverlayWindow : public ZRenderD3D {
 public:
  // A copy of one call: the vertices are duplicated, so they outlast the caller's array. The
  // indices are not kept.
  struct Primitive {
    UserPrimitiveKind kind;
    std::vector<ZUserVertex> vertices;
  };

  OverlayWindow() : ZRenderD3D(nullptr, nullptr) {}
  // Records the call first and then forwards it, so the real drawing still happens and the OpenGL
  // test can read pixels back.
  void DrawUserPrimitive(UserPrimitiveKind kind, const ZUserVertex* vertices, int vertexCount,
                         const u16* indices, int indexCount) override {
    drawn.push_back({kind, std::vector<ZUserVertex>(vertices, vertices + vertexCount)});
    ZRenderD3D::DrawUserPrimitive(kind, vertices, vertexCount, indices, indexCount);
  }
  // The strips of four vertices whose texture corner is the glyph cell of the code.
  size_t GlyphQuadsOf(u8 code) {
    size_t count = 0;
    // The match is exact, so it counts only quads whose third vertex carries the cell's origin
    // unaltered.
    for (const Primitive& p : drawn)
      count += p.vertices.size() == 4 && p.vertices[2].u == GlyphOrigins()[code][0] &&
               p.vertices[2].v == GlyphOrigins()[code][1];
    return count;
  }
  using ZRenderD3D::GlyphOrigins;
  using ZRenderD3D::TimerAt;

  std::vector<Primitive> drawn;
};

d3d8::Object* MakeOverlayRecordingObject() { return d3d8::RecordingObject::Create(); }

class D3DOverlayTest : public RenderWindowTest {
 protected:
  // The factory goes in before Open creates a window, and the previous one is kept for the
  // destructor.
  D3DOverlayTest() { m_previousFactory = d3d8::SetObjectFactory(MakeOverlayRecordingObject); }
  // The console is detached while it still exists, since members die only after this body. The
  // window is destroyed before the factory it was opened under is replaced.
  ~D3DOverlayTest() override {
    system->SetConsole(nullptr);
    d3d.reset();
    d3d8::SetObjectFactory(m_previousFactory);
  }

  // The resolution is set before the renderer and the window start up. The fixture keeps ownership
  // of the returned window.
  OverlayWindow* Open(int width = 640, int height = 480) {
    system->SetResolution(width, height, false);
    renderer.Init();
    d3d = std::make_unique<OverlayWindow>();
    d3d->AttachWindow(MainWindow());
    renderer.SetTextureDirectory(d3d->GetTextureManager());
    return d3d.get();
  }
  // Call this before Open, so that the window is set up without the recording factory. The
  // destructor puts the earlier factory back all the same.
  void UseOpenGl() { d3d8::SetObjectFactory(nullptr); }
  // The last progress fraction drawn becomes 0, as at program start.
  void ForgetProgress() {
    // Two calls are needed because a small change is ignored. With 0.03 drawn last, 0 alone would
    // be skipped; going to 1 first makes the drop to 0 large whatever came before.
    d3d->DrawProgress(1.0f, 0, 0);
    d3d->DrawProgress(0.0f, 0, 0);
    d3d->drawn.clear();
  }
  // What the screen shows at a pixel of the window (headless: the window sits at the corner).
  u32 ScreenPixel(int x, int y) {
    d3d8::Surface* image = nullptr;
    d3d8::Device* device = d3d->GetDevice();
    if (d3d8::Failed(device->CreateImageSurface(u32(d3d->GetWidth()), u32(d3d->GetHeight()),
                                                d3d8::Format::A8R8G8B8, &image)))
      return 0xDEADBEEF;
    // The marker is returned when any step fails, so a failed read shows up as a wrong colour in
    // the expectation.
    u32 pixel = 0xDEADBEEF;
    d3d8::LockedRect locked{};
    if (d3d8::Succeeded(device->GetFrontBuffer(image)) &&
        d3d8::Succeeded(image->LockRect(&locked, nullptr, d3d8::Lock::ReadOnly))) {
      // Rows are stepped by the pitch, which may be larger than the width times four; each pixel
      // takes 4 bytes.
      memcpy(&pixel, static_cast<u8*>(locked.bits) + y * locked.pitch + x * 4, 4);
      image->UnlockRect();
    }
    image->Release();
    return pixel;
  }

  // Declared before the console, so it would by default be destroyed after it; the destructor
  // resets it explicitly instead.
  std::unique_ptr<OverlayWindow> d3d;
  ZConsole console;
  d3d8::ObjectFactory m_previousFactory;
};

// Loading bar ----------------------------------------------------------------------------------------

TEST_F(D3DOverlayTest, TheLoadingBarRedrawsOnlyForAChangeOfAtLeastAStep) {
  Open();
  ForgetProgress();
  struct Step {
    float fraction;
    bool drawn;
  };
  // Each fraction is measured against the last one drawn, not the last one passed. 0.33 is 0.03
  // from 0.30 and is skipped; 0.36 is only 0.03 from that but 0.06 from 0.30, so it draws. The
  // final 0.30 shows that a step backwards counts too.
  const Step steps[] = {{0.04f, false}, {0.30f, true}, {0.33f, false}, {0.36f, true}, {0.30f, true}};
  for (const Step& step : steps) {
    d3d->drawn.clear();
    d3d->DrawProgress(step.fraction, 0xFF7F0000, 0);
    EXPECT_EQ(d3d->drawn.size(), step.drawn ? 1u : 0u) << "fraction " << step.fraction;
  }
}

TEST_F(D3DOverlayTest, UnsetTheLoadingBarHasItsDefaultRectangleAndFourZerosDrawNone) {
  Open();
  ForgetProgress();
  d3d->DrawProgress(1.0f, 0xFF7F0000, 0);
  ASSERT_EQ(d3d->drawn.size(), 1u);
  // (0.125, 0.48, 0.75, 0.04) of the screen, from -1 to 1 on each axis.
  const std::vector<ZUserVertex>& bar = d3d->drawn[0].vertices;
  // Screen fractions map by 2 * f - 1: the left edge 0.125 gives -0.75, and the right edge 0.125 +
  // 0.75 = 0.875 gives 0.75.
  EXPECT_FLOAT_EQ(bar[0].x, -0.75f);
  EXPECT_FLOAT_EQ(bar[1].x, 0.75f);
  EXPECT_NEAR(bar[0].y, -0.04f, 1e-6);
  EXPECT_NEAR(bar[2].y, 0.04f, 1e-6);

  system->SetLoadBarRect(0.0f, 0.0f, 0.0f, 0.0f);
  // The full bar was drawn last, so without this the next call would be skipped as unchanged and
  // the test would pass for the wrong reason.
  ForgetProgress();
  d3d->DrawProgress(1.0f, 0xFF7F0000, 0);
  EXPECT_TRUE(d3d->drawn.empty()) << "no bar";
}

TEST_F(D3DOverlayTest, TheLoadingBarFillsTheLoadBarRectangleToTheLimitedFractionInABlendedColour) {
  Open();
  ForgetProgress();
  system->SetLoadBarRect(0.25f, 0.5f, 0.5f, 0.1f);
  d3d->DrawProgress(0.5f, 0xFF7F0000, 0);
  ASSERT_EQ(d3d->drawn.size(), 1u);
  const std::vector<ZUserVertex>& bar = d3d->drawn[0].vertices;
  EXPECT_FLOAT_EQ(bar[0].x, -0.5f);
  // Half of the width 0.5 is filled, so the right edge is 0.25 + 0.25 = 0.5 of the screen, which
  // is 0 here.
  EXPECT_FLOAT_EQ(bar[1].x, 0.0f);
  EXPECT_FLOAT_EQ(bar[0].y, 0.0f);
  // The rectangle's y grows upwards: 0.5 + 0.1 = 0.6 of the height maps to 0.2, above the first
  // vertex at 0.
  EXPECT_NEAR(bar[2].y, 0.2f, 1e-6);
  // Halves are cut down, not rounded: 0xFF becomes 127 (0x7F) and 0x7F becomes 63 (0x3F).
  EXPECT_EQ(bar[0].colour, 0x7F3F0000u) << "every channel halfway, alpha included";

  d3d->drawn.clear();
  // The fraction is limited to 1, so the edge stops at 0.75 of the screen, and the blend has fully
  // reached the last argument's colour.
  d3d->DrawProgress(1.2f, 0xFF7F0000, 0);
  ASSERT_EQ(d3d->drawn.size(), 1u);
  EXPECT_FLOAT_EQ(d3d->drawn[0].vertices[1].x, 0.5f) << "the full bar";
  EXPECT_EQ(d3d->drawn[0].vertices[0].colour, 0u);
}

// Frame-rate graph -----------------------------------------------------------------------------------

TEST_F(D3DOverlayTest, TheFrameRateGraphKeepsTheLowEightBitsOfTheRate) {
  Open();
  GetRenderModule()->SetOption(RENDEROPT_SHOW_FRAME_RATE, 1);
  // 300 frames a second wraps to 300 - 256 = 44. A frame time of zero has no rate to divide out
  // and is stored as 1.
  const struct {
    float frameTime;
    u8 sample;
  } frames[] = {{1.0f / 300.0f, 44}, {0.0f, 1}, {1.0f / 60.0f, 60}};
  for (const auto& frame : frames) {
    // Read before the frame, because the frame's sample lands in the slot that is current when it
    // begins.
    int index = d3d->FrameRateSampleIndex();
    system->SetFrameDuration(frame.frameTime);
    d3d->drawn.clear();
    ASSERT_TRUE(d3d->BeginFrame());
    d3d->EndFrame();
    EXPECT_EQ(d3d->FrameRateSamples()[index], frame.sample);
    ASSERT_EQ(d3d->drawn.size(), 6u) << "five grid lines and the curve";
    const std::vector<ZUserVertex>& curve = d3d->drawn.back().vertices;
    ASSERT_EQ(curve.size(), 128u);
    EXPECT_NEAR(curve.back().y, float(frame.sample) * 0.0025f - 1.0f, 1e-6) << "the newest sample is last";
    // The 128 points stand 1 / 512 apart from x = 0.75, so the last is 127 steps along.
    EXPECT_NEAR(curve.back().x, 0.75f + 127.0f / 512.0f, 1e-6);
  }
  // With the option off the same frame draws nothing, which shows that all six primitives came
  // from the graph.
  GetRenderModule()->SetOption(RENDEROPT_SHOW_FRAME_RATE, 0);
  d3d->drawn.clear();
  ASSERT_TRUE(d3d->BeginFrame());
  d3d->EndFrame();
  EXPECT_TRUE(d3d->drawn.empty());
}

// Text grid and console ------------------------------------------------------------------------------

TEST_F(D3DOverlayTest, TextGridRowsStartingBelowTheWindowAreLeftOut) {
  Open(64, 48);  // 8 rows of 6 pixels
  std::vector<char> grid(3 * 12, 0);
  for (int row = 0; row < 12; ++row) {
    grid[size_t(row) * 3] = 'A';
    grid[size_t(row) * 3 + 1] = ' ';
    grid[size_t(row) * 3 + 2] = '\n';
  }
  d3d->DrawTextGrid(grid.data(), 3, 12);
  // Rows 0 to 7 start at pixels 0 to 42; row 8 would start at 48, the window's height, so the last
  // four of the twelve are dropped.
  EXPECT_EQ(d3d->GlyphQuadsOf('A'), 8u);
  EXPECT_EQ(d3d->drawn.size(), 8u) << "blanks and line feeds draw nothing";
  const ZUserVertex& first = d3d->drawn[0].vertices[0];
  // One pixel is 2 / 64 wide here, so 1 / 64 is a shift of half a pixel to the left. Vertically a
  // 6-pixel row is 0.25 high, and the first vertex is the row's lower left corner, half a pixel
  // further down.
  EXPECT_NEAR(first.x, -1.0f - 1.0f / 64.0f, 1e-6);
  EXPECT_NEAR(first.y, 1.0f - 0.25f - 1.0f / 48.0f, 1e-6);

  d3d->drawn.clear();
  d3d->DrawTextGrid(nullptr, 3, 12);
  EXPECT_TRUE(d3d->drawn.empty());
}

TEST_F(D3DOverlayTest, TheConsoleDrawsItsPanelAndLinesAndCodesAboveTheAsciiRangeStayInTheFont) {
  Open(64, 48);
  system->SetConsole(&console);
  console.Toggle();
  // Two updates leave the panel partly open, so the expectations below use the measured slide
  // position rather than a fixed one.
  console.Update();
  console.Update();
  float open = console.GetSlidePosition();
  ASSERT_GT(open, 0.0f);
  // Where char is signed, code 200 is stored as -56, so it must be read as unsigned to pick its
  // own glyph instead of an entry before the table.
  console.Printf("x%cy", 200);
  console.OnChar('q', 1);
  system->SetFrameDuration(0.0f);
  d3d->DrawConsole();
  ASSERT_FALSE(d3d->drawn.empty());
  // The panel is drawn first so that the text lies over it. Its alpha grows with the slide, up to
  // 204, and its lower edge comes down from the top by the slide position.
  const std::vector<ZUserVertex>& panel = d3d->drawn[0].vertices;
  EXPECT_EQ(panel[0].colour, u32(open * 204.0f) << 24 | 0x202024u);
  EXPECT_FLOAT_EQ(panel[0].y, 1.0f - open);
  EXPECT_FLOAT_EQ(panel[2].y, 1.0f);
  EXPECT_EQ(d3d->GlyphQuadsOf(200), 1u);
  EXPECT_EQ(d3d->GlyphQuadsOf('q'), 1u);
  for (const auto& primitive : d3d->drawn) {
    for (const ZUserVertex& v : primitive.vertices) {
      ASSERT_GE(v.u, 0.0f);
      ASSERT_LE(v.u, 1.0f);
      ASSERT_GE(v.v, 0.0f);
      ASSERT_LE(v.v, 1.0f);
    }
  }
}

TEST_F(D3DOverlayTest, TheConsoleCursorBlinksEveryHalfSecondAfterTheInputLine) {
  Open(64, 48);
  system->SetConsole(&console);
  console.Toggle();
  console.Update();
  // Longer than half a second, so each draw toggles the cursor. Exactly one of two draws shows it,
  // whichever state it started in.
  system->SetFrameDuration(0.6f);
  size_t cursors[2];
  for (size_t& count : cursors) {
    d3d->drawn.clear();
    d3d->DrawConsole();
    count = d3d->GlyphQuadsOf('_');
  }
  EXPECT_EQ(cursors[0] + cursors[1], 1u) << "on in one of two frames";
  // Even if each toggle carried its remainder of 0.1 over, 0.1 + 0.1 + 0.2 = 0.4 stays under half
  // a second.
  system->SetFrameDuration(0.2f);
  d3d->drawn.clear();
  d3d->DrawConsole();
  EXPECT_EQ(d3d->GlyphQuadsOf('_'), cursors[1]) << "a fifth of a second does not toggle";
}

TEST_F(D3DOverlayTest, AShutConsoleDrawsNothing) {
  Open();
  // The console is attached but not toggled, so its closed state is what suppresses the drawing.
  system->SetConsole(&console);
  d3d->DrawConsole();
  EXPECT_TRUE(d3d->drawn.empty());
}

// Cursor, timer graph, memory map --------------------------------------------------------------------

TEST_F(D3DOverlayTest, TheCursorIsSixteenPixelsSquareAroundTheMouse) {
  Open(640, 480);
  // The mouse is relative to the window's centre, with y pointing down: 0.25 becomes 0.5 on the x
  // axis and -0.25 becomes 0.5 on the y axis.
  d3d->GetRelativeMouse()[0] = 0.25f;
  d3d->GetRelativeMouse()[1] = -0.25f;
  d3d->DrawCursor(0);
  ASSERT_EQ(d3d->drawn.size(), 1u);
  const std::vector<ZUserVertex>& quad = d3d->drawn[0].vertices;
  // A pixel is 2 / 640 wide in these units, so 16 / 640 is 8 pixels to each side of the mouse.
  EXPECT_FLOAT_EQ(quad[0].x, 0.5f - 16.0f / 640.0f);
  EXPECT_FLOAT_EQ(quad[3].x, 0.5f + 16.0f / 640.0f);
  EXPECT_FLOAT_EQ(quad[0].y, 0.5f - 16.0f / 480.0f);
  EXPECT_FLOAT_EQ(quad[3].y, 0.5f + 16.0f / 480.0f);
  EXPECT_EQ(quad[3].u, 1.0f);
  EXPECT_EQ(quad[0].v, 1.0f) << "the whole texture";
}

TEST_F(D3DOverlayTest, TheTimerGraphDrawsACurveOnlyForGroupsWithTimers) {
  Open();
  d3d->DrawTimerGraph();
  EXPECT_TRUE(d3d->drawn.empty()) << "no timer list yet";

  ZCounters* counters = d3d->GetCounters();
  for (const char* name : {"Draw", "Sort", "Idle"}) {
    counters->StartCounter(0, name);
    counters->StopCounter(0, nullptr);
  }
  ZCounter* draw = d3d->TimerAt(0);
  ZCounter* sort = d3d->TimerAt(1);
  ASSERT_NE(sort, nullptr);
  draw->group = 0x01;
  // Bits 0 and 2 are set, yet only the lowest decides: both timers add up in one curve and group 2
  // gets none.
  sort->group = 0x05;  // its lowest bit is group 0 as well
  // The history is a ring of 50, and adding 49 modulo 50 gives the slot just before the current
  // one, which the curve shows last.
  draw->history[(counters->GetFrameIndex() + 49) % 50] = 1000;
  sort->history[(counters->GetFrameIndex() + 49) % 50] = 500;
  // At 60000 cycles a second, a sixtieth is 1000 cycles, so 1000 + 500 is 1.5 frames. At half a
  // unit per frame that puts the last point at -0.25.
  system->SetCyclesPerSecond(60000.0f);
  d3d->DrawTimerGraph();
  ASSERT_EQ(d3d->drawn.size(), 2u) << "the grid and one curve";
  EXPECT_EQ(d3d->drawn[0].kind, USERPRIM_LINE_LIST);
  EXPECT_EQ(d3d->drawn[0].vertices.size(), 8u);
  const std::vector<ZUserVertex>& curve = d3d->drawn[1].vertices;
  ASSERT_EQ(curve.size(), 50u);
  EXPECT_EQ(curve[0].colour, d3d->GetDebugColour(DEBUGCOLOUR_RED));
  EXPECT_FLOAT_EQ(curve[49].y, 1.5f * 0.5f - 1.0f) << "a frame and a half summed";
  EXPECT_FLOAT_EQ(curve[48].y, -1.0f);
}

struct MemoryMapCase {
  u32 total;
  std::vector<RANGEPIECE> free;
  std::vector<std::pair<int, int>> dots;  // first character and count
  bool printed;
};

class D3DMemoryMapTest : public D3DOverlayTest, public testing::WithParamInterface<MemoryMapCase> {};

TEST_P(D3DMemoryMapTest, FreePiecesBecomeDotsCutAtTheBarsEnd) {
  Open();
  system->EnableDebugOptions();
  GetRenderModule()->SetOption(RENDEROPT_DEBUG_VIDEO, 1);
  RANGEALLOC allocator(0, 1, 4);
  RANGEPIECE dropped;
  // Takes out the piece the allocator starts with, leaving only the case's own pieces free.
  allocator.PopPiece(&dropped);
  for (const RANGEPIECE& piece : GetParam().free) allocator.PushPiece(piece.start, piece.length);
  d3d->DrawMemoryMap(2, 3, &allocator, "Arena", GetParam().total);
  GetRenderModule()->SetOption(RENDEROPT_DEBUG_VIDEO, 0);
  const char* grid = d3d->GetTextGrid();
  // Skips three whole rows and two characters, then reads up to the terminating zero. A missing
  // grid gives an empty string, as expected when nothing is printed.
  std::string row = grid ? std::string(grid + 3 * size_t(d3d->GetTextColumns()) + 2) : "";
  std::string bar(64, 'x');
  for (auto [first, count] : GetParam().dots) bar.replace(size_t(first), size_t(count), size_t(count), '.');
  EXPECT_EQ(row, GetParam().printed ? "Arena " + bar : "");
}

// A character stands for total / 64 in whole numbers, so 300 in 640 falls at 300 / 10 = 30. With a
// total of 100 the division gives 1, and the bar covers only the first 64 units.
INSTANTIATE_TEST_SUITE_P(
    Totals, D3DMemoryMapTest,
    testing::Values(
        // 10 a character: 100 free at the start; 5 at the end is not more than total / 128.
        MemoryMapCase{640, {{0, 100}, {635, 5}}, {{0, 10}}, true},
        // 6 is more than 640 / 128: one character; a piece running past the total is cut.
        MemoryMapCase{640, {{300, 6}, {600, 100}}, {{30, 1}, {60, 4}}, true},
        // One a character: a piece beyond the 64th stays off the bar.
        MemoryMapCase{100, {{62, 10}, {90, 5}}, {{62, 2}}, true},
        // Below 64 a character stands for nothing: no map.
        MemoryMapCase{63, {{0, 10}}, {}, false}));

// OpenGL ---------------------------------------------------------------------------------------------

TEST_F(D3DOverlayTest, OverlaysShowInAHeadlessOpenGlFrame) {
  UseOpenGl();
  Open(64, 48);
  system->SetConsole(&console);
  console.Toggle();
  for (int i = 0; i < 10; ++i) console.Update();  // fully open: the panel covers the window
  console.Printf("%s", "################");
  system->SetFrameDuration(0.0f);
  ASSERT_TRUE(d3d->BeginFrame());
  d3d->Clear(3, 0xFF000000);
  d3d->DrawConsole();
  d3d->EndFrame();
  // The pixels are read from the front buffer, so the frame must be presented first.
  d3d->Present();
  // Fully open, the panel covers the top half: the input line sits on the middle, the output
  // line one text row (6 pixels) above it.
  u32 panel = ScreenPixel(60, 2);
  // 36 * 204 / 255 is 28.8, cut to 28 by the integer division; the tolerance of 1 allows for
  // either rounding.
  EXPECT_NEAR(int(panel & 0xFF), 0x24 * 204 / 255, 1) << "the panel's blue at 204 / 255 over black";
  EXPECT_EQ(ScreenPixel(60, 40), 0xFF000000u) << "below the panel";
  int whites = 0;
  for (int x = 0; x < 64; ++x) {
    for (int y = 12; y < 19; ++y) whites += (ScreenPixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
  }
  EXPECT_GT(whites, 0) << "glyphs of the console line";

  ForgetProgress();
  system->SetLoadBarRect(0.25f, 0.25f, 0.5f, 0.5f);
  // Both colours are the same, so the blend cannot alter the result. The bar covers x 16 to 48 and
  // y 12 to 36, around the pixel read, and it shows without a separate Present.
  d3d->DrawProgress(1.0f, 0xFF00FF00, 0xFF00FF00);
  EXPECT_EQ(ScreenPixel(32, 24), 0xFF00FF00u) << "the loading bar";
}

}  // namespace
