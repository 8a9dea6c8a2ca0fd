// The Direct3D render window's overlays: text grid, console, mouse cursor, loading bar, frame-rate
// and timer graphs, memory map. All work in clip space (x and y from -1 to 1, y up) with identity or
// trivial transforms and the 36-byte vertices of DrawUserPrimitive.
//
// Process-wide: the console cursor's blink (a time accumulator and the on flag) and the last loading
// fraction drawn, which starts at 0.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/zcounters.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/rangealloc.h"
#include "engine/zstdlib/zconsole.h"
#include "platform/d3d8/device.h"

using d3d8::RenderState;
using d3d8::TextureArg;
using d3d8::TextureOp;
using d3d8::TextureStageState;

namespace {

// Identity-transform overlays lie halfway into the depth range, clear of both clip planes.
constexpr float OverlayDepth = 0.5f;

constexpr float BlinkSeconds = 0.5f;
// Red, green and blue only; DrawConsole puts the alpha into the top byte.
constexpr u32 ConsoleBackground = 0x202024;
// The alpha at a slide position of 1, or 80 percent. The result is capped at 255, which a slide of
// 1.25 reaches.
constexpr float ConsoleAlphaScale = 204.0f;
constexpr u8 ConsoleCursorGlyph = '_';
float g_blinkTime = 0.0f;
bool g_blinkOn = false;

// A change smaller than a twentieth of the bar is not drawn.
constexpr float ProgressStep = 0.05f;
float g_lastProgress = 0.0f;

constexpr int FrameRateRing = 128;
constexpr float FrameRateLeft = 0.75f;
// 128 samples at this spacing take up 0.25 clip units, so the curve runs from FrameRateLeft to
// just short of the right edge.
constexpr float FrameRateStep = 1.0f / 512.0f;
constexpr float FrameRateScale = 0.0025f;  // clip units per frame a second
constexpr u32 FrameRateGridColour = 0xFF3F3F4F;
constexpr u32 FrameRateSixtyColour = 0xFF7F7F9F;
constexpr u32 FrameRateCurveColour = 0xFF7F3F3F;

constexpr int TimerGroups = 6;
constexpr float TimerStep = 0.01f;
// A full 60 Hz frame of work rises 0.5 units from the bottom, a quarter of the window's height.
constexpr float TimerScale = 0.5f;  // clip units per 60 Hz frame

constexpr int MemoryMapColumns = 64;

// Lines are drawn from vertex 0 on, in order.
static_assert(FrameRateRing <= ZRenderD3D::InOrderIndexCount &&
              ZCounter::HistoryFrames <= ZRenderD3D::InOrderIndexCount);

ZUserVertex LinePoint(float x, float y, float depth, u32 colour) {
  return {x, y, depth, {}, colour, 0.0f, 0.0f};
}

// Channel by channel (bits 24, 16, 8 and 0), start + (end - start) x fraction on a 0..1 scale.
u32 BlendColour(u32 start, u32 end, float fraction) {
  u32 colour = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    float from = float((start >> shift) & 0xFF) / 255.0f, to = float((end >> shift) & 0xFF) / 255.0f;
    float value = (from + (to - from) * fraction) * 255.0f;
    // The conversion drops the fraction: black to white at 0.5 is 127.5 and becomes 127. The clamp
    // keeps a rounding error from spilling into the next channel.
    colour |= u32(std::clamp(value, 0.0f, 255.0f)) << shift;
  }
  return colour;
}

// The lowest selection group (0 to 5) of a group mask; -1 for none.
int GroupOf(u8 mask) {
  // A timer in several groups counts only for the lowest: mask 0x0A gives 1. Bits 6 and 7 belong
  // to no group, so 0x40 gives -1.
  for (int group = 0; group < TimerGroups; ++group) {
    if (mask & (1u << group)) return group;
  }
  return -1;
}

}  // namespace

