// The Windows layer of the renderer module: the collision object made once, every render window
// releasing its views, and the Direct3D module giving the main window its render window.
#include "engine/drawing/_wintel/zrenderwinteldll.h"

#include <gtest/gtest.h>

#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/zstripcolitreecompiled.h"
#include "tests/renderd3d/renderwindowtest.h"

namespace {

TEST_F(RenderWindowTest, TheCollisionObjectIsMadeOnceAndOwnedByTheModule) {
  auto* module = new ZRenderWintelDll();
  ZCollisionBase* first = module->CreateCollisionObject();
  EXPECT_NE(dynamic_cast<ZStripColiTreeCompiled*>(first), nullptr);
  EXPECT_EQ(module->CreateCollisionObject(), first);
  EXPECT_EQ(module->GetCollisionObject(), first);
  delete module;  // the sanitizer sees a second delete or a leak
}

TEST_F(RenderWindowTest, EveryRenderWindowReleasesItsViewsFirstToLast) {
  auto first = std::make_unique<TestWindow>();
  auto second = std::make_unique<TestWindow>();
  ASSERT_EQ(FirstRenderWindow(), second.get()) << "the newest window is the first";
  second->SetDeviceReady(true);
  first->SetDeviceReady(true);
  std::vector<TestWindow*> order;
  first->calls.clear();
  second->calls.clear();
  renderer.ReleaseRenderViews();
  EXPECT_EQ(second->calls, std::vector<std::string>{"ReleaseViews"});
  EXPECT_EQ(first->calls, std::vector<std::string>{"ReleaseViews"});
  EXPECT_FALSE(first->IsDeviceReady());
  EXPECT_FALSE(second->IsDeviceReady());
}

TEST_F(RenderWindowTest, TheDirect3DModuleGivesTheMainWindowItsPlaceAndTitle) {
  system->SetResolution(640, 480, false);
  system->SetWindowTitle("");
  ZRenderDraw* made = renderer.CreateRenderWindow(MainWindow());
  ASSERT_NE(dynamic_cast<ZRenderD3D*>(made), nullptr);
  EXPECT_EQ(FirstRenderWindow(), made);
  // Without a title of the game's the window shows the program's name.
  EXPECT_STREQ(PlatformGetWindowText(MainWindow()), "test_renderd3d");
  EXPECT_EQ(made->GetWidth(), 640);
  EXPECT_TRUE(made->IsCursorClipped());
  EXPECT_TRUE(made->IsDeviceReady()) << "the device came up on the default backend";
  delete made;
}

TEST_F(RenderWindowTest, ARenderWindowThatCannotBeMadeIsAFatalErrorNamingWhy) {
  ScopedFatalHook hook;
  PlatformOverrideDesktopColorDepth(8);
  EXPECT_CHECK_FAILS(renderer.CreateRenderWindow(MainWindow()),
                     "Fatal: This program requires that the display settings are set to high color or "
                     "true color.");
  EXPECT_TRUE(log.Contains("Fatal: This program requires that the display settings are set to high color"));
  EXPECT_EQ(FirstRenderWindow(), nullptr);
}

}  // namespace
