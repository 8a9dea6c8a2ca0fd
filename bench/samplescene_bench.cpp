// The sample scene drawn headless by the whole engine on the OpenGL device, a fixed number of frames
// per run, against one of its frames recorded at the GL entry points and sent again straight to
// OpenGL in the same context: the ratio is what the engine and its device layer add to the GL work.
// Both sides wait for GL to finish each frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchengine.h"
#include "bench/benchratio.h"
#include "bench/glframecapture.h"
#include "tools/samplescene/scene/samplescene.h"

namespace {

constexpr int FramesPerRun = 50;
constexpr int WarmUpFrames = 30;
constexpr int CaptureAttempts = 20;
constexpr int Width = BenchEngine::Width, Height = BenchEngine::Height;

class SampleSceneRun {
 public:
  // Writes the scene, brings the engine up on it and draws until a frame could be recorded whole.
  bool Start(std::string* error) {
    if (!SampleScene::Write(m_project.Path())) return Fail(error, "could not write the sample scene");
    if (!m_engine.Load(m_project.Path(), SampleScene::Name)) return Fail(error, "the engine did not come up");
    for (int i = 0; i < WarmUpFrames; ++i) {
      if (!Frame()) return Fail(error, "the engine stopped while warming up");
    }
    m_device = m_engine.Device();
    if (!m_device) return Fail(error, "no OpenGL device");
    for (int attempt = 0; attempt < CaptureAttempts; ++attempt) {
      // The table is the device's own, not a copy: the capture swaps its entries.
      m_capture.Begin(const_cast<d3d8::GlApi*>(&m_device->Gl()));
      bool drawn = Frame();
      m_capture.End();
      if (!drawn) return Fail(error, "the engine stopped while a frame was recorded");
      if (m_capture.Complete() && m_capture.DrawCount() > 0) {
        printf("recorded frame: %zu GL calls, %zu draws\n", m_capture.CallCount(), m_capture.DrawCount());
        return ReplaysCleanly(error);
      }
    }
    return Fail(error, "no frame could be recorded whole");
  }

  bool Frame() { return m_engine.Frame(); }
  void Replay() {
    m_device->MakeCurrent();
    m_capture.Replay(m_device->Gl());
    m_engine.Finish();
  }

 private:
  // The recorded frame must be one GL accepts as it is and draw the picture the engine drew, or the
  // reference would time other work.
  bool ReplaysCleanly(std::string* error) {
    const d3d8::GlApi& gl = m_device->Gl();
    m_device->MakeCurrent();
    for (int pending = 0; pending < 16 && gl.GetError() != GL_NO_ERROR; ++pending) {
    }
    std::vector<uint8_t> drawn = ReadPicture();
    Replay();
    GLenum failure = gl.GetError();
    if (failure != GL_NO_ERROR) {
      char text[64];
      snprintf(text, sizeof text, "the recorded frame fails in GL (error 0x%x)", unsigned(failure));
      return Fail(error, text);
    }
    if (ReadPicture() != drawn) return Fail(error, "the recorded frame draws another picture");
    return true;
  }
  // What the framebuffer the frame ended on holds.
  std::vector<uint8_t> ReadPicture() {
    std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
    m_device->Gl().ReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  static bool Fail(std::string* error, const char* what) {
    *error = what;
    return false;
  }

  // Members go in reverse order. The capture's recorded calls come from the engine's heap: it goes
  // before the engine, whose end reports every block of its heap still held. The project goes after
  // the engine, which reads from it until it is down.
  BenchProject m_project{"samplescene"};
  BenchEngine m_engine;
  d3d8::GlDevice* m_device = nullptr;
  glcapture::GlFrameCapture m_capture;
};

SampleSceneRun* g_run = nullptr;
std::string g_error;

SampleSceneRun* Run(benchmark::State& state) {
  if (!g_run && g_error.empty()) {
    g_run = new SampleSceneRun();
    if (!g_run->Start(&g_error)) {
      delete g_run;
      g_run = nullptr;
    }
  }
  if (!g_run) state.SkipWithError(g_error.c_str());
  return g_run;
}

void BM_SampleSceneFrames(benchmark::State& state) {
  SampleSceneRun* run = Run(state);
  if (!run) return;
  for (auto _ : state) {
    for (int i = 0; i < FramesPerRun; ++i) {
      if (!run->Frame()) return state.SkipWithError("the engine stopped");
    }
  }
}
BENCHMARK(BM_SampleSceneFrames)->Name("SampleSceneFrames/engine")->Unit(benchmark::kMillisecond);

void BM_SampleSceneFrames_Reference(benchmark::State& state) {
  SampleSceneRun* run = Run(state);
  if (!run) return;
  for (auto _ : state) {
    for (int i = 0; i < FramesPerRun; ++i) run->Replay();
  }
}
BENCHMARK(BM_SampleSceneFrames_Reference)->Name("SampleSceneFrames/reference")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  int code = RunEngineBenchmarks(argc, argv);
  delete g_run;
  return code;
}
