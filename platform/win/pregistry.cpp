#include "platform/win/pregistry.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "engine/zstdlib/zstring.h"
#include "platform/win/pkeptfolders.h"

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

// An absolute path, else "": relative paths in the XDG variables are ignored.
std::string Absolute(const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : std::string();
}

bool IsNameCharacter(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool OneOf(char c, const char* set) { return c != '\0' && strchr(set, c) != nullptr; }

// The value of an assignment as the shell reads it when it sources user-dirs.dirs, as xdg-user-dir
// does: double-quoted, single-quoted and bare parts joined, backslash escapes undone and $HOME
// expanded. Any other expansion ($NAME, `command`) would need a shell, so such a value, like one
// whose quote is not closed, is not read. The word ends at a blank or an operator outside quotes.
class ShellWord {
 public:
  ShellWord(std::string text, std::string home) : m_text(std::move(text)), m_home(std::move(home)) {}

  // False when the value cannot be read without a shell.
  bool Read(std::string* word) {
    while (m_at < m_text.size()) {
      char c = m_text[m_at++];
      if (OneOf(c, " \t;&|<>()")) break;
      if (!Bare(c, word)) return false;
    }
    return true;
  }

 private:
  bool Bare(char c, std::string* word) {
    switch (c) {
      case '\\':
        if (m_at >= m_text.size()) return false;  // a line continued on the next
        *word += m_text[m_at++];
        return true;
      case '\'':
        return SingleQuoted(word);
      case '"':
        return DoubleQuoted(word);
      case '$':
        return Dollar(word);
      case '`':
        return false;
      default:
        *word += c;
        return true;
    }
  }

  bool SingleQuoted(std::string* word) {
    size_t close = m_text.find('\'', m_at);
    if (close == std::string::npos) return false;
    *word += m_text.substr(m_at, close - m_at);
    m_at = close + 1;
    return true;
  }

  // Inside double quotes a backslash escapes only $, `, ", \ and the line's end.
  bool DoubleQuoted(std::string* word) {
    while (m_at < m_text.size()) {
      char c = m_text[m_at++];
      if (c == '"') return true;
      if (c == '`') return false;
      if (c == '$') {
        if (!Dollar(word)) return false;
      } else if (c == '\\' && OneOf(At(m_at), "$`\"\\")) {
        *word += m_text[m_at++];
      } else {
        *word += c;
      }
    }
    return false;
  }

  // $HOME or ${HOME}; a "$" that starts no expansion stands for itself.
  bool Dollar(std::string* word) {
    for (const char* home : {"HOME", "{HOME}"}) {
      size_t length = strlen(home);
      if (m_text.compare(m_at, length, home) == 0 &&
          (home[0] == '{' || !IsNameCharacter(At(m_at + length)))) {
        if (m_home.empty()) return false;
        *word += m_home;
        m_at += length;
        return true;
      }
    }
    char next = At(m_at);
    if (IsNameCharacter(next) || OneOf(next, "{(@*#?-$!")) return false;
    *word += '$';
    return true;
  }

  char At(size_t at) const { return at < m_text.size() ? m_text[at] : '\0'; }

  std::string m_text;
  std::string m_home;
  size_t m_at = 0;
};

// The folder user-dirs.dirs names for documents: the file is shell code, and the last assignment
// is the one that holds. "" when it names none or one that cannot be read without a shell.
std::string DocumentsFromUserDirs(const std::string& home) {
  std::string config = ConfigFolder(home);
  if (config.empty()) return std::string();
  EditedTextLines lines(config + "/user-dirs.dirs");
  std::string line, value;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (lines.Next(&line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    value.clear();
    if (!ShellWord(line.substr(start + key.size()), home).Read(&value)) value.clear();
  }
  return Absolute(value);
}

}  // namespace

std::string PlatformGetUserDocumentsFolder() {
  std::string home = Environment("HOME");
  std::string folder = Absolute(Environment("XDG_DOCUMENTS_DIR"));
  if (folder.empty()) folder = DocumentsFromUserDirs(home);
  if (folder.empty() && !home.empty()) folder = home + "/Documents";
  if (folder.empty() || folder.back() != '/') folder += '/';
  // The engine joins its own parts to this name with '\': the name's own '\' stays a character.
  PlatformKeepFolderName(folder);
  return folder;
}

std::string PlatformUserSettingsFolder() {
  std::string config = ConfigFolder(Environment("HOME"));
  return config.empty() ? std::string() : config + "/LarkspurWarden/";
}

std::string PlatformRegistryStorePath() {
  std::string folder = PlatformUserSettingsFolder();
  return folder.empty() ? std::string() : folder + "registry.txt";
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
