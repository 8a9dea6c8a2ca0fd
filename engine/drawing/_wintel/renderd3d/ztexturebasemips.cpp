// Building textures from 32-bit texels: rebuilding one texture from another, mip chains of 2x2
// averages, DXT compression of whole levels, and the Morton reordering of levels. Each operation
// allocates its temporary texels once and frees them before it returns.
#include <cstring>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zdxtcompress.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/system/zsyscom.h"

namespace {

// The channel-wise average of texels, rounded down.
u32 Average(const u32* texels, int count) {
  u32 result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    u32 sum = 0;
    for (int i = 0; i < count; ++i) sum += texels[i] >> shift & 0xFF;
    result |= (sum / u32(count)) << shift;
  }
  return result;
}

// The next level of a w x h level: each side halves while it is above 1. Each texel averages the
// 2x2 block it covers, or the pair along the side that halves when the other side is 1.
std::vector<u32> HalveLevel(const u32* texels, s32 w, s32 h, s32& nw, s32& nh) {
  nw = w > 1 ? w / 2 : w;
  nh = h > 1 ? h / 2 : h;
  std::vector<u32> next(size_t(nw) * size_t(nh));
  for (s32 y = 0; y < nh; ++y) {
    for (s32 x = 0; x < nw; ++x) {
      s32 sx = w > 1 ? 2 * x : 0;
      s32 sy = h > 1 ? 2 * y : 0;
      const u32* at = texels + size_t(sy) * size_t(w) + size_t(sx);
      u32 block[4] = {at[0], at[0], at[0], at[0]};
      int count = 1;
      if (w > 1 && h > 1) {
        block[1] = at[1];
        block[2] = at[w];
        block[3] = at[w + 1];
        count = 4;
      } else if (w > 1 || h > 1) {
        block[1] = w > 1 ? at[1] : at[w];
        count = 2;
      }
      next[size_t(y) * size_t(nw) + size_t(x)] = Average(block, count);
    }
  }
  return next;
}

bool PowerOfTwo(s32 side) { return side > 0 && (side & (side - 1)) == 0; }

// Position of the next coordinate in a Morton mask: the coordinate's bits scattered into the mask.
u32 NextInMask(u32 current, u32 mask) { return (current - mask) & mask; }

// Reorders a w x h level of texelBytes-byte texels into Morton order.
void SwizzleLevel(ZTextureLevel& level, size_t texelBytes) {
  u32 xMask = 0, yMask = 0, bit = 1;
  for (s32 threshold = 1;; threshold *= 2) {
    bool took = false;
    if (threshold < level.width) xMask |= bit, bit <<= 1, took = true;
    if (threshold < level.height) yMask |= bit, bit <<= 1, took = true;
    if (!took) break;
  }
  std::vector<u8> reordered(level.data.size());
  const u8* source = level.data.data();
  u32 yBits = 0;
  for (s32 y = 0; y < level.height; ++y, yBits = NextInMask(yBits, yMask)) {
    u32 xBits = 0;
    for (s32 x = 0; x < level.width; ++x, xBits = NextInMask(xBits, xMask), source += texelBytes)
      memcpy(&reordered[size_t(xBits | yBits) * texelBytes], source, texelBytes);
  }
  level.data = std::move(reordered);
}

}  // namespace

void ZTextureBase::CreateFrom(const ZTextureBase& source, bool withMips) {
  s32 width = source.GetWidth(), height = source.GetHeight();
  if (width <= 0 || height <= 0) return;
  m_width = width;
  m_height = height;
  int levels = MipLevelCount(width, height, withMips);
  SetLevelCount(levels);
  std::vector<u32> buffer(size_t(width) * size_t(height));
  if (levels > 1 && source.GetLevelCount() == levels) {
    s32 w = width, h = height;
    for (int level = 0; level < levels; ++level) {
      source.ReadRGBA(buffer.data(), 0, 0, w, h, w * 4, level);
      SetLevelFromRGBA(level, w, h, buffer.data());
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
    return;
  }
  source.ReadRGBA(buffer.data(), 0, 0, width, height, width * 4, 0);
  BuildMipChain(0, width, height, buffer.data());
}

void ZTextureBase::BuildMipChain(int level, s32 width, s32 height, const u32* texels) {
  std::vector<u32> current;
  for (;;) {
    SetLevelFromRGBA(level, width, height, texels);
    if (level + 1 >= GetLevelCount() || (width == 1 && height == 1)) return;
    s32 nw = 0, nh = 0;
    current = HalveLevel(texels, width, height, nw, nh);
    texels = current.data();
    width = nw;
    height = nh;
    ++level;
  }
}

void ZTextureDXT::SetLevelFromRGBA(int level, s32 width, s32 height, const u32* texels) {
  s32 blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
  std::vector<u8> blocks(LevelBytes(width, height));
  u8* out = blocks.data();
  for (s32 by = 0; by < blocksHigh; ++by) {
    for (s32 bx = 0; bx < blocksWide; ++bx, out += m_blockBytes) {
      u32 block[16];
      bool transparent = false;
      for (int i = 0; i < 16; ++i) {
        s32 x = bx * 4 + i % 4, y = by * 4 + i / 4;
        block[i] =
            texels[size_t(y < height ? y : height - 1) * size_t(width) + size_t(x < width ? x : width - 1)];
        transparent |= (block[i] >> 24) < 128;
      }
      if (m_blockBytes == 8)
        DXTCompressBlock(transparent, 4, 0, 0, block, out);
      else
        DXT3CompressBlock(false, 4, 0, 0, block, out);
    }
  }
  SetLevel(blocks.data(), u32(blocks.size()), width, height, level);
}

void ZTextureBase::Swizzle() {
  size_t texelBytes = TexelBytes();
  for (ZTextureLevel& level : m_levels) {
    if (!texelBytes || !PowerOfTwo(level.width) || !PowerOfTwo(level.height) ||
        level.data.size() < size_t(level.width) * size_t(level.height) * texelBytes) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: texture %s: a %dx%d level of this format cannot be swizzled\n",
                                      GetName(), int(level.width), int(level.height));
      continue;
    }
    SwizzleLevel(level, texelBytes);
  }
}
