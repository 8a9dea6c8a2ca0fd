// The whole engine on a damaged copy of a scene. The small sample scene (the fewest objects that
// have every part of a scene read and drawn) is written once and the engine is brought up once;
// every input then damages one of its parts (the input's first byte picks which), loads the scene
// through the program's own path, draws two frames of it and puts the part back. Nothing but that
// one small scene's load and frames is paid for each input: the whole sample scene costs more than
// ten times as much a load, and the damage sweep of the program tests plays its damaged copies.
//
// The fatal-error hook is the program's (none): a failed check met while loading ends the load,
// one met by a routine, a script or the drawing of an object stops that alone, and one met anywhere
// else traps, as in the program. A trap, a crash or a sanitizer report is a finding.
//
// After the part's index, the input is a list of edits of six bytes each: a little-endian offset
// (taken modulo the part's size), an operation (exclusive or, set, cut the part short there) and
// its byte.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zlittleendian.h"
#include "platform/d3d8/recordingobject.h"
#include "tools/samplescene/samplesmallscene.h"
#include "tools/scenerun/sceneplayer.h"

namespace {

// Two frames: damage that stops an object's drawing is met in the first, the second draws the scene
// without it.
constexpr int FramesRun = 2;
constexpr size_t EditBytes = 6;
enum EditOp : u8 { Xor, Set, Cut, OpCount };

struct Part {
  std::filesystem::path path;
  std::vector<u8> bytes;
};

struct Content {
  std::filesystem::path folder;  // the run's home, with the project below it
  std::filesystem::path project;
  std::vector<Part> parts;
};

std::vector<u8> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The folder of the run, removed when the run ends.
std::string g_folder;

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

// The small scene, written once into a folder of the run that is also its home (where the engine
// writes its settings); its parts in a fixed order.
Content& ContentOnce() {
  static Content content = [] {
    Content made;
    made.folder = std::filesystem::temp_directory_path() / ("lw-scene-run-" + std::to_string(getpid()));
    made.project = made.folder / "sample";
    g_folder = made.folder.string();
    if (!SampleSmallScene::Write(made.project.string())) {
      fprintf(stderr, "the sample content could not be written\n");
      abort();
    }
    for (const auto& entry : std::filesystem::directory_iterator(made.project / "SCENES"))
      made.parts.push_back({entry.path(), ReadFile(entry.path())});
    std::sort(made.parts.begin(), made.parts.end(),
              [](const Part& a, const Part& b) { return a.path < b.path; });
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"})
      setenv(variable, made.folder.c_str(), 1);
    atexit(RemoveFolder);
    return made;
  }();
  return content;
}

// The engine draws through the recording device: every call the renderer makes is checked as the
// OpenGL device checks it, but no pixel is made. The OpenGL driver's own allocations for each draw
// and each picture of the load's progress cost more than the rest of a run. Nothing reads the calls,
// so the device keeps none (keeping them cost an allocation a call). The
// device made last is held for the run's end.
d3d8::RecordingObject* g_device = nullptr;

d3d8::Object* MakeRecordingDevice() {
  if (g_device) g_device->Release();
  g_device = d3d8::RecordingObject::Create();
  g_device->Log().KeepCalls(false);
  g_device->AddRef();
  return g_device;
}

// The engine, up from the first input to the end of the run.
ScenePlayer* g_player = nullptr;

// The lines that said an error: the whole scene must load and draw without one, or every damaged copy
// would only meet the same refusal.
int g_errorLines = 0;

void CountErrors(const char* line) {
  if (strstr(line, "ERROR") || strstr(line, "Fatal error")) ++g_errorLines;
}

void TakePlayerDown() {
  delete g_player;
  g_player = nullptr;
  if (g_device) g_device->Release();
  g_device = nullptr;
}

ScenePlayer& PlayerOnce(const Content& content) {
  if (!g_player) {
    d3d8::SetObjectFactory(MakeRecordingDevice);
    g_player = new ScenePlayer(content.project.string(), CountErrors);
    g_player->Play(SampleSmallScene::Name, FramesRun);
    if (g_errorLines) {
      fprintf(stderr, "the small scene, whole, did not load and draw without an error\n");
      abort();
    }
  }
  return *g_player;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Content& content = ContentOnce();
  ScenePlayer& player = PlayerOnce(content);
  FatalErrorHook = nullptr;
  const Part& part = content.parts[data[0] % content.parts.size()];
  WriteFile(part.path, Damaged(part.bytes, data + 1, size - 1));
  player.Play(SampleSmallScene::Name, FramesRun);
  WriteFile(part.path, part.bytes);
  // The engine goes down at exit before the statics its scenes made (they are made after it came
  // up, so they would go first).
  static const bool takenDownAtExit = atexit(TakePlayerDown) == 0;
  (void)takenDownAtExit;
  return 0;
}

// Every input leaves a scene loaded for the next to replace, so no run gives back all it took:
// libFuzzer's check for leaks after each run would run every input twice and scan the engine's
// heap each time. Leaks are still found at exit, once the engine is down.
//
// A run of the whole engine covers some 100,000 features. The entropic schedule looks each of them
// up in its list of rare features after every run, a list that holds nearly all of them until each
// has been seen a few hundred times, so it cost more than the run itself; the plain schedule is used.
// An input damages nothing unless it holds an edit (seven bytes with the part's index), and
// libFuzzer's length control keeps inputs as short as the one-byte seeds for thousands of runs: with
// it, no edit was ever made in 7,000 runs. Inputs may be as long as ten edits from the start.
// Options given on the command line come later and win.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> arguments(*argv, *argv + *argc);
  static char noLeakCheckPerRun[] = "-detect_leaks=0";
  static char plainSchedule[] = "-entropic=0";
  static char noLengthControl[] = "-len_control=0";
  static char tenEdits[] = "-max_len=61";
  arguments.insert(arguments.begin() + 1, {noLeakCheckPerRun, plainSchedule, noLengthControl, tenEdits});
  arguments.push_back(nullptr);
  *argc = int(arguments.size()) - 1;
  *argv = arguments.data();
  return 0;
}
