#include "tests/program/menucrawl.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <sstream>

#include "tests/common/programrun.h"

namespace {

constexpr const char* Arrow[] = {"left", "right", "up", "down"};
constexpr const char* ArrowKey[] = {"Left", "Right", "Up", "Down"};
// Ten seconds of game time for a press to lead somewhere.
const int SettleFrames = ProgramRun::FrameAt(10.0);
// Presses tried in one run: a run's start and its way to the place cost more than a press does.
constexpr size_t TrialsPerRun = 12;
constexpr const char* GameMenu = "GameMenu";

// "Name (right Other, down Third), Next, ...": the window's buttons and their arrows.
std::vector<MenuCrawl::Button> ReadButtons(const std::string& list) {
  std::vector<MenuCrawl::Button> buttons;
  if (list == "no buttons") return buttons;
  std::vector<std::string> items;
  std::string item;
  int depth = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth == 0 && list.compare(i, 2, ", ") == 0) {
      items.push_back(item);
      item.clear();
      ++i;
      continue;
    }
    item += c;
  }
  if (!item.empty()) items.push_back(item);
  for (const std::string& text : items) {
    MenuCrawl::Button button;
    const size_t open = text.find(" (");
    button.name = text.substr(0, open);
    if (const size_t mark = button.name.find(" ["); mark != std::string::npos) {
      button.kind = button.name.substr(mark + 2, button.name.size() - mark - 3);
      button.name.resize(mark);
    }
    if (open != std::string::npos) {
      std::stringstream arrows(text.substr(open + 2, text.size() - open - 3));
      std::string pair;
      while (std::getline(arrows, pair, ',')) {
        std::stringstream words(pair);
        std::string direction, name;
        words >> direction >> name;
        button.arrows[direction] = name;
      }
    }
    buttons.push_back(button);
  }
  return buttons;
}

// The scene as the scene stack names it, without the project's folders.
std::string SceneName(const std::string& path) {
  const size_t at = path.rfind("SCENES\\");
  return at == std::string::npos ? path : path.substr(at + 7);
}

bool IsFilm(const std::string& scene) { return scene.find("MovieCuts") != std::string::npos; }

const MenuCrawl::Button* Named(const std::vector<MenuCrawl::Button>& buttons, const std::string& name) {
  for (const MenuCrawl::Button& button : buttons)
    if (button.name == name) return &button;
  return nullptr;
}

// Left and Right on a control that is no button change its setting rather than the focus.
bool Moves(const MenuCrawl::Button& button, int arrow) { return button.kind.empty() || arrow >= 2; }

// Where the arrows lead from the button; "" when off the listed buttons.
std::string Follow(const std::vector<MenuCrawl::Button>& buttons, std::string from,
                   const std::vector<int>& arrows) {
  for (int arrow : arrows) {
    const MenuCrawl::Button* button = Named(buttons, from);
    if (!button) return "";
    const auto next = button->arrows.find(Arrow[arrow]);
    if (next != button->arrows.end() && Moves(*button, arrow)) from = next->second;
  }
  return Named(buttons, from) ? from : "";
}

// Whether an arrow leads to or from the button (a button for the mouse alone, the window's back,
// has none).
bool Linked(const std::vector<MenuCrawl::Button>& buttons, const MenuCrawl::Button& button) {
  if (!button.arrows.empty()) return true;
  for (const MenuCrawl::Button& other : buttons) {
    for (const auto& arrow : other.arrows)
      if (arrow.second == button.name) return true;
  }
  return false;
}

// A walk of arrows that brings the focus from every linked button to one; empty when none of the
// tried walks does.
std::vector<int> Homing(const std::vector<MenuCrawl::Button>& buttons, std::string* home) {
  const int n = int(buttons.size());
  // Up and Down alone first: they move the focus on every control.
  const std::vector<std::vector<int>> tries = {{2},          {3},    {2, 0}, {0, 2},
                                               {2, 0, 2, 0}, {3, 0}, {2, 1}, {0, 2, 0, 2}};
  for (const std::vector<int>& pattern : tries) {
    std::vector<int> walk;
    for (int arrow : pattern) walk.insert(walk.end(), size_t(n), arrow);
    std::set<std::string> ends;
    for (const MenuCrawl::Button& button : buttons) {
      if (Linked(buttons, button) || buttons.size() == 1) ends.insert(Follow(buttons, button.name, walk));
    }
    if (ends.size() == 1 && !ends.begin()->empty()) {
      *home = *ends.begin();
      return walk;
    }
  }
  return {};
}

