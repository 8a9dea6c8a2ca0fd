// The image writers: the cropped TGA screenshot and the plain TGA file, JPEG compression into
// memory, the JPEG screenshot and the choice between them by the file name.
#include "engine/drawing/_wintel/imagewriters.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/screenshot.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/lwtest.h"

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

namespace {

// Gives each test its own temporary folder and captured log. The file system object is created
// after log and core, in the order the members are declared, and deleted before either of them
// goes.
class ImageWriterTest : public ::testing::Test {
 protected:
  ImageWriterTest() : files(new ZSysFileWintel()) {}
  ~ImageWriterTest() override { delete files; }

  std::vector<u8> ReadFile(const std::string& name) {
    std::string text = dir.Read(name);
    return std::vector<u8>(text.begin(), text.end());
  }

  LogCapture log;
  CoreEnvironment core;
  ZSysFile* files;
  TempDir dir;
};

// A decoded JPEG: its size and RGB pixels.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<u8> rgb;
};

// Expects a whole, valid stream: libjpeg's standard error handler, used here, ends the process on
// a fatal error.
Decoded DecodeJpeg(const u8* data, size_t size) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, (unsigned long)size);
  jpeg_read_header(&cinfo, TRUE);
  // Has to stand between these two calls: reading the header sets the default output colours, and
  // starting the decompression fixes them.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  Decoded image;
  image.width = int(cinfo.output_width);
  image.height = int(cinfo.output_height);
  image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
  // libjpeg moves output_scanline on with each row it reads, which both ends the loop and places
  // the next row.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.rgb.data() + size_t(cinfo.output_scanline) * size_t(image.width) * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return image;
}

// TGA ---------------------------------------------------------------------------------------------------

TEST_F(ImageWriterTest, OneNonZeroPixelGivesAOnePixelTga) {
  std::vector<u32> pixels(640 * 480, 0);
  // Row 20, column 10, which is index 12810. The writer crops to the non-zero pixels, so 4 bytes
  // of picture are left after the 18 of the header.
  pixels[20 * 640 + 10] = 0x80112233;
  ASSERT_TRUE(WriteTGA(dir.File("one.tga").c_str(), pixels.data(), 640, 480));
  std::vector<u8> file = ReadFile("one.tga");
  ASSERT_EQ(file.size(), 18u + 4u);
  const u8 header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0};
  EXPECT_EQ(std::vector<u8>(file.begin(), file.begin() + 18), std::vector<u8>(header, header + 18));
  EXPECT_EQ(LoadLE32(file.data() + 18), 0x80112233u) << "the pixel's bytes as they lie in memory";
}

// With no non-zero pixel there is no box to crop to, so the full 640 x 480 is expected: 18 +
// 1228800 bytes.
TEST_F(ImageWriterTest, AnEmptyPictureIsWrittenWhole) {
  std::vector<u32> pixels(640 * 480, 0);
  ASSERT_TRUE(WriteTGA(dir.File("empty.tga").c_str(), pixels.data(), 640, 480));
  std::vector<u8> file = ReadFile("empty.tga");
  ASSERT_EQ(file.size(), 18u + 640u * 480u * 4u);
  // The header keeps the width at byte 12 and the height at byte 14, each as 16 bits, low byte
  // first.
  EXPECT_EQ(LoadLE16(file.data() + 12), 640);
  EXPECT_EQ(LoadLE16(file.data() + 14), 480);
}

TEST_F(ImageWriterTest, TheCropKeepsEveryNonZeroPixelAndStartsWithTheBottomRow) {
  // Non-zero pixels at (2, 1), (4, 1) and (3, 3) of a 6 x 5 picture: a 3 x 3 box from (2, 1).
  std::vector<u32> pixels(6 * 5, 0);
  pixels[1 * 6 + 2] = 1;
  pixels[1 * 6 + 4] = 2;
  pixels[3 * 6 + 3] = 3;
  ASSERT_TRUE(WriteTGA(dir.File("crop.tga").c_str(), pixels.data(), 6, 5));
  std::vector<u8> file = ReadFile("crop.tga");
  ASSERT_EQ(file.size(), 18u + 9u * 4u);
  EXPECT_EQ(LoadLE16(file.data() + 12), 3);
  EXPECT_EQ(LoadLE16(file.data() + 14), 3);
  std::vector<u32> rows;
  for (size_t at = 18; at < file.size(); at += 4) rows.push_back(LoadLE32(file.data() + at));
  // Columns 2 to 4 are kept, bottom row first: row 3 gives 0, 3, 0, row 2 is empty, and row 1
  // gives 1, 0, 2. Zero pixels inside the box stay.
  EXPECT_EQ(rows, (std::vector<u32>{0, 3, 0, 0, 0, 0, 1, 0, 2}));
}

