// Input that a file gives a run, frame by frame, as a person at the keyboard and the console would:
// the option "InputScript <file>". Runs without a display have no keyboard; with a script they can
// be played like a session, the same in every run (with "FixedFrameStep" every frame has the same
// time as well).
//
// One step a line: "<frame> <action> <argument>". Frames count from 1 as "ScreenshotAtFrame"
// counts them, and a step takes effect just before its frame. The actions:
//   down <keys>     presses the keys, in order ("Ctrl+S": Control, then S)
//   up <keys>       releases them, in the opposite order
//   tap <keys>      presses and releases them before the same frame: a tap quicker than a frame
//   console <line>  runs the line in the console (the option "EnableConsole" makes one)
//   plug <n>        plugs in game controller n (1-8 of the script) through SDL, as a person would
//   pull <n>        pulls controller n out again
//   move <dx> <dy>  moves the mouse by dx counts to the right and dy down (negative: left, up)
// Keys are named as SDL names them ("S", "F12", "Up", "Left Ctrl", "`"), "Ctrl", "Shift" and "Alt"
// standing for the left ones, and joined by '+'. Blank lines and lines from "//" on are left out;
// a line that cannot be read is left out, the others still run; the first line of each kind of
// fault is logged with its number, the others are counted.
#pragma once

#include <string>
#include <vector>

class ZInputScript {
 public:
  enum Action { ACTION_DOWN, ACTION_UP, ACTION_TAP, ACTION_CONSOLE, ACTION_PLUG, ACTION_PULL, ACTION_MOVE };
  static constexpr int MaxControllers = 8;
  struct Step {
    int frame;
    Action action;
    std::vector<int> keys;  // SDL scan codes, in the order they are pressed
    std::string line;       // the console line
    int controller = 0;     // the script's controller number of plug and pull
    int dx = 0, dy = 0;     // the mouse's movement of move
  };

  // Reads the steps of the file, in frame order (steps of one frame in the file's order); false,
  // logged, when the file cannot be read. The steps read before stay only on success.
  bool Load(const char* path);
  // Reads the steps of a text; the name is what the log calls it.
  void Parse(const std::string& text, const char* name);
  // Pulls the controllers the script plugged in and forgets the steps.
  void Clear();
  ~ZInputScript() { PullAll(); }
  // Carries out every step due before the frame (those of earlier frames not yet carried out too).
  void Feed(int frame);

  const std::vector<Step>& GetSteps() const { return m_steps; }
  bool IsEmpty() const { return m_steps.empty(); }

 private:
  // The step of one line; null when it was read, else what the line lacks.
  static const char* ParseLine(const std::string& text, Step* step);
  static bool ParseKeys(const std::string& chord, std::vector<int>* keys);
  static void QueueKeys(const std::vector<int>& keys, bool down);
  static bool ParseController(const std::string& text, int* number);
  static bool ParseMotion(const std::string& text, int* dx, int* dy);
  void Carry(const Step& step);
  void PlugController(int number, bool plug);
  void PullAll();

  std::vector<Step> m_steps;
  size_t m_next = 0;
  // SDL's instance ids of the controllers plugged in, by script number (-1: not plugged).
  int m_plugged[MaxControllers] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