// The fewest arrows from one button to another; false when none leads there.
bool Shortest(const std::vector<MenuCrawl::Button>& buttons, const std::string& from, const std::string& to,
              std::vector<int>* arrows) {
  std::map<std::string, std::vector<int>> reached = {{from, {}}};
  std::deque<std::string> queue = {from};
  while (!queue.empty()) {
    const std::string at = queue.front();
    queue.pop_front();
    if (at == to) {
      *arrows = reached[at];
      return true;
    }
    const MenuCrawl::Button* button = Named(buttons, at);
    for (int arrow = 0; button && arrow < 4; ++arrow) {
      const auto next = button->arrows.find(Arrow[arrow]);
      if (next == button->arrows.end() || !Moves(*button, arrow) || reached.count(next->second) ||
          !Named(buttons, next->second))
        continue;
      reached[next->second] = reached[at];
      reached[next->second].push_back(arrow);
      queue.push_back(next->second);
    }
  }
  return false;
}

bool SameControls(const std::vector<MenuCrawl::Button>& a, const std::vector<MenuCrawl::Button>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].kind != b[i].kind || a[i].arrows != b[i].arrows) return false;
  }
  return true;
}

std::string PathText(const std::vector<MenuCrawl::Step>& way) {
  std::string text;
  for (const MenuCrawl::Step& step : way) text += "[" + step.from + "] " + step.button + " -> ";
  return text;
}

}  // namespace

void MenuCrawl::Script::Add(const std::string& line) {
  text += line + "\n";
  ++lines;
}

MenuCrawl::MenuCrawl(std::vector<std::string> firstPresses, Setup setup)
    : m_firstPresses(std::move(firstPresses)), m_setup(std::move(setup)) {}

std::string MenuCrawl::Run(const std::string& script) {
  ProgramRun run;
  run.Scene("StartLoader").Script(script).HangGuard(900);
  for (const std::string& option : m_setup.options) run.Option(option);
  run.Run();
  ++m_runs;
  // Every scene a press leads to is there: none is replaced by the error scene.
  const std::string& output = run.Output();
  if (const size_t at = output.find("could not be loaded"); at != std::string::npos) {
    const size_t start = output.rfind('\n', at) + 1;
    m_failures.push_back("run " + std::to_string(m_runs) + ": " +
                         output.substr(start, output.find('\n', at) - start));
  }
  return output;
}

MenuCrawl::Known* MenuCrawl::Find(const std::string& key) {
  const auto found = m_known.find(key);
  return found == m_known.end() ? nullptr : &found->second;
}

MenuCrawl::Known& MenuCrawl::Add(const Place& place, const std::vector<Button>& buttons,
                                 std::vector<Step> way, const std::string& focus) {
  Known known;
  known.place = place;
  if (place.kind == "window") known.buttons = buttons;
  known.way = std::move(way);
  known.arrivalFocus = focus;
  for (const Button& button : known.buttons) {
    if (button.kind.empty()) known.presses.push_back(button.name);
  }
  if (place.kind == "level") known.presses = {"Escape"};
  // The game menu offers the walk only its first presses.
  if (known.way.empty()) known.presses = m_firstPresses;
  known.tried.assign(known.presses.size(), false);
  if (place.kind == "window" && known.presses.empty()) m_graph.push_back({place.Key(), "(no buttons)", "-"});
  // The same window, with the same controls, in another scene (the options windows every level's
  // in-game menu leads to) is walked once; the windows a level opens itself are walked in each.
  const bool overLevel = !known.way.empty() && Find(known.way.back().from)->place.kind == "level";
  if (place.kind == "window" && m_setup.walkedElsewhere.count(place.name)) {
    m_graph.push_back({place.Key(), "(every press)", "walked by another part of the walk"});
    known.tried.assign(known.presses.size(), true);
  }
  for (const auto& [key, other] : m_known) {
    if (place.kind != "window" || overLevel || other.place.name != place.name ||
        other.place.scene == place.scene || !SameControls(other.buttons, buttons))
      continue;
    m_graph.push_back({place.Key(), "(every press)", "as in " + key});
    known.tried.assign(known.presses.size(), true);
    break;
  }
  m_order.push_back(place.Key());
  return m_known[place.Key()] = known;
}

bool MenuCrawl::Arrows(const Known& at, const std::string& button, std::vector<std::string>* keys) const {
  std::string home;
  const std::vector<int> homing = Homing(at.buttons, &home);
  std::vector<int> way;
  // Without a homing walk (the arrows go round a ring) the way starts where the focus stood on arrival.
  if (!Shortest(at.buttons, homing.empty() ? at.arrivalFocus : home, button, &way)) return false;
  keys->clear();
  for (int arrow : homing) keys->push_back(ArrowKey[arrow]);
  for (int arrow : way) keys->push_back(ArrowKey[arrow]);
  return true;
}

