/*
 * Plays a text script of timed input into the program. Load reads the file and Parse turns each
 * line into a step, leaving out faulty lines with a message; BuildGroups then sorts the steps by
 * what their frames count from, the start of the run or a wait that has held. Feed, called with
 * the current frame, carries out the steps that are due by queueing key, mouse and controller
 * input or running console lines, and tests the pending waits. A reached end or a wait that runs
 * out asks the program to quit and stops all further steps.
 */
#include "engine/system/_wintel/zinputscript.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/system/zinputscriptcondition.h"
#include "engine/system/zrunexitcode.h"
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

// Names match without regard to case; the caller's action is left as it was when none does.
bool ActionNamed(const std::string& word, ZInputScript::Action* action) {
  static constexpr struct {
    const char* name;
    ZInputScript::Action action;
  } Actions[] = {{"down", ZInputScript::ACTION_DOWN}, {"up", ZInputScript::ACTION_UP},
                 {"tap", ZInputScript::ACTION_TAP},   {"console", ZInputScript::ACTION_CONSOLE},
                 {"plug", ZInputScript::ACTION_PLUG}, {"pull", ZInputScript::ACTION_PULL},
                 {"pad", ZInputScript::ACTION_PAD},   {"move", ZInputScript::ACTION_MOVE},
                 {"wait", ZInputScript::ACTION_WAIT}, {"end", ZInputScript::ACTION_END}};
  for (const auto& entry : Actions) {
    if (StrCmpNoCase(word.c_str(), entry.name) == 0) {
      *action = entry.action;
      return true;
    }
  }
  return false;
}

// A mouse button's code in a step's keys; -1 for any other name.
int MouseButtonNamed(const std::string& name) {
  static constexpr struct {
    const char* name;
    int button;
  } Buttons[] = {{"MouseLeft", PMOUSE_LEFT}, {"MouseMiddle", PMOUSE_MIDDLE}, {"MouseRight", PMOUSE_RIGHT}};
  // The base added here lets keys and buttons share one list of numbers: QueueKeys takes whatever
  // is at or above it for a mouse button, so key codes have to stay below it.
  for (const auto& entry : Buttons) {
    if (StrCmpNoCase(name.c_str(), entry.name) == 0) return ZInputScript::MouseButtonBase + entry.button;
  }
  return -1;
}

}  // namespace

// A script that cannot be read leaves the one loaded before in place, since Clear comes only after
// the file has opened.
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
  // Parse adds to the lists of steps and waits, so they have to be emptied first; this also pulls
  // out controllers the earlier script left plugged in.
  Clear();
  Parse(text.str(), path);
  return true;
}

void ZInputScript::Parse(const std::string& text, const char* name) {
  m_name = name ? name : "";
  // An editor's byte-order mark is no part of the first line.
  std::istringstream lines(text.substr(Utf8BomLength(text.data(), text.size())));
  std::string line;
  // Each kind of fault is said with its first line, then counted: a long script of bad lines would
  // bury the log.
  std::map<std::string, int> faults;
  // Index of the last accepted wait, which lines counted with '+' refer to; -1 until there is one.
  int lastWait = -1;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Cuts the line at the first "//", in console lines too. Blank lines are skipped but still
    // counted, so the numbers in messages match the file.
    line = Trimmed(line.substr(0, line.find("//")));
    Step step;
    if (line.empty()) continue;
    // The line gets lastWait as it stood above it, so a wait that is itself counted with '+'
    // counts from the wait before it.
    const std::string fault = ParseLine(line, lastWait, &step);
    if (fault.empty()) {
      step.lineNumber = number;
      if (step.action == ACTION_WAIT) {
        step.wait = lastWait = int(m_waits.size());
        m_waits.push_back(WaitState{});
      }
      m_steps.push_back(step);
    } else if (faults[fault]++ == 0) {
      // Three lines with the same fault print this once, then "2 more lines" after the loop.
      SysCom->SetSource(ZSRC)->Printf("ERROR: Input script %s line %d needs %s: '%s'; the line is left out",
                                      name, number, fault.c_str(), line.c_str());
    }
  }
  for (const auto& [fault, count] : faults) {
    if (count > 1)
      SysCom->SetSource(ZSRC)->Printf("ERROR: Input script %s: %d more lines need %s; they are left out",
                                      name, count - 1, fault.c_str());
  }
  BuildGroups();
}

