/*
 * Lays out nine textured quads around a rectangle of any size and hands them to the sprite code as
 * one frame. Build does the work: it measures the pieces, places a quad for each and groups them
 * by texture. Reset runs it, as does SetFrameSize when the size changes. ReadProperties, CopyFrom
 * and Load only fill in the piece references and sizes, so what they store shows after the next
 * Build.
 */
#include "engine/zwindows/zframe.h"

#include <algorithm>
#include <cmath>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zwindows/zwinevent.h"
#include "engine/zwindows/zwinpic.h"

ZGEOM_CLASSINFO(ZFRAME, "ZWINOBJ", WINTYPE_ZFRAME, 0);

namespace {

// The frame's scale of widths.
constexpr float FrameScale = 1.0f;

// Per piece: the signs of x and y, and the stretch of width and height (0: the piece size).
struct PiecePlace {
  // A sign of 0 centres the piece on that axis. Stretch multiplies half the inside size, so 2
  // spans the whole inside.
  s8 signX, signY;
  u8 stretchX, stretchY;
};
// Corners come first, then the edges, then the middle. A piece reference's index in m_pieces
// selects its place here, so both orders must stay the same.
constexpr PiecePlace Places[ZFRAME::PieceCount] = {{-1, -1, 0, 0}, {-1, 1, 0, 0}, {1, 1, 0, 0},
                                                   {1, -1, 0, 0},  {0, -1, 2, 0}, {-1, 0, 0, 2},
                                                   {0, 1, 2, 0},   {1, 0, 0, 2},  {0, 0, 2, 2}};

// One axis of a piece: its centre and its extent.
void PlaceAxis(s32 size, s32 pieceSize, s8 sign, u8 stretch, float* centre, float* extent) {
  // With size 100 and piece size 8, sign -1 gives centre -54 and extent 8, covering -58 to -50,
  // where the inside begins. An odd size would put that border on a half pixel, so everything
  // shifts by 0.5: size 101 gives centre -55, covering -59 to -51.
  const float half = float(size) * 0.5f, odd = (size & 1) ? 0.5f : 0.0f;
  *centre = half * float(sign) + float(pieceSize) * 0.5f * float(sign) - odd;
  *extent = stretch ? half * float(stretch) : float(pieceSize);
}

}  // namespace

void ZFRAME::ReadProperties(DBLK* block) {
  ZWINOBJ::ReadProperties(block);
  SMALLREFTAB refs;
  block->GetRefTab(&refs);
  const int given = std::min(refs.GetCount(), PieceCount);
  // With fewer than nine references the last one fills the remaining places: of three, the third
  // also serves pieces 3 to 8. An empty table leaves the pieces as they were.
  for (int i = 0; i < PieceCount && given > 0; ++i) m_pieces[i] = u32(refs.GetAt(std::min(i, given - 1)));
  if (block->GetType() == DBLK_LONG) {
    block->GetInts(&m_width, 1);
    block->GetInts(&m_height, 1);
  }
  block->NextGroup();
}

void ZFRAME::Reset() {
  ZWINOBJ::Reset();
  Build();
  if (ZBaseGeom* node = GetNode()) node->ModifyFlags(ZBaseGeom::Initialised, 0);
}

void ZFRAME::CopyFrom(ZGEOM* other) {
  ZWINOBJ::CopyFrom(other);
  // The base copy accepts any source; the frame's own fields are copied only from another ZFRAME.
  const auto* source = dynamic_cast<ZFRAME*>(other);
  if (!source || source == this) return;
  std::copy(std::begin(source->m_pieces), std::end(source->m_pieces), m_pieces);
  m_pieceSize = source->m_pieceSize;
  m_width = source->m_width;
  m_height = source->m_height;
}

void ZFRAME::SetFrameSize(s32 width, s32 height) {
  if (width == m_width && height == m_height) return;
  m_width = width;
  m_height = height;
  Build();
}

u32 ZFRAME::TextureOfPiece(ZGEOM* piece) {
  if (ZWINPIC* picture = AsWinPic(piece)) return picture->GetSprite(0);
  ZPrimControlBase* prims = GetRendererPrimControl();
  const u32 primitive = piece && piece->GetNode() ? piece->GetNode()->GetPrimitive() : 0;
  return prims && primitive ? prims->FindMaterialId(primitive, "*") & ZPrimRecord::MaterialTextureMask : 0;
}

void ZFRAME::Build() {
  // The old sprites go first, so a frame that has lost its pieces ends up with none.
  FreeSprites();
  u32 textures[PieceCount] = {};
  bool anyPiece = false;
  for (int i = 0; i < PieceCount; ++i) {
    ZGEOM* piece = GeomOf(m_pieces[i]);
    if (!piece || !piece->GetNode()) continue;
    anyPiece = true;
    textures[i] = TextureOfPiece(piece);
    // The bound size is a half extent, so 4 gives a piece size of 8. If pieces differ in width,
    // the last one found decides for the whole frame.
    m_pieceSize = s32(piece->GetNode()->GetBoundSize().x * 2.0f);
  }
  // Without pieces, or of pieces without width, there is nothing to lay out (and nothing to divide by).
  if (!anyPiece || m_pieceSize <= 0) return;
  ZSpriteQuad* quads = ZSpriteSystem::AllocQuads(PieceCount);
  if (!quads) return;
  AdoptQuads(quads, PieceCount, false);
  const s32 width = s32(FrameScale * float(m_width)), height = m_height;
  const float inverse = 1.0f / float(m_pieceSize);
  for (int i = 0; i < PieceCount; ++i) {
    ZSpriteQuad& quad = m_quads[i];
    PlaceAxis(width, m_pieceSize, Places[i].signX, Places[i].stretchX, &quad.x, &quad.width);
    PlaceAxis(height, m_pieceSize, Places[i].signY, Places[i].stretchY, &quad.y, &quad.height);
    quad.z = 0.0f;
    // Texture coordinates count in piece sizes, so a stretched piece repeats its texture: width
    // 100 and piece size 8 give u from -0.0625 to 12.4375, a span of 12.5. Heights are divided by
    // the piece width too.
    quad.u0 = -0.5f * inverse;
    quad.v1 = -0.5f * inverse;
    quad.u1 = (quad.width - 0.5f) * inverse;
    quad.v0 = (quad.height - 0.5f) * inverse;
    quad.colour = m_colour;
  }
  GroupQuadsIntoSprites(textures, ResolveDrawMode());
  Invalidate();
  m_dirty = 1;
}

bool ZFRAME::Save(ZSaveGame* writer) {
  if (!ZWINOBJ::Save(writer)) return false;
  // The piece size is not written, because Build measures it from the pieces.
  writer->Write(m_width)->Write(m_height);
  for (u32 piece : m_pieces) writer->Write(piece);
  return true;
}

bool ZFRAME::Load(ZLoadGame* reader) {
  if (!ZWINOBJ::Load(reader)) return false;
  reader->Read(&m_width);
  reader->Read(&m_height);
  for (u32& piece : m_pieces) reader->Read(&piece);
  return !reader->HasFailed();
}
