// JPEG compression into memory over libjpeg. libjpeg reports errors by calling its error manager,
// which must not return: ours jumps back to the compression's start, so a refused picture or a full
// buffer ends that compression with 0 bytes instead of ending the program. Only C frames lie
// between the jump and its target.
#include <csetjmp>
#include <cstdio>

#include "engine/drawing/_wintel/imagewriters.h"
#include "engine/system/zsyscom.h"

// jpeglib.h needs FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

// The memory destination: libjpeg's fields first, then the buffer and the bytes written.
struct MemoryDestination {
  jpeg_destination_mgr pub;
  JOCTET* buffer;
  u32 size;
  u32 written;
};

MemoryDestination* DestinationOf(j_compress_ptr cinfo) {
  return reinterpret_cast<MemoryDestination*>(cinfo->dest);
}

void InitDestination(j_compress_ptr cinfo) {
  MemoryDestination* dest = DestinationOf(cinfo);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = dest->size;
  dest->written = 0;
}

// The buffer is full and more is to come: the stream does not fit.
boolean BufferFull(j_compress_ptr cinfo) {
  ERREXIT(cinfo, JERR_BUFFER_SIZE);
  return FALSE;
}

void TermDestination(j_compress_ptr cinfo) {
  MemoryDestination* dest = DestinationOf(cinfo);
  dest->written = dest->size - u32(dest->pub.free_in_buffer);
}

// An error manager that returns to the compression's start.
struct ErrorTrap {
  jpeg_error_mgr pub;
  std::jmp_buf start;
};

void LogJpegMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  SysCom->SetSource(ZSRC)->Printf("ERROR: JPEG: %s", text);
}

[[noreturn]] void TrapError(j_common_ptr cinfo) {
  // A full buffer is the caller's to report; anything else is libjpeg's word on the picture.
  if (cinfo->err->msg_code != JERR_BUFFER_SIZE) LogJpegMessage(cinfo);
  std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->start, 1);
}

// Warnings are logged, not printed to standard error.
void LogWarning(j_common_ptr cinfo, int level) {
  if (level < 0) LogJpegMessage(cinfo);
}

// The compression itself, top row first; runs inside the error trap.
void Compress(j_compress_ptr cinfo, int width, int height, const u8* pixels, int quality, u8* buffer,
              u32 bufferSize) {
  cinfo->image_width = JDIMENSION(width);
  cinfo->image_height = JDIMENSION(height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_memory_dest(cinfo, buffer, bufferSize);
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  for (int row = 0; row < height; ++row) {
    // libjpeg only reads the rows it is given.
    JSAMPROW line = const_cast<JSAMPROW>(pixels + size_t(width) * size_t(row) * 3);
    jpeg_write_scanlines(cinfo, &line, 1);
  }
  jpeg_finish_compress(cinfo);
}

}  // namespace

u32 CompressJPEGToMemory(int width, int height, const u8* pixels, int quality, u8* buffer, u32 bufferSize,
                         bool* bufferTooSmall) {
  if (bufferTooSmall) *bufferTooSmall = false;
  if (!pixels || !buffer) return 0;
  jpeg_compress_struct cinfo = {};
  ErrorTrap trap;
  cinfo.err = jpeg_std_error(&trap.pub);
  trap.pub.error_exit = TrapError;
  trap.pub.emit_message = LogWarning;
  if (setjmp(trap.start)) {
    if (bufferTooSmall) *bufferTooSmall = trap.pub.msg_code == JERR_BUFFER_SIZE;
    jpeg_destroy_compress(&cinfo);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  Compress(&cinfo, width, height, pixels, quality, buffer, bufferSize);
  u32 written = DestinationOf(&cinfo)->written;
  jpeg_destroy_compress(&cinfo);
  return written;
}

extern "C" u32 WriteJPEGToMemoryRGB(int width, int height, const u8* pixels, int quality, u8* buffer,
                                    u32 bufferSize) {
  bool tooSmall = false;
  u32 written = CompressJPEGToMemory(width, height, pixels, quality, buffer, bufferSize, &tooSmall);
  if (tooSmall) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The JPEG of %dx%d pixels does not fit its buffer of %u bytes",
                                    width, height, bufferSize);
  }
  return written;
}

extern "C" void jpeg_memory_dest(jpeg_compress_struct* cinfo, u8* buffer, u32 bufferSize) {
  if (!cinfo->dest) {
    cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemoryDestination)));
  } else if (cinfo->dest->init_destination != InitDestination) {
    // Another kind of destination has a record of another size.
    ERREXIT(cinfo, JERR_BUFFER_SIZE);
  }
  MemoryDestination* dest = DestinationOf(cinfo);
  dest->pub.init_destination = InitDestination;
  dest->pub.empty_output_buffer = BufferFull;
  dest->pub.term_destination = TermDestination;
  dest->buffer = buffer;
  dest->size = bufferSize;
  dest->written = 0;
}
