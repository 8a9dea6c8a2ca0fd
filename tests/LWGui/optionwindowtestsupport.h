// The option windows in the toolkit's scene: a user configuration read from an options file and a
// controls file in a temporary folder, a render window that stands for the renderer with the
// capabilities and options a test gives it, and windows whose sliders and buttons are laid out as
// the scene data lays them out. Each test starts with empty global values (the test scene clears
// them). Frames run through the database's frame list with the engine clock set per frame.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "LWGui/lwguiwindowclasses.h"
#include "engine/drawing/_wintel/zrenderx86.h"
#include "engine/system/cconfiguration.h"
#include "engine/zwindows/zbutton.h"
#include "engine/zwindows/zslider.h"
#include "tests/common/lwtest.h"
#include "tests/zwindows/winobjtestsupport.h"

class DBLKWriter;
class ZSysFileWintel;

// The renderer as the menus see it: capability flags the test sets, switch options it keeps, and
// the last gamma set.
class FakeRenderer : public ZRenderX86 {
 public:
  FakeRenderer() : ZRenderX86(nullptr, nullptr) {}
  void GetCaps(ZRenderCaps* caps) override {
    caps->flags = flags;
    caps->multisampleMask = 0;
  }
  void SetRenderOption(int kind, const void* value) override {
    if (kind == RENDEROPTION_GAMMA) {
      gamma = *static_cast<const float*>(value);
    } else {
      options[kind] = *static_cast<const s32*>(value);
    }
  }
  void GetRenderOption(int kind, void* out) override { *static_cast<s32*>(out) = options[kind]; }

  u32 flags = RENDERCAP_EMBM | RENDERCAP_DXT | RENDERCAP_TRILINEAR;
  std::map<int, s32> options = {{RENDEROPTION_DXT, 1}, {RENDEROPTION_EMBM, 1}, {RENDEROPTION_TRILINEAR, 1}};
  float gamma = 0.0f;
};

class OptionWindowTest : public WinObjTest {
 protected:
  static constexpr int Width = 640;
  static constexpr int Height = 480;

  explicit OptionWindowTest(u32 nodes = 128, u32 objectBytes = 1 << 17);
  ~OptionWindowTest() override;

  // The options file holds the lines (and names the controls file); the configuration reads it.
  void LoadOptions(const std::string& lines = "");
  // A window below the window system with its overlay, and its routine of the class, initialised
  // and started as the scene starts it.
  template <class T>
  T* MakeWindow(const char* className) {
    window = AddWindow("OptionWindow", windows, nullptr, windows);
    overlay = static_cast<ZGROUP*>(Add("Overlay", "ZWINGROUP", window));
    return static_cast<T*>(AttachRoutine(className));
  }
  ZEventBase* AttachRoutine(const char* className);
  // The same with the properties the function writes.
  ZEventBase* AttachRoutine(const char* className, const std::function<void(DBLKWriter&)>& properties);
  // A group of the overlay (made once) that the layout keeps controls in.
  ZGROUP* Group(const char* name);
  // A slider of the identifier (its control value) from minimum to maximum, one step a value, with
  // a knob and one label.
  ZSlider* AddSlider(const char* name, ZGEOM* parent, s32 id, s32 minimum, s32 maximum);
  // A button of the value with one text child.
  ZBUTTON* AddButton(const char* name, ZGEOM* parent, s32 value);
  // The text the slider's label, or a button's text child, shows.
  static std::string Label(ZGEOM* control);
  // Pushes the window and runs the frames until it has opened.
  void Open();
  // The back or select key to the window; then the frames until it has closed.
  void Back();
  void Select();
  // Frames for the time in ticks.
  void Run(s32 ticks);
  // The option's text in the configuration; "(none)" when it has none.
  std::string Option(const char* name);
  // The file's lines, "" for a missing file.
  std::string FileText(const char* name) { return dir.Read(name); }
  s32 GlobalLong(const char* name);

  TempDir dir;
  ZSysFileWintel* files = nullptr;
  CConfiguration configuration;
  std::unique_ptr<FakeRenderer> renderer;
  ZWINDOW* window = nullptr;
  ZGROUP* overlay = nullptr;
  ZEventBase* routine = nullptr;
  s32 now = 10240;
};
