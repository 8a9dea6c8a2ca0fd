#include "platform/win/pregistry.h"

#include <strings.h>

#include <cstdlib>
#include <fstream>

#include "engine/zstdlib/zstring.h"

namespace {

std::string Environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// The lines of a text file a person may edit, without the byte-order mark an editor may put in
// front of the first and the carriage return a Windows editor leaves at the end of each.
class EditedTextLines {
 public:
  explicit EditedTextLines(const std::string& path) : m_file(path) {}
  bool Next(std::string* line) {
    if (!std::getline(m_file, *line)) return false;
    if (m_first) line->erase(0, Utf8BomLength(line->data(), line->size()));
    m_first = false;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
  }

 private:
  std::ifstream m_file;
  bool m_first = true;
};

// $XDG_CONFIG_HOME, else $HOME/.config; "" when neither is known.
std::string ConfigFolder(const std::string& home) {
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  return config;
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: "$HOME/path" or "/absolute/path", in quotes.
std::string DocumentsFromUserDirs(const std::string& home) {
  std::string config = ConfigFolder(home);
  if (config.empty()) return std::string();
  EditedTextLines lines(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (lines.Next(&line)) {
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

std::string PlatformRegistryStorePath() {
  std::string config = ConfigFolder(Environment("HOME"));
  return config.empty() ? std::string() : config + "/LarkspurWarden/registry.txt";
}

bool PlatformReadRegistryValue(const std::string& storePath, const std::string& key, const std::string& name,
                               std::string* value) {
  const std::string path = key + "\\" + name;
  EditedTextLines lines(storePath);
  std::string line;
  bool found = false;
  while (lines.Next(&line)) {
    size_t equals = line.find('=');
    if (equals != path.size() || strncasecmp(line.c_str(), path.c_str(), path.size()) != 0) continue;
    *value = line.substr(equals + 1);
    found = true;
  }
  return found;
}
