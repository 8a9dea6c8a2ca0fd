// The played scripts kept beside the sample content (tools/samplescene/play), which the program
// tests play as a person would replay them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The whole script of that name; empty when it cannot be read.
inline std::string PlayScript(const std::string& name) {
  std::ifstream in(std::string(LW_SAMPLE_PLAY) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
