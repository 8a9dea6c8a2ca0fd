#include "platform/win/pregistry.h"

#include <cstdlib>
#include <fstream>

namespace {

std::string Environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: "$HOME/path" or "/absolute/path", in quotes.
std::string DocumentsFromUserDirs(const std::string& home) {
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (config.empty()) return std::string();
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(file, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() < 2 || value.front() != '"') return std::string();
    size_t close = value.find('"', 1);
    value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (value.compare(0, 5, "$HOME") == 0) return home.empty() ? std::string() : home + value.substr(5);
    return !value.empty() && value[0] == '/' ? value : std::string();
  }
  return std::string();
}

}  // namespace

std::string PlatformGetUserDocumentsFolder() {
  std::string home = Environment("HOME");
  std::string folder = DocumentsFromUserDirs(home);
  if (folder.empty() && !home.empty()) folder = home + "/Documents";
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}
