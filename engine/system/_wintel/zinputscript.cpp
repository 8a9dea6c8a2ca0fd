#include "engine/system/_wintel/zinputscript.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zstring.h"
#include "platform/dinput/pdinputfeed.h"
#include "platform/win/pwinwindow.h"

namespace {

std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

bool ActionNamed(const std::string& word, ZInputScript::Action* action) {
  static constexpr struct {
    const char* name;
    ZInputScript::Action action;
  } Actions[] = {{"down", ZInputScript::ACTION_DOWN}, {"up", ZInputScript::ACTION_UP},
                 {"tap", ZInputScript::ACTION_TAP},   {"console", ZInputScript::ACTION_CONSOLE},
                 {"plug", ZInputScript::ACTION_PLUG}, {"pull", ZInputScript::ACTION_PULL},
                 {"move", ZInputScript::ACTION_MOVE}};
  for (const auto& entry : Actions) {
    if (StrCmpNoCase(word.c_str(), entry.name) == 0) {
      *action = entry.action;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ZInputScript::Load(const char* path) {
  if (!path) path = "";
  // A folder opens as a stream that reads nothing: it would pass for an empty script.
  struct stat info;
  const bool folder = stat(path, &info) == 0 && S_ISDIR(info.st_mode);
  std::ifstream file(folder ? "" : path, std::ios::binary);
  if (!file) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to read the input script %s (%s); no input is played",
                                    path, folder ? "it is a folder" : strerror(errno));
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  Clear();
  Parse(text.str(), path);
  return true;
}

void ZInputScript::Parse(const std::string& text, const char* name) {
  std::istringstream lines(text);
  std::string line;
  // Each kind of fault is said with its first line, then counted: a long script of bad lines would
  // bury the log.
  std::map<std::string, int> faults;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = Trimmed(line.substr(0, line.find("//")));
    Step step;
    if (line.empty()) continue;
    const char* fault = ParseLine(line, &step);
    if (!fault) {
      m_steps.push_back(step);
    } else if (faults[fault]++ == 0) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: Input script %s line %d needs %s: '%s'; the line is left out",
                                      name, number, fault, line.c_str());
    }
  }
  for (const auto& [fault, count] : faults) {
    if (count > 1)
      SysCom->SetSource(ZSRC)->Printf("ERROR: Input script %s: %d more lines need %s; they are left out",
                                      name, count - 1, fault.c_str());
  }
  std::stable_sort(m_steps.begin(), m_steps.end(),
                   [](const Step& a, const Step& b) { return a.frame < b.frame; });
}

const char* ZInputScript::ParseLine(const std::string& text, Step* step) {
  const char* fault = nullptr;
  errno = 0;
  char* end = nullptr;
  long frame = strtol(text.c_str(), &end, 10);
  std::istringstream rest(end);
  std::string word;
  rest >> word;
  std::string argument;
  std::getline(rest, argument);
  argument = Trimmed(argument);
  if (end == text.c_str() || errno || frame < 1 || frame > 0x7FFFFFFF) {
    fault = "a frame number from 1";
  } else if (!ActionNamed(word, &step->action)) {
    fault = "down, up, tap, console, plug, pull or move";
  } else if (argument.empty()) {
    fault = "what to press or run";
  } else if ((step->action == ACTION_PLUG || step->action == ACTION_PULL)) {
    if (!ParseController(argument, &step->controller)) fault = "a controller number from 1 to 8";
  } else if (step->action == ACTION_MOVE) {
    if (!ParseMotion(argument, &step->dx, &step->dy)) fault = "two whole numbers of mouse counts";
  } else if (step->action != ACTION_CONSOLE && !ParseKeys(argument, &step->keys)) {
    fault = "keys named as SDL names them, joined by '+'";
  }
  if (fault) return fault;
  step->frame = int(frame);
  step->line = argument;
  return nullptr;
}

bool ZInputScript::ParseController(const std::string& text, int* number) {
  char* end = nullptr;
  errno = 0;
  const long value = strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end || errno || value < 1 || value > MaxControllers) return false;
  *number = int(value);
  return true;
}

// Two integers within what one movement of the mouse reports, and nothing after them.
bool ZInputScript::ParseMotion(const std::string& text, int* dx, int* dy) {
  constexpr long Reach = 100000;
  const char* at = text.c_str();
  long values[2] = {};
  for (long& value : values) {
    char* end = nullptr;
    errno = 0;
    value = strtol(at, &end, 10);
    if (end == at || errno || value < -Reach || value > Reach) return false;
    at = end;
  }
  if (*at) return false;
  *dx = int(values[0]);
  *dy = int(values[1]);
  return true;
}

bool ZInputScript::ParseKeys(const std::string& chord, std::vector<int>* keys) {
  keys->clear();
  std::istringstream names(chord);
  std::string name;
  while (std::getline(names, name, '+')) {
    int code = PlatformScancodeFromKeyName(Trimmed(name).c_str());
    if (code < 0) return false;
    keys->push_back(code);
  }
  return !keys->empty();
}

void ZInputScript::Clear() {
  PullAll();
  m_steps.clear();
  m_next = 0;
}

void ZInputScript::PullAll() {
  for (int number = 1; number <= MaxControllers; ++number) PlugController(number, false);
}

void ZInputScript::PlugController(int number, bool plug) {
  int& plugged = m_plugged[number - 1];
  if (plug && plugged < 0) {
    plugged = PlatformDInputPlugSdlController();
    if (plugged < 0) SysCom->SetSource(ZSRC)->Printf("ERROR: Controller %d could not be plugged in", number);
  } else if (!plug && plugged >= 0) {
    PlatformDInputPullSdlController(plugged);
    plugged = -1;
  }
}

void ZInputScript::Feed(int frame) {
  while (m_next < m_steps.size() && m_steps[m_next].frame <= frame) Carry(m_steps[m_next++]);
}

void ZInputScript::QueueKeys(const std::vector<int>& keys, bool down) {
  if (down) {
    for (int key : keys) PlatformQueueKeyEvent(key, true);
  } else {
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) PlatformQueueKeyEvent(*key, false);
  }
}

void ZInputScript::Carry(const Step& step) {
  switch (step.action) {
    case ACTION_DOWN:
      QueueKeys(step.keys, true);
      break;
    case ACTION_UP:
      QueueKeys(step.keys, false);
      break;
    case ACTION_TAP:
      QueueKeys(step.keys, true);
      QueueKeys(step.keys, false);
      break;
    case ACTION_PLUG:
    case ACTION_PULL:
      PlugController(step.controller, step.action == ACTION_PLUG);
      break;
    case ACTION_MOVE:
      if (!PlatformQueueMouseMotion(step.dx, step.dy))
        SysCom->SetSource(ZSRC)->Printf("ERROR: No window to move the mouse over (%d, %d)", step.dx, step.dy);
      break;
    case ACTION_CONSOLE:
      if (!SysInterface || !SysInterface->GetConsole()) {
        SysCom->SetSource(ZSRC)->Printf("ERROR: No console to run '%s' (the option EnableConsole makes one)",
                                        step.line.c_str());
      } else {
        SysInterface->ExecuteConsoleLine(step.line.c_str());
      }
      break;
  }
}