// DrawUserPrimitive takes an index list, so vertices already in drawing order use this fixed table
// of 0, 1, 2 and so on. A caller may pass at most InOrderIndexCount vertices per call;
// DrawDebugLines splits its lines for that reason.
const u16* ZRenderD3D::InOrderIndices() {
  static constexpr std::array<u16, InOrderIndexCount> indices = [] {
    std::array<u16, InOrderIndexCount> table{};
    for (int i = 0; i < InOrderIndexCount; ++i) table[size_t(i)] = u16(i);
    return table;
  }();
  return indices.data();
}

// Common states ------------------------------------------------------------------------------------

void ZRenderD3D::SetOverlayState() {
  ResetStateCache();
  SetViewport(0.0f, 0.0f, float(GetWidth()), float(GetHeight()));
  SetProjection(nullptr);
  SetFlatPassState();
  D3DStateCache().SetRenderState(m_device, RenderState::AlphaBlendEnable, 1);
}

// Shared by the overlays and the debug line pass. It resets view and world and sets the blend
// factors, but leaves the projection and AlphaBlendEnable to the caller: SetOverlayState turns
// blending on, DrawDebugLines turns it off. A caller that needs its own view or the depth test
// must set them after this call, or they are lost.
void ZRenderD3D::SetFlatPassState() {
  SetView(nullptr);
  SetWorld(nullptr);
  if (m_device) m_device->SetTransform(d3d8::TransformState::Texture0, D3DIdentityMatrix);
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetRenderState(m_device, RenderState::FillMode, u32(d3d8::FillMode::Solid));
  DisableStageOne();
  cache.SetRenderState(m_device, RenderState::SrcBlend, u32(d3d8::Blend::SrcAlpha));
  cache.SetRenderState(m_device, RenderState::DestBlend, u32(d3d8::Blend::InvSrcAlpha));
  SetZWrite(false);
  SetZTest(false);
  cache.SetRenderState(m_device, RenderState::FogEnable, 0);
  cache.SetRenderState(m_device, RenderState::Lighting, 0);
}

void ZRenderD3D::DisableStageOne() {
  // With a single stage there is no stage 1 to switch off.
  if (GetTextureStages() <= 1) return;
  SetStageColor(1, TextureOp::Disable, TextureArg::Texture, TextureArg::Current);
  D3DStateCache().SetStageState(m_device, 1, TextureStageState::AlphaOp, u32(TextureOp::Disable));
}

// SelectArg2 passes the vertex colour and alpha through unchanged. The texture is named as the
// first argument only to fill the slot, so none needs to be bound.
void ZRenderD3D::SetVertexColourStage() {
  SetColorStage(TextureOp::SelectArg2, TextureArg::Texture, TextureArg::Diffuse);
  SetAlphaStage(TextureOp::SelectArg2, TextureArg::Texture, TextureArg::Diffuse);
  D3DStateCache().SetTexture(m_device, 0, nullptr);
}

// The glyph's colour is the font texture times the vertex colour, but its alpha comes from the
// texture alone. Vertex alpha therefore cannot fade text.
void ZRenderD3D::SetGlyphStage() {
  SetColorStage(TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse);
  SetAlphaStage(TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Current);
  D3DStateCache().SetTexture(m_device, 0, FontTexture()->texture);
}

// Text grid ----------------------------------------------------------------------------------------

