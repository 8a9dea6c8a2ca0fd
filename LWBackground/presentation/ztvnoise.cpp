/*
 * Fills the screen with textured squares whose picture changes at each draw. ResetTiles builds the
 * quads once from the window size and the properties, and RegisterTexture obtains the sprite
 * handle they are drawn with; both run after initialisation and again after a load. From then on
 * CustomDraw picks the right view and calls Draw, which lets StepNoise rewrite the quads in place,
 * asks Placement for the transform and submits them all together. An empty tile list is the common
 * sign for having no noise to show.
 */
#include "LWBackground/ztvnoise.h"

#include <algorithm>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zwindows/zwinobj.h"

ZGEOM_CLASSINFO(ZTVNoise, "ZSTDOBJ", ZTVNoise::TypeId, 0);

namespace {

// The alpha is clamped before the conversion, so it cannot spill out of the top byte: 0.5 gives
// 127 and the colour 0x7FFFFFFF, 2.0 gives 0xFFFFFFFF.
u32 WhiteWithAlpha(float alpha) {
  const float a = std::clamp(alpha, 0.0f, 1.0f);
  return (u32(a * 255.0f) << 24) | 0x00FFFFFFu;
}

// Drops the two lowest bits of the draw, then wraps it into the cell range: a draw of 23 with 4
// cells gives 5, then cell 1. The count must not be 0, which StepNoise checks before calling.
s32 RandomCell(s32 cells) {
  const s32 draw = SysInterface ? SysInterface->Random(ZSRC) : 0;
  return (draw / 4) % cells;
}

}  // namespace

ZTVNoise::ZTVNoise(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}

ZTVNoise::~ZTVNoise() { FreeSprite(); }

void ZTVNoise::FreeSprite() {
  ZSpriteSystem* sprites = GetSpriteSystem();
  if (sprites && m_sprite) sprites->FreeSprite(m_sprite);
  // Zeroed so that a later call, from RegisterTexture or the destructor, does not free the same
  // handle twice.
  m_sprite = 0;
}

void ZTVNoise::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  s32 values[5] = {0, 0, 0, 0, 0};
  block->GetInts(values, 5);
  m_pictureRef = u32(values[0]);
  m_textureSize = values[1];
  m_cells = values[2];
  m_amplitude = values[3];
  m_period = values[4];
  block->GetFloats(&m_alpha, 1);
  block->NextGroup();
}

void ZTVNoise::ResetTiles(int screenWidth, int screenHeight) {
  m_tiles.clear();
  m_columns = m_rows = 0;
  // Whole pixels only: 256 / 4 gives 64, while a texture of 3 pixels with 4 cells gives 0 and ends
  // in the warning below.
  m_tile = m_cells > 0 ? m_textureSize / m_cells : 0;
  if (m_tile <= 0) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZTVNoise %s has no tiles: texture size %d, %d cells per side",
                                    GetShownName(), int(m_textureSize), int(m_cells));
    return;
  }
  // The sums are done in 64 bits so that height plus amplitude cannot wrap. For a screen of 800 x
  // 600, tiles of 64 and an amplitude of 100, this gives 12 + 1 = 13 columns and 10 + 1 = 11 rows,
  // 143 tiles.
  const s64 tile = m_tile;
  const s64 columns = std::max<s64>(0, screenWidth / tile + (screenWidth % tile ? 1 : 0));
  const s64 rows = std::max<s64>(0, (s64(screenHeight) + m_amplitude) / tile + (screenHeight % tile ? 1 : 0));
  const s64 count = columns * rows;
  // Checked before anything is stored or reserved, so columns, rows and the list stay empty on
  // this way out.
  if (count > s64(MaxSprites)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZTVNoise %s would need %lld sprites, more than %u",
                                    GetShownName(), static_cast<long long>(count), MaxSprites);
    return;
  }
  if (count > s64(NotifySprites))
    SysCom->SetSource(ZSRC)->Printf("NOTIFY: ZTVNoise uses %d sprites!", int(count));
  m_columns = s32(columns);
  m_rows = s32(rows);
  const float cell = 1.0f / float(m_cells);
  // The screen's centre is the origin: a width of 800 starts at -400, and 13 columns of 64 reach
  // 432, past the right edge at 400.
  const float left = float(-(screenWidth / 2)), bottom = float(-(screenHeight / 2));
  const u32 colour = WhiteWithAlpha(m_alpha);
  m_tiles.reserve(size_t(count));
  for (s32 row = 0; row < m_rows; ++row) {
    for (s32 column = 0; column < m_columns; ++column) {
      const float x = left + float(column * m_tile), y = bottom + float(row * m_tile);
      // The texture coordinates are only initial values; StepNoise replaces them before the first
      // draw.
      m_tiles.push_back({x, y, 0.0f, 0.0f, cell, 0.0f, cell, float(m_tile), float(m_tile), colour});
    }
  }
}

void ZTVNoise::RegisterTexture() {
  // The old handle is given back first, since this can run more than once. If the picture or its
  // texture is not found, the handle stays 0 and Draw submits nothing.
  FreeSprite();
  ZWINOBJ* picture = AsWindowObject(GeomOf(m_pictureRef));
  const u32 texture = picture ? picture->GetSprite(0) : 0;
  ZSpriteSystem* sprites = GetSpriteSystem();
  if (texture && sprites) m_sprite = sprites->CreateSprite(texture, BlendMode, 0);
}

