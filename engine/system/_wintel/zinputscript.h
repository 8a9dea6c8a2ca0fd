// Input that a file gives a run, frame by frame, as a person at the keyboard, the mouse and the
// console would: the option "InputScript <file>". Runs without a display have no keyboard or mouse;
// with a script they can be played like a session, the same in every run (with "FixedFrameStep"
// every frame has the same time as well).
//
// One step a line: "<frame> <action> <argument>". Frames count from 1 as "ScreenshotAtFrame"
// counts them, and a step takes effect just before its frame. The actions:
//   down <keys>     presses the keys, in order ("Ctrl+S": Control, then S)
//   up <keys>       releases them, in the opposite order
//   tap <keys>      presses and releases them before the same frame: a tap quicker than a frame
//   console <line>  runs the line in the console (the option "EnableConsole" makes one)
//   plug <n>        plugs in game controller n (1-8 of the script) through SDL, as a person would
//   pull <n>        pulls controller n out again
//   pad <n> <control> <value>
//                   moves a control of plugged controller n as SDL's controller database names
//                   it: a button ("a", "dpup", "start" ...) pressed for 1 and released for 0, or an
//                   axis ("leftx", "righttrigger" ...) to a value from -32768 to 32767
//   move <dx> <dy>  moves the mouse by dx counts to the right and dy down (negative: left, up)
//   wait <condition> within <frames>
//                   waits for a state of the game (a condition the game registers, see
//                   zinputscriptcondition.h: "health GuardA < 1", "notice Objective met",
//                   "window EndWindow"), checked just before each frame from its own; when it has
//                   not held by <frames> frames later, the run ends with an "ERROR:" line and exit
//                   code 1
//   end             ends the run before its frame, through the normal shutdown and with exit code
//                   0, as closing the window would: a script plays to its last step and no further
// Keys are named as SDL names them ("S", "F12", "Up", "Left Ctrl", "`"), "Ctrl", "Shift" and "Alt"
// standing for the left ones, and the mouse's buttons "MouseLeft", "MouseMiddle" and "MouseRight";
// they are joined by '+' ("Ctrl+MouseLeft"). A frame written "+<n>" counts from the frame the
// nearest wait above the line first held: "+0" runs on that frame, "+5" five frames later, and a
// "+<n> wait" starts a wait of its own there. Blank lines and lines from "//" on are left out; a line
// that cannot be read is left out, the others still run; the first line of each kind of fault is
// logged with its number, the others are counted.
#pragma once

#include <string>
#include <vector>

class ZInputScriptCondition;

class ZInputScript {
 public:
  enum Action {
    ACTION_DOWN,
    ACTION_UP,
    ACTION_TAP,
    ACTION_CONSOLE,
    ACTION_PLUG,
    ACTION_PULL,
    ACTION_PAD,
    ACTION_MOVE,
    ACTION_WAIT,
    ACTION_END
  };
  static constexpr int MaxControllers = 8;
  // Keys at and above this code are mouse buttons: the code less the base is SDL's button number.
  static constexpr int MouseButtonBase = 0x10000;
  // The exit code of a run whose wait did not hold.
  static constexpr int WaitFailedExitCode = 1;
  struct Step {
    int frame;  // from 1; counted from its wait (from 0) when anchor is not -1
    Action action;
    std::vector<int> keys;  // SDL scan codes or mouse buttons, in the order they are pressed
    std::string line;       // the console line; a wait's condition as written
    int controller = 0;     // the script's controller number of plug, pull and pad
    int value = 0;          // the value pad gives its control (the control's name is the line)
    int dx = 0, dy = 0;     // the mouse's movement of move
    int anchor = -1;  // the wait (by its number in the script) the frame counts from; -1: the run's start
    int wait = -1;    // a wait's own number, from 0 in the script's order
    const ZInputScriptCondition* condition = nullptr;  // a wait's kind and the words after its name
    std::string argument;
    int within = 0;  // the frames a wait may take
    int lineNumber = 0;
  };

  // Reads the steps of the file, in frame order (steps of one frame in the file's order); false,
  // logged, when the file cannot be read. The steps read before stay only on success.
  bool Load(const char* path);
  // Reads the steps of a text; the name is what the log calls it.
  void Parse(const std::string& text, const char* name);
  // Pulls the controllers the script plugged in and forgets the steps.
  void Clear();
  ~ZInputScript() { PullAll(); }
  // Carries out every step due before the frame (those of earlier frames not yet carried out too) and
  // checks the waits that run.
  void Feed(int frame);

  const std::vector<Step>& GetSteps() const { return m_steps; }
  bool IsEmpty() const { return m_steps.empty(); }
  // The frame before which the wait (by its number) first held; -1 while it has not.
  int HeldAt(int wait) const;
  // Whether a wait ran out of frames (the run was asked to end).
  bool HasFailed() const { return m_failed; }
  // Whether an end step was carried out (the run was asked to end).
  bool HasEnded() const { return m_ended; }
  // Whether an end step is due before the frame, as far as the waits that held so far tell.
  bool EndsBefore(int frame) const;

 private:
  // The steps counted from one start (the run's or a wait's), a range of m_steps.
  struct Group {
    size_t begin = 0, end = 0, next = 0;
    long long base = -1;  // the frame they count from; -1 until their wait holds
  };
  struct WaitState {
    size_t step = 0;
    long long since = -1;  // the frame it started checking; -1 before
    long long held = -1;
    bool over = false;  // held or ran out
  };

  // The step of one line; an empty text when it was read, else what the line lacks.
  static std::string ParseLine(const std::string& text, int lastWait, Step* step);
  static std::string ParseWait(const std::string& text, Step* step);
  static bool ParseKeys(const std::string& chord, std::vector<int>* keys);
  static void QueueKeys(const std::vector<int>& keys, bool down);
  static bool ParseController(const std::string& text, int* number);
  static bool ParseMotion(const std::string& text, int* dx, int* dy);
  static bool ParsePad(const std::string& text, Step* step);
  void BuildGroups();
  bool CarryDue(Group& group, int frame);
  bool CheckWaits(int frame);
  void FailWait(WaitState& wait, int frame);
  void Carry(const Step& step, int frame);
  void End(const Step& step, int frame);
  void PlugController(int number, bool plug);
  void MoveControl(const Step& step);
  void PullAll();

  std::vector<Step> m_steps;
  std::vector<Group> m_groups;  // index: a step's anchor + 1
  std::vector<WaitState> m_waits;
  std::string m_name;
  bool m_failed = false;
  bool m_ended = false;
  // SDL's instance ids of the controllers plugged in, by script number (-1: not plugged).
  int m_plugged[MaxControllers] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