void ZRenderD3D::DrawTextGrid(const char* grid, int columns, int rows) {
  // The statistics line goes into the window's own grid as the last row before it is drawn.
  if (grid && grid == GetTextGrid()) DrawStatistics(GetTextRows() - 1);
  ResetStateCache();
  if (!grid || GetWidth() <= 0 || GetHeight() <= 0) return;
  ZProfileScope timing("TextLayer");
  SetOverlayState();
  SetGlyphStage();
  // Clip space is 2 units across, so one pixel is 2 / width and these inverses are half a pixel.
  // An 8-pixel character in a 640-pixel window is 0.025 units wide.
  float inverseWidth = 1.0f / float(GetWidth()), inverseHeight = 1.0f / float(GetHeight());
  float charWidth = 2.0f * float(GetCharWidth()) * inverseWidth;
  float charHeight = 2.0f * float(GetCharHeight()) * inverseHeight;
  // The last row that fits has its lower edge at -1 less the half-pixel shift. The factor 1.5
  // leaves room for rounding, so with 16-pixel characters in 480 lines row 29 is drawn and row 30
  // is dropped.
  float bottom = -1.0f - 1.5f * inverseHeight;
  for (int row = 0; row < rows; ++row) {
    float y = 1.0f - charHeight - inverseHeight - float(row) * charHeight;
    if (y < bottom) continue;
    // Rows follow each other without terminators, each exactly the given number of columns long.
    const char* cells = grid + size_t(row) * size_t(columns);
    float x = -1.0f - inverseWidth;
    for (int column = 0; column < columns; ++column, x += charWidth) {
      // Unsigned, so that codes above 127 do not turn negative. A newline is skipped like a blank,
      // since position in the grid alone decides where a character lands.
      auto code = u8(cells[column]);
      if (code != 0 && code != '\n' && code != ' ')
        DrawGlyph(code, x, y, charWidth, charHeight, OverlayDepth);
    }
  }
  // The overlay state switched the depth test off; it is turned on again for whatever is drawn
  // next.
  SetZTest(true);
}

// Console ------------------------------------------------------------------------------------------

void ZRenderD3D::DrawConsole() {
  ResetStateCache();
  ZConsole* console = SysInterface ? SysInterface->GetConsole() : nullptr;
  float open = console ? console->GetSlidePosition() : 0.0f;
  if (open <= 0.0f || GetWidth() <= 0 || GetHeight() <= 0) return;
  // Time is added only while the console is open. The accumulator restarts at 0 when the cursor
  // toggles, so one very long frame toggles it once and not several times.
  g_blinkTime += SysInterface->GetFrameDuration();
  if (g_blinkTime > BlinkSeconds) {
    g_blinkTime = 0.0f;
    g_blinkOn = !g_blinkOn;
  }

  SetOverlayState();
  SetVertexColourStage();
  u32 alpha = u32(std::min(open * ConsoleAlphaScale, 255.0f));
  // The lower edge is at 1 - open: a slide of 0.5 covers the top quarter of the window, a slide of
  // 1 the top half.
  DrawUserQuad({-1.0f, 1.0f - open, 1.0f, 1.0f, OverlayDepth, alpha << 24 | ConsoleBackground, 0, 0, 0, 0});

  SetGlyphStage();
  float inverseWidth = 1.0f / float(GetWidth()), inverseHeight = 1.0f / float(GetHeight());
  float charWidth = 2.0f * float(GetCharWidth()) * inverseWidth;
  float charHeight = 2.0f * float(GetCharHeight()) * inverseHeight;
  int inputLength = 0;
  for (int line = 0; line < GetTextRows(); ++line) {
    float y = 1.0f - open - inverseHeight + float(line) * charHeight;
    if (y > 1.0f) break;
    int length = DrawConsoleLine(console->GetLine(-line), y, charWidth, charHeight);
    // Kept so that the blinking cursor can be placed right after the typed text.
    if (line == 0) inputLength = length;
  }
  if (g_blinkOn) {
    float x = -1.0f - inverseWidth + float(inputLength) * charWidth;
    DrawGlyph(ConsoleCursorGlyph, x, 1.0f - open - inverseHeight, charWidth, charHeight, OverlayDepth);
  }
  SetZTest(true);
}

// Returns the number of columns passed over, blanks included, which DrawConsole needs for the
// cursor. A null line counts as 0. The text ends at its terminator, at a newline or at the last
// text column, whichever comes first.
int ZRenderD3D::DrawConsoleLine(const char* text, float y, float charWidth, float charHeight) {
  if (!text) return 0;
  int columns = GetTextColumns(), length = 0;
  float x = -1.0f - 1.0f / float(GetWidth());
  for (; length < columns && text[length] && text[length] != '\n'; ++length, x += charWidth) {
    auto code = u8(text[length]);
    if (code != ' ') DrawGlyph(code, x, y, charWidth, charHeight, OverlayDepth);
  }
  return length;
}

