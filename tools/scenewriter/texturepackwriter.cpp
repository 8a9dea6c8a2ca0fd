/*
 * Grows the texture part in one byte vector whose header and tables are reserved as zeros from the
 * start, so record offsets are final at once. Part sets the size on a copy, which lets Add
 * continue after it.
 */
#include "tools/scenewriter/texturepackwriter.h"

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/zstdlib/zlittleendian.h"

namespace {

constexpr u32 Slots = ZTextureManagerD3D::TableSize;
constexpr u32 HeaderBytes = 12;
constexpr u32 RecordTable = HeaderBytes;
constexpr u32 FrameTable = RecordTable + Slots * 4;

}  // namespace

TexturePackWriter::TexturePackWriter() : m_bytes(FrameTable + Slots * 4, 0) {
  PutWord(0, RecordTable);
  PutWord(4, FrameTable);
}

void TexturePackWriter::PutWord(size_t at, u32 word) { StoreLE32(&m_bytes[at], word); }

void TexturePackWriter::Add(const ZTextureBase& texture) {
  // With the slots used up, further textures are dropped without notice.
  if (m_slots >= Slots) return;
  PutWord(RecordTable + m_slots++ * 4, u32(m_bytes.size()));
  size_t at = m_bytes.size();
  m_bytes.resize(at + 8 + texture.GetRecordSize());
  PutWord(at, 0);
  PutWord(at + 4, texture.GetType());
  texture.WriteRecord(m_bytes.data() + at + 8, false);
  // Pads with zeros so that the next record starts at a multiple of 4.
  m_bytes.resize((m_bytes.size() + 3) & ~size_t(3));
}

std::vector<u8> TexturePackWriter::Part() const {
  std::vector<u8> part = m_bytes;
  StoreLE32(&part[8], u32(part.size()));
  return part;
}
