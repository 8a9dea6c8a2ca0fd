// The sample scene drawn by the program headless (OpenGL on Mesa's software rasteriser) and written
// as a screenshot, compared with the reference picture tests/data/samplescene.tga.
//
// The comparison allows small differences per pixel and a few pixels beyond them, so that other
// Mesa versions (rounding, edge rules) pass while a changed picture fails. When the picture changes
// on purpose, refresh the reference by running this test with LW_REFRESH_PICTURES=1:
//   LW_REFRESH_PICTURES=1 ctest --test-dir build/check -R test_picture
// then look at tests/data/samplescene.tga before committing it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "tests/common/lwtest.h"

extern char** environ;

namespace {

constexpr int Width = 160;
constexpr int Height = 120;
constexpr int ChannelTolerance = 24;
constexpr double AllowedBadPixels = 0.01;
const char* const ReferenceName = "samplescene.tga";

struct Picture {
  int width = 0, height = 0;
  std::vector<u8> bgra;  // rows from the bottom, four bytes a pixel
};

// An uncompressed 32-bit TGA file as the screenshot writer makes it; an empty picture otherwise.
Picture ReadTga(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<u8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture picture;
  if (file.size() < 18 || file[2] != 2 || file[16] != 32) return picture;
  int width = file[12] | file[13] << 8, height = file[14] | file[15] << 8;
  size_t bytes = size_t(width) * size_t(height) * 4;
  if (file.size() < 18 + file[0] + bytes) return picture;
  picture.width = width;
  picture.height = height;
  picture.bgra.assign(file.begin() + 18 + file[0], file.begin() + 18 + file[0] + long(bytes));
  return picture;
}

// Runs the program with the arguments; answers its exit code (-1 when it could not run).
int RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pixels any of whose colour channels differ by more than the tolerance.
int BadPixels(const Picture& a, const Picture& b) {
  int bad = 0;
  for (size_t i = 0; i + 3 < a.bgra.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) {
      if (std::abs(int(a.bgra[i + c]) - int(b.bgra[i + c])) > ChannelTolerance) {
        ++bad;
        break;
      }
    }
  }
  return bad;
}

TEST(SampleScenePicture, MatchesTheReferenceWithinTheTolerance) {
  TempDir dir;
  const std::string shot = dir.File("sample.tga");
  int code = RunProgram({LW_PROGRAM, "-o", "RawProjectPath " LW_SAMPLE_PROJECT, "-o", "DefaultScene Sample",
                         "-o", "Resolution " + std::to_string(Width) + "x" + std::to_string(Height), "-o",
                         "Window", "-o", "ScreenshotAtFrame 10 " + shot, "-o", "AutoExit 1"});
  ASSERT_EQ(code, 0);
  Picture picture = ReadTga(shot);
  ASSERT_EQ(picture.width, Width) << "no screenshot of the expected size at " << shot;
  ASSERT_EQ(picture.height, Height);

  const std::string reference = std::string(LW_SOURCE_DATA) + "/" + ReferenceName;
  if (getenv("LW_REFRESH_PICTURES")) {
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "reference written to " << reference;
  }
  Picture expected = ReadTga(reference);
  ASSERT_EQ(expected.width, Width) << "no reference picture at " << reference;
  ASSERT_EQ(expected.height, Height);
  int bad = BadPixels(picture, expected);
  EXPECT_LE(bad, int(AllowedBadPixels * Width * Height))
      << bad << " pixels differ from " << reference << "; the picture is " << shot;
  // Kept beside the test program for a look at what differs.
  if (HasFailure())
    std::filesystem::copy_file(shot, "samplescene-failed.tga",
                               std::filesystem::copy_options::overwrite_existing);
}

// Headless, the desktop is a stand-in of 1024 x 768 that grows to hold the window: a larger
// resolution is drawn and shot whole.
TEST(SampleScenePicture, AResolutionLargerThanTheHeadlessDesktopIsShotWhole) {
  TempDir dir;
  const std::string shot = dir.File("wide.tga");
  int code = RunProgram({LW_PROGRAM, "-o", "RawProjectPath " LW_SAMPLE_PROJECT, "-o", "DefaultScene Sample",
                         "-o", "Resolution 1100x60", "-o", "Window", "-o", "ScreenshotAtFrame 2 " + shot,
                         "-o", "AutoExit 1"});
  ASSERT_EQ(code, 0);
  Picture picture = ReadTga(shot);
  EXPECT_EQ(picture.width, 1100);
  EXPECT_EQ(picture.height, 60);
}

}  // namespace