// Mouse cursor -------------------------------------------------------------------------------------

void ZRenderD3D::DrawCursor(int mode) {
  (void)mode;
  if (!m_device || !m_cursorTexture || GetWidth() <= 0 || GetHeight() <= 0) return;
  SetProjection(nullptr);
  SetView(nullptr);
  SetWorld(nullptr);
  m_device->SetTransform(d3d8::TransformState::Texture0, D3DIdentityMatrix);
  // The cursor image is shown unchanged, with colour and alpha both taken from the texture.
  SetColorStage(TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Current);
  SetAlphaStage(TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Current);
  DisableStageOne();
  D3DStateCache().SetRenderState(m_device, RenderState::AlphaBlendEnable, 1);
  SetZWrite(false);
  SetZTest(false);
  D3DStateCache().SetTexture(m_device, 0, m_cursorTexture->texture);
  const float* mouse = GetRelativeMouse();
  // The position is measured from the window's centre with y downward: (0.25, 0.25) becomes (0.5,
  // -0.5), halfway to the right and lower edges.
  float x = 2.0f * mouse[0], y = -2.0f * mouse[1];
  // 16 / width in clip units is 8 pixels, so the pointer is 16 pixels wide at any resolution and
  // centred on the mouse position.
  float halfWidth = 16.0f / float(GetWidth()), halfHeight = 16.0f / float(GetHeight());
  DrawUserQuad({x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight, OverlayDepth, 0xFFFFFFFF, 0.0f,
                0.0f, 1.0f, 1.0f});
  SetZTest(true);
}

// Loading bar --------------------------------------------------------------------------------------

void ZRenderD3D::DrawProgress(float fraction, u32 startColour, int endColour) {
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  // After a bar drawn at 0.40, a call with 0.43 returns at once and one with 0.46 draws. The
  // difference is absolute, so a new load that starts again near 0 after a full bar is drawn too.
  if (std::fabs(fraction - g_lastProgress) < ProgressStep) return;
  g_lastProgress = fraction;
  if (BeginFrame()) {
    ResetStateCache();
    SetViewport(0.0f, 0.0f, float(GetWidth()), float(GetHeight()));
    SetWorldTransform(nullptr, nullptr, 0.0f);
    SetZBias(0.0f);
    // The near plane at 0.5 is 0.5 wide to each side, so at depth 1 the view reaches from -1 to 1.
    // The quad below lies at that depth, which lets it use clip coordinates directly.
    SetPerspectiveOffCenter(-0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 10.0f, false);
    SetVertexColourStage();
    DisableStageOne();
    ZD3DStateCache& cache = D3DStateCache();
    cache.SetRenderState(m_device, RenderState::AlphaBlendEnable, 1);
    SetZWrite(false);
    SetZTest(false);
    cache.SetRenderState(m_device, RenderState::FogEnable, 0);
    cache.SetRenderState(m_device, RenderState::Lighting, 0);
    const float* bar = SysInterface ? SysInterface->GetLoadBarRect() : ZSysInterface::DefaultLoadBarRect;
    // A rectangle without width or height is no bar.
    if (bar[2] != 0.0f && bar[3] != 0.0f) {
      // The bar is given in fractions of the window, measured from the lower left. With a bar of
      // 0.1, 0.1, 0.8, 0.05 and a fraction of 0.5, the quad runs from x = -0.8 to 0 and from y =
      // -0.8 to -0.7.
      u32 colour = BlendColour(startColour, u32(endColour), fraction);
      DrawUserQuad({2.0f * bar[0] - 1.0f, 2.0f * bar[1] - 1.0f, 2.0f * (bar[0] + fraction * bar[2]) - 1.0f,
                    2.0f * (bar[1] + bar[3]) - 1.0f, 1.0f, colour, 0, 0, 0, 0});
    }
    EndFrame();
  }
  Present();
}