void MenuCrawl::PressLines(Script* script, const Known& at, const std::string& button, Trial* trial) const {
  int frame = 10;
  std::vector<std::string> keys;
  if (button != "Escape" && Arrows(at, button, &keys)) {
    for (const std::string& key : keys) {
      script->Add("+" + std::to_string(frame) + " tap " + key);
      frame += 2;
    }
  }
  // The wait before the press holds at once: its line in the log marks where the press begins.
  script->Add("+" + std::to_string(frame + 2) + " wait settled within 50");
  trial->pressLine = script->lines;
  script->Add("+1 tap " + std::string(button == "Escape" ? "Escape" : "Return"));
  script->Add("+4 wait settled within " + std::to_string(SettleFrames));
  trial->settleLine = script->lines;
  const auto after = m_setup.afterPress.find(button);
  if (after != m_setup.afterPress.end()) {
    for (const std::string& line : after->second) script->Add(line);
  }
}

MenuCrawl::Script MenuCrawl::Start(Trial* first) const {
  Script script;
  for (const std::string& line : m_setup.start) script.Add(line);
  script.Add("1 wait window GameMenu within 600");
  *first = {"", "", 0, 0, script.lines, 0};
  return script;
}

size_t MenuCrawl::NextPress(const Known& at) {
  size_t next = 0;
  while (next < at.tried.size() && at.tried[next]) ++next;
  return next;
}

bool MenuCrawl::RunAt(const std::string& key) {
  Known& at = *Find(key);
  if (NextPress(at) >= at.presses.size()) return false;
  std::vector<Trial> trials(1);
  Script script = Start(&trials[0]);
  for (const Step& step : at.way) {
    Trial trial{step.from, step.button, 0};
    PressLines(&script, *Find(step.from), step.button, &trial);
    trials.push_back(trial);
  }
  const size_t routeTrials = trials.size();
  const size_t most = at.onePressARun ? 1 : TrialsPerRun;
  for (size_t i = NextPress(at); i < at.presses.size() && trials.size() - routeTrials < most; ++i) {
    const std::string& button = at.presses[i];
    Trial trial{key, button, i};
    if (at.tried[i]) continue;
    std::vector<std::string> keys;
    if (button != "Escape" && !Arrows(at, button, &keys)) {
      // The walk's first presses are the game menu's buttons for the keys.
      if (at.way.empty()) {
        m_failures.push_back("the arrows reach no button " + button + " on the game menu");
        return false;
      }
      // Nothing the arrows reach: a button for the mouse (the window's back, which Escape is).
      m_graph.push_back({key, button, "(no arrow reaches it: a button for the mouse)"});
      at.tried[i] = true;
      continue;
    }
    PressLines(&script, at, button, &trial);
    if (at.place.kind != "window" || !at.keeps) script.Add("+10 tap Escape");
    script.Add(at.place.kind == "window"
                   ? "+14 wait window " + at.place.name + " within " + std::to_string(SettleFrames)
                   : "+14 wait settled within " + std::to_string(SettleFrames));
    trial.backLine = script.lines;
    trials.push_back(trial);
  }
  if (trials.size() == routeTrials) return NextPress(at) < at.presses.size();
  script.Add("+10 end");
  const size_t before = NextPress(at);
  const bool onePress = at.onePressARun;
  const size_t graphBefore = m_graph.size();
  Learn(Run(script.text), trials, at);
  // What each run learnt, as it goes: a long walk shows its progress in the test's log.
  std::printf("run %d at %s:\n", m_runs, key.c_str());
  for (size_t i = graphBefore; i < m_graph.size(); ++i)
    std::printf("  %s -> %s -> %s\n", m_graph[i].from.c_str(), m_graph[i].button.c_str(),
                m_graph[i].to.c_str());
  std::fflush(stdout);
  // A run that tried nothing learnt only that one press a run is tried there, else nothing at all.
  if (NextPress(at) == before && (onePress || !at.onePressARun) && m_failures.empty())
    m_failures.push_back("the walk could not try a press at " + key + " (way: " + PathText(at.way) + ")");
  return true;
}

