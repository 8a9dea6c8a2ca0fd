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

// A rectangle of screen pixels: its top-left corner and size.
struct ZScreenArea {
  int left, top, width, height;
};
// The part of the window's area that lies on a screen of screenWidth x screenHeight pixels; width
// and height are 0 when none does. A window partly off the screen gives only its visible part.
ZScreenArea ClipToScreen(const ZScreenArea& window, int screenWidth, int screenHeight);
// Copies the area out of a picture of 32-bit pixels whose rows lie pitch bytes apart, into
// area.width x area.height pixels without padding, top row first. The area must lie on the picture.
void CopyScreenArea(const u8* picture, int pitch, const ZScreenArea& area, u32* out);
