// The movie stand-in: a multimedia stream decodes a movie file picture by picture at its own rate,
// surfaces stretch pictures onto the window's client area, and each step reports its failures.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3d8/refcounted.h"
#include "platform/movie/pdirectdraw.h"
#include "platform/movie/pmultimediastream.h"
#include "platform/win/pwinclock.h"
#include "platform/win/pwinwindow.h"
#include "tests/common/lwtest.h"
#include "tests/common/testmovie.h"

namespace {

template <class T>
using Held = d3d8::ComPtr<T>;

// Shared by the counter and the sleep below, so a sleep is seen by the next reading of the
// counter. The fixture builds a FakeClock for each test, which sets it back to five seconds.
long long g_nanoseconds = 0;
std::int64_t FakeCounter() { return g_nanoseconds; }
// The cast comes before the multiplication: in 32-bit unsigned arithmetic a sleep above 4294 ms
// would wrap. A sleep of 40 ms adds 40,000,000.
void FakeSleep(unsigned milliseconds) { g_nanoseconds += (long long)milliseconds * 1000000; }

// The clock the stream paces its pictures by, moved only by sleeping.
class FakeClock {
 public:
  FakeClock() {
    // Time starts at five seconds rather than zero; Seconds() subtracts the same amount, so the
    // two constants must change together.
    g_nanoseconds = 5000000000LL;
    PlatformClockSource source = {FakeCounter, nullptr, FakeSleep};
    PlatformSetClockSource(&source);
  }
  ~FakeClock() { PlatformSetClockSource(nullptr); }
  double Seconds() const { return double(g_nanoseconds - 5000000000LL) / 1e9; }
};

// Channels of a 0xAARRGGBB pixel against 0xRRGGBB, within the coder's loss.
::testing::AssertionResult ColorNear(std::uint32_t pixel, std::uint32_t rgb) {
  // The shifts 0, 8 and 16 compare blue, green and red; the alpha byte is left out. A channel may
  // differ by 10 at most, so 0x80 (128) accepts 118 to 138.
  for (int shift = 0; shift < 24; shift += 8) {
    int a = int((pixel >> shift) & 0xFF), b = int((rgb >> shift) & 0xFF);
    if (std::abs(a - b) > 10)
      return ::testing::AssertionFailure() << std::hex << pixel << " is not near " << rgb;
  }
  return ::testing::AssertionSuccess();
}

// Each test gets its own folder, clock, display and stream. Display and stream are members so that
// OpenStream can fill them and TearDown can release them before it counts the live objects.
class MovieStreamTest : public ::testing::Test {
 protected:
  // Video and its GL library stay loaded for the rest of the program: Mesa's driver leaves a few
  // allocations behind when it is unloaded.
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL wants its video subsystem initialised before a GL library is loaded; null picks the
    // default library.
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
  }
  void TearDown() override {
    // The test body's own holders are already gone here, so once these two are released, a count
    // other than zero means that some movie object's reference was not given back.
    stream.Reset();
    display.Reset();
    EXPECT_EQ(PlatformMovieLiveObjects(), 0);
  }

  std::string Movie(const TestMovie& movie) {
    std::string path = dir.File("movie.avi");
    // The file name is fixed, so a second call in one test writes to the same path. The check is
    // an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(WriteTestMovie(path, movie));
    return path;
  }

  // The stream set up as the player sets it up, up to the opened file.
  PMResult OpenStream(const std::string& path) {
    // The setup steps must all succeed, while the result of OpenFile goes back to the caller,
    // since tests expect different codes from it. A test that calls this again first resets stream
    // and display.
    EXPECT_EQ(PDirectDraw::Create(&display), PM_OK);
    EXPECT_EQ(display->SetCooperativeLevel(nullptr, PM_DDSCL_NORMAL), PM_OK);
    EXPECT_EQ(PMultiMediaStream::Create(&stream), PM_OK);
    EXPECT_EQ(stream->Initialize(PM_STREAMTYPE_READ, PM_AMMSF_NOGRAPHTHREAD), PM_OK);
    EXPECT_EQ(stream->AddMediaStream(display.get(), PMPurpose::PrimaryVideo, 0), PM_OK);
    EXPECT_EQ(stream->AddMediaStream(nullptr, PMPurpose::PrimaryAudio, PM_AMMSF_ADDDEFAULTRENDERER), PM_OK);
    return stream->OpenFile(path.c_str(), 0);
  }

