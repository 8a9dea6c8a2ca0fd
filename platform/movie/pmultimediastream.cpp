/*
 * Plays a movie file through reference-counted objects that share one PMovieSource, the owner of
 * the decoder, the sound output and the start time. The calls go in order: Initialize,
 * AddMediaStream for video and, if wanted, audio, OpenFile, then SetState with run; a step taken
 * too early returns a failure. A sample made by the video stream then decodes one picture per
 * Update and sleeps until that picture is due.
 */
#include "platform/movie/pmultimediastream.h"

#include <memory>
#include <new>

#include "platform/movie/pdirectdraw.h"
#include "platform/movie/pmovieaudioout.h"
#include "platform/movie/pmoviedecoder.h"
#include "platform/win/pwinclock.h"

// What the stream objects of one multimedia stream share: the open file, the sound output and the
// clock that runs from the moment the stream was set running.
class PMovieSource : public PMObject {
 public:
  bool IsOpen() const { return m_decoder != nullptr; }

  PMResult Open(const char* path, bool withSound);
  void SetRunning(bool running);
  bool IsRunning() const { return m_running; }
  // Returns when the picture shown at this many seconds after the start is due.
  void WaitFor(double seconds);
  PMovieDecoder* Decoder() { return m_decoder.get(); }

  bool m_soundWanted = false;

 private:
  std::unique_ptr<PMovieDecoder> m_decoder;
  // Members are destroyed in reverse order, so the sound output goes before the decoder whose
  // audio codec it was opened with.
  std::unique_ptr<PMovieAudioOut> m_sound;
  bool m_running = false;
  // Counter reading taken when the source last changed from stopped to running; picture times
  // count from here.
  std::int64_t m_start = 0;
};

namespace {

std::int64_t Now() {
  std::int64_t now = 0;
  PlatformQueryPerformanceCounter(&now);
  return now;
}

}  // namespace

PMResult PMovieSource::Open(const char* path, bool withSound) {
  auto decoder = std::make_unique<PMovieDecoder>();
  PMResult result = decoder->Open(path, withSound);
  // The decoder is stored only after it has opened, so a failed file leaves IsOpen false and
  // OpenFile may be called again.
  if (PMFailed(result)) return result;
  m_decoder = std::move(decoder);
  m_sound = PMovieAudioOut::Open(m_decoder->GetAudioCodec());
  m_decoder->SetAudioOutput(m_sound.get());
  return PM_OK;
}

void PMovieSource::SetRunning(bool running) {
  // Asking for run while already running keeps the old start; moving it would delay all the
  // pictures still to come.
  if (running && !m_running) m_start = Now();
  m_running = running;
  if (m_sound) m_sound->SetRunning(running);
}

void PMovieSource::WaitFor(double seconds) {
  // A picture that is already late has its due time behind the clock, so the loop is skipped and
  // the call returns at once.
  const std::int64_t due = m_start + std::int64_t(seconds * double(PlatformCounterFrequency));
  for (std::int64_t now = Now(); now < due; now = Now()) {
    // Takes a tick as a nanosecond and rounds up to whole milliseconds: 1,200,000 ticks left give
    // 2. Rounding down would turn the last fraction into sleeps of 0 and a busy loop.
    std::int64_t milliseconds = (due - now + 999999) / 1000000;
    // Sleeps at most 50 ms at a time and then reads the clock again, so a long wait is corrected
    // as it goes.
    PlatformSleep(unsigned(milliseconds < 50 ? milliseconds : 50));
  }
}

// Multimedia stream -------------------------------------------------------------------------------

PMResult PMultiMediaStream::Create(PMultiMediaStream** out) {
  if (!out) return PM_E_INVALIDARG;
  *out = new (std::nothrow) PMultiMediaStream();
  return *out ? PM_OK : PM_E_OUTOFMEMORY;
}

PMultiMediaStream::~PMultiMediaStream() {
  // Streams and samples still held by the caller keep the source alive after this object, so it is
  // stopped here rather than left running with its sound.
  if (m_source && m_source->IsRunning()) m_source->SetRunning(false);
  if (m_video) m_video->Release();
  if (m_audio) m_audio->Release();
  if (m_source) m_source->Release();
}

PMResult PMultiMediaStream::Initialize(PMStreamType type, std::uint32_t) {
  if (type != PM_STREAMTYPE_READ) return PM_E_INVALIDARG;
  // A second call fails instead of replacing the source that streams may already refer to.
  if (m_source) return PM_E_FAIL;
  m_source = new (std::nothrow) PMovieSource();
  return m_source ? PM_OK : PM_E_OUTOFMEMORY;
}

PMResult PMultiMediaStream::AddMediaStream(PDirectDraw*, PMPurpose purpose, std::uint32_t flags) {
  if (!m_source) return PM_E_NOTINITIALIZED;
  // Open is told once whether sound is wanted, so streams cannot be added after it.
  if (m_source->IsOpen()) return PM_E_FAIL;
  // A reference to the member pointer itself: the assignments below fill m_video or m_audio. Each
  // purpose can be added once.
  PMediaStream*& slot = purpose == PMPurpose::PrimaryVideo ? m_video : m_audio;
  if (slot) return PM_E_INVALIDARG;
  if (purpose == PMPurpose::PrimaryVideo) {
    slot = new (std::nothrow) PDirectDrawMediaStream(m_source, purpose);
  } else {
    slot = new (std::nothrow) PMediaStream(m_source, purpose);
    // Without the default renderer flag the audio stream exists but OpenFile asks the decoder for
    // no sound.
    m_source->m_soundWanted = (flags & PM_AMMSF_ADDDEFAULTRENDERER) != 0;
  }
  return slot ? PM_OK : PM_E_OUTOFMEMORY;
}

