// Making device textures from texture objects: the entry's fields, the choice of device format
// from the texture's format and flags, the adapter and the renderer's switches, the levels left
// out, and filling each kept level (blocks copied, texels converted, or heights turned to slopes).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zbumpconvert.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "engine/system/zsyscom.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/formatinfo.h"
#include "platform/d3d8/texture.h"

using d3d8::Format;

namespace {

constexpr int MaxTextureResolution = 3;

// A format's channel masks and bits per pixel for CopyLevelToSurface.
struct PixelLayout {
  u32 red, green, blue, alpha;
  s32 bits;
};

// CreateExpandedTexture can end up with A1R5G5B5 in place of a 32-bit format, so the layout has to
// come from the format really chosen. A format without a case of its own is treated as 32-bit.
PixelLayout LayoutOf(Format format) {
  switch (format) {
    case Format::A1R5G5B5:
      return {0x7C00, 0x3E0, 0x1F, 0x8000, 16};
    case Format::A4R4G4B4:
      return {0xF00, 0xF0, 0xF, 0xF000, 16};
    default:
      return {0xFF0000, 0xFF00, 0xFF, 0xFF000000, 32};
  }
}

// The surface that converts a width x height level into memory of this layout.
ZTextureSurface SurfaceOf(const PixelLayout& layout, s32 width, s32 height, s32 pitch, void* memory) {
  ZTextureSurface surface;
  surface.width = width;
  surface.height = height;
  surface.pitch = pitch;
  surface.redMask = layout.red;
  surface.greenMask = layout.green;
  surface.blueMask = layout.blue;
  surface.alphaMask = layout.alpha;
  surface.bitsPerPixel = layout.bits;
  surface.memory = memory;
  return surface;
}

// The name as an entry keeps it: its last NameSize - 1 characters when it is longer.
void CopyEntryName(char (&out)[ZTextureEntry::NameSize], const char* name) {
  size_t length = strlen(name);
  // One character is left for the terminating zero. With a NameSize of 8, "maps/wall01" would be
  // kept as "/wall01".
  size_t keep = ZTextureEntry::NameSize - 1;
  const char* from = length > keep ? name + (length - keep) : name;
  snprintf(out, sizeof out, "%s", from);
}

// Copies rows of rowBytes bytes, packed in source, into locked memory rows pitch bytes apart.
void CopyRows(const d3d8::LockedRect& locked, const u8* source, size_t rowBytes, u32 rows) {
  auto* row = static_cast<u8*>(locked.bits);
  // The device's pitch can be larger than rowBytes, so each side advances by its own step and one
  // copy of the whole level would shear the picture. For compressed formats a row is a row of
  // blocks.
  for (u32 y = 0; y < rows; ++y, row += locked.pitch, source += rowBytes) memcpy(row, source, rowBytes);
}

// Locks each of the device texture's levels in turn and lets fill write it.
void FillLevels(d3d8::Texture* made,
                const std::function<void(u32, const d3d8::LockedRect&, u32, u32)>& fill) {
  // The level given to fill counts from the first kept level, so callers add their skip to find
  // the source level. A level that cannot be described or locked is passed over, and the others
  // are still filled.
  for (u32 level = 0; level < made->GetLevelCount(); ++level) {
    d3d8::LockedRect locked;
    d3d8::SurfaceDesc desc;
    if (d3d8::Failed(made->GetLevelDesc(level, &desc)) ||
        d3d8::Failed(made->LockRect(level, &locked, nullptr, 0)))
      continue;
    fill(level, locked, desc.width, desc.height);
    made->UnlockRect(level);
  }
}

bool Fits(const ZTextureLevel& level, u32 maxWidth, u32 maxHeight) {
  // A maximum width of 0 means the limits are unknown, and then every level fits; compared as a
  // real limit it would turn all of them away.
  return !maxWidth || (u32(level.width) <= maxWidth && u32(level.height) <= maxHeight);
}

}  // namespace

int ZTextureManagerD3D::TextureResolution() const {
  // The cast gives null when the system interface is of another kind or not there, and then no
  // levels are dropped.
  auto* system = dynamic_cast<ZSysInterfaceWintel*>(SysInterface);
  return system ? system->GetWintelSettings().textureResolution : 0;
}

bool ZTextureManagerD3D::DXTDisabled() const {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer && renderer->GetOption(RENDEROPT_DISABLE_DXT);
}

bool ZTextureManagerD3D::EMBMDisabled() const {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer && renderer->GetOption(RENDEROPT_DISABLE_EMBM);
}

int ZTextureManagerD3D::LevelsToSkip(const ZTextureBase* texture) const {
  int skip = std::clamp(TextureResolution(), 0, MaxTextureResolution);
  // With the option at 3, a texture of 9 levels drops 3 and one of 2 levels drops 1. A texture
  // with one level, or none, gives 0, as the outer max catches the negative count.
  return std::max(0, std::min(skip, texture->GetLevelCount() - 1));
}

