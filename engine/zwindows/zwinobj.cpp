/*
 * Draws an object made of textured quads through a 2D camera, with one sprite for each run of
 * quads that share a texture. The quads lie in m_quads; m_handles and m_records run in parallel
 * and say which sprite draws which run. GetBounds turns quads, size and alignment into the node's
 * box and m_alignOffset, which drawing uses to shift the object and picking sees through the box.
 * DrawSprites keeps its last placement until the position changes or m_dirty is set, so a setter
 * that alters the placement has to set m_dirty.
 */
#include "engine/zwindows/zwinobj.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zwindows/zwinevent.h"
#include "engine/zwindows/zwingroup.h"
#include "engine/zwindows/zwinobjspriteholder.h"

ZGEOM_CLASSINFO(ZWINOBJ, "ZSTDOBJ", WINTYPE_ZWINOBJ, 0);

namespace {

// Indexed by draw mode number, 0 up to DrawModeNumbers - 1; GetDrawModeFlags checks the range
// before it looks here.
constexpr u32 DrawModeFlags[ZWINOBJ::DrawModeNumbers] = {0x60010, 0x60012, 0x60014, 0x60011,
                                                         0x60018, 0x60210, 0x60211};
constexpr u8 AlignBits[16] = {0x11, 0x12, 0x14, 0x21, 0x22, 0x24, 0x41, 0x42,
                              0x44, 0x01, 0x02, 0x04, 0x10, 0x20, 0x40, 0x00};
// The saved layer byte: the layer in the low 4 bits, the shared-quads bit, and layer 16 (which does
// not fit 4 bits) as 0 with its own bit.
constexpr u8 SavedSharesQuads = 0x10;
constexpr u8 SavedTopLayer = 0x20;
// Lifts values that rounding left just under a whole number before SnapOffset takes the floor:
// 2.9999 + 0.00012 gives 3 instead of 2, while 2.5 still gives 2.
constexpr float OffsetBias = 1.0f / 8192.0f;

ZMat3 Identity() {
  ZMat3 m;
  m.SetIdentity();
  return m;
}

// Replaces the top byte and keeps the lower three: 0xFF123456 with alpha 0x80 becomes 0x80123456.
u32 ColourWithAlpha(u32 colour, u8 alpha) { return (colour & 0xFFFFFF) | u32(alpha) << 24; }

}  // namespace

ZWINOBJ* AsWindowObject(ZGEOM* geom) { return dynamic_cast<ZWINOBJ*>(geom); }

ZWINOBJ::ZWINOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {
  m_drawMat.SetIdentity();
}

ZWINOBJ::~ZWINOBJ() { FreeSprites(); }

// The number is unsigned, so a negative one from the properties is huge here and falls to
// DefaultAlign like the rest from 16 up.
u8 ZWINOBJ::AlignFromNumber(u32 number) { return number < 16 ? AlignBits[number] : DefaultAlign; }

ZWINOBJSPRITEHOLDER* ZWINOBJ::FindHolder() {
  ZEngineDataBase* database = EngineDataBase();
  CCom* values = database ? database->GetSceneCom() : nullptr;
  s32 ref = 0;
  if (values) values->GetLongValue(ZWINOBJSPRITEHOLDER::ValueName, &ref);
  // The scene value holds a geom reference, with 0 for none. A reference to a geom of another type
  // gives null too and takes the error path below.
  auto* holder = ref ? dynamic_cast<ZWINOBJSPRITEHOLDER*>(GeomOf(u32(ref))) : nullptr;
  if (!holder) {
    SysCom->SetSource(ZSRC)->Printf(
        "Der skal være et objekt af typen ZWINOBJSPRITEHOLDER et sted i scenen (jeg ved godt, det er noget "
        "lort).");
    // If the hook returns, the caller gets null. AllocSprite copes with that by creating a new
    // sprite.
    CallFatalErrorHook();
  }
  return holder;
}

// Properties and lifetime ------------------------------------------------------------------------------

void ZWINOBJ::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  s32 type = 0, drawMode = 0, alpha = 255, align = 0;
  block->GetInts(&type, 1);
  block->GetInts(&drawMode, 1);
  block->GetInts(&alpha, 1);
  block->GetInts(&align, 1);
  // The type number picks one bit: type 3 gives 0x08. Only 8 bits are kept, so numbers 8 to 31
  // give 0.
  AssignTypeBit(u8(1u << (u32(type) & 31)));
  m_drawMode = u32(drawMode);
  // The unsigned compare catches negatives as well: both -1 and 300 become 255, fully opaque.
  m_alpha = u32(alpha) > 255 ? 255 : u8(alpha);
  m_colour = ColourWithAlpha(m_colour, m_alpha);
  m_align = AlignFromNumber(u32(align));
  // The layer is optional: a block without this value leaves m_layer as it was. A negative or too
  // large layer becomes TopLayer.
  if (block->GetType() == DBLK_LONG) {
    s32 layer = 0;
    block->GetInts(&layer, 1);
    m_layer = u32(layer) > TopLayer ? TopLayer : u8(layer);
  }
  block->NextGroup();
}