PMResult PMultiMediaStream::OpenFile(const char* path, std::uint32_t) {
  if (!m_source) return PM_E_NOTINITIALIZED;
  if (!m_video) return PM_E_NOSTREAM;
  if (m_source->IsOpen()) return PM_E_FAIL;
  return m_source->Open(path, m_audio && m_source->m_soundWanted);
}

PMResult PMultiMediaStream::GetMediaStream(PMPurpose purpose, PMediaStream** out) {
  if (!out) return PM_E_INVALIDARG;
  *out = purpose == PMPurpose::PrimaryVideo ? m_video : m_audio;
  // A purpose that was never added leaves null in the caller's pointer; otherwise the caller gets
  // a reference of its own to release.
  if (!*out) return PM_E_NOSTREAM;
  (*out)->AddRef();
  return PM_OK;
}

PMResult PMultiMediaStream::SetState(PMStreamState state) {
  if (!m_source || !m_source->IsOpen()) return PM_E_NOTINITIALIZED;
  if (state != PM_STREAMSTATE_RUN && state != PM_STREAMSTATE_STOP) return PM_E_INVALIDARG;
  m_source->SetRunning(state == PM_STREAMSTATE_RUN);
  return PM_OK;
}

// Media streams -----------------------------------------------------------------------------------

PMediaStream::PMediaStream(PMovieSource* source, PMPurpose purpose) : m_source(source), m_purpose(purpose) {
  // The stream's own reference lets it outlive the multimedia stream that made it.
  m_source->AddRef();
}

PMediaStream::~PMediaStream() { m_source->Release(); }

PMResult PMediaStream::QueryInterface(PMInterface, void** out) {
  if (out) *out = nullptr;
  return PM_E_NOINTERFACE;
}

PMResult PDirectDrawMediaStream::QueryInterface(PMInterface id, void** out) {
  if (!out) return PM_E_INVALIDARG;
  if (id != PMInterface::DirectDrawMediaStream) return PMediaStream::QueryInterface(id, out);
  // This reference belongs to the caller. The pointer is stored as a PDirectDrawMediaStream, so it
  // must be cast back to that type.
  AddRef();
  *out = this;
  return PM_OK;
}

PMResult PDirectDrawMediaStream::GetFormat(PMSurfaceDesc* desc, void*, void*, void*) {
  if (!desc) return PM_E_INVALIDARG;
  if (!m_source->IsOpen()) return PM_E_NOTINITIALIZED;
  desc->flags = PM_DDSD_CAPS | PM_DDSD_WIDTH | PM_DDSD_HEIGHT | PM_DDSD_PIXELFORMAT;
  desc->caps = PM_DDSCAPS_OFFSCREENPLAIN;
  desc->width = m_source->Decoder()->GetWidth();
  desc->height = m_source->Decoder()->GetHeight();
  return PM_OK;
}

PMResult PDirectDrawMediaStream::CreateSample(PDrawSurface* surface, const PMRect* rect, std::uint32_t,
                                              PStreamSample** out) {
  if (!surface || !out || surface->IsPrimary()) return PM_E_INVALIDARG;
  *out = nullptr;
  PMRect r = rect ? *rect : PMRect{0, 0, surface->GetWidth(), surface->GetHeight()};
  // Right and bottom are exclusive: on a 640 by 480 surface {0, 0, 640, 480} passes and a right
  // edge of 641 fails. Empty rectangles fail too. Update writes pixels without checking again, so
  // this test is what keeps it inside the surface.
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > surface->GetWidth() ||
      r.bottom > surface->GetHeight()) {
    return PM_E_INVALIDRECT;
  }
  *out = new (std::nothrow) PStreamSample(m_source, surface, r);
  return *out ? PM_OK : PM_E_OUTOFMEMORY;
}

// Stream sample -----------------------------------------------------------------------------------

PStreamSample::PStreamSample(PMovieSource* source, PDrawSurface* surface, const PMRect& rect)
    : m_source(source), m_surface(surface), m_rect(rect) {
  m_source->AddRef();
  m_surface->AddRef();
}

PStreamSample::~PStreamSample() {
  m_surface->Release();
  m_source->Release();
}

PMResult PStreamSample::Update(std::uint32_t, void* event, void* callback, std::uintptr_t) {
  if (event || callback) return PM_E_INVALIDARG;
  if (!m_source->IsRunning()) return PM_E_NOTRUNNING;
  // Address of the rectangle's first pixel, counted in 32-bit words with rows of GetWidth()
  // pixels: on a surface 640 wide, top 10 and left 20 give word 6420.
  std::uint32_t* pixels =
      m_surface->GetPixels() + size_t(m_rect.top) * size_t(m_surface->GetWidth()) + m_rect.left;
  double seconds = 0.0;
  PMResult result = m_source->Decoder()->NextPicture(pixels, m_surface->GetPitch(), m_rect.Width(),
                                                     m_rect.Height(), &seconds);
  // Compared with PM_OK rather than through PMFailed, because the end of the stream is a positive
  // code and must also return without waiting.
  if (result != PM_OK) return result;
  m_source->WaitFor(seconds);
  return PM_OK;
}
