// A walk over every menu a player can reach from the game menu, as a player walks them: real keys
// through input scripts, the window system's own log lines read back to learn what each press led
// to. A place is a window of a scene (named by the window system's "Window <name> shows" line), a
// level in play (Escape is its one press: the in-game menu) or a film; a press of a button leads, by
// the "settled" wait of the input script, to a place, the program's end, or a dead end (no window,
// no level, no film within ten seconds of game time).
//
// A run replays the way to one place, then tries its presses one after the other, coming back with
// Escape after each; a press whose place gives no way back ends what the run can learn, and the next
// run starts at the press after it. Buttons are reached with the arrows: the window's line gives
// each button's neighbours, and a homing walk (Up and Left as often as there are buttons, or a mix
// that brings every button to one) makes the way independent of where the focus stood.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class MenuCrawl {
 public:
  // A control of a window; only buttons are pressed, the others (sliders) are passed over.
  struct Button {
    std::string name;
    std::string kind;                           // "" for a button, else "slider" and the like
    std::map<std::string, std::string> arrows;  // "left", "right", "up", "down" -> the button there
  };
  // What a press led to.
  struct Place {
    std::string kind;   // "window", "level", "film", "end" (the program ended), "dead end"
    std::string scene;  // the scene it shows in, as the scene stack names it
    std::string name;   // the window's name
    std::string Key() const { return kind + " " + scene + (name.empty() ? "" : " / " + name); }
  };
  struct Step {
    std::string from;    // the place's key
    std::string button;  // the button pressed, or "Escape" on a level
    std::string to;      // the key of the place it led to
  };

  // What the runs give a walk beyond keys: options, steps before the game menu (a controller
  // plugged in), and steps a second person takes once a press of a button has settled (joins in
  // with his controller), counted with "+" from then.
  struct Setup {
    std::vector<std::string> options;
    std::vector<std::string> start;
    std::map<std::string, std::vector<std::string>> afterPress;
    // Windows another walk tries the presses of (the same window reached by another way).
    std::set<std::string> walkedElsewhere;
  };

  // The walk's runs start on the game menu; of its buttons only the first presses given are tried,
  // and every place past them is walked.
  explicit MenuCrawl(std::vector<std::string> firstPresses, Setup setup = {});
  // Walks until every place reached has had every press tried; false (with Failures) on a dead end.
  void Walk();

  const std::vector<Step>& Graph() const { return m_graph; }
  const std::vector<std::string>& Failures() const { return m_failures; }
  int Runs() const { return m_runs; }
  // "from --button--> to" lines in the walk's order.
  std::string GraphText() const;

 private:
  struct Known {
    Place place;
    std::vector<Button> buttons;
    std::vector<std::string> presses;  // what is tried there, in order
    std::vector<Step> way;             // the presses from the game menu
    std::string arrivalFocus;          // where the focus stood as the way reached it
    std::vector<bool> tried;           // by press
    // Whether one press a run is tried there: the arrows cannot home (a ring), and the focus after
    // the way back was not where it stood on arrival.
    bool onePressARun = false;
    // Whether a press there kept the window: the next runs expect the others to keep it too and come
    // back without Escape (which would leave it); one that leads away ends its run.
    bool keeps = false;
  };
  struct Trial {
    std::string place;   // the key of the place a press is tried at
    std::string button;  // "" for the wait that shows the game menu
    size_t press = 0;    // its number among the place's presses (for presses at the run's place)
    int pressLine = 0;   // the script's line of the wait just before the press
    int settleLine = 0;  // the script's line of the wait after it
    int backLine = 0;    // the script's line of the wait for the way back (0: none)
  };
  struct Script {
    std::string text;
    int lines = 0;
    void Add(const std::string& line);
  };

  // The next press not yet tried at the place; its number of presses when none is left.
  static size_t NextPress(const Known& at);
  // The run that tries presses at the place from its next untried one; false when none is left.
  bool RunAt(const std::string& key);
  void PressLines(Script* script, const Known& at, const std::string& button, Trial* trial) const;
  // The arrows from wherever the focus stands to the button: a homing walk, then the shortest way;
  // false when no way is known.
  bool Arrows(const Known& at, const std::string& button, std::vector<std::string>* keys) const;
  void Learn(const std::string& output, const std::vector<Trial>& trials, const Known& origin);
  // The run of the script from the game menu's scene; its output.
  std::string Run(const std::string& script);
  // The script's first lines: the setup's, then the wait for the game menu.
  Script Start(Trial* first) const;
  Known* Find(const std::string& key);
  Known& Add(const Place& place, const std::vector<Button>& buttons, std::vector<Step> way,
             const std::string& focus);

  std::vector<std::string> m_firstPresses;
  Setup m_setup;
  std::map<std::string, Known> m_known;
  std::vector<std::string> m_order;  // keys in the order found
  std::vector<Step> m_graph;
  std::vector<std::string> m_failures;
  std::set<std::string> m_noWayBack;  // places Escape did not leave for the one before
  int m_runs = 0;
};
