// The stream objects of the movie stand-in: a multimedia stream reads one movie file; its video
// stream hands out pictures through stream samples bound to offscreen surfaces, its audio stream
// plays the sound on the default audio output. Updating a sample decodes the next picture into its
// surface and waits until that picture is due, so the movie runs at its own frame rate.
#pragma once

#include <cstdint>

#include "platform/movie/pmovietypes.h"

class PDirectDraw;
class PDrawSurface;
class PMediaStream;
class PMovieSource;
class PStreamSample;

class PMultiMediaStream : public PMObject {
 public:
  static PMResult Create(PMultiMediaStream** out);

  // Only reading (PM_STREAMTYPE_READ) is supported.
  PMResult Initialize(PMStreamType type, std::uint32_t flags);
  // Adds the primary video stream (on the display object) or the primary audio stream (played by
  // the default output with PM_AMMSF_ADDDEFAULTRENDERER); before the file is opened.
  PMResult AddMediaStream(PDirectDraw* display, PMPurpose purpose, std::uint32_t flags);
  // Opens the movie file; the video stream must have been added.
  PMResult OpenFile(const char* path, std::uint32_t flags);
  PMResult GetMediaStream(PMPurpose purpose, PMediaStream** out);
  PMResult SetState(PMStreamState state);

 private:
  PMultiMediaStream() = default;
  ~PMultiMediaStream() override;

  PMovieSource* m_source = nullptr;
  PMediaStream* m_video = nullptr;
  PMediaStream* m_audio = nullptr;
};

class PMediaStream : public PMObject {
 public:
  // PMInterface::DirectDrawMediaStream: the video stream's picture interface (PDirectDrawMediaStream).
  virtual PMResult QueryInterface(PMInterface id, void** out);

 protected:
  PMediaStream(PMovieSource* source, PMPurpose purpose);
  ~PMediaStream() override;

  PMovieSource* m_source;
  PMPurpose m_purpose;

  friend class PMultiMediaStream;
};

class PDirectDrawMediaStream : public PMediaStream {
 public:
  PMResult QueryInterface(PMInterface id, void** out) override;
  // The pictures' size and format, once the file is open.
  PMResult GetFormat(PMSurfaceDesc* desc, void* reserved1, void* reserved2, void* reserved3);
  // A sample that decodes into the rectangle of an offscreen surface (null: all of it).
  PMResult CreateSample(PDrawSurface* surface, const PMRect* rect, std::uint32_t flags, PStreamSample** out);

 private:
  using PMediaStream::PMediaStream;
  friend class PMultiMediaStream;
};

class PStreamSample : public PMObject {
 public:
  // Synchronous only (no event, no callback): decodes the next picture and returns when it is due.
  // PM_OK, PM_S_ENDOFSTREAM after the last picture, or a failure.
  PMResult Update(std::uint32_t flags, void* event, void* callback, std::uintptr_t context);

 private:
  PStreamSample(PMovieSource* source, PDrawSurface* surface, const PMRect& rect);
  ~PStreamSample() override;

  PMovieSource* m_source;
  PDrawSurface* m_surface;
  PMRect m_rect;

  friend class PDirectDrawMediaStream;
};
