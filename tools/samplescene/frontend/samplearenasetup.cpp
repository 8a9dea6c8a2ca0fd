#include "tools/samplescene/frontend/samplearenasetup.h"

#include <iterator>
#include <memory>
#include <string>

#include "LWGui/cmultiplayerkoth.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// The layout's places (640 x 448, centred on the screen).
constexpr float Column = 200.0f;
constexpr float TitleRow = 90.0f;
constexpr float FirstPlayerRow = 140.0f;
constexpr float RowStep = 24.0f;
constexpr float TimeRow = 270.0f;
constexpr float StartRow = 310.0f;
// The rules the match plays by, in lines below "Start".
constexpr float RulesColumn = 100.0f;
constexpr float FirstRulesRow = 350.0f;
constexpr const char* RuleKeys[] = {"Rules1", "Rules2", "Rules3"};
// The scene keeps the texts' names: they stay for the program's whole run.
constexpr const char* RuleTexts[] = {"Menu/Multiplayer/Rules1", "Menu/Multiplayer/Rules2",
                                     "Menu/Multiplayer/Rules3"};
// The time-limit button's command acts as the Right key on it.
constexpr s32 CommandTimeLimit = 2;

}  // namespace

int SampleArenaSetup::Add(SampleWindowScene& s, int system) {
  // The controls are named once the window's block is written, when every object is in place.
  struct Controls {
    int timeLimit = -1;
    int players[CMultiplayerKOTH::Players] = {};
  };
  auto controls = std::make_shared<Controls>();
  // No map button and no map choice: the sample holds one arena, the first map's.
  const int window = s.Window(Name, system, "ZWINDOW_MultiplayerKOTH", [&s, controls](DBLKWriter& w) {
    w.WriteGeomRef(0);
    w.WriteGeomRef(0);
    w.WriteGeomRef(s.Ref(controls->timeLimit));
    for (int player : controls->players) w.WriteGeomRef(s.Ref(player));
    w.WriteGeomRef(0);
    w.WriteGeomRef(0);
  });
  const int overlay = s.scene().Find("Overlay", window);
  s.Text("Title", overlay, "Menu/Multiplayer/Title", {Column, TitleRow, 0});
  for (int p = 0; p < CMultiplayerKOTH::Players; ++p)
    controls->players[p] = s.Text(("Player" + std::to_string(p + 1)).c_str(), overlay, "% ",
                                  {Column, FirstPlayerRow + RowStep * float(p), 0});
  controls->timeLimit = s.Button("TimeLimit", overlay, CommandTimeLimit, "% ", {Column, TimeRow, 0});
  const int start = s.Button("Start", overlay, s32(CMultiplayerKOTH::CommandStart), "Menu/Multiplayer/Start",
                             {Column, StartRow, 0});
  for (size_t line = 0; line < std::size(RuleKeys); ++line)
    s.Text(RuleKeys[line], overlay, RuleTexts[line], {RulesColumn, FirstRulesRow + RowStep * float(line), 0});
  s.Column({controls->timeLimit, start});
  s.SetFocus(Name, controls->timeLimit);
  return window;
}

void SampleArenaSetup::AddLocale(LocaleNode& menu) {
  menu.Node("Multiplayer")
      .Leaf("Title", "King of the hill")
      .Leaf("Player", "Player")
      .Leaf("Join", "- press square to join")
      .Leaf("Ready", "Player %d plays for %s")
      .Leaf("Westland", "Westland")
      .Leaf("Eastland", "Eastland")
      .Leaf("Minutes", "minutes")
      .Leaf("Start", "Start")
      .Leaf("KOTHMap01", "The arena")
      .Leaf(RuleKeys[0], "In a bunker a hero scores a point a second, and his")
      .Leaf(RuleKeys[1], "team's own 60-second clock starts. The match ends at")
      .Leaf(RuleKeys[2], "8 points, on a team's clock or at the time limit.");
  menu.Node("HelpText")
      .Leaf("TimeLimit", "Time limit")
      .Leaf("Map", "Map")
      .Leaf("ControlPromptJoin", "Square: join or change team")
      .Leaf("ControlPromptLeave", "Circle: leave");
  menu.Node("Sample").Leaf("Multiplayer", "Multiplayer");
}
