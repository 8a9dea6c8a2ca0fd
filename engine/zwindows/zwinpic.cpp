/*
 * Builds a picture's quads and sprites from a packed resource, and builds them again from the
 * resource handle when a saved game is loaded. SetPicture is the path for both: it frees the old
 * sprites, has LayoutOf check the counts and ranges, and only then copies quads and makes sprites.
 * ReadProperties and LoadSprites call it first and apply the draw mode afterwards. The byte
 * offsets LayoutOf returns are the ones the later reads use.
 */
#include "engine/zwindows/zwinpic.h"

#include <cstring>
#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zwindows/zwinevent.h"

ZGEOM_CLASSINFO(ZWINPIC, "ZWINOBJ", WINTYPE_ZWINPIC, 0);

namespace {

u32 WordAt(const u8* data, u64 at) {
  u32 value;
  // Copying the bytes puts no alignment demand on the data; the caller must have checked that four
  // bytes lie at the offset.
  memcpy(&value, data + at, 4);
  return value;
}

// The parts of a picture resource, checked against its size; empty with the reason when refused.
struct PictureLayout {
  u32 quads = 0;
  u32 sprites = 0;
  u64 textureAt = 0;
  u64 recordAt = 0;
  const char* refused = nullptr;
};

PictureLayout LayoutOf(const ZSpriteResource& resource) {
  PictureLayout layout;
  const u64 size = resource.size;
  if (size < 4) return layout.refused = "its quad count does not fit its data", layout;
  layout.quads = WordAt(resource.data, 0);
  // The sums are made in 64 bits, so a huge count cannot wrap round and pass the size check. With
  // 2 quads the sprite count lies at 4 + 2 * 40 = 84 and the texture ids start at 88; with 1
  // sprite its record is at 92, so the data needs at least 100 bytes.
  const u64 spriteAt = 4 + u64(layout.quads) * sizeof(ZSpriteQuad);
  if (layout.quads > ZSpriteSystem::MaxQuads || spriteAt + 4 > size)
    return layout.refused = "its quads overrun its data", layout;
  layout.sprites = WordAt(resource.data, spriteAt);
  layout.textureAt = spriteAt + 4;
  layout.recordAt = layout.textureAt + u64(layout.sprites) * 4;
  if (layout.sprites > layout.quads || layout.recordAt + u64(layout.sprites) * 8 > size)
    return layout.refused = "its sprites overrun its data", layout;
  for (u32 i = 0; i < layout.sprites; ++i) {
    const u32 count = WordAt(resource.data, layout.recordAt + u64(i) * 8);
    const u32 first = WordAt(resource.data, layout.recordAt + u64(i) * 8 + 4);
    // Comparing with the quads left after the first one avoids a 32-bit wrap of first + count, and
    // the test before it keeps the subtraction from going below zero. With 10 quads, first 8 and
    // count 3 are refused because only 2 are left.
    if (first > layout.quads || count > layout.quads - first)
      return layout.refused = "a sprite reaches past its quads", layout;
    if (WordAt(resource.data, layout.textureAt + u64(i) * 4) >= ZSpriteSystem::TextureIdLimit)
      return layout.refused = "a sprite names a texture past the texture table", layout;
  }
  return layout;
}

// The first texture the picture's sprites name; 0 when they are all drawn untextured.
u32 FirstTexture(const ZSpriteResource& resource, const PictureLayout& layout) {
  for (u32 i = 0; i < layout.sprites; ++i)
    if (const u32 texture = WordAt(resource.data, layout.textureAt + u64(i) * 4)) return texture;
  return 0;
}

}  // namespace

ZWINPIC* AsWinPic(ZGEOM* geom) { return dynamic_cast<ZWINPIC*>(geom); }

void ZWINPIC::ReadProperties(DBLK* block) {
  ZWINOBJ::ReadProperties(block);
  s32 handle = 0;
  block->GetInts(&handle, 1);
  block->NextGroup();
  SetPicture(u32(handle));
  RefreshDrawMode();
  m_dirty = 1;
}

bool ZWINPIC::SetPicture(u32 handle) {
  FreeSprites();
  // Stored before the checks, so a save names the resource even when it was refused here.
  m_resource = handle;
  ZSpriteSystem* sprites = GetSpriteSystem();
  if (!sprites || !handle) return false;
  const ZSpriteResource resource = sprites->FindResource(handle);
  const PictureLayout layout = resource.data ? LayoutOf(resource) : PictureLayout{};
  const char* refused = resource.data ? layout.refused : "it does not lie inside the primitive buffer";
  if (refused) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Picture resource %u of ZWINPIC %s is refused: %s", handle,
                                    GetShownName(), refused);
    return false;
  }
  // A scene loading without its textures would show the picture untextured.
  if (ZEngineDataBase* database = EngineDataBase())
    database->NoteSceneTexture(FirstTexture(resource, layout), "picture resource %u of ZWINPIC %s", handle,
                               GetShownName());
  if (layout.quads == 0) return true;
  ZSpriteQuad* quads = ZSpriteSystem::AllocQuads(layout.quads);
  if (!quads) return false;
  memcpy(quads, resource.data + 4, size_t(layout.quads) * sizeof(ZSpriteQuad));
  AdoptQuads(quads, layout.quads, true);
  m_handles = ZSpriteSystem::AllocHandles(layout.sprites);
  m_records = ZSpriteSystem::AllocRecords(layout.sprites);
  if (layout.sprites && (!m_handles || !m_records)) return false;
  const u32 drawMode = ResolveDrawMode();
  for (u32 i = 0; i < layout.sprites; ++i) {
    m_records[i] = {WordAt(resource.data, layout.recordAt + u64(i) * 8),
                    WordAt(resource.data, layout.recordAt + u64(i) * 8 + 4)};
    m_handles[i] =
        AllocSprite(WordAt(resource.data, layout.textureAt + u64(i) * 4), drawMode, TextSpriteKind);
    // Raised only once record i and handle i are both written, so the count takes in no entry of
    // this loop that is still unset.
    m_spriteCount = i + 1;
  }
  Invalidate();
  return true;
}

void ZWINPIC::CopyFrom(ZGEOM* other) {
  ZWINOBJ::CopyFrom(other);
  if (ZWINPIC* source = AsWinPic(other)) m_resource = source->m_resource;
}

void ZWINPIC::SaveSprites(ZSaveGame* writer) {
  writer->Write(m_quadCount)->Write(m_spriteCount)->Write(m_resource);
}

// Reads in the order SaveSprites writes. The two counts are only stepped over, since SetPicture
// takes its own from the resource, and a failed read leaves the present picture untouched.
bool ZWINPIC::LoadSprites(ZLoadGame* reader) {
  u32 quads = 0, sprites = 0, handle = 0;
  reader->Read(&quads);
  reader->Read(&sprites);
  reader->Read(&handle);
  if (reader->HasFailed()) return false;
  SetPicture(handle);
  // SetPicture has just copied the quads with the resource's colours, so the object's own colour
  // has to be written into them again.
  RewriteQuadColours();
  // The cast turns alpha 255 into -1, which leaves bit 0 of the flags as it stands; alpha 128
  // becomes -128 and sets the bit.
  SetDrawMode(m_drawMode, s32(s8(m_alpha)));
  m_dirty = 1;
  return true;
}
