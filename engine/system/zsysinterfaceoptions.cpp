// The engine options as far as the main loop needs them: the option store, the reading of the
// option string and of the options file it names ("key value" or "key=value" lines), and the
// portable keys. The options file preprocessor (#define, #ifdef, $name) is not part of this
// reading yet.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr size_t MaxOptionLine = 511;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One token of the option string: blanks separate tokens, double quotes group blanks into one and
// are dropped. An empty token means the end.
std::string NextToken(const char** cursor) {
  const char* p = *cursor;
  while (IsBlank(*p)) ++p;
  std::string token;
  bool quoted = false;
  for (; *p && (quoted || !IsBlank(*p)); ++p) {
    if (*p == '"') {
      quoted = !quoted;
    } else {
      token += *p;
    }
  }
  *cursor = p;
  return token;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, n);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

// Key: the first run of non-blank characters (the first "=" counts as a blank); value: the rest of
// the line without surrounding blanks.
void SplitOptionLine(std::string line, std::string* key, std::string* value) {
  size_t equals = line.find('=');
  if (equals != std::string::npos) line[equals] = ' ';
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  *key = line.substr(start, end - start);
  size_t rest = end;
  while (rest < line.size() && IsBlank(line[rest])) ++rest;
  size_t last = line.size();
  while (last > rest && IsBlank(line[last - 1])) --last;
  *value = line.substr(rest, last - rest);
}

}  // namespace

ZSysInterface::Option* ZSysInterface::FindOption(const char* name) {
  for (Option& option : m_options) {
    if (StrCmpNoCase(option.name.c_str(), name) == 0) return &option;
  }
  return nullptr;
}

bool ZSysInterface::GetOption(const char* name, zstring* valueOut) {
  Option* option = name ? FindOption(name) : nullptr;
  if (!option) return false;
  if (valueOut) *valueOut = option->value;
  return true;
}

void ZSysInterface::SetOption(const char* name, const char* value) {
  if (!name) return;
  if (Option* option = FindOption(name)) {
    option->value = value ? value : "";
    return;
  }
  m_options.push_back({zstring(name), zstring(value ? value : "")});
}

void ZSysInterface::RemoveOption(const char* name) {
  for (size_t i = 0; name && i < m_options.size(); ++i) {
    if (StrCmpNoCase(m_options[i].name.c_str(), name) == 0) {
      m_options.erase(m_options.begin() + long(i));
      return;
    }
  }
}

bool ZSysInterface::ProcessIniFile(const char* optionString) {
  std::string iniName = "main.ini";
  std::vector<std::string> extraLines;
  const char* cursor = optionString ? optionString : "";
  for (std::string token = NextToken(&cursor); !token.empty(); token = NextToken(&cursor)) {
    if (token == "-o") {
      extraLines.push_back(NextToken(&cursor));
    } else if (token == "-i") {
      iniName = NextToken(&cursor);
    } else if (token == "-D" || token == "-d") {
      NextToken(&cursor);  // a preprocessor name; this reading has no preprocessor
    } else if (token[0] == '@') {
      iniName = token.substr(1);
    } else if (token != "-dbg_ini") {
      SysCom->SetSource(ZSRC)->Printf("Unknown Option: %s", token.c_str());
    }
  }

  std::string text;
  if (!ReadWholeFile(iniName, &text)) {
    SysCom->SetSource(ZSRC)->Printf("Unable to find %s", iniName.c_str());
    text.clear();
  }
  // Lines given with "-o" come after the file's lines, so they override them.
  for (const std::string& line : extraLines) text += "\n" + line;

  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && IsBlank(line.back())) line.pop_back();
    // Comments ("//" or a slash as the second character) and directives are skipped.
    if (line.empty() || line[0] == '/' || (line.size() > 1 && line[1] == '/') || line[0] == '#') continue;
    if (line.size() >= MaxOptionLine) {
      SysCom->SetSource(ZSRC)->Printf("Option line too long '%s'", line.c_str());
      continue;
    }
    std::string key, value;
    SplitOptionLine(line, &key, &value);
    if (!key.empty()) SetOption(key.c_str(), value.c_str());
  }
  return true;
}

void ZSysInterface::ReadOptions() {
  zstring value;
  if (GetOption("AutoExit", &value)) m_autoExitTime = float(atof(value.c_str()));
  if (GetOption("EnableDebugOptions", nullptr)) m_debugOptions = 1.0f;
  if (GetOption("EnableCheats", nullptr)) m_cheats = 1;
  if (GetOption("GamepadMode", nullptr) && SysInput) SysInput->SetModeWord(SysInput->GetModeWord() | INPUTMODE_GAMEPAD);
  if (GetOption("DefaultScene", &value)) {
    // A value in double quotes loses them.
    std::string scene = value.c_str();
    if (scene.size() >= 2 && scene.front() == '"' && scene.back() == '"')
      scene = scene.substr(1, scene.size() - 2);
    m_defaultScene = scene.c_str();
  }
}
