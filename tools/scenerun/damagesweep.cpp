// The damage sweep: every damaged copy of some files of a project, each played in the engine as the
// program plays it. For each file named, in turn, each damage below is made to it, the scenes that
// read it are loaded one after the other and a few frames of each are drawn, and the file is put
// back; the engine stays up for all of them, so one process goes over many copies.
//
//   damage_sweep [--pictures] <project folder> <scene>[,<scene>...] <file>...
//
// Files are named below the project folder. For each copy the sweep prints what it is about to do,
// then what came of it: "ran" (nothing logged as an error), "ran with: <the first error line>" or
// "refused: <the line that ended a scene load>" (the line logged before the load's end). The last line counts
// the copies. A copy that ends the program (a trap, a signal, a sanitizer report) ends the sweep at the line
// that names it; the warnings and errors of the engine's teardown follow the copies ("At the end: ..."), so
// blocks of the engine's heap that a copy kept show too. The exit code is 0 once every copy was played, 2 for
// a wrong command line. With --pictures, each scene's last picture of a copy that ran without a line is
// compared with the whole file's: "ran, picture changed (<pixels> of <all>)" names damage that a player
// sees and nothing said, and the last line counts those copies.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/drawing/zrenderdraw.h"
#include "engine/zstdlib/zmalloc.h"
#include "tools/scenerun/sceneplayer.h"

namespace {

constexpr int FramesRun = 8;
constexpr size_t HeaderBytes = 64;
constexpr int FlipSeeds = 3;
constexpr int FlipsPerCopy = 8;

using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

struct Damage {
  std::string name;
  // Makes the damaged copy in place of the file, whose original bytes are given.
  std::function<void(const fs::path& file, Bytes bytes)> make;
};

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A damage that changes the bytes and writes them back.
Damage BytesDamage(const std::string& name, std::function<void(Bytes&)> change) {
  return {name, [change](const fs::path& file, Bytes bytes) {
            change(bytes);
            WriteFile(file, bytes);
          }};
}

std::vector<Damage> Damages() {
  std::vector<Damage> damages = {
      BytesDamage("cut to 0", [](Bytes& b) { b.clear(); }),
      BytesDamage("cut to half", [](Bytes& b) { b.resize(b.size() / 2); }),
      BytesDamage("one byte short", [](Bytes& b) { b.resize(b.empty() ? 0 : b.size() - 1); }),
      BytesDamage("header zeroed",
                  [](Bytes& b) { std::fill(b.begin(), b.begin() + std::min(b.size(), HeaderBytes), 0); }),
      {"a folder in its place",
       [](const fs::path& file, Bytes) {
         fs::remove(file);
         fs::create_directory(file);
       }},
  };
  for (int seed = 1; seed <= FlipSeeds; ++seed) {
    damages.push_back(BytesDamage("bytes flipped, seed " + std::to_string(seed), [seed](Bytes& b) {
      std::mt19937 flips{unsigned(seed)};
      for (int i = 0; i < FlipsPerCopy && !b.empty(); ++i)
        b[flips() % b.size()] ^= static_cast<unsigned char>(1u << (flips() % 8));
    }));
  }
  return damages;
}

// The lines the log printed while the current copy was played. They outlive the engine, so they
// are kept in the C heap: a block of the engine's heap left at its end is reported as not freed.
std::vector<std::string> g_lines;

void KeepLine(const char* line) {
  ZLibraryAllocScope cHeap;
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) g_lines.push_back(text);
}

