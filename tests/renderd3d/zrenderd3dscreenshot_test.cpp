// The Direct3D render window's screenshot on the headless OpenGL backend: the window's area cut out
// of the screen (and cut to the screen), the writer chosen by the name, and the console's Dump.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/screenshot.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/zstdlib/zlittleendian.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/recordingdevice.h"
#include "platform/d3d8/recordingobject.h"
#include "platform/win/pwinwindow.h"
#include "tests/renderd3d/renderwindowtest.h"

namespace {

std::vector<u8> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ClipCase {
  ZScreenArea window;
  ZScreenArea expected;
};

class ScreenshotClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ScreenshotClipTest, TheWindowsAreaIsCutToTheScreen) {
  ZScreenArea area = ClipToScreen(GetParam().window, 100, 80);
  EXPECT_EQ(area.width, GetParam().expected.width);
  EXPECT_EQ(area.height, GetParam().expected.height);
  if (area.width && area.height) {
    EXPECT_EQ(area.left, GetParam().expected.left);
    EXPECT_EQ(area.top, GetParam().expected.top);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ScreenshotClipTest,
    ::testing::Values(ClipCase{{10, 20, 30, 40}, {10, 20, 30, 40}},               // inside
                      ClipCase{{0, 0, 100, 80}, {0, 0, 100, 80}},                 // the whole screen
                      ClipCase{{-10, -5, 30, 40}, {0, 0, 20, 35}},                // off the top left
                      ClipCase{{90, 70, 30, 40}, {90, 70, 10, 10}},               // off the bottom right
                      ClipCase{{-10, 10, 200, 20}, {0, 10, 100, 20}},             // wider than the screen
                      ClipCase{{100, 0, 30, 40}, {0, 0, 0, 0}},                   // beside it
                      ClipCase{{-40, 0, 30, 40}, {0, 0, 0, 0}},                   // left of it
                      ClipCase{{0x7FFFFFF0, 0, 0x7FFFFFF0, 40}, {0, 0, 0, 0}}));  // sums past 32 bits

TEST(ScreenshotCopyTest, TheAreaIsCopiedRowByRowFromThePitch) {
  // A 4 x 3 picture with a pitch of 5 pixels; pixel value = 10 * row + column.
  std::vector<u32> picture(5 * 3, 0xDEAD);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) picture[size_t(row * 5 + column)] = u32(10 * row + column);
  u32 out[4] = {};
  CopyScreenArea(reinterpret_cast<const u8*>(picture.data()), 20, {1, 1, 2, 2}, out);
  EXPECT_EQ(std::vector<u32>(out, out + 4), (std::vector<u32>{11, 12, 21, 22}));
}

// The OpenGL render window, with the top half of its picture red and the bottom half blue.
class D3DScreenshotTest : public RenderWindowTest {
 protected:
  ZRenderD3D* Open(int width, int height) {
    system->SetResolution(width, height, false);
    renderer.Init();
    d3d.reset(static_cast<ZRenderD3D*>(renderer.CreateRenderWindow(MainWindow())));
    return d3d.get();
  }
  void ShowTwoColours() {
    ASSERT_TRUE(d3d->BeginFrame());
    int width = d3d->GetWidth(), height = d3d->GetHeight();
    d3d->SetViewport(0, 0, float(width), float(height / 2));
    d3d->Clear(1, Red);
    d3d->SetViewport(0, float(height / 2), float(width), float(height - height / 2));
    d3d->Clear(1, Blue);
    d3d->EndFrame();
    d3d->Present();
  }
  // The TGA's header size and its first and last stored pixels (the bottom row comes first).
  struct Tga {
    int width = 0, height = 0, bits = 0;
    u32 first = 0, last = 0;
  };
  Tga ReadTga(const std::string& path) {
    std::vector<u8> file = ReadBytes(path);
    Tga tga;
    if (file.size() < 18 + 4) return tga;
    tga.width = LoadLE16(&file[12]);
    tga.height = LoadLE16(&file[14]);
    tga.bits = file[16];
    tga.first = LoadLE32(&file[18]);
    tga.last = LoadLE32(&file[file.size() - 4]);
    return tga;
  }

  static constexpr u32 Red = 0xFFFF0000;
  static constexpr u32 Blue = 0xFF0000FF;
  TempDir dir;
  std::unique_ptr<ZRenderD3D> d3d;
};

TEST_F(D3DScreenshotTest, ATgaHoldsTheWindowsPictureWithItsTopRowLast) {
  Open(64, 48);
  ShowTwoColours();
  std::string path = dir.File("shot.TGA");
  d3d->SaveScreenshot(path.c_str());
  Tga tga = ReadTga(path);
  EXPECT_EQ(tga.width, 64);
  EXPECT_EQ(tga.height, 48);
  EXPECT_EQ(tga.bits, 32);
  EXPECT_EQ(tga.first, Blue) << "the bottom row";
  EXPECT_EQ(tga.last, Red) << "the top row";
}