void ZWINOBJ::PreInit() {
  ZSTDOBJ::PreInit();
  Reset();
}

void ZWINOBJ::Reset() {
  SetMat(Identity());
  RefreshDrawMode();
}

void ZWINOBJ::PostLoad() { ZSTDOBJ::PostLoad(); }

void ZWINOBJ::SetMat(const ZMat3& mat) {
  ZBaseGeom* node = GetNode();
  // An unchanged matrix does not set m_dirty, so an object set to the same matrix every frame
  // keeps its worked-out placement.
  if (node && node->GetMat() == mat) return;
  ZSTDOBJ::SetMat(mat);
  m_dirty = 1;
}

void ZWINOBJ::SetPos(const ZVec3& pos) {
  ZBaseGeom* node = GetNode();
  if (node && node->GetPos() == pos) return;
  ZSTDOBJ::SetPos(pos);
  m_dirty = 1;
}

void ZWINOBJ::SetHidden(bool on) {
  ZSTDOBJ::SetHidden(on);
  m_dirty = 1;
}

void ZWINOBJ::CopyFrom(ZGEOM* other) {
  ZSTDOBJ::CopyFrom(other);
  auto* source = AsWindowObject(other);
  // Copying from itself has to stop here, since FreeSprites below would free the very quads that
  // are to be copied.
  if (!source || source == this) return;
  m_colour = source->m_colour;
  std::copy(std::begin(source->m_size), std::end(source->m_size), m_size);
  AssignTypeBit(source->m_typeBit);
  m_drawMode = source->m_drawMode;
  m_alpha = source->m_alpha;
  m_align = source->m_align;
  std::copy(std::begin(source->m_alignOffset), std::end(source->m_alignOffset), m_alignOffset);
  FreeSprites();
  // The quads are copied into an array of this object's own. If that fails both counts stay 0, and
  // the copy has neither quads nor sprites.
  ZSpriteQuad* quads = ZSpriteSystem::AllocQuads(source->m_quadCount);
  if (quads) memcpy(quads, source->m_quads, size_t(source->m_quadCount) * sizeof(ZSpriteQuad));
  AdoptQuads(quads, quads ? source->m_quadCount : 0, source->m_sharesQuads != 0);
  ZSpriteSystem* sprites = GetSpriteSystem();
  const u32 count = quads ? source->m_spriteCount : 0;
  m_handles = ZSpriteSystem::AllocHandles(count);
  m_records = ZSpriteSystem::AllocRecords(count);
  if (m_handles && m_records) {
    // Set only once both arrays exist; until then the count is the 0 that FreeSprites left, and
    // the loops over the sprites do nothing.
    m_spriteCount = count;
    for (u32 i = 0; i < count; ++i) {
      const ZSpriteEntry* entry = sprites ? sprites->GetSprite(source->m_handles[i]) : nullptr;
      // Each copy gets sprites of its own with the source's texture and draw mode. Sharing the
      // handle would have it released twice, once by each object. A source sprite that cannot be
      // found gives texture 0 and this object's draw mode.
      m_handles[i] =
          AllocSprite(entry ? entry->texture : 0, entry ? entry->drawMode : m_drawMode, TextSpriteKind);
      m_records[i] = source->m_records[i];
    }
  }
  // Makes the first draw differ from the stored position, so the copy never draws with an old
  // placement.
  m_lastPos = {NeverPlaced, NeverPlaced, NeverPlaced};
  m_dirty = 1;
}

void ZWINOBJ::DebugDump(int indent, int level) {
  ZSTDOBJ::DebugDump(indent, level);
  SysCom->SetSource(ZSRC)->Printf("%*scolour %08X, draw mode %X, %u quads in %u sprites, layer %u",
                                  indent + 2, "", m_colour, m_drawMode, m_quadCount, m_spriteCount, m_layer);
}

// Sprites ----------------------------------------------------------------------------------------------

u32 ZWINOBJ::AllocSprite(u32 texture, u32 drawMode, u32 kind) {
  ZSpriteSystem* sprites = GetSpriteSystem();
  if (!sprites) return 0;
  ZWINOBJSPRITEHOLDER* holder = FindHolder();
  // A sprite the holder has kept is used again before a new one is made, and has to be initialised
  // because it still carries its last user's texture and mode. Handle 0 means the holder had none.
  if (const u32 kept = holder ? holder->Take() : 0) {
    sprites->InitSprite(kept, texture, drawMode, kind);
    return kept;
  }
  return sprites->CreateSprite(texture, drawMode, kind);
}