// The steps sorted by the start they count from, then by frame (a frame's steps in the file's order);
// one group for each start.
void ZInputScript::BuildGroups() {
  std::stable_sort(m_steps.begin(), m_steps.end(), [](const Step& a, const Step& b) {
    return a.anchor != b.anchor ? a.anchor < b.anchor : a.frame < b.frame;
  });
  // Steps counted from the start of the run have anchor -1 and go to group 0; those counted from
  // wait n go to group n + 1. Two waits therefore make three groups.
  m_groups.assign(m_waits.size() + 1, Group{});
  m_groups[0].base = 0;
  for (size_t index = 0; index < m_steps.size(); ++index) {
    const Step& step = m_steps[index];
    Group& group = m_groups[size_t(step.anchor + 1)];
    // The end is one past a step's index and so at least 1 once a group has a step; zero marks a
    // group not yet begun.
    if (group.end == 0) group.begin = group.next = index;
    group.end = index + 1;
    // Recorded only now, because the sort moves the steps.
    if (step.action == ACTION_WAIT) m_waits[size_t(step.wait)].step = index;
  }
}

// Returns what the line lacks, or an empty string when the step is complete. The text must not be
// empty. "+30 tap Left Ctrl+C" reads as 30 frames after the last wait, the action tap and the
// argument "Left Ctrl+C". After a fault the step may be half filled and is not to be used.
std::string ZInputScript::ParseLine(const std::string& text, int lastWait, Step* step) {
  std::string fault;
  const bool counted = text[0] == '+';
  const char* number = text.c_str() + (counted ? 1 : 0);
  errno = 0;
  char* end = nullptr;
  // The digit test keeps out the signs and blanks strtol would accept, so "+-5" is refused.
  long frame = isdigit(static_cast<unsigned char>(*number)) ? strtol(number, &end, 10) : 0;
  std::istringstream rest(end ? end : "");
  std::string word;
  rest >> word;
  std::string argument;
  std::getline(rest, argument);
  argument = Trimmed(argument);
  // Zero is allowed only after '+', where it means the very frame on which the wait held. The
  // upper limit lets the number fit an int, and errno catches what does not fit a long.
  if (!end || errno || frame < (counted ? 0 : 1) || frame > 0x7FFFFFFF) {
    fault = counted ? "a whole number of frames after '+'" : "a frame number from 1";
  } else if (counted && lastWait < 0) {
    fault = "a wait above it for its frame counted with '+'";
  } else if (!ActionNamed(word, &step->action)) {
    fault = "down, up, tap, console, plug, pull, pad, move, wait or end";
  } else if (step->action == ACTION_END) {
    if (!argument.empty()) fault = "nothing after end";
  } else if (argument.empty()) {
    fault = "what to press, run or wait for";
  } else if ((step->action == ACTION_PLUG || step->action == ACTION_PULL)) {
    if (!ParseController(argument, &step->controller)) fault = "a controller number from 1 to 8";
  } else if (step->action == ACTION_PAD) {
    if (!ParsePad(argument, step))
      fault = "a controller number from 1 to 8, a control SDL names and its value from -32768 to 32767";
  } else if (step->action == ACTION_MOVE) {
    if (!ParseMotion(argument, &step->dx, &step->dy)) fault = "two whole numbers of mouse counts";
  } else if (step->action == ACTION_WAIT) {
    fault = ParseWait(argument, step);
  } else if (step->action != ACTION_CONSOLE && !ParseKeys(argument, &step->keys)) {
    fault =
        "keys named as SDL names them or mouse buttons (MouseLeft, MouseMiddle, MouseRight), joined by '+'";
  }
  if (!fault.empty()) return fault;
  step->frame = int(frame);
  step->anchor = counted ? lastWait : -1;
  // A wait and a pad step have already stored their own text here, the condition and the control's
  // name.
  if (step->action != ACTION_WAIT && step->action != ACTION_PAD) step->line = argument;
  return "";
}

// "<name> <words> within <frames>": a condition the game registered, in its form, and at most that
// many frames to wait.
std::string ZInputScript::ParseWait(const std::string& text, Step* step) {
  // Takes the last " within ", so a condition may contain the word itself. The 8 added below is
  // its length with both blanks: in "a b within 600" it is found at 3 and the number is read from
  // 11.
  const size_t at = text.rfind(" within ");
  char* end = nullptr;
  errno = 0;
  const long within = at == std::string::npos ? 0 : strtol(text.c_str() + at + 8, &end, 10);
  if (!end || *end || errno || within < 1 || within > 0x7FFFFFFF)
    return "'within' and the most frames to wait (1 or more) at the end";
  const std::string condition = Trimmed(text.substr(0, at));
  const size_t nameEnd = condition.find_first_of(" \t");
  const std::string name = condition.substr(0, nameEnd);
  // The step keeps this pointer and CheckWaits calls through it later, so the condition has to
  // exist for as long as the script is played.
  step->condition = ZInputScriptCondition::Named(name);
  if (!step->condition) return "a condition the game knows (" + ZInputScriptCondition::Names() + ")";
  step->argument = nameEnd == std::string::npos ? "" : Trimmed(condition.substr(nameEnd));
  if (!step->condition->Reads(step->argument))
    return std::string("a condition of the form ") + step->condition->Name() + " " + step->condition->Form();
  step->within = int(within);
  step->line = condition;
  return "";
}

