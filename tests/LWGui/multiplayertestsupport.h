// Shared set-up of the multiplayer menu tests: the toolkit's scene with the game data, a level
// controller for the scene name the test gives, and game controllers that the test plugs in, pulls
// out and presses. The input system is a stand-in whose controllers are plain state: connected
// controller n sits in slot n of its list, a pulled one leaves its slot empty. The global values
// start empty in every test. Frames run the input, the input actions, the routines' frame list and
// the window system, with the engine clock moved per frame.
#pragma once

#include <memory>
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/system/zinputgamecontroller.h"
#include "engine/system/zsysinput.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/zwindows/winobjtestsupport.h"

// A controller whose buttons the test sets.
class PlainController : public ZInputGameController {
 public:
  PlainController() {
    m_buttonCount = MaxButtons;
    m_stickCount = MaxSticks;
  }
  void Release() override {}
  void SetButton(int button, bool down) { m_buttons[button] = down ? 1.0f : 0.0f; }
};

// The input system with four controllers of which the mask says which are connected.
class PlainInput : public ZSysInput {
 public:
  static constexpr int Controllers = 4;
  // The face buttons the menus use: square joins, circle leaves.
  static constexpr int Square = 3;
  static constexpr int Circle = 1;

  PlainInput();
  ~PlainInput() override;
  // The devices are read by the test, not by the input system.
  void Update() override {}
  void SetConnected(u32 mask);
  PlainController* Controller(int n) { return m_pads[n].get(); }

 private:
  std::unique_ptr<PlainController> m_pads[Controllers];
};

class MultiplayerMenuTest : public WinObjTest {
 protected:
  static constexpr const char* MultiplayerScene = "xxLW_MP_KOTH_01";

  MultiplayerMenuTest();
  ~MultiplayerMenuTest() override;

  // The level of the scene name ("xx" and the level's name).
  void BuildLevel(const char* sceneName);
  // The routine of the class on a window the test has laid out, read from the properties (written
  // as GeomRefs) and brought through its two init events.
  ZEventBase* AttachWindowRoutine(ZWINDOW* window, const char* className, const std::vector<u32>& properties);
  // One frame: devices, input actions, routines, window system.
  void Step();
  void Steps(int count) {
    for (int i = 0; i < count; ++i) Step();
  }
  // A press of the button on controller n: down for one frame, then up for one.
  void Press(int controller, int button);
  size_t Stacked() const { return windows->GetWindowStack().size(); }
  // Replaces the locale with texts of section "Menu/..." keys.
  void SetLocale(const std::vector<std::vector<const char*>>& rows);
  CWindowCoordinator* Coordinator() { return controller->GetWindowCoordinator(); }

  ZConsole console;
  PlainInput pads;
  ZLWGameData* data = nullptr;
  ZLWLevelController* controller = nullptr;
  ZGEOM* level = nullptr;
};