// Frame-rate graph ---------------------------------------------------------------------------------

void ZRenderD3D::DrawFrameRateGraph() {
  ZRenderBaseDll* renderer = GetRenderModule();
  if (!renderer || !renderer->GetOption(RENDEROPT_SHOW_FRAME_RATE)) return;
  float frameTime = SysInterface ? SysInterface->GetFrameDuration() : 0.0f;
  // Without a usable frame time the sample counts as one frame a second, which also avoids
  // dividing by zero.
  if (frameTime <= 0.0f) frameTime = 1.0f;
  // A reference, so moving it on below also moves the stored index.
  int& next = FrameRateSampleIndex();
  // Kept as its low 8 bits: a rate of 300 reads as 44.
  double rate = std::min(1.0 / double(frameTime), 1e9);  // a tiny frame time stays a number
  FrameRateSamples()[next] = u8(u32(std::lround(rate)));
  // The index now points at the oldest sample. The curve loop starts there, which puts the oldest
  // rate at the left and the one just stored at the right end.
  next = (next + 1) % FrameRateRing;

  SetViewport(0.0f, 0.0f, float(GetWidth()), float(GetHeight()));
  SetPerspectiveOffCenter(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 10.0f, false);
  SetWorldTransform(nullptr, nullptr, 0.0f);
  SetZBias(0.0f);
  // With stage 0 disabled as well, Direct3D passes the vertex colour straight through, so the
  // lines need no texture.
  for (u32 stage = 0; stage < 2 && stage < GetTextureStages(); ++stage) {
    SetStageColor(stage, TextureOp::Disable, TextureArg::Texture, TextureArg::Current);
    D3DStateCache().SetStageState(m_device, stage, TextureStageState::AlphaOp, u32(TextureOp::Disable));
  }
  D3DStateCache().SetRenderState(m_device, RenderState::AlphaBlendEnable, 1);
  SetZWrite(false);
  SetZTest(false);

  // Rates 0, 25, 50 and 75, then 60 brighter.
  for (int line = 0; line < 5; ++line) {
    // The heights agree with FrameRateScale: 25 x 0.0025 is 1/16 for each grid step, and 60 x
    // 0.0025 - 1 is the -0.85 of the brighter line.
    float y = line < 4 ? -1.0f + float(line) / 16.0f : -0.85f;
    u32 colour = line < 4 ? FrameRateGridColour : FrameRateSixtyColour;
    ZUserVertex ends[2] = {LinePoint(FrameRateLeft, y, 1.0f, colour), LinePoint(1.0f, y, 1.0f, colour)};
    DrawUserPrimitive(USERPRIM_LINE_STRIP, ends, 2, InOrderIndices(), 2);
  }
  ZUserVertex curve[FrameRateRing];
  for (int k = 0; k < FrameRateRing; ++k) {
    u8 rate = FrameRateSamples()[(next + k) % FrameRateRing];
    curve[k] = LinePoint(FrameRateLeft + float(k) * FrameRateStep, float(rate) * FrameRateScale - 1.0f, 1.0f,
                         FrameRateCurveColour);
  }
  DrawUserPrimitive(USERPRIM_LINE_STRIP, curve, FrameRateRing, InOrderIndices(), FrameRateRing);
}

// Timer graph --------------------------------------------------------------------------------------

void ZRenderD3D::DrawTimerGraph() {
  if (!GetCounters()->GetTable()) return;
  SetOverlayState();
  SetVertexColourStage();
  // Four lines at the quarters of a 60 Hz frame: each 0.125 step is a quarter of TimerScale. They
  // fade in from transparent at the window's left edge to opaque white at its middle.
  ZUserVertex grid[8];
  for (int i = 1; i <= 4; ++i) {
    float y = float(i) * 0.125f - 1.0f;
    grid[(i - 1) * 2] = LinePoint(-1.0f, y, OverlayDepth, 0x00FFFFFF);
    grid[(i - 1) * 2 + 1] = LinePoint(-0.5f, y, OverlayDepth, 0xFFFFFFFF);
  }
  DrawUserPrimitive(USERPRIM_LINE_LIST, grid, 8, InOrderIndices(), 8);
  float cyclesPerFrame = SysInterface ? SysInterface->GetCyclesPerSecond() / 60.0f : 0.0f;
  // Without a measured clock no sample can be scaled.
  if (cyclesPerFrame > 0.0f) {
    for (int group = 0; group < TimerGroups; ++group) DrawTimerGroup(group, cyclesPerFrame);
  }
  SetZTest(true);
}

