// The whole engine brought up headless in the benchmark's process, on scenes written below a project
// folder of the benchmark's own, drawing on the OpenGL device in a small window. Each frame waits for
// GL to finish, so a frame's time holds its GL work.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "bench/benchratio.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/system/zsysinterface.h"
#include "game_entry/gameentry.h"
#include "platform/d3d8/gldevice.h"

// A folder below the temporary one, named for the benchmark and its process, taken away with all it
// holds when it goes.
class BenchProject {
 public:
  explicit BenchProject(const std::string& tag)
      : m_path(std::filesystem::temp_directory_path() /
               ("lw-" + tag + "-bench-" + std::to_string(getpid()))) {}
  ~BenchProject() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  BenchProject(const BenchProject&) = delete;
  BenchProject& operator=(const BenchProject&) = delete;
  std::string Path() const { return m_path.string(); }

 private:
  std::filesystem::path m_path;
};

// While it runs, what the benchmark allocates comes from the engine's heap: whatever holds such
// blocks goes before the engine, or the engine's end reports them as not freed.
class BenchEngine {
 public:
  static constexpr int Width = 320, Height = 240;

  ~BenchEngine() {
    if (m_up) {
      SysInterface->RequestQuit();
      SysInterface->EngineStep(1, 1);
      EngineTeardown();
    }
  }

  // Starts the engine (again, when it runs) on the scene of the project folder, with more "-o"
  // options when given; the next frame loads the scene. False when the engine did not come up.
  bool Load(const std::string& project, const char* scene, const std::string& options = "") {
    if (!m_up) {
      if (!EngineBringUp(nullptr, nullptr)) return false;
      m_up = true;
    }
    std::string line = "-o \"RawProjectPath " + project + "/\" -o \"StreamIdxPath " + project +
                       "/\" -o \"DefaultScene " + scene + "\" -o \"Resolution " + std::to_string(Width) +
                       "x" + std::to_string(Height) + "\" -o Window " + options;
    SysInterface->SetCommandLine(line.c_str());
    // A running engine ends its run at the next step; the step after starts the new one.
    if (!SysInterface->IsRestartPending()) SysInterface->RestartEngine();
    if (m_running) SysInterface->EngineStep(1, 1);
    m_running = true;
    m_device = nullptr;
    return true;
  }

  // One engine frame, drawn unless told otherwise; false when the engine stopped.
  bool Frame(bool draw = true) {
    if (!SysInterface->EngineStep(1, draw ? 1 : 0)) {
      m_running = false;
      return false;
    }
    if (!m_device) m_device = FindDevice();
    Finish();
    return true;
  }

  // The main window's OpenGL device once a frame ran, else null.
  d3d8::GlDevice* Device() const { return m_device; }
  // Waits for GL to finish what it was sent.
  void Finish() {
    if (m_device && m_device->MakeCurrent()) m_device->Gl().Finish();
  }

 private:
  static d3d8::GlDevice* FindDevice() {
    auto* window = dynamic_cast<ZRenderD3D*>(ZRenderDraw::GetRenderWindow(1));
    return window ? dynamic_cast<d3d8::GlDevice*>(window->GetDevice()) : nullptr;
  }

  bool m_up = false;
  bool m_running = false;
  d3d8::GlDevice* m_device = nullptr;
};

// Runs the benchmarks with their ratios headless: the offscreen video driver and no sound device,
// unless the caller chose others. after, when given, prints more once the ratios are out.
inline int RunEngineBenchmarks(int argc, char** argv,
                               const std::function<void(const RatioReporter&)>& after = {}) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return RunWithRatios(argc, argv, after);
}
