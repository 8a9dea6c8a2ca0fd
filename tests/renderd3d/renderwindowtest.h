// Shared set-up of the renderer suite: the log channel, the memory and file systems, the platform's
// system interface with its (offscreen) main window, the Direct3D renderer module, and a render
// window of the Windows layer that records the device operations it calls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zrenderwintel.h"
#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "engine/system/zsysfile.h"
#include "tests/common/lwtest.h"

// The system interface with the values the render window reads open to the tests.
class WintelTestSystem : public ZSysInterfaceWintel {
 public:
  WintelTestSystem() : ZSysInterfaceWintel(nullptr) {}
  void SetResolution(int width, int height, bool fullScreen) {
    m_wintel.windowWidth = width;
    m_wintel.windowHeight = height;
    m_fullScreen = fullScreen;
  }
  void SetEngineTime(ZTime time) { m_engineTime = time; }
  void SetFrameDuration(float seconds) { m_frameDuration = seconds; }
  void SetCyclesPerSecond(float cycles) { m_cyclesPerSecond = cycles; }
  void EnableDebugOptions() { m_debugOptions = 1.0f; }
  void SetTimersValue(float value) { m_timersValue = value; }
  void SetEngineRunning(bool running) { m_initialised = running; }
  void InstallRenderer(ZDllBase* renderer) { m_renderer = renderer; }
  void ClearRestart() { m_restartPending = false; }
};

// A render window of the Windows layer without a device: it records what reaches the device layer.
class TestWindow : public ZRenderWintel {
 public:
  TestWindow() : ZRenderWintel(nullptr, nullptr) {}
  void OnPaint(u32) override { calls.push_back("OnPaint"); }
  void OnResize(int width, int height) override {
    calls.push_back("OnResize " + std::to_string(width) + "x" + std::to_string(height));
  }
  void InitDevice() override { calls.push_back("InitDevice"); }
  void ReleaseViews() override {
    calls.push_back("ReleaseViews");
    ZRenderWintel::ReleaseViews();
  }
  void DrawUserPrimitive(UserPrimitiveKind kind, const ZUserVertex* vertices, int vertexCount, const u16*,
                         int indexCount) override {
    calls.push_back("DrawUserPrimitive " + std::to_string(kind) + " " + std::to_string(vertexCount) + " " +
                    std::to_string(indexCount));
    quads.emplace_back(vertices, vertices + vertexCount);
  }
  void SetZTest(bool on) override { calls.push_back(on ? "SetZTest less-equal" : "SetZTest always"); }
  bool ConsoleTogglePending() const { return m_consoleToggle != 0; }

  std::vector<std::string> calls;
  std::vector<std::vector<ZUserVertex>> quads;
};

class RenderWindowTest : public ::testing::Test {
 protected:
  RenderWindowTest();
  ~RenderWindowTest() override;

  // A new render window; SetupWindow adopts the main window for it.
  TestWindow* MakeWindow();
  TestWindow* SetUpWindow(int width, int height);
  PWindow* MainWindow() const { return static_cast<PWindow*>(system->GetMainWindow()); }
  // The window's client rectangle on the screen.
  ZWindowRect ClientRect();
  PLResult Send(unsigned message, PWParam wParam = 0, PLParam lParam = 0) {
    return window->WindowProc(MainWindow(), message, wParam, lParam);
  }
  // A key message's data: the scan code, and bit 30 for an auto-repeat.
  static PLParam KeyData(int scanCode, bool repeat = false) {
    return PLParam(1) | PLParam(scanCode) << 16 | (repeat ? KeyLParamRepeatBit : 0);
  }

  LogCapture log;
  CoreEnvironment core;
  ZSysFile* files;
  WintelTestSystem* system;
  ZRenderD3DDll renderer;
  std::unique_ptr<TestWindow> window;
  // The running copies are counted under a name of this test's own.
  std::string counterName;
};