void ZWINOBJ::ReleaseSprite(u32 handle) {
  if (!handle) return;
  ZEngineDataBase* database = EngineDataBase();
  // Looks the holder up itself instead of calling FindHolder, because a missing holder is allowed
  // here and must not raise the fatal error.
  CCom* values = database ? database->GetSceneCom() : nullptr;
  s32 ref = 0;
  if (values) values->GetLongValue(ZWINOBJSPRITEHOLDER::ValueName, &ref);
  // Without a holder (the scene is going away) the sprite goes back to the sprite system.
  if (auto* holder = ref ? dynamic_cast<ZWINOBJSPRITEHOLDER*>(GeomOf(u32(ref))) : nullptr)
    holder->Give(handle);
  else if (ZSpriteSystem* sprites = GetSpriteSystem())
    sprites->FreeSprite(handle);
}

void ZWINOBJ::FreeSprites() {
  // The handles go back before their array is freed. The fields are then cleared, so a second
  // call, such as the destructor's after a failed load, finds nothing to release.
  for (u32 i = 0; m_handles && i < m_spriteCount; ++i) ReleaseSprite(m_handles[i]);
  ZSpriteSystem::FreeHandles(m_handles);
  ZSpriteSystem::FreeRecords(m_records);
  m_handles = nullptr;
  m_records = nullptr;
  m_spriteCount = 0;
  AdoptQuads(nullptr, 0, false);
}

void ZWINOBJ::AdoptQuads(ZSpriteQuad* quads, u32 count, bool shared) {
  // The object takes over the array and frees the one it had. Passing the current array again is
  // allowed and only changes the count and the shared mark.
  if (m_quads != quads) ZSpriteSystem::FreeQuads(m_quads);
  m_quads = quads;
  m_quadCount = quads ? count : 0;
  m_sharesQuads = shared ? 1 : 0;
}

void ZWINOBJ::GroupQuadsIntoSprites(const u32* textures, u32 drawMode) {
  // Only the sprites are dropped here; the quads stay, as they are about to be sorted. The array
  // textures needs one entry for each quad, in the quads' present order.
  for (u32 i = 0; m_handles && i < m_spriteCount; ++i) ReleaseSprite(m_handles[i]);
  ZSpriteSystem::FreeHandles(m_handles);
  ZSpriteSystem::FreeRecords(m_records);
  m_handles = nullptr;
  m_records = nullptr;
  m_spriteCount = 0;
  if (!m_quads || m_quadCount == 0) return;
  std::vector<u32> order(m_quadCount);
  std::iota(order.begin(), order.end(), 0u);
  // Sorts indexes rather than quads, so that textures can still be read by old index. Textures {7,
  // 3, 7} give the order {1, 0, 2}; being stable, the sort keeps quads of one texture in their
  // given order.
  std::stable_sort(order.begin(), order.end(), [&](u32 a, u32 b) { return textures[a] < textures[b]; });
  // The sorted quads need room of their own, since writing straight into m_quads would overwrite
  // quads that are still to be read.
  std::vector<ZSpriteQuad> sorted(m_quadCount);
  u32 distinct = 0;
  for (u32 i = 0; i < m_quadCount; ++i) {
    sorted[i] = m_quads[order[i]];
    // Counts the starts of runs: the sorted textures 3, 7, 7 make 2, which is the size of both
    // arrays below.
    distinct += i == 0 || textures[order[i]] != textures[order[i - 1]];
  }
  std::copy(sorted.begin(), sorted.end(), m_quads);
  m_handles = ZSpriteSystem::AllocHandles(distinct);
  m_records = ZSpriteSystem::AllocRecords(distinct);
  // If either array is missing, both are given up. The quads remain, now sorted, but DrawSprites
  // draws nothing without records.
  if (!m_handles || !m_records) {
    ZSpriteSystem::FreeHandles(m_handles);
    ZSpriteSystem::FreeRecords(m_records);
    m_handles = nullptr;
    m_records = nullptr;
    return;
  }
  for (u32 i = 0; i < m_quadCount; ++i) {
    const u32 texture = textures[order[i]];
    // A new run opens with no quads and its first index, and the line after the block counts each
    // quad into it. Textures 3, 7, 7 end as one quad from 0 and two quads from 1.
    if (i == 0 || texture != textures[order[i - 1]]) {
      m_handles[m_spriteCount] = AllocSprite(texture, drawMode, TextSpriteKind);
      m_records[m_spriteCount++] = {0, i};
    }
    ++m_records[m_spriteCount - 1].quadCount;
  }
}

