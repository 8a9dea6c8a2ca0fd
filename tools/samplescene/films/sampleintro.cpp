#include "tools/samplescene/films/sampleintro.h"

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "tools/samplescene/common/samplefilm.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/moviewriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int CutCount = int(std::size(SampleIntro::Cuts));
// Each title fades in over half a second from the second frame of its cut, and out over the same
// time, ending before its cut does.
constexpr float FadeInAt = 2;
constexpr float FadeOutBefore = 20;
constexpr s32 FadeMilliseconds = 500;
// Where the fader puts the titles, as fractions of the screen's width and height.
constexpr ZVec3 TitlePlace = {0.4f, 0.45f, 0};

// The first movie: a gold diamond that grows on a dark blue ground.
std::uint32_t GrowingDiamond(int frame, int x, int y) {
  const int reach = 8 + frame * 2;
  const int distance = std::abs(x - SampleIntro::MovieWidth / 2) + std::abs(y - SampleIntro::MovieHeight / 2);
  return distance < reach ? 0xFFC828 : 0x102040;
}

// The second: green bars that sweep to the right over black.
std::uint32_t SweepingBars(int frame, int x, int) { return ((x + frame * 8) / 32) % 2 ? 0x30C040 : 0x000000; }

bool WriteMovies(const fs::path& data) {
  std::error_code error;
  fs::create_directories(data / "Movies", error);
  if (error) return false;
  MovieSpec movie;
  movie.width = SampleIntro::MovieWidth;
  movie.height = SampleIntro::MovieHeight;
  for (size_t i = 0; i < std::size(SampleIntro::Movies); ++i) {
    movie.frames = SampleIntro::Movies[i].frames;
    movie.toneHertz = SampleIntro::Movies[i].toneHertz;
    movie.paint = i == 0 ? GrowingDiamond : SweepingBars;
    if (!WriteMovie((data / SampleIntro::Movies[i].file).string(), movie)) return false;
  }
  return true;
}

std::vector<u8> IntroLocale() {
  LocaleNode tree;
  LocaleNode& sample = tree.Node("Intro").Node("Sample");
  for (const SampleIntro::Cut& cut : SampleIntro::Cuts)
    sample.Leaf(fs::path(cut.title).filename().string(), cut.text);
  return tree.Bytes();
}

}  // namespace

bool SampleIntro::Write(const std::string& projectFolder) {
  if (!WriteMovies(fs::path(projectFolder) / "Data")) return false;

  SampleWindowScene s;
  const int system = s.AddWindowSystem("IntroZWindows");
  const int titleGroup = s.Group("Titles", system);
  const u32 fadeIn = s.scene().AddMessage("FadeIn"), fadeOut = s.scene().AddMessage("FadeOut");
  // Objects named in blocks by their indices, each known once every object is in place.
  int titles[CutCount], members[CutCount], cuts[CutCount];
  int cutList = -1, titleList = -1;
  for (int i = 0; i < CutCount; ++i) {
    // A title is shown while its cut plays and hidden before.
    titles[i] = s.Text(("Title" + std::to_string(i)).c_str(), titleGroup, Cuts[i].title, TitleAt);
    s.scene()[titles[i]].nodeFlags = ZBaseGeom::Hidden;
    s.AddRoutine(titles[i], "CharFader", [](DBLKWriter& w) {
      w.WriteFloat(TitlePlace.x);
      w.WriteFloat(TitlePlace.y);
      w.WriteGroup();
    });
    // Each cut is a cut sequence of one part that uses no objects and lasts the cut's frames.
    const float frames = Cuts[i].frames;
    members[i] = SampleFilm::List(s, ("Part" + std::to_string(i)).c_str(), {}, [frames](DBLKWriter& w) {
      w.WriteFloat(0);
      w.WriteFloat(frames);
      w.WriteBool(true);  // restore the objects
      w.WriteGroup();
    });
    s.scene()[members[i]].routines = {{"CutSequence", 0.0f}};
    // The film alone skips its cuts: the sequences do not end on a key of their own. Each fades its
    // title in as it starts and out before it ends.
    const int* title = &titles[i];
    cuts[i] = SampleFilm::List(
        s, ("Cut" + std::to_string(i)).c_str(), {&members[i]}, [&, title, frames](DBLKWriter& w) {
          for (bool flag : {false, false, true, false, false}) w.WriteBool(flag);  // the player locked
          w.WriteGeomRef(0);                                                       // no position object
          w.WriteGroup();
          const std::pair<float, u32> fades[] = {{FadeInAt, fadeIn}, {frames - FadeOutBefore, fadeOut}};
          for (const auto& [at, message] : fades) {
            w.WriteLong(s32(at));
            w.WriteMsg(message);
            w.WriteGeomRef(s.Ref(*title));
            w.WriteLong(FadeMilliseconds);
            w.WriteString("");
            w.WriteGroup();
          }
        });
    s.scene()[cuts[i]].routines = {
        {"CutSequenceList", 0.0f}, {"CutSequenceCommand", 0.0f}, {"CutSequenceCommand", 0.0f}};
  }
  cutList = SampleFilm::List(s, "IntroCuts", {&cuts[0], &cuts[1], &cuts[2]});
  titleList = SampleFilm::List(s, "IntroTitles", {&titles[0], &titles[1], &titles[2]});
  SampleFilm::Control(s, cutList, titleList, SampleFrontEndNames::LoaderScene);
  return s.Write(fs::path(projectFolder) / "SCENES", Scene, IntroLocale());
}
