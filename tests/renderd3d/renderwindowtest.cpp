/*
 * Builds the system, file and renderer objects around a render window before each test and takes
 * them down afterwards, the window first.
 */
#include "tests/renderd3d/renderwindowtest.h"

#include <unistd.h>

#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/zstdlib/ccom.h"
#include "platform/win/psharedcounter.h"

namespace {

int g_counterNumber = 0;

}  // namespace

RenderWindowTest::RenderWindowTest() {
  // The options live in the program-wide store: each test starts without those of the last.
  GlobalCom.Clear();
  files = new ZSysFileWintel();
  system = new WintelTestSystem();
  system->InstallRenderer(&renderer);
  // The process id keeps test programs running side by side apart, and the number does the same
  // for tests within one process.
  counterName = "LarkspurAppsTest-" + std::to_string(getpid()) + "-" + std::to_string(++g_counterNumber);
  ZRenderWintel::SetInstanceCounterName(counterName.c_str());
}

RenderWindowTest::~RenderWindowTest() {
  window.reset();
  // The renderer is a member and outlives this body, so the system gives up its pointer before
  // being deleted.
  system->InstallRenderer(nullptr);
  delete system;
  delete files;
  PlatformRemoveSharedCounter(counterName.c_str());
  PlatformOverrideDesktopColorDepth(0);
}

// A second call destroys the earlier window, so pointers to that one end here.
TestWindow* RenderWindowTest::MakeWindow() {
  window = std::make_unique<TestWindow>();
  return window.get();
}

TestWindow* RenderWindowTest::SetUpWindow(int width, int height) {
  system->SetResolution(width, height, false);
  MakeWindow()->SetupWindow(MainWindow(), "Test");
  return window.get();
}

ZWindowRect RenderWindowTest::ClientRect() {
  ZWindowRect rect;
  window->GetWindowRectangle(&rect);
  return rect;
}