d3d8::Texture* ZTextureManagerD3D::CreateDeviceTexture(ZTextureBase* texture, ZTextureEntry* entry) {
  if (!Z_CHECK(texture && entry)) return nullptr;
  // Gives back the entry's earlier device texture and clears its frame list and reserved mark, so
  // whatever the entry should keep has to be set after this call.
  entry->Reset();
  entry->id = u16(texture->GetIndex());
  // Only the low byte of the header word is kept: 0x105 becomes 5.
  entry->kind = u8(texture->GetHeaderWord5());
  entry->sourceWords[0] = 3;
  entry->sourceWords[1] = 0;
  CopyEntryName(entry->name, texture->GetName());
  entry->width = u16(texture->GetWidth());
  entry->height = u16(texture->GetHeight());
  u32 tag = texture->GetType();
  // Blocks can be kept only if the adapter offers the very format of the texture; DXT3 being
  // offered does not help a DXT1 texture.
  bool compressed = !DXTDisabled() && ((tag == TEXTAG_DXT1 && m_formats.dxt1 != Format::Unknown) ||
                                       (tag == TEXTAG_DXT3 && m_formats.dxt3 != Format::Unknown));
  // Tested before compression, so a DXT texture flagged as bump is never uploaded as blocks: its
  // heights must be read as texels to make slopes. Without a bump format, or with bump mapping
  // off, it is shown as an ordinary expanded picture.
  if ((texture->GetFlags() & TEXFLAG_BUMP) || tag == TEXTAG_EMBM) {
    bool bump = m_formats.bump != Format::Unknown && !EMBMDisabled();
    entry->texture = bump ? CreateBumpTexture(texture) : CreateExpandedTexture(texture);
  } else if (compressed) {
    entry->texture = CreateCompressedTexture(texture);
  } else if (tag == TEXTAG_DXT1 || tag == TEXTAG_DXT3 || tag == TEXTAG_PALN || tag == TEXTAG_RGBA) {
    // DXT textures arrive here when their format is not offered or is switched off. A tag outside
    // these four leaves the entry with its name and sizes but a null texture.
    entry->texture = CreateExpandedTexture(texture);
  } else {
    SysCom->SetSource(ZSRC)->Printf("WARNING: %s uses unsupported texture format %s\n", texture->GetName(),
                                    FourCCToText(tag));
  }
  return entry->texture;
}

d3d8::Texture* ZTextureManagerD3D::MakeDeviceTexture(const ZTextureBase* texture, int skip, Format format,
                                                     s32 minSide) {
  // Nine levels with skip 2 make a device texture of 7 levels, sized by level 2: 64 x 64 for a 256
  // x 256 texture. If skip leaves no level, top is null and the error below is logged.
  int levels = texture->GetLevelCount() - skip;
  const ZTextureLevel* top = levels > 0 ? &texture->GetLevel(skip) : nullptr;
  d3d8::Texture* made = nullptr;
  if (!top || !m_device ||
      d3d8::Failed(m_device->CreateTexture(u32(std::max(top->width, minSide)),
                                           u32(std::max(top->height, minSide)), u32(levels), 0, format,
                                           d3d8::Pool::Managed, &made))) {
    // The size logged is that of the whole texture, not of the first kept level that was asked
    // for.
    SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to create texture %s (%dx%d)\n", texture->GetName(),
                                    int(texture->GetWidth()), int(texture->GetHeight()));
    return nullptr;
  }
  return made;
}

d3d8::Texture* ZTextureManagerD3D::CreateCompressedTexture(ZTextureBase* texture) {
  int skip = LevelsToSkip(texture);
  Format format = texture->GetType() == TEXTAG_DXT1 ? m_formats.dxt1 : m_formats.dxt3;
  // DXT stores blocks of 4 x 4 texels, so each side is raised to at least 4: a 2 x 2 top level is
  // created as 4 x 4, which is still one block.
  d3d8::Texture* made = MakeDeviceTexture(texture, skip, format, 4);
  if (!made) return nullptr;
  FillLevels(made, [&](u32 level, const d3d8::LockedRect& locked, u32 width, u32 height) {
    const ZTextureLevel& source = texture->GetLevel(skip + int(level));
    // Pitch and rows count blocks here: a 64 x 64 DXT1 level has 16 rows of 16 blocks at 8 bytes,
    // so rowBytes is 128.
    size_t rowBytes = d3d8::FormatPitch(format, width);
    u32 rows = d3d8::FormatRows(format, height);
    // The stored blocks are the device's layout; a level holding fewer blocks copies what it has.
    rows = std::min<u32>(rows, rowBytes ? u32(source.data.size() / rowBytes) : 0);
    CopyRows(locked, source.data.data(), rowBytes, rows);
  });
  return made;
}

