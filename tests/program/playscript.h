// The played scripts kept beside the sample content (tools/samplescene/play), which the program
// tests play as a person would replay them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "testpaths.h"

// The whole script of that name; empty when it cannot be read.
inline std::string PlayScript(const std::string& name) {
  std::ifstream in(std::string(testpaths::SamplePlay) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The script of that name up to its first line that holds the text, that line included; empty when
// no line does.
inline std::string PlayScriptUpTo(const std::string& name, const std::string& text) {
  std::istringstream in(PlayScript(name));
  std::string lines;
  for (std::string line; std::getline(in, line);) {
    lines += line + "\n";
    if (line.find(text) != std::string::npos) return lines;
  }
  return "";
}

// The lines of the script of that name after its first line that holds the first text, up to the
// next line that holds the second text, that line included; empty when there is no such line.
inline std::string PlayScriptBetween(const std::string& name, const std::string& after,
                                     const std::string& through) {
  std::istringstream in(PlayScript(name));
  std::string lines;
  bool started = false;
  for (std::string line; std::getline(in, line);) {
    if (started) lines += line + "\n";
    if (started && line.find(through) != std::string::npos) return lines;
    started = started || line.find(after) != std::string::npos;
  }
  return "";
}

// The scripted player's win of the sample level (winthelevel.txt), from the hero there to the met
// objective, as a sub-zone started from the hub's map: the first wait gives the loading screen the
// frames of the one before the hero. The script plays the level without a profile, at the middle
// difficulty, where the hero has 300 health; with a profile he has the full health of its difficulty,
// and the heal's wait asks only that he lives.
inline std::string StoreWinLines(int heroWithin, int fullHealth = 300) {
  std::istringstream in(PlayScript("winthelevel.txt"));
  std::string line, lines;
  bool playing = false;
  while (std::getline(in, line)) {
    if (line.find("wait health Hero > 0") != std::string::npos) {
      playing = true;
      line = "+1 wait health Hero > 0 within " + std::to_string(heroWithin);
    }
    if (!playing) continue;
    const size_t hurt = line.find("health Hero < 300");
    if (hurt != std::string::npos) line.replace(hurt, 17, "health Hero < " + std::to_string(fullHealth));
    if (line.find("wait health Hero >= 300") != std::string::npos)
      line = line.substr(0, line.find("wait")) + "wait health Hero > 0 within 60";
    lines += line + "\n";
    if (line.find("wait notice Objective met") != std::string::npos) break;
  }
  return lines;
}
