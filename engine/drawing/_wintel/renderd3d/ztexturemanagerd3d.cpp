/*
 * Turns a scene's texture block into a table of entries and answers lookups by id. LoadTexture
 * empties the table and walks the block's slots; LoadOne makes a texture object of each record,
 * CreateDeviceTexture fills the entry from it, and ReadFrames adds the frame list of animated
 * ones. Entries are handed out through Touch, which raises m_touchedEnd, the bound up to which
 * ReleaseAll clears. CheckFormats fills m_formats, from which device formats are chosen, so it has
 * to run before textures are loaded.
 */
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/system/zsyscom.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/object.h"

using d3d8::Format;

namespace {

// Reads the little-endian word at offset when it lies within the block.
bool BlockWord(const u8* block, size_t size, size_t offset, u32& word) {
  // Testing offset against size first keeps the subtraction from wrapping. In a block of 10 bytes
  // offset 6 passes, while offset 7 leaves 3 bytes and fails.
  if (offset > size || size - offset < 4) return false;
  // The offset comes from the file and need not be a multiple of 4, so the word is copied, not
  // read through a u32 pointer.
  memcpy(&word, block + offset, 4);
  return true;
}

void BadBlock(size_t offset) {
  SysCom->SetSource(ZSRC)->Printf("ERROR: texture block: damaged at offset %zu\n", offset);
}

}  // namespace

void ZTextureEntry::Reset() {
  // The assignment below overwrites the pointer, so the entry's reference has to be given back
  // first.
  if (texture) texture->Release();
  *this = ZTextureEntry();
}

// The tag 0x44585431 gives "DXT1", 0x41420000 gives "AB", 0x00420000 gives ".B", and 0 gives an
// empty string.
const char* FourCCToText(u32 tag) {
  static char text[5];
  // Character i is byte 3 - i; the text stops where only zero bytes follow.
  int length = 4;
  while (length > 0 && ((tag >> (24 - 8 * (length - 1))) & 0xFF) == 0) --length;
  for (int i = 0; i < length; ++i) {
    auto c = char((tag >> (24 - 8 * i)) & 0xFF);
    // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
    text[i] = isalnum(static_cast<unsigned char>(c)) ? c : '.';
  }
  text[length] = 0;
  return text;
}

ZTextureManagerD3D::ZTextureManagerD3D(d3d8::Device* device)
    : m_device(device), m_entries(new ZTextureEntry[TableSize]) {
  d3d8::Caps caps;
  // If the query fails, both limits stay 0, which Fits takes as no limit.
  if (m_device && d3d8::Succeeded(m_device->GetDeviceCaps(&caps))) {
    m_maxWidth = caps.maxTextureWidth;
    m_maxHeight = caps.maxTextureHeight;
  }
}

ZTextureManagerD3D::~ZTextureManagerD3D() { ReleaseAll(); }

ZTextureEntry* ZTextureManagerD3D::OwnEntry(u32 id) {
  // The fold happens once: 2049 becomes 1, but 4096 becomes 2048, which is still past the table
  // and gives null.
  if (id >= TableSize) id -= TableSize;
  return id < TableSize ? &Touch(id) : nullptr;
}

ZTextureEntry& ZTextureManagerD3D::Touch(u32 id) {
  m_touchedEnd = std::max(m_touchedEnd, id + 1);
  return m_entries[id];
}

ZTextureEntry* ZTextureManagerD3D::GetEntry(u32 id, u32 frame) {
  ZTextureEntry* entry = OwnEntry(id);
  // With the list [2, 10, 11], frame 1 gives entry 11, and frame 2 is past the count and gives the
  // animated entry itself.
  if (!entry || !entry->frames || frame >= entry->frames[0]) return entry;
  u32 frameId = entry->frames[1 + frame];
  // Frame ids come from the file and are not folded; one past the table falls back to the animated
  // entry.
  return frameId < TableSize ? &Touch(frameId) : entry;
}

const char* ZTextureManagerD3D::GetName(u32 id) {
  ZTextureEntry* entry = OwnEntry(id);
  return entry && entry->name[0] ? entry->name : nullptr;
}

u32 ZTextureManagerD3D::GetListLength(u32 id) {
  ZTextureEntry* entry = OwnEntry(id);
  return entry && entry->frames ? entry->frames[0] : 0;
}

u32 ZTextureManagerD3D::GetMaterialIndex(u32 id) {
  ZTextureEntry* entry = OwnEntry(id);
  return entry ? entry->kind : 0;
}

void ZTextureManagerD3D::LoadTexture(const u8* block, size_t size) {
  ReleaseAll();
  u32 recordTable = 0, frameTable = 0;
  // The block opens with the offsets of the record table and the frame table. The old textures are
  // already gone here, so a null block leaves an empty table.
  if (!block || !BlockWord(block, size, 0, recordTable) || !BlockWord(block, size, 4, frameTable)) return;
  for (u32 slot = 0; slot < TableSize; ++slot) {
    u32 offset = 0;
    // A record table that runs past the block ends the load; entries filled from earlier slots
    // stay.
    if (!BlockWord(block, size, size_t(recordTable) + size_t(slot) * 4, offset))
      return BadBlock(size_t(recordTable));
    // Offset 0 marks an empty slot. The slot number is not the texture's id, which LoadOne takes
    // from the record.
    if (offset) LoadOne(block, size, offset, frameTable);
  }
}