void ZTVNoise::PostInit() {
  ZSTDOBJ::PostInit();
  ZRenderDraw* window = FirstRenderWindow();
  ResetTiles(window ? window->GetWidth() : 0, window ? window->GetHeight() : 0);
  RegisterTexture();
}

void ZTVNoise::PostLoad() {
  ZSTDOBJ::PostLoad();
  ZRenderDraw* window = FirstRenderWindow();
  ResetTiles(window ? window->GetWidth() : 0, window ? window->GetHeight() : 0);
  RegisterTexture();
}

void ZTVNoise::CopyFrom(ZGEOM* other) {
  ZSTDOBJ::CopyFrom(other);
  auto* source = dynamic_cast<ZTVNoise*>(other);
  if (!source) return;
  // Only the settings are copied. The sprite handle belongs to the source, and sharing it would
  // free it twice; the tiles and the handle of this object come from its own ResetTiles and
  // RegisterTexture.
  m_pictureRef = source->m_pictureRef;
  m_textureSize = source->m_textureSize;
  m_cells = source->m_cells;
  m_amplitude = source->m_amplitude;
  m_period = source->m_period;
  m_alpha = source->m_alpha;
}

bool ZTVNoise::Save(ZSaveGame* writer) {
  if (!ZSTDOBJ::Save(writer)) return false;
  writer->Write(m_pictureRef)->Write(m_textureSize)->Write(m_cells)->Write(m_amplitude)->Write(m_period);
  writer->Write(m_alpha);
  return true;
}

bool ZTVNoise::Load(ZLoadGame* reader) {
  if (!ZSTDOBJ::Load(reader)) return false;
  // Same order as in Save, as the values carry no names to tell them apart.
  reader->Read(&m_pictureRef);
  reader->Read(&m_textureSize);
  reader->Read(&m_cells);
  reader->Read(&m_amplitude);
  reader->Read(&m_period);
  reader->Read(&m_alpha);
  return !reader->HasFailed();
}

void ZTVNoise::StepNoise() {
  ++m_frame;
  // With period 4 and amplitude 10, frame 4 gives 4 / 2 % 4 = 2 and moves the grid by -10, and
  // frame 8 gives 0 and moves it back by +10. The tiles keep their shifted place in between,
  // because the jump is added to their stored y.
  s32 jump = 0;
  // A period of 0 or below never jumps (it would divide by zero).
  if (m_period > 0 && m_frame % u32(m_period) == 0)
    jump = (m_frame / 2) % u32(m_period) == 0 ? m_amplitude : -m_amplitude;
  // Guards the division here and the modulo in RandomCell; the frame counter has already advanced.
  if (m_cells <= 0) return;
  const float cell = 1.0f / float(m_cells);
  for (ZSpriteQuad& tile : m_tiles) {
    const s32 column = RandomCell(m_cells);
    const s32 row = RandomCell(m_cells);
    tile.u0 = float(column) * cell;
    tile.u1 = float(column + 1) * cell;
    tile.v0 = float(row) * cell;
    tile.v1 = float(row + 1) * cell;
    tile.y += float(jump);
  }
}

void ZTVNoise::Placement(ZViewBase* view, ZMat3* mat, ZVec3* pos) const {
  mat->SetIdentity();
  *pos = {0.0f, 0.0f, 0.0f};
  auto* camera = view ? dynamic_cast<ZCAMERA*>(view->GetCurrentCamera()) : nullptr;
  ZRenderDraw* window = view && view->GetRenderWindow() ? view->GetRenderWindow() : FirstRenderWindow();
  if (!camera || !window) return;
  // Only the camera's share of the window counts: 800 pixels with a view width of 0.5 give 400. A
  // focal factor of 3 at depth 6 gives 0.5, and so a scale of 1 / 200.
  const float width = float(window->GetWidth()) * camera->GetViewRect().w;
  const float focal = camera->GetFocalFactor() / PlaneDepth;
  // Written as negated comparisons so that NaN is turned away along with 0 and negative values;
  // the identity placement set above then stands.
  if (!(width > 0.0f) || !(focal > 0.0f)) return;
  // One pixel of the tiles is one pixel of the camera's view at the plane's depth.
  const float scale = 1.0f / (width * focal);
  mat->r[1] = mat->r[1] * scale;
  mat->r[2] = mat->r[2] * scale;
  *pos = {0.0f, 0.0f, PlaneDepth};
}

void ZTVNoise::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  if (m_tiles.empty()) {
    ZSTDOBJ::Draw(view, drawList, mat, pos);
    return;
  }
  // The noise steps before the sprite check, so the frame counter and the jumps go on even while
  // there is nothing to draw with.
  StepNoise();
  if (!m_sprite || !view) return;
  ZMat3 placeMat;
  ZVec3 placePos;
  Placement(view, &placeMat, &placePos);
  view->DrawSprite(m_sprite, {u32(m_tiles.size()), 0}, m_tiles.data(), placeMat, placePos, Layer);
}

bool ZTVNoise::CustomDraw(ZViewDrawContext* context, ZGEOM* camera) {
  if (m_tiles.empty()) return true;
  ZViewBase* view = context ? context->GetView() : nullptr;
  ZBaseGeom* node = GetNode();
  // Placement works from the view's current camera, so a call for a different camera is passed
  // over. The result is false here too: true is returned only for an empty tile list.
  if (!view || !node || node->Has(ZBaseGeom::Hidden) || view->GetCurrentCamera() != camera) return false;
  Draw(view, nullptr, node->GetMat(), node->GetPos());
  return false;
}