  TempDir dir;
  FakeClock clock;
  Held<PDirectDraw> display;
  Held<PMultiMediaStream> stream;
};

TEST_F(MovieStreamTest, PicturesArriveInOrderAtTheMoviesRate) {
  for (bool withSound : {false, true}) {
    SCOPED_TRACE(withSound ? "with sound" : "without sound");
    TestMovie movie;
    movie.colors = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x203040};
    movie.withSound = withSound;
    ASSERT_EQ(OpenStream(Movie(movie)), PM_OK);

    Held<PMediaStream> video;
    Held<PDirectDrawMediaStream> pictures;
    ASSERT_EQ(stream->GetMediaStream(PMPurpose::PrimaryVideo, &video), PM_OK);
    ASSERT_EQ(video->QueryInterface(PMInterface::DirectDrawMediaStream, reinterpret_cast<void**>(&pictures)),
              PM_OK);
    PMSurfaceDesc desc;
    // The size is read from the opened file, and the same description then creates the surface, so
    // the pictures fit it without stretching.
    ASSERT_EQ(pictures->GetFormat(&desc, nullptr, nullptr, nullptr), PM_OK);
    EXPECT_EQ(desc.width, 32);
    EXPECT_EQ(desc.height, 24);
    Held<PDrawSurface> surface;
    Held<PStreamSample> sample;
    ASSERT_EQ(display->CreateSurface(&desc, &surface), PM_OK);
    ASSERT_EQ(pictures->CreateSample(surface.get(), nullptr, 0, &sample), PM_OK);
    // An update before the stream runs is refused and uses up no picture: the loop below still
    // gets the first colour first.
    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), PM_E_NOTRUNNING);

    ASSERT_EQ(stream->SetState(PM_STREAMSTATE_RUN), PM_OK);
    // Taken after the stream starts, so the first picture is due at 0 and the sixth at 5 / 25 =
    // 0.2 seconds.
    double start = clock.Seconds();
    std::vector<double> times;
    while (sample->Update(0, nullptr, nullptr, 0) == PM_OK) {
      // Stops a stream that never ends, and keeps the index into the colours in range: a seventh
      // picture would read past the six.
      ASSERT_LT(times.size(), movie.colors.size());
      times.push_back(clock.Seconds() - start);
      EXPECT_TRUE(ColorNear(surface->GetPixels()[0], movie.colors[times.size() - 1]));
      // The last pixel, index 767, is checked along with the first, so a picture that was only
      // partly written is noticed.
      EXPECT_TRUE(ColorNear(surface->GetPixels()[32 * 24 - 1], movie.colors[times.size() - 1]));
    }
    ASSERT_EQ(times.size(), movie.colors.size());
    // The loop stops at any result but PM_OK; asking once more shows that the reason was the end
    // of the movie, and that it is still reported on a repeated call.
    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), PM_S_ENDOFSTREAM);
    // Each picture waits for its turn: 25 pictures a second.
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], double(i) / 25.0, 0.002) << i;
    EXPECT_EQ(stream->SetState(PM_STREAMSTATE_STOP), PM_OK);
    // Display and stream outlive the loop's pass, so everything is released here before the pass
    // with sound sets them up again.
    sample.Reset();
    surface.Reset();
    pictures.Reset();
    video.Reset();
    stream.Reset();
    display.Reset();
  }
}

