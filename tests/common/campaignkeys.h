// The keys a person presses to go from the game menu to the hub's maps, as an input script that
// waits for each window before pressing on: the game menu's "Campaign" (Right three times from
// "New profile"), the campaign menu's "Choose a zone", the zone menu's area, then in the
// hub the camp menu's "Map" and the windows the maps lead to. Or from the hub another script led to
// (the played tutorial of a new profile).
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>

class CampaignKeys {
 public:
  // Frames a window's opening slide takes at most: a key waits that long after its window opened.
  static constexpr int Settle = 40;
  // Frames a loading screen and the scene after it take at most.
  static constexpr int Loading = 1500;

  // From the start of the front end to the hub's zone map.
  CampaignKeys() {
    script = "1 wait window GameMenu within 600\n";
    Taps({"Right", "Right", "Right", "Return"});
    On("CampaignMenu", {"Return"});
    On("ZoneMenu", {"Return"});
    On("CampMenu", {"Return"}, Loading);
  }
  // From where the lines of another script end, already in the hub (the played tutorial, which
  // leads there).
  static CampaignKeys After(const std::string& lines) { return CampaignKeys(lines); }
  // Waits for the window (within the frames, from the frame after the last tap), then taps the keys
  // one after another, ten frames apart ("Ctrl+F12" takes a picture).
  CampaignKeys& On(const std::string& window, std::initializer_list<const char*> keys, int within = 400) {
    script += "+" + std::to_string(last + 1) + " wait window " + window + " within " +
              std::to_string(within) + "\n";
    Taps(keys);
    return *this;
  }
  // Waits for the condition of the input script, then taps the keys.
  CampaignKeys& When(const std::string& condition, std::initializer_list<const char*> keys, int within) {
    script +=
        "+" + std::to_string(last + 1) + " wait " + condition + " within " + std::to_string(within) + "\n";
    Taps(keys);
    return *this;
  }

  // Lines of another script, played from where this one is; the next wait starts after their last
  // step.
  CampaignKeys& Lines(const std::string& lines) {
    script += lines;
    last = LastStep(lines);
    return *this;
  }

  // Ends the run the frame after the last tap.
  CampaignKeys& End() {
    script += "+" + std::to_string(last + 1) + " end\n";
    return *this;
  }

  std::string script;

 private:
  explicit CampaignKeys(const std::string& lines) : script(lines), last(LastStep(lines)) {}
  // The frame of the lines' last step counted from their last wait: 0 when that step is the wait.
  static int LastStep(const std::string& lines) {
    std::istringstream in(lines);
    std::string line, step;
    while (std::getline(in, line))
      if (!line.empty() && line.rfind("//", 0) != 0) step = line;
    if (step.empty() || step[0] != '+' || step.find(" wait ") != std::string::npos) return 0;
    return std::atoi(step.c_str() + 1);
  }
  void Taps(std::initializer_list<const char*> keys) {
    last = Settle;
    for (const char* key : keys) {
      script += "+" + std::to_string(last) + " tap " + key + "\n";
      last += 10;
    }
    last -= 10;
  }
  int last = 0;  // the last tap, from the last wait
};
