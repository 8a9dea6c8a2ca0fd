/*
 * Judges a run's screenshot by counting the pixels that differ from a stored picture, and rates
 * how far colours stand apart by luminance. Both sizes are checked before the pixels are counted.
 */
#include "tests/picture/picturesupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "testpaths.h"

namespace {

constexpr int ChannelTolerance = 24;
// At 640 x 480 this lets 3072 pixels differ; one more fails.
constexpr double AllowedBadPixels = 0.01;

}  // namespace

void ExpectMatchesReference(const ProgramRun& run, const std::string& shot, const std::string& reference,
                            int width, int height) {
  TgaPicture picture = run.Screenshot(shot);
  ASSERT_EQ(picture.width, width) << "no screenshot of the expected size at " << run.File(shot);
  ASSERT_EQ(picture.height, height);

  const std::string referencePath = std::string(testpaths::SourceData) + "/" + reference;
  // Being set is enough, even to 0. The skip leaves only this function, so a test with several
  // pictures goes on to its next.
  if (getenv("LW_REFRESH_PICTURES")) {
    std::filesystem::copy_file(run.File(shot), referencePath,
                               std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "reference written to " << referencePath;
  }
  TgaPicture expected = TgaPicture::Read(referencePath);
  ASSERT_EQ(expected.width, width) << "no reference picture at " << referencePath;
  ASSERT_EQ(expected.height, height);
  int bad = picture.DifferingPixels(expected, ChannelTolerance);
  EXPECT_LE(bad, int(AllowedBadPixels * width * height)) << bad << " pixels differ from " << referencePath;
  // Kept beside the test program for a look at what differs.
  if (bad > int(AllowedBadPixels * width * height)) {
    const std::string stem = std::filesystem::path(reference).stem().string();
    std::filesystem::copy_file(run.File(shot), stem + "-failed.tga",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

double RelativeLuminance(TgaPicture::Rgb c) {
  const auto linear = [](int channel) {
    const double v = channel / 255.0;
    // Undoes the sRGB curve, as the weights below apply to linear light.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The 0.05 keeps black from dividing by zero: white against black gives 1.05 / 0.05 = 21, in
// either order.
double ContrastRatio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }
