// What an arena run's log tells of its match: how often a line came, and the statistics screen's
// cells as it logged them.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace ArenaOutput {

inline int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The texts the statistics screen logged, one a cell in the cells' order.
inline std::vector<std::string> StatisticsCells(const std::string& output) {
  std::vector<std::string> cells;
  std::istringstream lines(output);
  const std::string source = "(LWGui/cmultiplayerstat.cpp:";
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(source);
    if (at == std::string::npos) continue;
    cells.push_back(line.substr(line.find(')', at) + 1));
  }
  return cells;
}

}  // namespace ArenaOutput