// Accepts 1 to MaxControllers and nothing after the number; PlugController and MoveControl index
// their array with it, less one, without a check of their own.
bool ZInputScript::ParseController(const std::string& text, int* number) {
  char* end = nullptr;
  errno = 0;
  const long value = strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end || errno || value < 1 || value > MaxControllers) return false;
  *number = int(value);
  return true;
}

// "<controller> <control> <value>": the control one SDL's controller database names.
bool ZInputScript::ParsePad(const std::string& text, Step* step) {
  std::istringstream words(text);
  std::string number, control, value, more;
  // Words fill from the left, so an empty value shows that one is missing and a filled fourth that
  // there is one too many. "1 leftx -32768" gives controller 1, control leftx and that value.
  words >> number >> control >> value >> more;
  char* end = nullptr;
  errno = 0;
  const long amount = strtol(value.c_str(), &end, 10);
  if (!more.empty() || value.empty() || *end || errno || amount < -32768 || amount > 32767) return false;
  if (!ParseController(number, &step->controller) || !PlatformDInputIsSdlControllerControl(control.c_str()))
    return false;
  step->line = control;
  step->value = int(amount);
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
    // Each number is read from where the one before it ended, and one that is missing leaves end
    // at its start. The results are stored only once both numbers are good.
    if (end == at || errno || value < -Reach || value > Reach) return false;
    at = end;
  }
  if (*at) return false;
  *dx = int(values[0]);
  *dy = int(values[1]);
  return true;
}

// Splits the chord at '+': "Left Ctrl+C" becomes two codes in that order. One unknown name refuses
// the whole chord.
bool ZInputScript::ParseKeys(const std::string& chord, std::vector<int>* keys) {
  keys->clear();
  std::istringstream names(chord);
  std::string name;
  while (std::getline(names, name, '+')) {
    int code = MouseButtonNamed(Trimmed(name));
    if (code < 0) code = PlatformScancodeFromKeyName(Trimmed(name).c_str());
    if (code < 0) return false;
    keys->push_back(code);
  }
  return !keys->empty();
}

void ZInputScript::Clear() {
  PullAll();
  m_steps.clear();
  m_groups.clear();
  m_waits.clear();
  // Either flag stops Feed, so both are reset for the next script to play.
  m_failed = m_ended = false;
}

void ZInputScript::PullAll() {
  for (int number = 1; number <= MaxControllers; ++number) PlugController(number, false);
}

void ZInputScript::PlugController(int number, bool plug) {
  // Holds the platform's number for the controller, negative while none is plugged in. Plugging
  // twice or pulling an absent one does nothing, and after a failed plug a later step may try
  // again.
  int& plugged = m_plugged[number - 1];
  if (plug && plugged < 0) {
    plugged = PlatformDInputPlugSdlController();
    if (plugged < 0) SysCom->SetSource(ZSRC)->Printf("ERROR: Controller %d could not be plugged in", number);
  } else if (!plug && plugged >= 0) {
    PlatformDInputPullSdlController(plugged);
    plugged = -1;
  }
}

void ZInputScript::MoveControl(const Step& step) {
  const int plugged = m_plugged[step.controller - 1];
  if (plugged < 0 || !PlatformDInputSetSdlControllerControl(plugged, step.line.c_str(), step.value))
    SysCom->SetSource(ZSRC)->Printf("ERROR: Controller %d is not plugged in to move its %s (line %d)",
                                    step.controller, step.line.c_str(), step.lineNumber);
}

// Repeats until a round changes nothing. That comes to an end, since each step is carried out once
// and each wait holds once.
void ZInputScript::Feed(int frame) {
  // A wait that holds lets the steps counted from it run on the same frame, a wait among them too.
  for (bool progressed = true; progressed && !m_failed && !m_ended;) {
    progressed = false;
    for (Group& group : m_groups) progressed |= CarryDue(group, frame);
    progressed |= CheckWaits(frame);
  }
}

bool ZInputScript::CarryDue(Group& group, int frame) {
  // A negative base means that the wait this group counts from has not held yet.
  if (group.base < 0) return false;
  const size_t first = group.next;
  // A group is sorted by frame, so the first step that is not due ends the search. With a base of
  // 100 a step at +30 runs on frame 130, or on the first later frame fed if that one was skipped.
  while (!m_ended && group.next < group.end && group.base + m_steps[group.next].frame <= frame)
    Carry(m_steps[group.next++], frame);
  return group.next != first;
}

