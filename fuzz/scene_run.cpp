// The whole engine on a damaged sample scene: the scene is written once, then every input damages
// one of its parts (the input's first byte picks which), and the engine comes up headless, loads the
// scene and runs 30 frames of it before it goes down again. The fatal-error hook counts and hands
// on to the fault boundaries, as the program's place for it does, so a failed check stops the work
// that met it; a crash, a sanitizer report or a trap is a finding.
//
// After the part's index, the input is a list of edits of six bytes each: a little-endian offset
// (taken modulo the part's size), an operation (exclusive or, set, cut the part short there) and
// its byte.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/zfaultboundary.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zlittleendian.h"
#include "game_entry/gameentry.h"
#include "tools/samplescene/samplescene.h"

namespace {

constexpr int FramesRun = 30;
constexpr size_t EditBytes = 6;
enum EditOp : u8 { Xor, Set, Cut, OpCount };

struct Part {
  std::filesystem::path path;
  std::vector<u8> bytes;
};

struct Scene {
  std::filesystem::path project;
  std::vector<Part> parts;
};

int g_hookCalls = 0;

void CountingHook() {
  ++g_hookCalls;
  ZFaultBoundary::ThrowToBoundary();
}

void DiscardLine(const char*) {}

std::vector<u8> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The project folder of the run, removed when the run ends.
std::string g_project;

void RemoveProject() {
  std::error_code ignored;
  std::filesystem::remove_all(g_project, ignored);
}

// The sample scene, written once into a folder of the run; its parts in a fixed order.
Scene& SampleSceneOnce() {
  static Scene scene = [] {
    Scene made;
    made.project = std::filesystem::temp_directory_path() / ("lw-scene-run-" + std::to_string(getpid()));
    g_project = made.project.string();
    if (!SampleScene::Write(made.project.string())) {
      fprintf(stderr, "the sample scene could not be written\n");
      abort();
    }
    for (const char* folder : {"SCENES", "SCRIPTS"}) {
      for (const auto& entry : std::filesystem::directory_iterator(made.project / folder))
        made.parts.push_back({entry.path(), ReadFile(entry.path())});
    }
    std::sort(made.parts.begin(), made.parts.end(),
              [](const Part& a, const Part& b) { return a.path < b.path; });
    atexit(RemoveProject);
    return made;
  }();
  return scene;
}

std::vector<u8> Damaged(const std::vector<u8>& original, const u8* edits, size_t size) {
  std::vector<u8> bytes = original;
  for (size_t at = 0; at + EditBytes <= size && !bytes.empty(); at += EditBytes) {
    size_t offset = LoadLE32(edits + at) % bytes.size();
    u8 value = edits[at + 5];
    switch (edits[at + 4] % OpCount) {
      case Xor:
        bytes[offset] ^= value;
        break;
      case Set:
        bytes[offset] = value;
        break;
      default:
        bytes.resize(offset);
        break;
    }
  }
  return bytes;
}

// Brings the engine up on the scene, runs its frames and takes it down.
void RunScene(const Scene& scene) {
  if (!EngineBringUp(nullptr, nullptr)) {
    EngineTeardown();
    return;
  }
  const std::string options = "-o \"RawProjectPath " + scene.project.string() +
                              "/\" -o \"DefaultScene Sample\" -o \"Resolution 64x48\" -o Window -o "
                              "\"FixedFrameStep 0.02\"";
  SysInterface->SetCommandLine(options.c_str());
  if (!SysInterface->IsRestartPending()) SysInterface->RestartEngine();
  // The first step brings the engine up and loads the scene.
  for (int frame = 0; frame <= FramesRun && SysInterface->EngineStep(1, 1); ++frame) {
  }
  SysInterface->RequestQuit();
  SysInterface->EngineStep(1, 1);
  EngineTeardown();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Scene& scene = SampleSceneOnce();
  ZSysComWintel::SetSink(DiscardLine);
  FatalErrorHook = CountingHook;
  const Part& part = scene.parts[data[0] % scene.parts.size()];
  WriteFile(part.path, Damaged(part.bytes, data + 1, size - 1));
  RunScene(scene);
  WriteFile(part.path, part.bytes);
  FatalErrorHook = nullptr;
  return 0;
}