TEST_F(ImageWriterTest, APlainFileOfThreeBytesAPixelHas24BitsAndBottomUpRows) {
  const u8 pixels[] = {1, 2, 3, 4, 5, 6};  // two rows of one pixel
  ASSERT_TRUE(WriteTGAFile(dir.File("rgb.tga").c_str(), pixels, 1, 2, 3));
  std::vector<u8> file = ReadFile("rgb.tga");
  ASSERT_EQ(file.size(), 18u + 6u);
  EXPECT_EQ(file[16], 24);
  // The second row comes first, while the three bytes of each pixel keep their order.
  EXPECT_EQ(std::vector<u8>(file.begin() + 18, file.end()), (std::vector<u8>{4, 5, 6, 1, 2, 3}));
}

TEST_F(ImageWriterTest, AFileThatCannotBeWrittenOrAPictureTooLargeIsReported) {
  u32 pixel = 1;
  EXPECT_FALSE(WriteTGA((dir.path() + "/missing/folder/x.tga").c_str(), &pixel, 1, 1));
  // A width of 70000 does not fit the header's 16 bits, which end at 65535. Only one pixel lies
  // behind the pointer, so the size has to be refused before any pixels are read.
  EXPECT_FALSE(WriteTGA(dir.File("wide.tga").c_str(), &pixel, 70000, 1));
  EXPECT_FALSE(WriteTGAFile(dir.File("zero.tga").c_str(), &pixel, 0, 1, 4));
  EXPECT_TRUE(log.Contains("ERROR:"));
}

// JPEG --------------------------------------------------------------------------------------------------

TEST_F(ImageWriterTest, AJpegInAnAmpleBufferIsTheWholeStreamAndDecodesToItsSize) {
  const u8 rgb[] = {250, 20, 10, 250, 20, 10};
  // The filler shows where the writer stopped: the byte just after the answered size must still be
  // 0xEE.
  std::vector<u8> buffer(64 * 1024, 0xEE);
  u32 written = WriteJPEGToMemoryRGB(2, 1, rgb, 75, buffer.data(), u32(buffer.size()));
  ASSERT_GT(written, 4u);
  EXPECT_EQ(buffer[0], 0xFF);
  EXPECT_EQ(buffer[1], 0xD8) << "start of image";
  EXPECT_EQ(buffer[written - 2], 0xFF);
  EXPECT_EQ(buffer[written - 1], 0xD9) << "the stream ends at the answered size";
  EXPECT_EQ(buffer[written], 0xEE);
  Decoded image = DecodeJpeg(buffer.data(), written);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  // JPEG loses some detail, so colours are compared within 8. Both pixels have the same colour, so
  // there is no edge between them to blur.
  EXPECT_NEAR(image.rgb[0], 250, 8);
  EXPECT_NEAR(image.rgb[2], 10, 8);
}

