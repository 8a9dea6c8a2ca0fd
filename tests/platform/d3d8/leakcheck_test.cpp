// The GL driver as the program keeps it, and the test build's leak check beside it: the driver stays
// loaded once a window or a context brought it, its blocks are left to it, and a block of ours left
// behind still fails the run.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/pgldriver.h"
#include "platform/win/pwinwindow.h"
#include "testpaths.h"

namespace {

bool IsLoaded(const std::string& library) {
  // Asked without loading: a library let go is gone from the loader's list.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// The stand-in driver's block, as Mesa keeps one: made inside the driver, its address kept nowhere
// the leak check reads.
void LeakyDriverKeepsABlock(size_t bytes) {
  void* driver = dlopen(testpaths::LeakyDriver, RTLD_NOW);
  ASSERT_NE(driver, nullptr) << dlerror();
  auto keep = reinterpret_cast<void (*)(size_t)>(dlsym(driver, "LeakyDriverKeepABlock"));
  ASSERT_NE(keep, nullptr);
  PlatformKeepGlDriverLoaded();
  std::thread([keep, bytes] { keep(bytes); }).join();
  dlclose(driver);
}

// Made on a thread of its own that ends, so that no stack still holds the address.
void LeaveABlockOfOursBehind(size_t bytes) {
  std::thread([bytes] {
    volatile char* block = static_cast<char*>(malloc(bytes));
    block[0] = 1;
  }).join();
}

PLResult QuietWindowProc(PWindow*, unsigned, PWParam, PLParam) { return 0; }

}  // namespace

TEST(GlDriverTest, TheDriverAWindowBroughtStaysLoadedWhenTheVideoEnds) {
  ASSERT_TRUE(PlatformRegisterWindowClass("GlDriverTest", QuietWindowProc));
  PWindow* window = PlatformCreateWindow("GlDriverTest", "driver", 0, 0, 64, 64);
  ASSERT_NE(window, nullptr);
  const std::vector<std::string> drivers = PlatformLoadedGlDrivers();
  PlatformDestroyWindow(window);  // the last window: the video system ends, and lets its GL go
  PlatformUnregisterWindowClass("GlDriverTest");
  ASSERT_FALSE(drivers.empty()) << "a window for OpenGL loads one of Mesa's drivers";
  for (const std::string& driver : drivers) EXPECT_TRUE(IsLoaded(driver)) << driver;
}

TEST(GlDriverTest, TheDriversAreKnownByTheirFileNames) {
  for (const char* driver :
       {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "kms_swrast_dri.so", "/usr/lib/libgallium-24.2.so"})
    EXPECT_TRUE(PlatformIsGlDriverFile(driver)) << driver;
  for (const char* other : {"/usr/lib/libEGL_mesa.so.0", "libGL.so.1", "_dri.so", "dri.so.1"})
    EXPECT_FALSE(PlatformIsGlDriverFile(other)) << other;
}

TEST(GlDriverTest, ADriverLetGoByItsLoaderStaysLoaded) {
  LeakyDriverKeepsABlock(1);
  EXPECT_TRUE(IsLoaded(testpaths::LeakyDriver));
}

// The leak check runs in a child of the test, which it ends with a failing exit code on a leak.
class LeakCheckDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LeakCheckDeathTest, ABlockTheDriverKeepsIsLeftToIt) {
  EXPECT_EXIT(
      {
        LeakyDriverKeepsABlock(128);
        __lsan_do_leak_check();
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(LeakCheckDeathTest, ABlockOfOursLeftBehindBesideTheDriverFailsTheRun) {
  EXPECT_EXIT(
      {
        LeakyDriverKeepsABlock(128);
        LeaveABlockOfOursBehind(77);
        __lsan_do_leak_check();
        _exit(0);
      },
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }, "Direct leak of 77 byte");
}