TEST_F(MovieStreamTest, FilesThatCannotPlayFailAtOpening) {
  ASSERT_EQ(OpenStream(dir.File("missing.avi")), PM_E_FILENOTFOUND);
  EXPECT_STREQ(PlatformMovieLastError(), "No such file or directory");
  stream.Reset();
  display.Reset();

  // A name is a file name, never a URL.
  EXPECT_EQ(OpenStream("http://127.0.0.1:9/movie.avi"), PM_E_FILENOTFOUND);
  stream.Reset();
  display.Reset();

  // Clears the text left by the earlier failures, so that the non-empty error checked below must
  // come from opening the broken file.
  PlatformMovieClearLastError();
  dir.Write("broken.avi", "RIFF\x10\0\0\0AVI LIST not really a movie at all");
  EXPECT_EQ(OpenStream(dir.File("broken.avi")), PM_E_UNSUPPORTEDSTREAM);
  EXPECT_STRNE(PlatformMovieLastError(), "");
  // The stream object outlives the failed opening but cannot be run.
  EXPECT_EQ(stream->SetState(PM_STREAMSTATE_RUN), PM_E_NOTINITIALIZED);
}

TEST_F(MovieStreamTest, StepsOutOfOrderAreRefused) {
  ASSERT_EQ(PDirectDraw::Create(&display), PM_OK);
  PMSurfaceDesc primary;
  primary.flags = PM_DDSD_CAPS;
  primary.caps = PM_DDSCAPS_PRIMARYSURFACE;
  Held<PDrawSurface> surface;
  EXPECT_EQ(display->CreateSurface(&primary, &surface), PM_E_NOCOOPERATIVELEVEL);
  EXPECT_EQ(display->SetCooperativeLevel(nullptr, 0x11), PM_E_INVALIDARG);

  ASSERT_EQ(PMultiMediaStream::Create(&stream), PM_OK);
  EXPECT_EQ(stream->AddMediaStream(nullptr, PMPurpose::PrimaryVideo, 0), PM_E_NOTINITIALIZED);
  ASSERT_EQ(stream->Initialize(PM_STREAMTYPE_READ, 0), PM_OK);
  // With no media stream added, that is what gets reported, not whether x.avi exists.
  EXPECT_EQ(stream->OpenFile("x.avi", 0), PM_E_NOSTREAM);
  ASSERT_EQ(stream->AddMediaStream(nullptr, PMPurpose::PrimaryAudio, PM_AMMSF_ADDDEFAULTRENDERER), PM_OK);
  Held<PMediaStream> audio;
  Held<PDirectDrawMediaStream> pictures;
  ASSERT_EQ(stream->GetMediaStream(PMPurpose::PrimaryAudio, &audio), PM_OK);
  EXPECT_EQ(audio->QueryInterface(PMInterface::DirectDrawMediaStream, reinterpret_cast<void**>(&pictures)),
            PM_E_NOINTERFACE);
  Held<PMediaStream> video;
  EXPECT_EQ(stream->GetMediaStream(PMPurpose::PrimaryVideo, &video), PM_E_NOSTREAM);
  ASSERT_EQ(stream->AddMediaStream(nullptr, PMPurpose::PrimaryVideo, 0), PM_OK);
  ASSERT_EQ(stream->GetMediaStream(PMPurpose::PrimaryVideo, &video), PM_OK);
  ASSERT_EQ(video->QueryInterface(PMInterface::DirectDrawMediaStream, reinterpret_cast<void**>(&pictures)),
            PM_OK);
  PMSurfaceDesc desc;
  // The video stream exists, but no file has been opened that could give it a format.
  EXPECT_EQ(pictures->GetFormat(&desc, nullptr, nullptr, nullptr), PM_E_NOTINITIALIZED);

  ASSERT_EQ(display->SetCooperativeLevel(nullptr, PM_DDSCL_NORMAL), PM_OK);
  PMSurfaceDesc small;
  small.flags = PM_DDSD_WIDTH | PM_DDSD_HEIGHT;
  small.width = 4;
  small.height = 4;
  ASSERT_EQ(display->CreateSurface(&small, &surface), PM_OK);
  Held<PStreamSample> sample;
  // Reaches to 6 on a surface 4 pixels wide and high; the rectangle is refused, not cut to fit.
  PMRect outside = {2, 2, 6, 6};
  EXPECT_EQ(pictures->CreateSample(surface.get(), &outside, 0, &sample), PM_E_INVALIDRECT);
  small.width = 0;
  Held<PDrawSurface> empty;
  EXPECT_EQ(display->CreateSurface(&small, &empty), PM_E_INVALIDARG);
}