// Looks ahead without carrying anything out: true when an end step not yet played is due by this
// frame in a group that has started. It does not test the waits.
bool ZInputScript::EndsBefore(int frame) const {
  for (const Group& group : m_groups) {
    if (group.base < 0) continue;
    for (size_t index = group.next; index < group.end && group.base + m_steps[index].frame <= frame; ++index)
      if (m_steps[index].action == ACTION_END) return true;
  }
  return false;
}

bool ZInputScript::CheckWaits(int frame) {
  bool held = false;
  for (size_t number = 0; number < m_waits.size() && !m_failed && !m_ended; ++number) {
    WaitState& wait = m_waits[number];
    // Passes over waits whose step has not been reached and those already decided.
    if (wait.since < 0 || wait.over) continue;
    const Step& step = m_steps[wait.step];
    // The condition is tested before the limit, so holding on the last frame still counts: a wait
    // begun on frame 100 within 5 may hold on frame 105, and fails there if it does not.
    if (step.condition->Holds(step.argument)) {
      wait.over = held = true;
      wait.held = frame;
      // Starts the group of steps counted from this wait; Feed goes round again and plays those at
      // +0 on this same frame.
      m_groups[number + 1].base = frame;
      SysCom->SetSource(ZSRC)->Printf("Input script %s line %d: '%s' held before frame %d", m_name.c_str(),
                                      step.lineNumber, step.line.c_str(), frame);
    } else if (frame - wait.since >= step.within) {
      FailWait(wait, frame);
    }
  }
  return held;
}

// The run cannot go on as the script means it: said in one line, and the program ends with an exit
// code that says so, rather than playing the rest at the wrong moments or waiting for ever.
void ZInputScript::FailWait(WaitState& wait, int frame) {
  const Step& step = m_steps[wait.step];
  // Stops Feed and CheckWaits, so later steps are not played in the frames that pass until the
  // program has quit.
  wait.over = m_failed = true;
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: Input script %s line %d: '%s' did not hold within %d frames (frames %lld to %d); the run ends",
      m_name.c_str(), step.lineNumber, step.line.c_str(), step.within, wait.since, frame);
  SetRunExitCode(WaitFailedExitCode);
  if (SysInterface) SysInterface->RequestQuit();
}

// Waits are numbered from 0 in the order of the file; a number outside the list gives -1.
int ZInputScript::HeldAt(int wait) const {
  return wait >= 0 && size_t(wait) < m_waits.size() ? int(m_waits[size_t(wait)].held) : -1;
}

void ZInputScript::QueueKeys(const std::vector<int>& keys, bool down) {
  auto queue = [down](int key) {
    if (key >= MouseButtonBase) {
      PlatformQueueMouseButton(key - MouseButtonBase, down);
    } else {
      PlatformQueueKeyEvent(key, down);
    }
  };
  if (down) {
    for (int key : keys) queue(key);
  } else {
    // Released in reverse, so a modifier named first is held around the rest: for "Left Ctrl+C"
    // Ctrl goes down, then C, then C comes up before Ctrl.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) queue(*key);
  }
}

void ZInputScript::Carry(const Step& step, int frame) {
  switch (step.action) {
    case ACTION_WAIT:
      // The wait's limit counts from here, and CheckWaits begins to test its condition, already on
      // this frame.
      m_waits[size_t(step.wait)].since = frame;
      break;
    case ACTION_DOWN:
      QueueKeys(step.keys, true);
      break;
    case ACTION_UP:
      QueueKeys(step.keys, false);
      break;
    case ACTION_TAP:
      // Press and release are both queued on the same frame, with the whole chord down before any
      // of it comes up.
      QueueKeys(step.keys, true);
      QueueKeys(step.keys, false);
      break;
    case ACTION_PLUG:
    case ACTION_PULL:
      PlugController(step.controller, step.action == ACTION_PLUG);
      break;
    case ACTION_PAD:
      MoveControl(step);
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
    case ACTION_END:
      End(step, frame);
      break;
  }
}

// The run ends as the script means it to: the frames after its last step show nothing it asked for.
void ZInputScript::End(const Step& step, int frame) {
  // Checked by CarryDue between steps, so steps after the end are not played even when due on this
  // frame. Unlike a failed wait, no exit code is set here.
  m_ended = true;
  SysCom->SetSource(ZSRC)->Printf("Input script %s line %d: the run ends before frame %d", m_name.c_str(),
                                  step.lineNumber, frame);
  if (SysInterface) SysInterface->RequestQuit();
}
