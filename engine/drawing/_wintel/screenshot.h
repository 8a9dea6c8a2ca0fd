// Screenshot files of a frame the device layer read back as 32-bit pixels (blue, green, red, alpha
// in memory, rows top down without padding): a name ending in ".tga", in any case, gives a TGA file
// cropped to the picture's non-empty part, any other name a JPEG of quality 75.
#pragma once

#include "engine/zstdlib/ztypes.h"

// Writes the pixels as a JPEG file at the path and logs "FileSize = %d"; the alpha byte is dropped.
// False (logged) when the picture cannot be compressed or the file cannot be written; no file is
// written then.
bool SaveScreenshotJPEG(const char* path, const u32* pixels, int width, int height);
// WriteTGA for a name longer than four characters ending in ".tga", else SaveScreenshotJPEG.
bool SaveScreenshotFile(const char* path, const u32* pixels, int width, int height);