void ZTextureManagerD3D::LoadOne(const u8* block, size_t size, u32 offset, u32 frameTable) {
  u32 tag = 0;
  if (!BlockWord(block, size, size_t(offset) + 4, tag)) return BadBlock(offset);
  std::unique_ptr<ZTextureBase> texture = MakeTextureOfTag(tag);
  if (!texture) {
    // A tag no reader knows is damage of the file, not a fault of ours: the record is skipped.
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: texture block: the record at offset %u has the unknown format %s; skipped\n", offset,
        FourCCToText(tag));
    return;
  }
  // The tag at offset + 4 was read, so start is at most size and the length passed below cannot
  // wrap.
  size_t start = size_t(offset) + 8;
  if (!texture->ReadRecord(block + start, size - start, false, "texture block")) return;
  u32 id = texture->GetIndex();
  if (id < 1 || id >= TableSize) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: texture %s has id %u outside 1-2047; skipped\n",
                                    texture->GetName(), id);
    return;
  }
  ZTextureEntry* entry = &Touch(id);
  CreateDeviceTexture(texture.get(), entry);
  // The frame list is set last because CreateDeviceTexture resets the entry and would drop it.
  if (texture->GetFlags() & TEXFLAG_ANIMATED) entry->frames = ReadFrames(block, size, frameTable, id);
}

std::unique_ptr<u32[]> ZTextureManagerD3D::ReadFrames(const u8* block, size_t size, u32 frameTable, u32 id) {
  u32 at = 0, count = 0;
  // The word at `at` was read, so at least 4 bytes remain and the quotient is at least 1 before 1
  // is taken off for the count word. With 16 bytes left, count may be 3 at most.
  if (!BlockWord(block, size, size_t(frameTable) + size_t(id) * 4, at) ||
      !BlockWord(block, size, at, count) || count > (size - at) / 4 - 1) {
    BadBlock(size_t(frameTable) + size_t(id) * 4);
    return nullptr;
  }
  std::unique_ptr<u32[]> frames(new u32[size_t(count) + 1]);
  // The loop includes i == count because word 0 is the count itself, which GetEntry and
  // GetListLength read from frames[0].
  for (u32 i = 0; i <= count; ++i) BlockWord(block, size, size_t(at) + size_t(i) * 4, frames[i]);
  return frames;
}

void ZTextureManagerD3D::ReleaseAll() {
  for (u32 id = 0; id < m_touchedEnd; ++id) m_entries[id].Reset();
  m_touchedEnd = 0;
}

u32 ZTextureManagerD3D::AllocEntry() {
  for (u32 id = 1; id < TableSize; ++id) {
    // Read directly, not through Touch, so that the search does not raise m_touchedEnd. The
    // reserved mark keeps the id taken until CreateDeviceTexture resets the entry, after which its
    // texture does.
    ZTextureEntry& entry = m_entries[id];
    if (entry.texture || entry.reserved) continue;
    Touch(id).reserved = true;
    return id;
  }
  return 0;
}

void ZTextureManagerD3D::CheckFormats(Format adapterFormat) {
  // Cleared first, so a failed query leaves formats as Unknown, not those of an earlier display
  // format.
  m_formats = Formats();
  d3d8::Object* object = nullptr;
  if (!m_device || d3d8::Failed(m_device->GetDirect3D(&object))) return;
  d3d8::Caps caps;
  m_device->GetDeviceCaps(&caps);
  auto offered = [&](Format format) {
    return d3d8::Succeeded(object->CheckDeviceFormat(caps.adapterOrdinal, d3d8::DeviceType::Hal,
                                                     adapterFormat, 0, d3d8::ResourceType::Texture, format));
  };
  auto found = [&](Format format) { return offered(format) ? format : Format::Unknown; };
  m_formats.dxt1 = found(Format::Dxt1);
  m_formats.dxt3 = found(Format::Dxt3);
  m_formats.argb1555 = found(Format::A1R5G5B5);
  m_formats.argb4444 = found(Format::A4R4G4B4);
  m_formats.argb32 = offered(Format::A8R8G8B8) ? Format::A8R8G8B8 : m_formats.argb1555;
  // The first format offered wins, so the two with a luminance channel come before V8U8.
  for (Format bump : {Format::X8L8V8U8, Format::L6V5U5, Format::V8U8}) {
    if (!offered(bump)) continue;
    m_formats.bump = bump;
    break;
  }
  object->Release();
}

bool ZTextureManagerD3D::SupportsBumpLuminance() const {
  return m_formats.bump == Format::L6V5U5 || m_formats.bump == Format::X8L8V8U8;
}