u32 ZWINOBJ::GetSprite(u32 index) {
  ZSpriteSystem* sprites = GetSpriteSystem();
  // Gives the texture of the sprite, not its handle, and 0 for an index out of range or a sprite
  // the system does not know.
  const ZSpriteEntry* entry =
      sprites && index < m_spriteCount ? sprites->GetSprite(m_handles[index]) : nullptr;
  return entry ? entry->texture : 0;
}

// Draw mode, colour, size and alignment ------------------------------------------------------------------

u32 ZWINOBJ::GetDrawModeFlags(u32 number, u8 alpha) {
  u32 flags = DefaultDrawMode;
  // A number outside the table is logged and drawn with DefaultDrawMode. Any alpha below 255 then
  // adds the blend bit, whatever the mode.
  if (number < u32(DrawModeNumbers))
    flags = DrawModeFlags[number];
  else
    SysCom->SetSource(ZSRC)->Printf("Invalid drawmode specified for ZWINOBJ %s", GetShownName());
  return alpha != 255 ? flags | ZSpriteSystem::DrawModeBlend : flags;
}

u32 ZWINOBJ::ResolveDrawMode() {
  // m_drawMode holds either a small table number, as read from the properties, or complete flags,
  // as SetDrawMode stores them. Values below DefaultDrawMode count as numbers, so flags pass
  // through unchanged.
  return m_drawMode < u32(DrawModeNumbers) || m_drawMode < DefaultDrawMode
             ? GetDrawModeFlags(m_drawMode, m_alpha)
             : m_drawMode;
}

void ZWINOBJ::SetDrawMode(u32 flags, s32 forceBlend) {
  // A forceBlend of -1 takes the flags as given; any other value, 0 included, adds the blend bit.
  m_drawMode = forceBlend == -1 ? flags : flags | ZSpriteSystem::DrawModeBlend;
  ZSpriteSystem* sprites = GetSpriteSystem();
  for (u32 i = 0; sprites && m_handles && i < m_spriteCount; ++i)
    sprites->SetDrawMode(m_handles[i], m_drawMode);
}

void ZWINOBJ::SetAlpha(u8 alpha) {
  m_alpha = alpha;
  // Resolved after m_alpha is set, because a table number takes its blend bit from the alpha. The
  // result is stored as full flags, so the number itself is gone afterwards.
  const u32 flags = ResolveDrawMode();
  SetDrawMode(alpha == 255 ? flags & ~ZSpriteSystem::DrawModeBlend : flags | ZSpriteSystem::DrawModeBlend,
              -1);
  m_colour = ColourWithAlpha(m_colour, alpha);
  RewriteQuadColours();
}

void ZWINOBJ::SetColor(u32 rgb) {
  // Only the lower 24 bits are compared and kept; an alpha byte in rgb is ignored, as SetAlpha
  // alone changes that. An equal colour saves the pass over the quads.
  if ((m_colour & 0xFFFFFF) == (rgb & 0xFFFFFF)) return;
  m_colour = ColourWithAlpha(rgb, m_alpha);
  RewriteQuadColours();
}

void ZWINOBJ::SetColorVec(float red, float green, float blue) {
  // Channels are on a 0 to 255 scale and are clamped to it: 300 becomes 255 and -5 becomes 0.
  // Fractions are cut off, not rounded.
  auto channel = [](float value) { return u32(std::clamp(value * (1.0f / 255.0f), 0.0f, 1.0f) * 255.0f); };
  SetColor(channel(red) << 16 | channel(green) << 8 | channel(blue));
}

void ZWINOBJ::RewriteQuadColours() {
  // Each quad carries its own copy of the colour, so a change of m_colour does not show until it
  // is written into all of them.
  for (u32 i = 0; m_quads && i < m_quadCount; ++i) ZSpriteSystem::SetQuadColour(&m_quads[i], m_colour);
}

void ZWINOBJ::SetSize(float x, float y) {
  if (m_size[0] == x && m_size[1] == y) return;
  m_size[0] = x;
  m_size[1] = y;
  // Set here as well as in GetBounds, because Invalidate does nothing while a saved game loads.
  // m_size has to be stored first, since GetBounds reads it.
  m_dirty = 1;
  Invalidate();
}

void ZWINOBJ::SetAlign(u8 align) {
  if (m_align == align) return;
  m_align = align;
  Invalidate();
  m_dirty = 1;
}

void ZWINOBJ::Invalidate() {
  ZEngineDataBase* database = EngineDataBase();
  if (database && database->IsLoadingSaveGame()) return;
  // At once: the frame's moved-node pass would only grow the parents' boxes, never work out the
  // object's own from its quads.
  if (ZBaseGeom* node = GetNode()) node->UpdateBounds();
}

