// The movie libraries are loaded by the first movie opened: one that cannot be loaded, or lacks an
// entry point, fails the opening with the reason and leaves the table empty; once loaded, later
// openings reuse the table.
#include "platform/movie/pffmpeglibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/movie/pmoviedecoder.h"
#include "platform/movie/pmovietypes.h"
#include "tests/common/lwtest.h"
#include "tests/common/testmovie.h"

namespace {

using ::testing::HasSubstr;

constexpr const char MissingLibrary[] = "liblw-no-such-library.so.0";

class FFmpegLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestMovie movie;
    movie.colors = {0xFF0000, 0x00FF00};
    ASSERT_TRUE(WriteTestMovie(moviePath, movie));
    UnloadFFmpeg();
  }
  void TearDown() override {
    for (auto library :
         {FFmpegLibrary::AvUtil, FFmpegLibrary::SwScale, FFmpegLibrary::AvCodec, FFmpegLibrary::AvFormat})
      SetFFmpegLibraryName(library, nullptr);
  }

  TempDir dir;
  const std::string moviePath = dir.File("movie.avi");
};

struct UnloadableCase {
  FFmpegLibrary library;
  const char* fileName;
  const char* reason;
};

class FFmpegUnloadableTest : public FFmpegLibraryTest,
                             public ::testing::WithParamInterface<UnloadableCase> {};

TEST_P(FFmpegUnloadableTest, FailsTheOpeningWithTheReasonAndLeavesTheTableEmpty) {
  SetFFmpegLibraryName(GetParam().library, GetParam().fileName);
  PlatformMovieClearLastError();
  {
    PMovieDecoder decoder;
    EXPECT_EQ(decoder.Open(moviePath.c_str(), true), PM_E_FAIL);
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_THAT(PlatformMovieLastError(), HasSubstr(std::string("Movies cannot play: ") + GetParam().reason));
    EXPECT_EQ(FFmpeg().avformat_open_input, nullptr);
  }
  // The configured library again: the next movie loads it and plays.
  SetFFmpegLibraryName(GetParam().library, nullptr);
  PMovieDecoder decoder;
  EXPECT_EQ(decoder.Open(moviePath.c_str(), true), PM_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, FFmpegUnloadableTest,
    ::testing::Values(
        UnloadableCase{FFmpegLibrary::AvUtil, MissingLibrary, "liblw-no-such-library.so.0: cannot open"},
        UnloadableCase{FFmpegLibrary::SwScale, MissingLibrary, "liblw-no-such-library.so.0: cannot open"},
        UnloadableCase{FFmpegLibrary::AvCodec, MissingLibrary, "liblw-no-such-library.so.0: cannot open"},
        UnloadableCase{FFmpegLibrary::AvFormat, MissingLibrary, "liblw-no-such-library.so.0: cannot open"},
        // A library of another kind (or another version) loads but lacks the entry points.
        UnloadableCase{FFmpegLibrary::AvCodec, "libc.so.6",
                       "libc.so.6 has no entry point avcodec_find_decoder"}));

TEST_F(FFmpegLibraryTest, ASecondOpeningReusesTheLoadedTable) {
  PMovieDecoder first;
  ASSERT_EQ(first.Open(moviePath.c_str(), false), PM_OK);
  const auto open = FFmpeg().avformat_open_input;
  ASSERT_NE(open, nullptr);
  // A load now would fail: the second opening does not load again.
  SetFFmpegLibraryName(FFmpegLibrary::AvFormat, MissingLibrary);
  PMovieDecoder second;
  EXPECT_EQ(second.Open(moviePath.c_str(), false), PM_OK);
  EXPECT_EQ(FFmpeg().avformat_open_input, open);
}

}  // namespace