void MenuCrawl::Learn(const std::string& output, const std::vector<Trial>& trials, const Known& origin) {
  std::map<int, size_t> pressOf, settleOf, backOf;
  for (size_t i = 0; i < trials.size(); ++i) {
    if (trials[i].pressLine) pressOf[trials[i].pressLine] = i;
    settleOf[trials[i].settleLine] = i;
    if (trials[i].backLine) backOf[trials[i].backLine] = i;
  }
  std::string scene, lastShown;
  std::vector<Button> lastButtons;
  bool shown = false, closed = false, pushed = false;
  int pending = -1;  // the trial whose press waits for its place
  std::vector<Step> way;
  const std::string originKey = origin.place.Key();
  const size_t routeTrials = origin.way.size() + 1;
  std::istringstream lines(output);
  std::string line, focus;
  auto placeNow = [&](const std::string& from) -> Place {
    if (shown) return {"window", scene, lastShown};
    if (pushed || closed) return {IsFilm(scene) ? "film" : "level", scene, ""};
    return Find(from)->place;
  };
  auto record = [&](size_t index, const Place& place) {
    const Trial& trial = trials[index];
    const Step step{trial.place, trial.button, place.Key()};
    if (index < routeTrials) {
      if (step.to != origin.way[index - 1].to)
        m_failures.push_back("the way " + PathText(origin.way) + " did not repeat: " + step.button + " at " +
                             step.from + " led to " + step.to);
      way.push_back(step);
      return;
    }
    m_graph.push_back(step);
    Known& at = *Find(originKey);
    at.tried[trial.press] = true;
    if (step.to == originKey && at.place.kind == "window") at.keeps = true;
    // A level whose first Escape only skipped its opening cut: the next Escape, after that one,
    // opens its menu.
    if (at.place.kind == "level" && step.to == originKey &&
        (at.way.empty() || at.way.back().from != originKey)) {
      at.way.push_back(step);
      at.presses.push_back("Escape");
      at.tried.push_back(false);
    }
    if ((place.kind == "window" || place.kind == "level" || place.kind == "film") && !Find(place.Key())) {
      std::vector<Step> to = origin.way;
      to.push_back(step);
      Add(place, lastButtons, to, focus);
    }
  };
  while (std::getline(lines, line)) {
    size_t at;
    if ((at = line.find("Execute Push Scene ")) != std::string::npos) {
      scene = SceneName(line.substr(at + 19));
      pushed = true;
      shown = false;
    } else if ((at = line.find("zwindowsreport.cpp")) != std::string::npos &&
               line.find(" shows: ") != std::string::npos) {
      const size_t name = line.find("Window ", at) + 7, end = line.find(" shows: ", name);
      lastShown = line.substr(name, end - name);
      lastButtons = ReadButtons(line.substr(end + 8));
      shown = true;
    } else if (line.find("zwindowsreport.cpp") != std::string::npos &&
               line.find(" closes") != std::string::npos) {
      closed = true;
      shown = false;
    } else if ((at = line.find(" focus: ")) != std::string::npos &&
               line.find("zwindowsreport.cpp") != std::string::npos) {
      focus = line.substr(at + 8);
    } else if ((at = line.find(" line ")) != std::string::npos &&
               line.find("Input script ") != std::string::npos) {
      const int number = std::atoi(line.c_str() + at + 6);
      const bool held = line.find("' held before frame ") != std::string::npos;
      const bool failed = line.find("did not hold") != std::string::npos;
      if (!held && !failed) continue;
      if (pressOf.count(number) && held) {
        const size_t index = pressOf[number];
        const Trial& trial = trials[index];
        if (trial.button != "Escape" && focus != trial.button) {
          // After a way back the focus may stand elsewhere than on arrival: one press a run there.
          if (index > routeTrials && !Find(originKey)->onePressARun) {
            Find(originKey)->onePressARun = true;
            return;
          }
          m_failures.push_back("at " + trial.place + " the arrows led to " + focus + ", not " + trial.button);
          return;
        }
        pending = int(pressOf[number]);
        shown = closed = pushed = false;
      } else if (settleOf.count(number)) {
        const size_t index = settleOf[number];
        if (index == 0) {
          if (shown && lastShown == GameMenu && !Find(Place{"window", scene, GameMenu}.Key()))
            Add({"window", scene, GameMenu}, lastButtons, {}, focus);
          continue;
        }
        if (failed) {
          const Trial& trial = trials[index];
          m_failures.push_back("dead end: " + PathText(way) + "[" + trial.place + "] " + trial.button +
                               " led to no window, level or film within 10 s");
          record(index, {"dead end", scene, ""});
          return;
        }
        record(index, placeNow(trials[index].place));
        pending = -1;
        if (!m_failures.empty()) return;
      } else if (backOf.count(number)) {
        if (failed) return;  // no way back from there with Escape: the next run goes on
        shown = closed = pushed = false;
      }
    }
  }
  // The program ended after a press, before the press's place settled.
  if (pending >= 0) record(size_t(pending), {"end", "", ""});
}

void MenuCrawl::Walk() {
  // The first run learns the game menu.
  std::vector<Trial> trials(1);
  Script script = Start(&trials[0]);
  script.Add("+5 end");
  Learn(Run(script.text), trials, Known{});
  if (m_order.empty()) {
    m_failures.push_back("the game menu did not show");
    return;
  }
  for (size_t i = 0; i < m_order.size() && m_failures.empty(); ++i) {
    const std::string key = m_order[i];  // the list grows as the runs find places
    while (m_failures.empty() && RunAt(key)) {
    }
  }
}

std::string MenuCrawl::GraphText() const {
  std::string text;
  for (const Step& step : m_graph) text += "  [" + step.from + "] " + step.button + " -> " + step.to + "\n";
  return text;
}