bool Has(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

std::vector<std::string> SplitScenes(const std::string& list) {
  std::vector<std::string> scenes;
  std::stringstream in(list);
  for (std::string scene; std::getline(in, scene, ',');)
    if (!scene.empty()) scenes.push_back(scene);
  return scenes;
}

struct Counts {
  int ran = 0, ranWithErrors = 0, refused = 0, changedSilently = 0;
};

constexpr size_t TgaHeaderBytes = 18;

// The picture the window shows, as its screenshot file holds it; empty without a window.
Bytes Picture(const fs::path& folder) {
  ZRenderDraw* window = FirstRenderWindow();
  if (!window) return {};
  const fs::path file = folder / "sweep-picture.tga";
  fs::remove(file);
  window->Screenshot(file.string().c_str());
  Bytes picture = ReadFile(file);
  fs::remove(file);
  return picture;
}

// The scenes played one after the other, the picture each left.
std::vector<Bytes> PlayScenes(ScenePlayer& player, const std::vector<std::string>& scenes, bool pictures,
                              const fs::path& folder) {
  std::vector<Bytes> shown;
  for (const std::string& scene : scenes) {
    player.Play(scene, FramesRun);
    if (pictures) shown.push_back(Picture(folder));
  }
  return shown;
}

// The pixels that differ between two pictures of one size (all of them for pictures of two sizes).
size_t DifferingPixels(const Bytes& a, const Bytes& b) {
  const size_t pixels = std::max(a.size(), b.size()) / 4;
  if (a.size() != b.size() || a.size() < TgaHeaderBytes) return pixels;
  size_t differing = 0;
  for (size_t at = TgaHeaderBytes; at + 4 <= a.size(); at += 4)
    differing += !std::equal(a.begin() + long(at), a.begin() + long(at) + 4, b.begin() + long(at));
  return differing;
}

// Of a copy that ran without a line: how its pictures differ from the whole file's.
std::string PictureOutcome(const std::vector<Bytes>& whole, const std::vector<Bytes>& copy, Counts* counts) {
  size_t differing = 0, all = 0;
  for (size_t i = 0; i < whole.size() && i < copy.size(); ++i) {
    differing += DifferingPixels(whole[i], copy[i]);
    all += whole[i].size() > TgaHeaderBytes ? (whole[i].size() - TgaHeaderBytes) / 4 : 0;
  }
  if (differing == 0) return "";
  ++counts->changedSilently;
  return ", picture changed (" + std::to_string(differing) + " of " + std::to_string(all) + ")";
}

// What came of the copy, from the lines it left.
std::string Outcome(Counts* counts) {
  for (size_t i = 0; i < g_lines.size(); ++i) {
    if (!Has(g_lines[i], "Fatal error while scene")) continue;
    ++counts->refused;
    return "refused: " + g_lines[i > 0 ? i - 1 : i];
  }
  for (const std::string& line : g_lines) {
    if (!Has(line, "ERROR")) continue;
    ++counts->ranWithErrors;
    return "ran with: " + line;
  }
  ++counts->ran;
  return "ran";
}

void Restore(const fs::path& file, const Bytes& original) {
  std::error_code ignored;
  if (fs::is_directory(file)) fs::remove_all(file, ignored);
  WriteFile(file, original);
}

}  // namespace

int main(int argc, char** argv) {
  const bool pictures = argc > 1 && std::string(argv[1]) == "--pictures";
  const int first = pictures ? 2 : 1;
  if (argc < first + 3) {
    fprintf(stderr, "usage: %s [--pictures] <project folder> <scene>[,<scene>...] <file>...\n", argv[0]);
    return 2;
  }
  const fs::path project = argv[first];
  const std::vector<std::string> scenes = SplitScenes(argv[first + 1]);
  Counts counts;
  {
    ScenePlayer player(project.string(), KeepLine);
    // Played twice: the second time is the one compared with, the engine as warm as for the copies.
    std::vector<Bytes> whole;
    if (pictures) {
      PlayScenes(player, scenes, pictures, project);
      whole = PlayScenes(player, scenes, pictures, project);
    }
    for (int arg = first + 2; arg < argc; ++arg) {
      const fs::path file = project / argv[arg];
      const Bytes original = ReadFile(file);
      for (const Damage& damage : Damages()) {
        printf("%s %s: ", argv[arg], damage.name.c_str());
        fflush(stdout);
        damage.make(file, original);
        g_lines.clear();
        const std::vector<Bytes> shown = PlayScenes(player, scenes, pictures, project);
        std::string outcome = Outcome(&counts);
        if (pictures && outcome == "ran") outcome += PictureOutcome(whole, shown, &counts);
        printf("%s\n", outcome.c_str());
        Restore(file, original);
      }
    }
    g_lines.clear();
  }
  // What the engine said as it went down: blocks of its heap that no copy gave back, among it.
  for (const std::string& line : g_lines)
    if (Has(line, "ERROR") || Has(line, "WARNING")) printf("At the end: %s\n", line.c_str());
  printf("%d damaged copies: %d ran, %d ran with errors, %d refused\n",
         counts.ran + counts.ranWithErrors + counts.refused, counts.ran, counts.ranWithErrors,
         counts.refused);
  if (pictures) printf("%d copies changed the picture without a line\n", counts.changedSilently);
  return 0;
}
