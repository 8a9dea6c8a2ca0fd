// Stand-in for the display and multimedia-streaming interfaces the movie player plays AVI files
// with: result codes, flags and records shared by the display objects (pdirectdraw.h) and the
// stream objects (pmultimediastream.h). Decoding is done by FFmpeg, presentation by the SDL window.
#pragma once

#include <cstdint>

#include "platform/d3d8/refcounted.h"

// Result of every operation: negative values are failures, 0 is success, positive values are
// successes with a remark (the end of a stream).
using PMResult = std::int32_t;

constexpr PMResult PM_OK = 0;
constexpr PMResult PM_S_ENDOFSTREAM = 1;
constexpr PMResult PM_E_FAIL = PMResult(0x80004005u);
constexpr PMResult PM_E_NOINTERFACE = PMResult(0x80004002u);
constexpr PMResult PM_E_INVALIDARG = PMResult(0x80070057u);
constexpr PMResult PM_E_OUTOFMEMORY = PMResult(0x8007000Eu);
constexpr PMResult PM_E_FILENOTFOUND = PMResult(0x80070002u);
constexpr PMResult PM_E_UNSUPPORTEDSTREAM = PMResult(0x8004A001u);  // no decoder for the file's data
constexpr PMResult PM_E_NOTINITIALIZED = PMResult(0x8004A002u);     // a step before this one is missing
constexpr PMResult PM_E_NOCOOPERATIVELEVEL = PMResult(0x8004A003u);
constexpr PMResult PM_E_NOSTREAM = PMResult(0x8004A004u);     // no stream of that purpose
constexpr PMResult PM_E_DECODE = PMResult(0x8004A005u);       // the file's data could not be decoded
constexpr PMResult PM_E_NOTRUNNING = PMResult(0x8004A006u);   // samples are updated only while running
constexpr PMResult PM_E_INVALIDRECT = PMResult(0x8004A007u);  // a rectangle outside its surface

inline bool PMFailed(PMResult result) { return result < 0; }

// The name of a result code ("PM_E_FILENOTFOUND"); "Unknown" for codes of no one's.
const char* PlatformMovieErrorName(PMResult result);
// The system's text for the last failure of the calling thread ("No such file or directory"); the
// empty text when none was recorded since the last clear.
const char* PlatformMovieLastError();
void PlatformMovieClearLastError();
void PlatformMovieSetLastError(const char* text);
// Display and stream objects alive now (each Release that ends one counts it down).
int PlatformMovieLiveObjects();

// Cooperative level of a display object.
constexpr std::uint32_t PM_DDSCL_NORMAL = 0x8;

// Surface description: which fields are valid, and the fields.
constexpr std::uint32_t PM_DDSD_CAPS = 0x1;
constexpr std::uint32_t PM_DDSD_HEIGHT = 0x2;
constexpr std::uint32_t PM_DDSD_WIDTH = 0x4;
constexpr std::uint32_t PM_DDSD_PIXELFORMAT = 0x1000;
constexpr std::uint32_t PM_DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr std::uint32_t PM_DDSCAPS_PRIMARYSURFACE = 0x200;

struct PMSurfaceDesc {
  std::uint32_t flags = 0;
  std::uint32_t caps = 0;
  int width = 0;
  int height = 0;
  // Pixels are always 32-bit words 0xAARRGGBB (blue first in memory).
};

struct PMRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Blit flags: wait until the blitter is free (it always is).
constexpr std::uint32_t PM_DDBLT_WAIT = 0x01000000;

// Multimedia stream set-up.
enum PMStreamType : std::uint32_t { PM_STREAMTYPE_READ = 0 };
constexpr std::uint32_t PM_AMMSF_NOGRAPHTHREAD = 0x1;
constexpr std::uint32_t PM_AMMSF_ADDDEFAULTRENDERER = 0x2;
enum class PMPurpose { PrimaryVideo, PrimaryAudio };
enum PMStreamState : std::uint32_t { PM_STREAMSTATE_STOP = 0, PM_STREAMSTATE_RUN = 1 };
enum class PMInterface { DirectDrawMediaStream };

// Base of the display and stream objects: reference counted (Release drops the caller's
// reference), counted while alive.
class PMObject : public d3d8::RefCounted {
 protected:
  PMObject();
  ~PMObject() override;
};
