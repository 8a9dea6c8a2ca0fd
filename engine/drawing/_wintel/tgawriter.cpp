// The TGA writer: the cropped 32-bit screenshot and the plain uncropped file it is written as.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "engine/drawing/_wintel/imagewriters.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/zstdlib/zlittleendian.h"

namespace {

// The pixel data starts right after these bytes, as the files carry neither an identification text
// nor a colour map.
constexpr int HeaderBytes = 18;
constexpr int MaxSide = 0xFFFF;    // the header keeps width and height in 16 bits
constexpr u8 TrueColourImage = 2;  // uncompressed, no colour map

// The smallest rectangle holding every non-empty pixel; the whole picture when all are empty.
struct CropBox {
  int left, top, right, bottom;  // right and bottom inclusive
};

// The box starts inside out, so the first non-empty pixel sets all four sides. A pixel is empty
// only when its whole 32-bit word is 0, so black with a nonzero alpha still counts. Pixels at
// (1,0) and (2,2) give left 1, top 0, right 2, bottom 2.
CropBox FindCropBox(const u32* pixels, int width, int height) {
  CropBox box = {width, height, -1, -1};
  for (int y = 0; y < height; ++y) {
    const u32* row = pixels + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      if (!row[x]) continue;
      if (x < box.left) box.left = x;
      if (x > box.right) box.right = x;
      if (y < box.top) box.top = y;
      // Rows are visited downwards, so the latest hit is always the lowest.
      box.bottom = y;
    }
  }
  // A right side still at -1 means that no pixel was found.
  if (box.right < 0) return {0, 0, width - 1, height - 1};
  return box;
}

void WriteHeader(u8* out, int width, int height, int bytesPerPixel) {
  // Clearing first matters: the fields not set below must be 0, including the descriptor that
  // makes WriteTGAFile store its rows bottom up.
  std::fill(out, out + HeaderBytes, u8(0));
  out[2] = TrueColourImage;
  StoreLE16(out + 12, u16(width));
  StoreLE16(out + 14, u16(height));
  out[16] = u8(bytesPerPixel * 8);
  // Byte 17, the image descriptor: origin at the lower left, no attribute bits.
}

// Logs the refusal itself, so callers just return false. The side limit keeps the 16-bit casts in
// WriteHeader from losing bits.
bool ValidPicture(const char* fileName, const void* pixels, int width, int height, int bytesPerPixel) {
  bool valid = fileName && pixels && width > 0 && height > 0 && width <= MaxSide && height <= MaxSide &&
               bytesPerPixel >= 1 && bytesPerPixel <= 4;
  if (!valid) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Cannot write a TGA file of %dx%d pixels of %d bytes to %s", width,
                                    height, bytesPerPixel, fileName ? fileName : "(no name)");
  }
  return valid;
}

}  // namespace

bool WriteTGAFile(const char* fileName, const void* pixels, int width, int height, int bytesPerPixel) {
  if (!ValidPicture(fileName, pixels, width, height, bytesPerPixel)) return false;
  size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
  size_t size = HeaderBytes + rowBytes * size_t(height);
  // WriteFile is given a 32-bit size, so a larger file is refused here and reported like a failed
  // allocation.
  std::unique_ptr<u8[]> file(size <= UINT32_MAX ? new (std::nothrow) u8[size] : nullptr);
  if (!file) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No memory for the %dx%d TGA file %s", width, height, fileName);
    return false;
  }
  WriteHeader(file.get(), width, height, bytesPerPixel);
  const u8* source = static_cast<const u8*>(pixels);
  u8* out = file.get() + HeaderBytes;
  // The last picture row goes first to match the lower-left origin: a height of 3 writes rows 2,
  // 1, 0.
  for (int y = height - 1; y >= 0; --y, out += rowBytes)
    std::copy_n(source + rowBytes * size_t(y), rowBytes, out);
  if (SysFile && SysFile->WriteFile(fileName, file.get(), u32(size))) return true;
  SysCom->SetSource(ZSRC)->Printf("ERROR: Could not write %s", fileName);
  return false;
}

bool WriteTGA(const char* fileName, const u32* pixels, int width, int height) {
  // The check has to precede the scan, which reads every pixel.
  if (!ValidPicture(fileName, pixels, width, height, 4)) return false;
  CropBox box = FindCropBox(pixels, width, height);
  // The sides are inclusive, so left 1 and right 2 make a width of 2.
  int boxWidth = box.right - box.left + 1, boxHeight = box.bottom - box.top + 1;
  std::unique_ptr<u32[]> cropped(new (std::nothrow) u32[size_t(boxWidth) * size_t(boxHeight)]);
  if (!cropped) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No memory for the %dx%d TGA file %s", boxWidth, boxHeight,
                                    fileName);
    return false;
  }
  for (int y = 0; y < boxHeight; ++y) {
    // The step between source rows is the full picture width, while the copy is packed to the box
    // width.
    const u32* row = pixels + size_t(box.top + y) * size_t(width) + size_t(box.left);
    std::copy_n(row, boxWidth, cropped.get() + size_t(y) * size_t(boxWidth));
  }
  return WriteTGAFile(fileName, cropped.get(), boxWidth, boxHeight, 4);
}