// Bounds -------------------------------------------------------------------------------------------------

float ZWINOBJ::SnapOffset(float value) { return std::floor(value + OffsetBias); }

float ZWINOBJ::HorizontalOffset(const ZVec3& centre, const ZVec3& halfExtent) const {
  // Left alignment moves the box's low edge to the object's position, right alignment its high
  // edge. With centre 10 and half extent 30 the offsets are 20 and -40, which put the centre at 30
  // and -30. The bits are tested in order, so left wins if several are set.
  if (m_align & ALIGN_LEFT) return SnapOffset(halfExtent.x - centre.x);
  if (m_align & ALIGN_RIGHT) return SnapOffset(-centre.x - halfExtent.x);
  if (m_align & ALIGN_HCENTRE) return SnapOffset(-centre.x);
  return 0.0f;
}

void ZWINOBJ::AlignVertical(const ZVec3& centre, const ZVec3& halfExtent) {
  // Works in screen pixels, where y grows downward, so the low edge is the top one: centre -5 and
  // half extent 5 give offset 10, and the box then runs from 0 to 10.
  if (m_align & ALIGN_TOP)
    m_alignOffset[1] = SnapOffset(halfExtent.y - centre.y);
  else if (m_align & ALIGN_BOTTOM)
    m_alignOffset[1] = SnapOffset(-centre.y - halfExtent.y);
  else if (m_align & ALIGN_VMIDDLE)
    m_alignOffset[1] = SnapOffset(-centre.y);
}

bool ZWINOBJ::GetBounds() {
  ZBaseGeom* node = GetNode();
  if (!node) return false;
  ZVec3 centre = {0.0f, 0.0f, 0.0f}, half = {0.0f, 0.0f, 0.0f};
  // Quad positions are quad centres. One quad of 20 by 10 at (10, 5) with m_size (2, 1) spans 0 to
  // 20 and 0 to 10, which gives the centre (20, -5) and the half extents (20, 5).
  if (m_quads && m_quadCount) {
    float low[2] = {1e38f, 1e38f}, high[2] = {-1e38f, -1e38f};
    for (u32 i = 0; i < m_quadCount; ++i) {
      const ZSpriteQuad& q = m_quads[i];
      low[0] = std::min(low[0], q.x - q.width * 0.5f);
      low[1] = std::min(low[1], q.y - q.height * 0.5f);
      high[0] = std::max(high[0], q.x + q.width * 0.5f);
      high[1] = std::max(high[1], q.y + q.height * 0.5f);
    }
    // The pixel frame of the screen: y grows downward.
    centre = {(high[0] + low[0]) * m_size[0] * 0.5f, -(high[1] + low[1]) * m_size[1] * 0.5f, 0.0f};
    half = {(high[0] - low[0]) * m_size[0] * 0.5f, (high[1] - low[1]) * m_size[1] * 0.5f, 0.0f};
  } else {
    // Without quads the base class works out the node's box first, and that box is then scaled by
    // m_size.
    ZSTDOBJ::GetBounds();
    const ZVec3& c = node->GetBoundCenter();
    const ZVec3& h = node->GetBoundSize();
    centre = {c.x * m_size[0], c.y * m_size[1], c.z};
    half = {h.x * m_size[0], h.y * m_size[1], h.z};
  }
  // Worked out from the box before alignment; only then is the centre moved. Taken from the moved
  // centre, the offsets would come out wrong.
  m_alignOffset[0] = HorizontalOffset(centre, half);
  AlignVertical(centre, half);
  centre.x += m_alignOffset[0];
  centre.y += m_alignOffset[1];
  node->SetBoundCenter(centre);
  node->SetBoundSize(half);
  node->SetBoundRadius(half.Length() + 1.0f);
  // The alignment offset is part of the placement ProjectToScreen computes, so a new box makes the
  // stored one out of date.
  m_dirty = 1;
  return true;
}

// Placement and drawing ------------------------------------------------------------------------------------

void ZWINOBJ::ViewSize(ZCAMERA* camera, ZRenderDraw* window, float* width, float* height) {
  const ZViewRect rect = camera->GetViewRect();
  // The view rectangle is a share of the window: a width of 0.5 in a window 640 wide gives 320.
  // With no window at all the camera's own viewport size is used.
  if (!window) window = FirstRenderWindow();
  *width = window ? float(window->GetWidth()) * rect.w : camera->GetViewportWidth();
  *height = window ? float(window->GetHeight()) * rect.h : camera->GetViewportHeight();
}

