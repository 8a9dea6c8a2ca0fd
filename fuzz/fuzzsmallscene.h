// What the scene fuzz targets share: the small sample scene (the fewest objects that have every part
// of a scene read and drawn), written once into a folder of the run, the whole engine brought up once
// on it and drawing through the recording device, and the damage an input makes to one of its parts.
//
// The damage is a list of edits of six bytes each: a little-endian offset (taken modulo the part's
// size), an operation (exclusive or, set, cut the part short there) and its byte.
//
// The fatal-error hook is the program's (none): a failed check met while loading ends the load, one
// met by a routine, a script or the drawing of an object stops that alone, and one met anywhere else
// traps, as in the program. A trap, a crash or a sanitizer report is a finding.
#pragma once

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

#include "engine/zstdlib/zlittleendian.h"
#include "platform/d3d8/recordingobject.h"
#include "tools/samplescene/scene/samplesmallscene.h"
#include "tools/scenerun/sceneplayer.h"

namespace SmallSceneFuzz {

struct Part {
  std::filesystem::path path;
  std::vector<u8> bytes;
};

struct Content {
  std::filesystem::path folder;  // the run's home, with the project below it
  std::filesystem::path project;
  std::vector<Part> parts;  // in the order of their paths
};

inline std::vector<u8> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The folder of the run, removed when the run ends.
inline std::string g_folder;

inline void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

// The small scene, written once into a folder of the run that is also its home (where the engine
// writes its settings).
inline Content& ContentOnce() {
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

// The part whose file name ends in the extension; aborts the run when the scene has none.
inline const Part& PartOf(const Content& content, const char* extension) {
  for (const Part& part : content.parts) {
    if (part.path.extension() == extension) return part;
  }
  fprintf(stderr, "the small scene has no %s part\n", extension);
  abort();
}

// The engine draws through the recording device: every call the renderer makes is checked as the
// OpenGL device checks it, but no pixel is made. The OpenGL driver's own allocations for each draw
// and each picture of the load's progress cost more than the rest of a run. Nothing reads the calls,
// so the device keeps none (keeping them cost an allocation a call). The device made last is held
// for the run's end.
inline d3d8::RecordingObject* g_device = nullptr;

inline d3d8::Object* MakeRecordingDevice() {
  if (g_device) g_device->Release();
  g_device = d3d8::RecordingObject::Create();
  g_device->Log().KeepCalls(false);
  g_device->AddRef();
  return g_device;
}

// The engine, up from the first input to the end of the run.
inline ScenePlayer* g_player = nullptr;

// The lines that said an error, and those that said an object is drawn no more.
inline int g_errorLines = 0;
inline int g_stoppedDrawings = 0;

inline void CountErrors(const char* line) {
  if (strstr(line, "ERROR") || strstr(line, "Fatal error")) ++g_errorLines;
  if (strstr(line, "ERROR: The drawing of")) ++g_stoppedDrawings;
}

inline void TakePlayerDown() {
  delete g_player;
  g_player = nullptr;
  if (g_device) g_device->Release();
  g_device = nullptr;
}

// The engine with the small scene running, loaded and drawn for frames on the first call. The whole
// scene must load and draw without an error, or every damaged copy would only meet the same refusal.
inline ScenePlayer& PlayerOnce(const Content& content, int frames) {
  if (!g_player) {
    d3d8::SetObjectFactory(MakeRecordingDevice);
    g_player = new ScenePlayer(content.project.string(), CountErrors);
    g_player->Play(SampleSmallScene::Name, frames);
    if (g_errorLines) {
      fprintf(stderr, "the small scene, whole, did not load and draw without an error\n");
      abort();
    }
  }
  return *g_player;
}

// The engine goes down at exit before the statics its scenes made (they are made after it came up,
// so they would go first). Called after each run; registers once.
inline void TakeDownAtExit() {
  static const bool registered = atexit(TakePlayerDown) == 0;
  (void)registered;
}

constexpr size_t EditBytes = 6;
enum EditOp : u8 { Xor, Set, Cut, OpCount };

// The original bytes with the edits made to them.
inline std::vector<u8> Damaged(const std::vector<u8>& original, const u8* edits, size_t size) {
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

// libFuzzer's options for a target whose runs go through the engine. Every input leaves the engine's
// scene state for the next to replace, so no run gives back all it took: libFuzzer's check for leaks
// after each run would run every input twice and scan the engine's heap each time. Leaks are still
// found at exit, once the engine is down.
//
// A run through the engine covers tens of thousands of features. The entropic schedule looks each of
// them up in its list of rare features after every run, a list that holds nearly all of them until
// each has been seen a few hundred times, so it cost more than the run itself; the plain schedule is
// used. An input damages nothing unless it holds an edit, and libFuzzer's length control keeps inputs
// as short as the seeds for thousands of runs: with it, no edit was ever made in 7,000 runs. Inputs
// may be as long as maxLength from the start. Options given on the command line come later and win.
inline int EngineRunOptions(int* argc, char*** argv, const char* maxLength) {
  static std::vector<char*> arguments(*argv, *argv + *argc);
  static char noLeakCheckPerRun[] = "-detect_leaks=0";
  static char plainSchedule[] = "-entropic=0";
  static char noLengthControl[] = "-len_control=0";
  static std::string lengthLimit = std::string("-max_len=") + maxLength;
  arguments.insert(arguments.begin() + 1,
                   {noLeakCheckPerRun, plainSchedule, noLengthControl, lengthLimit.data()});
  arguments.push_back(nullptr);
  *argc = int(arguments.size()) - 1;
  *argv = arguments.data();
  return 0;
}

}  // namespace SmallSceneFuzz
