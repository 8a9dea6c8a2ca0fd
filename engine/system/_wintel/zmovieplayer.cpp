/*
 * Plays a movie through multimedia streaming: Play sets up the screen's primary surface, a stream
 * with picture and sound, and an off-screen surface that receives each decoded picture, then
 * copies picture after picture to the window's place on the screen. The setup steps build on the
 * objects of the steps before them and go through Check, which turns a failing result into a
 * thrown text. Play catches that text, logs it and returns false, while the held pointers release
 * whatever had been acquired.
 */
#include "engine/system/_wintel/zmovieplayer.h"

#include <cstdio>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"
#include "platform/d3d8/refcounted.h"
#include "platform/movie/pdirectdraw.h"
#include "platform/movie/pmultimediastream.h"
#include "platform/win/pwinwindow.h"

namespace {

template <class T>
using Held = d3d8::ComPtr<T>;

const char Dashes[] = "----------------------------------------------------------------------";

void LogSystemError() {
  const char* text = PlatformMovieLastError();
  if (*text) SysCom->SetSource(ZSRC)->Printf("Windows ERROR: %s", text);
}

// A failing step ends the playback: its code, the code's name and the call go up to Play.
void Check(PMResult result, const char* call) {
  if (!PMFailed(result)) return;
  LogSystemError();
  char text[1024];
  snprintf(text, sizeof text, "ERROR: 0x%x - %s\n%s", unsigned(result), PlatformMovieErrorName(result), call);
  // Thrown by value as a zstring, the type Play catches; snprintf has cut a text beyond 1,023
  // characters.
  throw zstring(text);
}

}  // namespace

ZMoviePlayer::ZMoviePlayer(void* ownerWindow) : m_pData(new MovieOwnerHandle(ownerWindow)) {}

ZMoviePlayer::~ZMoviePlayer() { delete m_pData; }

bool ZMoviePlayer::Play(const char* path) {
  m_frameCount = 0;
  // Cleared first, so that a failure logged during this playback does not report an error left
  // from an earlier one.
  PlatformMovieClearLastError();
  PWindow* owner = static_cast<PWindow*>(m_pData->m_hOwner);
  // Released in reverse order of acquisition, whichever way Play ends.
  Held<PDirectDraw> pDD;
  Held<PDrawSurface> pPrimarySurface;
  Held<PMultiMediaStream> pAMStream;
  Held<PMediaStream> pPrimaryVidStream;
  Held<PDirectDrawMediaStream> pDDStream;
  Held<PDrawSurface> pSurface;
  Held<PStreamSample> pSample;
  try {
    Check(PDirectDraw::Create(&pDD), "DirectDrawCreate(NULL, &pDD, NULL)");
    Check(pDD->SetCooperativeLevel(owner, PM_DDSCL_NORMAL),
          "pDD->SetCooperativeLevel(m_pData->m_hOwner, DDSCL_NORMAL)");
    // The description serves twice: here it asks for the primary surface, and later GetFormat
    // refills it with the movie's picture format for the off-screen surface.
    PMSurfaceDesc ddsd;
    ddsd.flags = PM_DDSD_CAPS;
    ddsd.caps = PM_DDSCAPS_PRIMARYSURFACE;
    Check(pDD->CreateSurface(&ddsd, &pPrimarySurface), "pDD->CreateSurface(&ddsd, &pPrimarySurface, NULL)");
    Check(PMultiMediaStream::Create(&pAMStream),
          "CoCreateInstance(CLSID_AMMultiMediaStream, NULL, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream, "
          "(void **)&pAMStream)");
    Check(pAMStream->Initialize(PM_STREAMTYPE_READ, PM_AMMSF_NOGRAPHTHREAD),
          "pAMStream->Initialize(STREAMTYPE_READ, AMMSF_NOGRAPHTHREAD, NULL)");
    Check(pAMStream->AddMediaStream(pDD.get(), PMPurpose::PrimaryVideo, 0),
          "pAMStream->AddMediaStream(pDD, &MSPID_PrimaryVideo, 0, NULL)");
    Check(pAMStream->AddMediaStream(nullptr, PMPurpose::PrimaryAudio, PM_AMMSF_ADDDEFAULTRENDERER),
          "pAMStream->AddMediaStream(NULL, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, NULL)");
    // Paths of the data use backslashes.
    zstring wPath = WithSlashes(path);
    Check(pAMStream->OpenFile(wPath.c_str(), 0), "pAMStream->OpenFile(wPath, 0)");
    Check(pAMStream->GetMediaStream(PMPurpose::PrimaryVideo, &pPrimaryVidStream),
          "pAMStream->GetMediaStream(MSPID_PrimaryVideo, &pPrimaryVidStream)");
    Check(pPrimaryVidStream->QueryInterface(PMInterface::DirectDrawMediaStream,
                                            reinterpret_cast<void**>(&pDDStream)),
          "pPrimaryVidStream->QueryInterface(IID_IDirectDrawMediaStream, (void **)&pDDStream)");
    Check(pDDStream->GetFormat(&ddsd, nullptr, nullptr, nullptr),
          "pDDStream->GetFormat(&ddsd, NULL, NULL, NULL)");
    Check(pDD->CreateSurface(&ddsd, &pSurface), "pDD->CreateSurface(&ddsd, &pSurface, NULL)");
    PMRect rect = {0, 0, ddsd.width, ddsd.height};
    // The sample is bound to pSurface: each successful Update in the loop below leaves the next
    // picture there, ready for the copy.
    Check(pDDStream->CreateSample(pSurface.get(), &rect, 0, &pSample),
          "pDDStream->CreateSample(pSurface, &rect, 0, &pSample)");
    Check(pAMStream->SetState(PM_STREAMSTATE_RUN), "pAMStream->SetState(STREAMSTATE_RUN)");

    PMRect dest;
    // Taken once before the loop, in screen coordinates because the primary surface is the screen;
    // a window moved during the movie is not followed.
    PlatformGetClientRectOnScreen(owner, &dest.left, &dest.top, &dest.right, &dest.bottom);
    SysCom->SetSource(ZSRC)->Printf("rect %d %d %d %d", dest.left, dest.top, dest.right, dest.bottom);
    // Any result but PM_OK leaves the loop, the end of the movie as well as a failure.
    while (pSample->Update(0, nullptr, nullptr, 0) == PM_OK) {
      // Blt stretches the picture when its size differs from the client area. A failed copy does
      // not throw but leaves the loop, so the stream is still stopped below.
      if (PMFailed(pPrimarySurface->Blt(&dest, pSurface.get(), &rect, PM_DDBLT_WAIT))) {
        SysCom->SetSource(ZSRC)->Printf("pPrimarySurface->Blt failed");
        LogSystemError();
        break;
      }
      ++m_frameCount;
    }
    Check(pAMStream->SetState(PM_STREAMSTATE_STOP), "pAMStream->SetState(STREAMSTATE_STOP)");
  } catch (const zstring& text) {
    SysCom->SetSource(ZSRC)->Printf("\n%s\n%s", Dashes, text.c_str());
    return false;
  }
  return true;
}