float ZWINOBJ::PixelAspectOf(ZRenderDraw* window) {
  if (!window) window = FirstRenderWindow();
  const float aspect = window ? window->GetPixelAspect() : 1.0f;
  // A zero or negative aspect would flatten the object or turn it upside down, so it counts as
  // square pixels.
  return aspect > 0.0f ? aspect : 1.0f;
}

// A view of part of the window is its camera's screen when the camera is laid out on the whole
// window: the view's projection takes the view's own shape, so the layout follows it, and a split
// screen's texts keep the size and places they have on a screen of their own.
void ZWINOBJ::LayoutSize(ZCAMERA* camera, ZViewBase* view, float* width, float* height) {
  ViewSize(camera, view ? view->GetRenderWindow() : nullptr, width, height);
  if (!view) return;
  const ZViewRect rect = camera->GetViewRect();
  const ZViewport& port = view->GetViewport();
  const float portWidth = float(port.right - port.left), portHeight = float(port.bottom - port.top);
  // Applies only to a camera that covers the whole window and a viewport that is not empty. In a
  // 640 by 480 window a view of the upper half is then laid out as 640 by 240; in other cases the
  // size from ViewSize stands.
  if (rect.w != 1.0f || rect.h != 1.0f || portWidth <= 0.0f || portHeight <= 0.0f) return;
  *width = portWidth;
  *height = portHeight;
}

bool ZWINOBJ::ProjectToScreen(ZCAMERA* camera, ZViewBase* view, const ZVec3& pixel, ZVec3* position,
                              ZVec3* scale) {
  if (!camera) return false;
  float width = 0.0f, height = 0.0f;
  LayoutSize(camera, view, &width, &height);
  // Moves the origin from the corner to the middle of the layout. With width 640, size 2, focal
  // factor 1 and depth 1, pixel x 480 gives 160, then 80 after the division by size; the scale is
  // 2 / 640, and their product in DrawSprites is 0.25.
  ZVec3 q = {pixel.x - width * 0.5f + m_alignOffset[0], pixel.y - height * 0.5f + m_alignOffset[1],
             pixel.z + PlaneDepth};
  // Nothing lies on or behind the camera's plane, and an empty view has no scale.
  if (!(q.z > 0.0f) || !(width > 0.0f) || !(camera->GetFocalFactor() > 0.0f)) return false;
  // A size of 0 gives position 0 instead of a division by zero; the scale is 0 as well, so nothing
  // shows.
  q.x = m_size[0] != 0.0f ? q.x / m_size[0] : 0.0f;
  q.y = m_size[1] != 0.0f ? q.y / m_size[1] : 0.0f;
  // The projection multiplies by this factor, so dividing by it makes the size on screen
  // independent of the depth. Both axes are divided by the width, which keeps a pixel the same
  // length in x and y.
  const float f = camera->GetFocalFactor() / q.z;
  // The view's projection stretches y by the pixels' shape (full screen on a screen not shaped 4:3);
  // the layout is in the window's pixels, so y is stretched back to land on its pixel.
  const float pixelAspect = PixelAspectOf(view ? view->GetRenderWindow() : nullptr);
  *scale = {m_size[0] / (width * f), -m_size[1] * pixelAspect / (width * f), 1.0f};
  *position = q;
  return true;
}

void ZWINOBJ::DrawSprites(ZViewBase* view, const ZMat3& matrix, ZCAMERA* camera, const ZVec3& position,
                          u8 layer) {
  if (!view || !m_records || !m_spriteCount || !m_quads) return;
  // The placement is kept between draws and worked out again only for a new position or after a
  // setter has marked the object.
  if (!(position == m_lastPos)) m_dirty = 1;
  if (m_dirty) {
    ZVec3 q, scale;
    const ZVec3 pixel = {position.x - 0.5f, position.y - 0.5f, position.z};
    // On failure m_dirty stays set and nothing is drawn, so the next draw tries again.
    if (!ProjectToScreen(camera, view, pixel, &q, &scale)) return;
    m_lastPos = position;
    m_drawScale = scale;
    // q was divided by m_size and the scale contains it, so the size cancels out here: it
    // stretches the quads through the matrix but does not move the object.
    m_drawPos = {q.x * scale.x, q.y * scale.y, q.z};
    // Quads are laid out y up, the screen's pixels y down: the quad scale keeps y up.
    m_drawMat.r[2] = matrix.r[2] * scale.x;
    m_drawMat.r[1] = matrix.r[1] * -scale.y;
    m_drawMat.r[0] = matrix.r[0];
    m_dirty = 0;
  }
  for (u32 i = 0; i < m_spriteCount; ++i) {
    const ZSpriteRecord& record = m_records[i];
    // Skips a run that does not fit in the quads. The first test keeps the subtraction from
    // wrapping, and comparing with what is left avoids a sum that could overflow: with 10 quads, a
    // run of 3 from index 8 is more than the 2 left.
    if (record.firstQuad >= m_quadCount || record.quadCount > m_quadCount - record.firstQuad) continue;
    view->DrawSprite(m_handles[i], record, m_quads, m_drawMat, m_drawPos, layer);
  }
}