// Adds up the histories of all timers in the group and draws the sums as one curve. Returns false,
// with nothing drawn, when the group has no timer.
bool ZRenderD3D::DrawTimerGroup(int group, float cyclesPerFrame) {
  float sums[ZCounter::HistoryFrames] = {};
  bool any = false;
  // Every history is read from the same starting slot, so the values added for one k belong to the
  // same slot in all timers.
  int start = GetCounters()->GetFrameIndex();
  REFTABITER it;
  GetCounters()->GetTable()->StartLoop(&it);
  for (uword* record; (record = GetCounters()->GetTable()->GetNextRecordNoCheck(&it));) {
    ZCounter* timer = ZCounters::Of(record);
    // Timers without a group have -1 here and match none of the curves.
    if (!timer || GroupOf(timer->group) != group) continue;
    any = true;
    for (int k = 0; k < ZCounter::HistoryFrames; ++k)
      sums[k] += float(timer->history[(start + k) % ZCounter::HistoryFrames]) / cyclesPerFrame;
  }
  if (!any) return false;
  u32 colour = GetDebugColour(DebugColour(group));
  ZUserVertex curve[ZCounter::HistoryFrames];
  // Two timers of 0.25 and 0.5 frames sum to 0.75, which is drawn at 0.75 x 0.5 - 1 = -0.625.
  for (int k = 0; k < ZCounter::HistoryFrames; ++k)
    curve[k] = LinePoint(float(k) * TimerStep - 1.0f, sums[k] * TimerScale - 1.0f, OverlayDepth, colour);
  DrawUserPrimitive(USERPRIM_LINE_STRIP, curve, ZCounter::HistoryFrames, InOrderIndices(),
                    ZCounter::HistoryFrames);
  return true;
}

// Memory map ---------------------------------------------------------------------------------------

void ZRenderD3D::DrawMemoryMap(int x, int y, const RANGEALLOC* allocator, const char* label, u32 total) {
  // Below 64 a character would stand for nothing.
  if (!DebugVideo() || !allocator || !SysInterface || total < MemoryMapColumns) return;
  char bar[MemoryMapColumns + 1];
  memset(bar, 'x', MemoryMapColumns);
  bar[MemoryMapColumns] = 0;
  // The bytes behind one character, at least 1 thanks to the size test above, so the divisions
  // below cannot be by zero.
  uword unit = total / MemoryMapColumns;
  for (int i = 0; i < allocator->GetPieceCount(); ++i) {
    const RANGEPIECE& piece = allocator->GetPiece(i);
    // Both are rounded down. With a total of 6,400 a character stands for 100 bytes, and a piece
    // at 250 of length 320 marks characters 2 to 4.
    uword first = piece.start / unit, count = piece.length / unit;
    // A piece shorter than one character still gets one if it is longer than half of it: with
    // 6,400 bytes, 60 shows and 40 does not.
    if (count == 0 && piece.length > total / 128) count = 1;
    // Pieces past the total, and the end of a total that is no multiple of 64, are cut at the bar's end.
    if (first >= MemoryMapColumns) continue;
    // Must follow the test on first, which keeps the subtraction above zero: a piece at character
    // 62 with a count of 5 is cut to 2.
    count = std::min<uword>(count, MemoryMapColumns - first);
    memset(bar + first, '.', count);
  }
  SysInterface->DebugText(x, y, "%s %s", label ? label : "", bar);
}
