#include "tools/samplescene/films/sampletvstudio.h"

#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "tools/samplescene/common/samplefilm.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/samplescene/films/samplefilmgrain.h"
#include "tools/scenewriter/localewriter.h"

namespace {

namespace fs = std::filesystem;

// The ticker's speed, pixels a second.
constexpr float TickerSpeed = 60.0f;

// The layer's commands, each at a film frame of the cut: the message and its value (the first takes
// the film's movie cut).
struct Command {
  float at;
  const char* message;
  s32 value;
};
// The channel's logo fades in as the cut starts and out as the report's lines go; its place as
// fractions of the screen (the fader puts it at 0.567 of the height given).
constexpr Command LogoCommands[] = {{6, "FadeIn", 1000}, {SampleTvStudio::Frames - 40, "FadeOut", 500}};
constexpr float LogoX = 0.05f, LogoY = 0.1f;
constexpr Command Commands[] = {
    {2, "SetMovieCutID", 0},
    {4, "SwitchDescription", 0},
    {50, "SwitchText", 0},
    {SampleTvStudio::Frames - 60, "SwitchText", -1},
    {SampleTvStudio::Frames - 40, "SwitchDescription", -1},
};

std::vector<u8> StudioLocale(const SampleTvStudio::Broadcast& film) {
  LocaleNode root;
  // The layer starts on the first film's section, where it looks its empty texts up.
  root.Node("MovieCuts").Node("MC01A").Leaf("Reporter", " ").Leaf("Description", " ").Leaf(" ", " ");
  LocaleNode& cut = root.Node("MovieCuts").Node(film.cut);
  cut.Leaf("Reporter", " ").Leaf("Description", " ");
  cut.Leaf("Name_0", film.reporter).Leaf("Description_0", film.description);
  for (int i = 0; i < 3; ++i) cut.Leaf(("TextLine_0_" + std::to_string(i)).c_str(), film.lines[i]);
  cut.Leaf("ScrollText", film.ticker);
  return root.Bytes();
}

}  // namespace

bool SampleTvStudio::Write(const std::string& projectFolder, const Broadcast& film) {
  SampleWindowScene s;
  const int system = s.AddWindowSystem("StudioZWindows");
  const int layer = s.Group("Layer", system);
  // The layer's objects in the order its routine names them: two cameras and their studio sets
  // (none), the ticker, the description, the reporter, the badge, the frame, the banner and the
  // three lines. The layer places them and gives them their texts.
  const int ticker = s.Text(TickerName, layer, "% ");
  s.AddRoutine(ticker, "ScrollText", [](DBLKWriter& w) {
    w.WriteFloat(TickerSpeed);
    w.WriteGroup();
  });
  int objects[] = {-1,
                   -1,
                   -1,
                   -1,
                   ticker,
                   s.Text("Description", layer, "% "),
                   s.Text(ReporterName, layer, "% "),
                   s.Marker("Badge", layer),
                   s.Marker("Frame", layer),
                   s.Marker("Banner", layer),
                   s.Text(FirstLineName, layer, "% "),
                   s.Text("TextLine1", layer, "% "),
                   s.Text("TextLine2", layer, "% ")};
  // Hidden until the layer shows them.
  for (int object : objects)
    if (object >= 0) s.scene()[object].nodeFlags = ZBaseGeom::Hidden;
  const int logo = s.Picture(LogoName, system, {});
  s.scene()[logo].nodeFlags = ZBaseGeom::Hidden;
  s.AddRoutine(logo, "LogoFade", [](DBLKWriter& w) {
    w.WriteFloat(LogoX);
    w.WriteFloat(LogoY);
    w.WriteGroup();
  });
  SampleFilmGrain::Add(s, system);
  const int broadcast = s.Add("Broadcast", GEOMTYPE_ZGROUP, -1, {}, [&s, &objects](DBLKWriter& w) {
    w.WriteGroup();
    for (int object : objects) w.WriteGeomRef(object < 0 ? 0 : s.Ref(object));
    w.WriteGroup();
  });
  s.scene()[broadcast].routines = {{"ZGEOM_TVOSDCamControl", 0.0f}};

  // The one cut: a sequence of the film's length that uses no objects, whose commands drive the layer.
  int part = -1, cut = -1, cuts = -1, companions = -1;
  part = SampleFilm::List(s, "Part", {}, [](DBLKWriter& w) {
    w.WriteFloat(0);
    w.WriteFloat(Frames);
    w.WriteBool(true);  // restore the objects
    w.WriteGroup();
  });
  s.scene()[part].routines = {{"CutSequence", 0.0f}};
  // Each command with the object it goes to: the layer's to the broadcast, the logo's to the logo.
  std::vector<std::pair<Command, const int*>> sent;
  for (const Command& command : Commands) sent.emplace_back(command, &broadcast);
  for (const Command& command : LogoCommands) sent.emplace_back(command, &logo);
  std::vector<u32> messages;
  for (const auto& [command, to] : sent) messages.push_back(s.scene().AddMessage(command.message));
  cut = SampleFilm::List(s, "News", {&part}, [&s, sent, messages, &film](DBLKWriter& w) {
    for (bool flag : {false, false, true, false, false}) w.WriteBool(flag);  // the player locked
    w.WriteGeomRef(0);                                                       // no position object
    w.WriteGroup();
    for (size_t i = 0; i < sent.size(); ++i) {
      const auto& [command, to] = sent[i];
      w.WriteLong(s32(command.at));
      w.WriteMsg(messages[i]);
      w.WriteGeomRef(s.Ref(*to));
      w.WriteLong(i == 0 ? film.movieCutId : command.value);
      w.WriteString("");
      w.WriteGroup();
    }
  });
  s.scene()[cut].routines = {{"CutSequenceList", 0.0f}};
  for (size_t i = 0; i < sent.size(); ++i) s.scene()[cut].routines.emplace_back("CutSequenceCommand", 0.0f);
  cuts = SampleFilm::List(s, "Cuts", {&cut});
  companions = SampleFilm::List(s, "Companions", {});
  SampleFilm::Control(s, cuts, companions, film.next);

  std::string path = film.scene;
  for (char& c : path)
    if (c == '\\') c = '/';
  const fs::path file = fs::path(projectFolder) / "SCENES" / path;
  return s.Write(file.parent_path(), file.filename().string(), StudioLocale(film));
}