void ZWINOBJ::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  (void)drawList;
  if (!view) return;
  DrawSprites(view, mat, dynamic_cast<ZCAMERA*>(view->GetCurrentCamera()), pos, m_layer);
}

bool ZWINOBJ::CustomDraw(ZViewDrawContext* context, ZGEOM* cameraGeom) {
  auto* camera = dynamic_cast<ZCAMERA*>(cameraGeom);
  ZViewBase* view = context ? context->GetView() : nullptr;
  ZBaseGeom* node = GetNode();
  // Every path answers true, also those that draw nothing.
  if (!camera || !view || !node || node->Has(ZBaseGeom::Hidden)) return true;
  // The walk draws for the view's current camera, which Draw places the sprites for.
  if (view->GetCurrentCamera() != camera) return true;
  // Only the camera of a toolkit group this object lies in draws it: it is laid out in that
  // group's pixels.
  ZGEOM* root = camera->GetDrawRoomRef() ? GeomOf(camera->GetDrawRoomRef()) : nullptr;
  // The climb starts at the parent, so an object that is itself the camera's root is not drawn by
  // this path.
  ZGEOM* parent = GetParent();
  while (parent && parent != root) parent = parent->GetParent();
  if (!root || !parent) return true;
  // Going through world space takes in every group between the object and the root. Only the
  // position does so: the matrix passed on is the object's own.
  ZVec3 at = root->WorldToLocalPoint(LocalToWorldPoint({0.0f, 0.0f, 0.0f}));
  if (ZWINGROUP* group = AsWinGroup(root)) at = at + group->GetContentsShift();
  Draw(view, nullptr, node->GetMat(), at);
  return true;
}

void ZWINOBJ::PickTest(ZWinPickQuery* query, const ZVec3& offset, const ZMat3& matrix) {
  (void)matrix;
  ZWinPickRect rect;
  float x, y;
  // The cheap tests come first, and x and y are read only after PointInPixels has answered true.
  if (!query->camera || GetPickRect(offset, &rect) != PickShape::Rect || !query->PointInPixels(&x, &y))
    return;
  if (rect.box.Holds(x, y)) query->OfferPixels(RefOf(this), rect.x, rect.y, rect.depth);
}

// The object's box around its pixel position, at the depth of the 2D camera's plane; an object that
// only ever shows (never the pointer's) or lies on or behind the eye is never picked.
ZWinObjInterface::PickShape ZWINOBJ::GetPickRect(const ZVec3& offset, ZWinPickRect* rect) {
  ZBaseGeom* node = GetNode();
  if (m_typeBit & AlwaysShownType || !node) return PickShape::Never;
  const ZVec3 pixel = offset + node->GetPos();
  const float depth = pixel.z + PlaneDepth;
  if (!(depth > 0.0f)) return PickShape::Never;
  // The bound centre already contains the alignment offset from GetBounds, so the box lies where
  // the object is drawn, while the rectangle's own x and y stay at the unaligned position.
  const ZVec3 centre = pixel + node->GetBoundCenter();
  const ZVec3& half = node->GetBoundSize();
  *rect = {{centre.x, centre.y, half.x, half.y}, pixel.x, pixel.y, depth};
  return PickShape::Rect;
}

// ReadProperties, CopyFrom and Load all set the type through here; a direct write to m_typeBit
// would leave out the note below.
void ZWINOBJ::AssignTypeBit(u8 typeBit) {
  m_typeBit = typeBit;
  // The type decides whether pointer picks see the object.
  ZBaseGeom::NotePlacementChange();
}

// Saving
// -----------------------------------------------------------------------------------------------------

bool ZWINOBJ::Save(ZSaveGame* writer) {
  if (!ZSTDOBJ::Save(writer)) return false;
  // The alpha travels in the top byte of the colour and has no field of its own; Load takes it
  // back from there.
  writer->Write(ColourWithAlpha(m_colour, m_alpha))->Write(m_drawMode)->Write(m_align)->Write(m_typeBit);
  writer->Write(m_size[0])->Write(m_size[1])->Write(m_alignOffset[0])->Write(m_alignOffset[1]);
  // Layer 5 with shared quads is saved as 0x15, and the top layer without them as 0x20.
  const u8 layer = m_layer >= TopLayer ? SavedTopLayer : u8(m_layer & 0xF);
  writer->Write(u8(layer | (m_sharesQuads ? SavedSharesQuads : 0)));
  SaveSprites(writer);
  return true;
}