PLResult TestWindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) {
  return PlatformDefWindowProc(window, message, wParam, lParam);
}

TEST_F(MovieStreamTest, BlitsStretchOntoTheClientArea) {
  ASSERT_TRUE(PlatformRegisterWindowClass("MovieTestClass", TestWindowProc));
  PWindow* window = PlatformCreateWindow("MovieTestClass", "movie", 10, 20, 64, 48);
  ASSERT_NE(window, nullptr);
  {
    // The inner block ends the lives of both surfaces, and the display is reset at its end, so all
    // of them are released before the window they draw to is destroyed.
    ASSERT_EQ(PDirectDraw::Create(&display), PM_OK);
    ASSERT_EQ(display->SetCooperativeLevel(window, PM_DDSCL_NORMAL), PM_OK);
    PMSurfaceDesc desc;
    desc.flags = PM_DDSD_CAPS;
    desc.caps = PM_DDSCAPS_PRIMARYSURFACE;
    Held<PDrawSurface> primary, picture;
    ASSERT_EQ(display->CreateSurface(&desc, &primary), PM_OK);
    EXPECT_TRUE(primary->IsPrimary());
    // The description gave no size: the primary surface takes that of the window's client area.
    EXPECT_EQ(primary->GetWidth(), 64);
    EXPECT_EQ(primary->GetHeight(), 48);
    desc = PMSurfaceDesc{PM_DDSD_WIDTH | PM_DDSD_HEIGHT, 0, 2, 2};
    ASSERT_EQ(display->CreateSurface(&desc, &picture), PM_OK);
    // Row by row: red and green on top, blue and white below.
    const std::uint32_t quarters[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    std::copy(quarters, quarters + 4, picture->GetPixels());

    PMRect client;
    ASSERT_TRUE(
        PlatformGetClientRectOnScreen(window, &client.left, &client.top, &client.right, &client.bottom));
    EXPECT_EQ(client.Width(), 64);
    EXPECT_EQ(client.Height(), 48);
    PMRect source = {0, 0, 2, 2};
    // The target is given in screen coordinates, yet pixel 0 of the primary surface is the client
    // area's own corner. Stretching 2x2 to 64x48 makes each source pixel a block of 32x24.
    ASSERT_EQ(primary->Blt(&client, picture.get(), &source, PM_DDBLT_WAIT), PM_OK);
    const std::uint32_t* pixels = primary->GetPixels();
    EXPECT_EQ(pixels[0], quarters[0]);
    // Columns 31 and 32 lie on either side of the seam between red and green. The exact comparison
    // shows that the stretch repeats pixels and does not blend them.
    EXPECT_EQ(pixels[31], quarters[0]);
    EXPECT_EQ(pixels[32], quarters[1]);
    EXPECT_EQ(pixels[23 * 64 + 63], quarters[1]);
    // Row 24 is the first of the lower half, after row 23 just checked as the last of the upper
    // one.
    EXPECT_EQ(pixels[24 * 64], quarters[2]);
    EXPECT_EQ(pixels[47 * 64 + 63], quarters[3]);

    PMRect beyond = client;
    // A single column outside the client area is enough for the whole blit to be refused.
    beyond.right += 1;
    EXPECT_EQ(primary->Blt(&beyond, picture.get(), &source, PM_DDBLT_WAIT), PM_E_INVALIDRECT);
    PMRect tooLarge = {0, 0, 3, 2};
    EXPECT_EQ(primary->Blt(&client, picture.get(), &tooLarge, PM_DDBLT_WAIT), PM_E_INVALIDRECT);
    display.Reset();
  }
  PlatformDestroyWindow(window);
  PlatformUnregisterWindowClass("MovieTestClass");
}

}  // namespace