d3d8::Texture* ZTextureManagerD3D::CreateExpandedTexture(ZTextureBase* texture) {
  Format format = m_formats.argb32;
  // DXT1 carries at most one bit of alpha and DXT3 four bits, which the 1555 and 4444 layouts can
  // hold. Other types, or a missing 16-bit format, stay with argb32.
  if (texture->GetType() == TEXTAG_DXT1 && m_formats.argb1555 != Format::Unknown) format = m_formats.argb1555;
  if (texture->GetType() == TEXTAG_DXT3 && m_formats.argb4444 != Format::Unknown) format = m_formats.argb4444;
  if (format == Format::Unknown) format = m_formats.argb32;
  int skip = LevelsToSkip(texture);
  // Declared out here because texture may point at it until the last level is filled; freed
  // earlier, the fill below would read a dead object.
  std::unique_ptr<ZTextureRGBA> chain;
  // A single level has no smaller one to fall back on, so a chain is built first. With a limit of
  // 2048, one 4096 x 4096 level gets its mips, the loop below moves skip from 0 to 1, and the
  // device texture is 2048 x 2048.
  if (texture->GetLevelCount() == 1 && !Fits(texture->GetLevel(0), m_maxWidth, m_maxHeight)) {
    chain = std::make_unique<ZTextureRGBA>();
    chain->SetName(texture->GetName());
    chain->CreateFrom(*texture, true);
    texture = chain.get();
  }
  // Stops at the last level even if that does not fit, so at least one level is left to create.
  while (skip < texture->GetLevelCount() - 1 && !Fits(texture->GetLevel(skip), m_maxWidth, m_maxHeight))
    ++skip;
  d3d8::Texture* made = MakeDeviceTexture(texture, skip, format, 1);
  if (!made) return nullptr;
  PixelLayout layout = LayoutOf(format);
  FillLevels(made, [&](u32 level, const d3d8::LockedRect& locked, u32 width, u32 height) {
    const ZTextureLevel& source = texture->GetLevel(skip + int(level));
    // The smaller of both sizes is used, so the conversion neither reads past the source level nor
    // writes past the locked one.
    texture->CopyLevelToSurface(
        SurfaceOf(layout, std::min<s32>(source.width, s32(width)), std::min<s32>(source.height, s32(height)),
                  locked.pitch, locked.bits),
        skip + int(level));
  });
  return made;
}

d3d8::Texture* ZTextureManagerD3D::CreateBumpTexture(ZTextureBase* texture) {
  int skip = LevelsToSkip(texture);
  Format format = m_formats.bump;
  d3d8::Texture* made = MakeDeviceTexture(texture, skip, format, 1);
  if (!made) return nullptr;
  // X8L8V8U8 takes 4 bytes a pixel; L6V5U5 and V8U8 take 2.
  size_t bumpBytes = format == Format::X8L8V8U8 ? 4 : 2;
  FillLevels(made, [&](u32 level, const d3d8::LockedRect& locked, u32 width, u32 height) {
    const ZTextureLevel& source = texture->GetLevel(skip + int(level));
    s32 w = std::min<s32>(source.width, s32(width)), h = std::min<s32>(source.height, s32(height));
    // The level goes through two packed buffers: 32-bit texels first, then bump pixels made from
    // them. A 64 x 64 level in V8U8 uses 4096 words and 8192 bytes, copied as 64 rows of 128
    // bytes.
    std::vector<u32> pixels(size_t(w) * size_t(h));
    std::vector<u8> bumps(pixels.size() * bumpBytes);
    texture->CopyLevelToSurface(SurfaceOf(LayoutOf(Format::A8R8G8B8), w, h, w * 4, pixels.data()),
                                skip + int(level));
    ConvertHeightToBump(bumps.data(), pixels.data(), w, h, format);
    // The bump rows are packed while the locked rows lie a pitch apart, so they are copied one by
    // one.
    CopyRows(locked, bumps.data(), size_t(w) * bumpBytes, u32(h));
  });
  return made;
}

void ZTextureManagerD3D::UpdateDeviceTexture(ZTextureBase* texture, ZTextureEntry* entry) {
  // An entry whose texture could not be created has a null pointer and is left alone.
  if (!texture || !entry || !entry->texture || texture->GetLevelCount() < 1) return;
  d3d8::LockedRect locked;
  if (d3d8::Failed(entry->texture->LockRect(0, &locked, nullptr, 0))) return;
  d3d8::SurfaceDesc desc;
  entry->texture->GetLevelDesc(0, &desc);
  const ZTextureLevel& source = texture->GetLevel(0);
  // The 32-bit layout is fixed here and not taken from the device texture's format, so the caller
  // must pass an entry with 32-bit pixels. Only level 0 is written; smaller levels keep their old
  // picture.
  texture->CopyLevelToSurface(
      SurfaceOf(LayoutOf(Format::A8R8G8B8), std::min<s32>(source.width, s32(desc.width)),
                std::min<s32>(source.height, s32(desc.height)), locked.pitch, locked.bits),
      0);
  entry->texture->UnlockRect(0);
}