bool ZWINOBJ::Load(ZLoadGame* reader) {
  if (!ZSTDOBJ::Load(reader)) return false;
  u8 packed = 0;
  reader->Read(&m_colour);
  reader->Read(&m_drawMode);
  reader->Read(&m_align);
  u8 typeBit = 0;
  reader->Read(&typeBit);
  AssignTypeBit(typeBit);
  reader->Read(&m_size[0]);
  reader->Read(&m_size[1]);
  reader->Read(&m_alignOffset[0]);
  reader->Read(&m_alignOffset[1]);
  reader->Read(&packed);
  if (reader->HasFailed()) return false;
  // The counterpart of Save's packing: 0x80FFFFFF gives alpha 128.
  m_alpha = u8(m_colour >> 24);
  m_layer = (packed & SavedTopLayer) ? TopLayer : u8(packed & 0xF);
  m_sharesQuads = (packed & SavedSharesQuads) ? 1 : 0;
  if (!LoadSprites(reader)) return false;
  m_dirty = 1;
  return true;
}

// The quads, then per sprite its run and its texture (a sprite handle means nothing in another run).
void ZWINOBJ::SaveSprites(ZSaveGame* writer) {
  writer->Write(m_quads ? m_quadCount : 0u);
  // With no quads a single 0 is all that is written; LoadSprites stops at that same 0, so both
  // sides stay in step.
  if (!m_quads || !m_quadCount) return;
  for (u32 i = 0; i < m_quadCount; ++i) {
    const ZSpriteQuad& q = m_quads[i];
    writer->Write(q.x)->Write(q.y)->Write(q.z)->Write(q.u0)->Write(q.u1)->Write(q.v0)->Write(q.v1);
    writer->Write(q.width)->Write(q.height)->Write(q.colour);
  }
  writer->Write(m_spriteCount);
  for (u32 i = 0; i < m_spriteCount; ++i)
    writer->Write(m_records[i].quadCount)->Write(m_records[i].firstQuad);
  // Textures follow in a second pass, after all the runs, and LoadSprites reads them in that
  // order.
  for (u32 i = 0; i < m_spriteCount; ++i) writer->Write(GetSprite(i));
}

bool ZWINOBJ::LoadSprites(ZLoadGame* reader) {
  FreeSprites();
  u32 quadCount = 0;
  reader->Read(&quadCount);
  // The count is checked before memory is taken for it, so a damaged save cannot ask for more than
  // MaxQuads.
  if (reader->HasFailed() || quadCount > ZSpriteSystem::MaxQuads) return false;
  if (quadCount == 0) return true;
  std::vector<ZSpriteQuad> quads(quadCount);
  for (ZSpriteQuad& q : quads) {
    for (float* field : {&q.x, &q.y, &q.z, &q.u0, &q.u1, &q.v0, &q.v1, &q.width, &q.height})
      reader->Read(field);
    reader->Read(&q.colour);
  }
  u32 spriteCount = 0;
  reader->Read(&spriteCount);
  // A sprite stands for at least one quad, so more sprites than quads means a damaged save.
  if (reader->HasFailed() || spriteCount > quadCount) return false;
  std::vector<ZSpriteRecord> records(spriteCount);
  std::vector<u32> textures(spriteCount);
  for (ZSpriteRecord& record : records) {
    reader->Read(&record.quadCount);
    reader->Read(&record.firstQuad);
    // Of 100 quads a run of 11 from 90 is refused, as only 10 are left. An empty run may start at
    // the very end.
    if (record.firstQuad > quadCount || record.quadCount > quadCount - record.firstQuad) return false;
  }
  for (u32& texture : textures) reader->Read(&texture);
  if (reader->HasFailed()) return false;
  // Everything has been read and checked into temporaries by now, so a save refused earlier leaves
  // the object empty rather than half filled.
  ZSpriteQuad* own = ZSpriteSystem::AllocQuads(quadCount);
  if (!own) return false;
  std::copy(quads.begin(), quads.end(), own);
  AdoptQuads(own, quadCount, false);
  m_handles = ZSpriteSystem::AllocHandles(spriteCount);
  m_records = ZSpriteSystem::AllocRecords(spriteCount);
  if (spriteCount && (!m_handles || !m_records)) return false;
  for (u32 i = 0; i < spriteCount; ++i) {
    m_records[i] = records[i];
    m_handles[i] = AllocSprite(textures[i], m_drawMode, TextSpriteKind);
    // Grows with each handle stored, so the count never covers a slot that is not yet filled.
    m_spriteCount = i + 1;
  }
  // Does nothing while a saved game is loading; the alignment offset that Load read then stays in
  // force.
  Invalidate();
  return true;
}