TEST_F(D3DScreenshotTest, AWindowLargerThanTheStandInDesktopStaysOnItAndIsShotWhole) {
  // Headless, the desktop is 1024 x 768 until a window needs more.
  Open(1100, 800);
  ShowTwoColours();
  int left = -1, top = -1, right = 0, bottom = 0;
  ASSERT_TRUE(PlatformGetClientRectOnScreen(MainWindow(), &left, &top, &right, &bottom));
  EXPECT_EQ(left, 0) << "centred, the window would start left of the desktop";
  EXPECT_EQ(top, 0);
  EXPECT_EQ(right - left, 1100);
  std::string path = dir.File("large.tga");
  d3d->SaveScreenshot(path.c_str());
  Tga tga = ReadTga(path);
  EXPECT_EQ(tga.width, 1100);
  EXPECT_EQ(tga.height, 800);
  EXPECT_EQ(tga.first, Blue);
  EXPECT_EQ(tga.last, Red);
}

TEST_F(D3DScreenshotTest, AnyOtherNameGivesAJpeg) {
  Open(32, 32);
  ShowTwoColours();
  d3d->SaveScreenshot(dir.File("shot.png").c_str());
  std::vector<u8> file = ReadBytes(dir.File("shot.png"));
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(file[0], 0xFF);
  EXPECT_EQ(file[1], 0xD8);
}

TEST_F(D3DScreenshotTest, TheConsolesDumpCommandWritesTheWindowAsATga) {
  Open(64, 48);
  ShowTwoColours();
  ZEngineDataBase database("Console");
  std::string path = dir.File("dump.tga");
  database.ExecuteConsoleCommand(0, "Dump", path.c_str());
  Tga tga = ReadTga(path);
  EXPECT_EQ(tga.width, 64);
  EXPECT_EQ(tga.first, Blue);
}

// On the recording backend: the screen's size and the device's failures.
d3d8::RecordingObject* g_recording = nullptr;
u32 g_screenWidth = 1024, g_screenHeight = 768;

d3d8::Object* MakeRecordingScreen() {
  g_recording = d3d8::RecordingObject::Create();
  g_recording->Profile().displayMode.width = g_screenWidth;
  g_recording->Profile().displayMode.height = g_screenHeight;
  return g_recording;
}

class RecordedScreenshotTest : public D3DScreenshotTest {
 protected:
  RecordedScreenshotTest() { m_previousFactory = d3d8::SetObjectFactory(MakeRecordingScreen); }
  ~RecordedScreenshotTest() override {
    d3d.reset();
    d3d8::SetObjectFactory(m_previousFactory);
    g_screenWidth = 1024;
    g_screenHeight = 768;
  }
  d3d8::CallLog& Log() { return g_recording->Log(); }

  d3d8::ObjectFactory m_previousFactory;
};

TEST_F(RecordedScreenshotTest, AWindowLargerThanTheScreenGivesOnlyWhatTheScreenShows) {
  g_screenWidth = 48;
  g_screenHeight = 40;
  Open(64, 48);
  std::string path = dir.File("cut.tga");
  d3d->SaveScreenshot(path.c_str());
  const d3d8::RecordedCall* created = Log().Last(d3d8::CallId::CreateImageSurface);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Arg(0), 48u) << "the surface has the screen's size";
  EXPECT_EQ(created->Arg(1), 40u);
  // The recording screen is black: the TGA keeps the whole cut-out picture.
  Tga tga = ReadTga(path);
  EXPECT_EQ(tga.width, 48);
  EXPECT_EQ(tga.height, 40);
}

TEST_F(RecordedScreenshotTest, NoImageSurfaceIsLoggedAndWritesNothing) {
  Open(64, 48);
  Log().FailNext(d3d8::CallId::CreateImageSurface, d3d8::Result::OutOfVideoMemory);
  d3d->SaveScreenshot(dir.File("none.tga").c_str());
  EXPECT_TRUE(log.Contains("ERROR: Unable to take screen shot - out of graphics memory maybe?"));
  EXPECT_TRUE(ReadBytes(dir.File("none.tga")).empty());
}

TEST_F(RecordedScreenshotTest, ALostDeviceWritesNoBlackPicture) {
  Open(64, 48);
  g_recording->LastDevice()->LoseDevice();
  d3d->Present();
  d3d->SaveScreenshot(dir.File("lost.tga").c_str());
  EXPECT_TRUE(log.Contains("ERROR: Unable to read the screen for the screen shot"));
  EXPECT_TRUE(ReadBytes(dir.File("lost.tga")).empty());
  // The lost state belongs to the process: reset the device so later windows can draw.
  g_recording->LastDevice()->MakeResettable();
  d3d->Present();
  EXPECT_FALSE(ZRenderD3D::IsDeviceLost());
}

}  // namespace