TEST_F(ImageWriterTest, AStreamThatDoesNotFitStopsWithoutWritingPastTheBuffer) {
  const u8 rgb[] = {250, 20, 10, 250, 20, 10};
  std::vector<u8> buffer(600, 0xEE);
  // The writer is told of 100 bytes while the vector has 600, so an overrun would land in the 500
  // filler bytes checked below instead of in foreign memory. The tables at the head of a JPEG
  // stream alone need more than 100 bytes.
  u32 written = WriteJPEGToMemoryRGB(2, 1, rgb, 75, buffer.data(), 100);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(log.Contains("does not fit its buffer of 100 bytes"));
  for (size_t i = 100; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;
}

TEST_F(ImageWriterTest, APictureLibjpegRefusesAnswersNothingAndTheProgramGoesOn) {
  const u8 rgb[] = {1, 2, 3};
  std::vector<u8> buffer(4096);
  // libjpeg treats a width of 0 as a fatal error, for which its standard handler would end the
  // process. Reaching the next line shows that the writer returned instead.
  EXPECT_EQ(WriteJPEGToMemoryRGB(0, 1, rgb, 75, buffer.data(), u32(buffer.size())), 0u);
  EXPECT_TRUE(log.Contains("ERROR: JPEG:"));
}

TEST_F(ImageWriterTest, TheJpegEntriesAreExportedUnderTheirNames) {
  // dlsym finds a function only by its exact exported name, so a C++ mangled or hidden symbol
  // would give null here.
  EXPECT_NE(dlsym(RTLD_DEFAULT, "WriteJPEGToMemoryRGB"), nullptr);
  EXPECT_NE(dlsym(RTLD_DEFAULT, "jpeg_memory_dest"), nullptr);
}

// Screenshots -------------------------------------------------------------------------------------------

TEST_F(ImageWriterTest, AJpegScreenshotTakesRedGreenBlueFromTheRenderersPixels) {
  // Blue, green, red, alpha in memory.
  const u32 pixels[2] = {0x04FA140A, 0x04FA140A};
  std::string path = dir.File("shot.jpg");
  ASSERT_TRUE(SaveScreenshotJPEG(path.c_str(), pixels, 2, 1));
  std::vector<u8> file = ReadFile("shot.jpg");
  EXPECT_TRUE(log.Contains("FileSize = " + std::to_string(file.size())));
  Decoded image = DecodeJpeg(file.data(), file.size());
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  // Red is taken from bits 16 to 23 of 0x04FA140A. Were red and blue exchanged, both checks would
  // be off by 240, far beyond the tolerance.
  EXPECT_NEAR(image.rgb[0], 0xFA, 8) << "red";
  EXPECT_NEAR(image.rgb[1], 0x14, 8) << "green";
  EXPECT_NEAR(image.rgb[2], 0x0A, 8) << "blue";
}

TEST_F(ImageWriterTest, AScreenshotThatCannotBeWrittenIsReported) {
  const u32 pixel = 0xFFFFFFFF;
  EXPECT_FALSE(SaveScreenshotJPEG((dir.path() + "/missing/shot.jpg").c_str(), &pixel, 1, 1));
  // The size is logged for a file that was written, so the line must be absent after a failure.
  EXPECT_FALSE(log.Contains("FileSize"));
}

// A file name and whether it should choose the TGA writer; a false tga means JPEG is expected.
struct NameCase {
  const char* name;
  bool tga;
};

class ScreenshotNameTest : public ImageWriterTest, public ::testing::WithParamInterface<NameCase> {};

// The writer is told from the file's content: a JPEG starts with FF D8. Only one of the four
// pixels is non-zero, so a TGA shrinks to 18 + 4 bytes, which also shows that the cropping writer
// was used.
TEST_P(ScreenshotNameTest, TheNameChoosesTheWriter) {
  const u32 pixels[4] = {0, 0xFF0000FF, 0, 0};
  ASSERT_TRUE(SaveScreenshotFile(dir.File(GetParam().name).c_str(), pixels, 2, 2));
  std::vector<u8> file = ReadFile(GetParam().name);
  ASSERT_GE(file.size(), 2u);
  bool jpeg = file[0] == 0xFF && file[1] == 0xD8;
  EXPECT_EQ(jpeg, !GetParam().tga);
  if (GetParam().tga) {
    EXPECT_EQ(file.size(), 18u + 4u);
  }
}

// Covers the edges of the choice: upper case counts as TGA, a name without an ending gives JPEG,
// and in pic.tga.jpg the last ending decides.
INSTANTIATE_TEST_SUITE_P(Names, ScreenshotNameTest,
                         ::testing::Values(NameCase{"pic0001.tga", true}, NameCase{"PIC.TGA", true},
                                           NameCase{"pic.jpg", false}, NameCase{"pic", false},
                                           NameCase{"pic.tga.jpg", false}, NameCase{"a.tga", true}));

}  // namespace
