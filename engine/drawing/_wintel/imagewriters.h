// The renderer's image output: an uncompressed Truevision TGA writer that crops a 32-bit picture to
// its non-empty part, and JPEG compression of 24-bit RGB pixels into a caller's memory buffer over
// libjpeg. The JPEG entry and its memory destination are exported by the program under their own
// names, for tools that load the executable.
//
// A compressed stream never runs past its buffer: a stream that does not fit stops the compression,
// which then answers 0 bytes. Pictures have rows top to bottom without padding.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct jpeg_compress_struct;

// The JPEG quality of screenshots.
constexpr int ScreenshotJpegQuality = 75;

// Writes the width x height 32-bit pixels (a pixel is empty when its value is 0) cut to the smallest
// rectangle that holds every non-empty pixel, the whole picture when all are empty, as a 32-bit TGA
// file; the bytes of each pixel go out as they lie in memory. False (logged) for a picture without
// pixels or larger than 65535 either way, and when the file cannot be written.
bool WriteTGA(const char* fileName, const u32* pixels, int width, int height);
// Writes width x height pixels of bytesPerPixel (1 to 4) bytes uncropped as a TGA file of that many
// bits per pixel x 8: the 18-byte header, then the rows from the bottom up. Fails as WriteTGA.
bool WriteTGAFile(const char* fileName, const void* pixels, int width, int height, int bytesPerPixel);

// Compresses width x height RGB pixels (red, green, blue bytes) at the quality into the buffer.
// Answers the size of the stream, 0 when libjpeg refuses the picture or the stream does not fit;
// bufferTooSmall (when not null) then tells whether it was the buffer's size.
u32 CompressJPEGToMemory(int width, int height, const u8* pixels, int quality, u8* buffer, u32 bufferSize,
                         bool* bufferTooSmall);

extern "C" {
// CompressJPEGToMemory, logging why nothing was written.
u32 WriteJPEGToMemoryRGB(int width, int height, const u8* pixels, int quality, u8* buffer, u32 bufferSize);
// Makes the compressor write into the buffer; the destination record is taken once from the
// compressor's permanent pool. A stream that would run past the buffer is the libjpeg error
// JERR_BUFFER_SIZE, handled by the compressor's error manager.
void jpeg_memory_dest(jpeg_compress_struct* cinfo, u8* buffer, u32 bufferSize);
}
