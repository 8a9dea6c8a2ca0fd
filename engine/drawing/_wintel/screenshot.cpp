#include "engine/drawing/_wintel/screenshot.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "engine/drawing/_wintel/imagewriters.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/zstdlib/zstring.h"

namespace {

// A stream larger than the raw picture is rare (tiny pictures, where the tables outweigh the
// pixels): the buffer grows a few times before the picture counts as one that cannot be written.
constexpr int BufferGrowths = 4;
constexpr size_t MinBufferBytes = 4096;

// Red, green, blue: the third, second and first byte of each pixel.
std::unique_ptr<u8[]> RgbFromPixels(const u32* pixels, size_t count) {
  std::unique_ptr<u8[]> rgb(new (std::nothrow) u8[count * 3]);
  if (!rgb) return rgb;
  const u8* source = reinterpret_cast<const u8*>(pixels);
  for (size_t i = 0; i < count; ++i) {
    rgb[i * 3 + 0] = source[i * 4 + 2];
    rgb[i * 3 + 1] = source[i * 4 + 1];
    rgb[i * 3 + 2] = source[i * 4 + 0];
  }
  return rgb;
}

// The JPEG of the picture in a buffer of its own; null when it cannot be made.
std::unique_ptr<u8[]> CompressPicture(const u8* rgb, int width, int height, u32* written) {
  size_t size = size_t(width) * size_t(height) * 3;
  if (size < MinBufferBytes) size = MinBufferBytes;
  for (int attempt = 0; attempt <= BufferGrowths && size <= UINT32_MAX; ++attempt, size *= 2) {
    std::unique_ptr<u8[]> buffer(new (std::nothrow) u8[size]);
    if (!buffer) break;
    bool tooSmall = false;
    *written =
        CompressJPEGToMemory(width, height, rgb, ScreenshotJpegQuality, buffer.get(), u32(size), &tooSmall);
    if (*written) return buffer;
    if (!tooSmall) break;
  }
  return nullptr;
}

}  // namespace

bool SaveScreenshotJPEG(const char* path, const u32* pixels, int width, int height) {
  if (!path || !pixels || width <= 0 || height <= 0) return false;
  std::unique_ptr<u8[]> rgb = RgbFromPixels(pixels, size_t(width) * size_t(height));
  u32 written = 0;
  std::unique_ptr<u8[]> jpeg = rgb ? CompressPicture(rgb.get(), width, height, &written) : nullptr;
  if (!jpeg) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Could not compress the %dx%d screenshot %s", width, height, path);
    return false;
  }
  if (!SysFile || !SysFile->WriteFile(path, jpeg.get(), written)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Could not write %s", path);
    return false;
  }
  SysCom->SetSource(ZSRC)->Printf("FileSize = %d", int(written));
  return true;
}

bool SaveScreenshotFile(const char* path, const u32* pixels, int width, int height) {
  size_t length = path ? strlen(path) : 0;
  if (length > 4 && StrCmpNoCase(path + length - 4, ".tga") == 0)
    return WriteTGA(path, pixels, width, height);
  return SaveScreenshotJPEG(path, pixels, width, height);
}

ZScreenArea ClipToScreen(const ZScreenArea& window, int screenWidth, int screenHeight) {
  // 64-bit sums: a window far off the screen must not wrap back onto it.
  s64 left = std::max<s64>(window.left, 0), top = std::max<s64>(window.top, 0);
  s64 right = std::min<s64>(s64(window.left) + window.width, screenWidth);
  s64 bottom = std::min<s64>(s64(window.top) + window.height, screenHeight);
  if (right <= left || bottom <= top) return {int(left), int(top), 0, 0};
  return {int(left), int(top), int(right - left), int(bottom - top)};
}

void CopyScreenArea(const u8* picture, int pitch, const ZScreenArea& area, u32* out) {
  for (int row = 0; row < area.height; ++row) {
    const u8* source = picture + size_t(area.top + row) * size_t(pitch) + size_t(area.left) * 4;
    memcpy(out + size_t(row) * size_t(area.width), source, size_t(area.width) * 4);
  }
}
