// FFmpeg's libraries, loaded the first time a movie is opened rather than linked: few runs of the
// program play a movie, and the libraries with their own dependencies would otherwise be loaded,
// relocated and (in sanitized builds) scanned at every start. The movie code reaches them through
// one process-wide table of the entry points it calls, looked up by name. A library that cannot be
// loaded, or lacks any of the entry points, fails the load with the reason as the thread's last movie
// error and leaves the table empty, so nothing ever calls through a null entry.
//
// The file names are the ones of the versions the build was configured with (LW_*_LIBRARY). A library
// once opened stays mapped for the rest of the process (unloading only drops the handles and the
// table): its dependencies allocate as they start, and the leak check must still find those blocks.
//
// Threads: load and unload on the thread that plays movies, while no movie is open.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

// The libraries, in the order they are loaded (each one's own dependencies first).
enum class FFmpegLibrary { AvUtil, SwScale, AvCodec, AvFormat, Count };

// clang-format off
#define LW_FFMPEG_ENTRY_POINTS(X) \
  X(AvUtil, av_strerror) X(AvUtil, av_log_set_level) X(AvUtil, av_dict_set) X(AvUtil, av_dict_free) \
  X(AvUtil, av_frame_alloc) X(AvUtil, av_frame_free) X(AvUtil, av_frame_unref) \
  X(AvUtil, av_frame_get_buffer) X(AvUtil, av_get_bytes_per_sample) X(AvUtil, av_get_packed_sample_fmt) \
  X(AvUtil, av_sample_fmt_is_planar) \
  X(SwScale, sws_getCachedContext) X(SwScale, sws_scale) X(SwScale, sws_freeContext) \
  X(AvCodec, avcodec_find_decoder) X(AvCodec, avcodec_get_name) X(AvCodec, avcodec_alloc_context3) \
  X(AvCodec, avcodec_parameters_to_context) X(AvCodec, avcodec_open2) X(AvCodec, avcodec_free_context) \
  X(AvCodec, avcodec_send_packet) X(AvCodec, avcodec_receive_frame) X(AvCodec, av_packet_alloc) \
  X(AvCodec, av_packet_free) X(AvCodec, av_packet_unref) \
  X(AvFormat, avformat_open_input) X(AvFormat, avformat_find_stream_info) \
  X(AvFormat, av_find_best_stream) X(AvFormat, av_read_frame) X(AvFormat, avformat_close_input)
// clang-format on

// The entry points, each named as the library names it.
struct FFmpegFunctions {
#define LW_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
  LW_FFMPEG_ENTRY_POINTS(LW_FFMPEG_MEMBER)
#undef LW_FFMPEG_MEMBER
};

// The table of the loaded libraries (all null while none is loaded).
const FFmpegFunctions& FFmpeg();
// Loads the libraries and every entry point; false, with the reason as the last movie error, when it
// cannot (the table stays empty then). True at once when already loaded.
bool LoadFFmpeg();
// Drops the handles; the table is cleared and the next load opens the libraries again.
void UnloadFFmpeg();
// The file name of one library (tests point it elsewhere); restores the configured one for null.
// Takes effect at the next load.
void SetFFmpegLibraryName(FFmpegLibrary library, const char* name);
