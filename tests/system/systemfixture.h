// Shared set-up of the system suite: the singletons the system interface needs, a clock the test
// drives, recording stand-ins for the input system, window objects and engine database.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinput.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zwindows/zwindowobject.h"
#include "tests/common/lwtest.h"

// What the recording stand-ins saw, in order.
extern std::vector<std::string> g_events;

// How often the part occurs in the text.
int Count(const std::string& text, const std::string& part);

// The clock of the platform, moved by the test: nanoseconds of the counter and the process clock.
class FakeClock {
 public:
  FakeClock();
  ~FakeClock();
  static void Advance(double seconds);
  static void Set(long long nanoseconds);
};

class RecordingInput : public ZSysInput {
 public:
  void Update() override;
  void ReleaseDevices() override { g_events.push_back("input release"); }
  void AcquireAll() override { g_events.push_back("input acquire"); }
  void UnacquireAll() override { g_events.push_back("input unacquire"); }

  int updates = 0;
  double secondsPerFrame = 0.016;  // the fake clock moves this much per frame
  int closeAtUpdate = 0;           // pushes a window-close event at this update (0: never)
};

class RecordingWindowObject : public ZWindowObject {
 public:
  ~RecordingWindowObject() override;
  PLResult WindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) override;
  void OnEngineStart() override { g_events.push_back("window start"); }
  void OnEngineShutdown() override { g_events.push_back("window shutdown"); }
  void OnMouseMove(int, int, int) override { g_events.push_back("mouse"); }
  void Screenshot(const char* name) override { g_events.push_back(std::string("screenshot ") + name); }

  std::vector<PMessage> messages;
};

class RecordingDataBase : public ZEngineDataBase {
 public:
  RecordingDataBase() : ZEngineDataBase("test") {}
  void Frame(int draw) override;
  bool throwInFrame = false;
};

// The system interface with its protected state open to the tests.
class TestSystem : public ZSysInterfaceWintel {
 public:
  TestSystem() : ZSysInterfaceWintel(nullptr) {}
  // The options a run read stay in the process-wide store; the next test's system starts without
  // them, as a new program would.
  ~TestSystem() override { GlobalCom.Clear(); }
  using ZSysInterfaceWintel::m_active;
  using ZSysInterfaceWintel::m_cyclesPerSecond;
  using ZSysInterfaceWintel::m_debugOptions;
  using ZSysInterfaceWintel::m_engineTime;
  using ZSysInterfaceWintel::m_fixedTimeStep;
  using ZSysInterfaceWintel::m_framesThisRun;
  using ZSysInterfaceWintel::m_gameTicks;
  using ZSysInterfaceWintel::m_lastCounter;
  using ZSysInterfaceWintel::m_projectPath;
  using ZSysInterfaceWintel::m_randomSeed;
  using ZSysInterfaceWintel::m_screenshotName;
  using ZSysInterfaceWintel::m_sound;
  using ZSysInterfaceWintel::m_texturePath;
  using ZSysInterfaceWintel::m_timeDelta;
  using ZSysInterfaceWintel::m_timeOffset;
  using ZSysInterfaceWintel::ReplayInputState;
};

// Log channel, memory system, file system, input system and the system interface on a fake clock.
class SystemTest : public ::testing::Test {
 protected:
  SystemTest();
  ~SystemTest() override;

  PWindow* MainWindow() const { return static_cast<PWindow*>(system->GetMainWindow()); }
  // Pushes an SDL window event for the main window.
  void PushWindowEvent(int windowEvent);
  void PushKey(int sdlScancode, bool down, bool repeat);
  void PumpAll() { system->PumpMessages(nullptr); }
  // Initialise and the first step: the engine starts with these options and runs one frame.
  void StartEngine(const std::string& options = "-o \"DrawDll RenderD3D.dll\"");

  FakeClock clock;
  LogCapture log;
  CoreEnvironment core;
  ZSysFile* files;
  RecordingInput* input;
  TestSystem* system;
};
