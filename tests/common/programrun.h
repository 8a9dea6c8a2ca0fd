// The built program run as a person runs it, for tests of what a person sees and does: a process
// of its own, without a display or a sound card (SDL's offscreen video and dummy audio), on a copy
// of the sample project (started on the sample scene or another scene of it) in a folder of its
// own, given options and an input script ("InputScript": keys and console lines frame by frame), and
// read back afterwards: its output (the log), the files it wrote and its screenshots.
//
// Every run is the same: frames are one fixed step long ("FixedFrameStep"), so what a frame shows
// does not depend on the machine's speed, and nothing is waited for but the program's end. A run
// needs an end of its own ("AutoExit", or a script that ends it). The copy of the project may be
// changed (damaged, files added) before Run.
//
// A suite that runs the program depends on the targets LarkspurWarden and sample_scene.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"
#include "tests/common/lwtest.h"

// An uncompressed 32-bit TGA picture as the screenshot writer makes it: rows from the bottom, four
// bytes a pixel (blue, green, red, alpha). Empty (width 0) when the file is missing or not such a
// picture.
struct TgaPicture {
  int width = 0, height = 0;
  std::vector<u8> bgra;

  struct Rgb {
    int r, g, b;
  };

  static TgaPicture Read(const std::string& path);
  bool empty() const { return width == 0; }
  // The colour of the pixel at (x, y), counted from the top-left corner; black outside the picture.
  Rgb At(int x, int y) const;
  // Pixels any of whose colour channels differ by more than the tolerance, over the whole picture
  // or over the rectangle from (left, top) (counted from the top row) of the given size. Pictures
  // of different sizes differ everywhere.
  int DifferingPixels(const TgaPicture& other, int tolerance = 0) const;
  int DifferingPixelsIn(const TgaPicture& other, int left, int top, int width, int height,
                        int tolerance = 0) const;
  // Pixels within the tolerance of the colour (0xRRGGBB) in every channel.
  int PixelsNear(u32 colour, int tolerance) const;
  // The share (0-1) of the pixels in the rectangle from (left, top) (counted from the top row) of
  // the given size that are near black, every channel below 80: a figure right before the camera,
  // such as a hero's back, fills it with his dark clothes.
  double DarkShareIn(int left, int top, int width, int height) const;
  // The mean of the red, green and blue of every pixel, 0-255; 0 for an empty picture. A fade is
  // judged by it: a picture that is the same but for the black over it.
  double MeanBrightness() const;
};

// The first line in which two outputs differ, both ways, for a failure message.
std::string FirstDifferingLine(const std::string& a, const std::string& b);

// The positions the console's "Dir" printed for an object, in the order printed. The object is named
// as Dir names it, by type and name ("ZCAMERA::Camera"); the position is its place in its parent.
std::vector<ZVec3> PrintedPlaces(const std::string& output, const std::string& object);
// The flags "Dir" printed for an object, in the order printed: the text after its place.
std::vector<std::string> PrintedFlags(const std::string& output, const std::string& object);

class ProgramRun {
 public:
  static constexpr double FrameStep = 0.02;  // seconds of game time a frame
  static constexpr int Width = 160;
  static constexpr int Height = 120;
  // The hang guard of a run that names none: far beyond any run's length on a loaded machine, and
  // short of what CI allows the whole command.
  static constexpr unsigned DefaultHangGuardSeconds = 900;

  ProgramRun();
  ~ProgramRun();

  // The built program's file.
  static const char* ProgramFile();
  // The sample project each run copies (the build's sample content).
  static const char* SampleProjectFolder();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Adds the option line ("-o line"); a later line of the same key wins.
  ProgramRun& Option(const std::string& line);
  // A run shows only every seventh frame's picture ("ShowEveryNthFrame 7"), besides the frames a
  // screenshot is taken after and the run's last: every frame still runs and is walked for drawing as
  // it would, the screenshots are the same, and the run costs about a third less. A run that looks at
  // the screen between its screenshots (the console's "Dump") shows every frame.
  ProgramRun& ShowEveryFrame() { return Option("ShowEveryNthFrame 1"); }
  // Adds a command-line argument as it is.
  ProgramRun& Argument(const std::string& argument);
  // The input script's text; it is written to a file of the run and named by "InputScript".
  ProgramRun& Script(const std::string& text);
  // The sample project's scene the run starts on ("Sample" unless given).
  ProgramRun& Scene(const std::string& name);
  // Leaves out the sample scene's options (project, scene), for runs on data of their own.
  ProgramRun& WithoutSampleScene();
  // Gives the run's program the environment variable's value in place of the run's own or the test's
  // (the run's own: the home, settings, state and documents folders inside the run's folder).
  ProgramRun& Environment(const std::string& name, const std::string& value);
  // Ends the program with SIGALRM when it has not ended by itself after the seconds, its threads'
  // stacks added to the output and printed first: a guard for runs that a fault could keep from
  // ending, never a measure of time. Every run has one (DefaultHangGuardSeconds unless given).
  ProgramRun& HangGuard(unsigned seconds);
  // Sends the signal to the program once its output holds the text, as a terminal or a service
  // manager ends a program that has come that far; not at all when it ends before.
  ProgramRun& SignalOnceOutputHas(int signal, const std::string& text);

  // Starts the program in the run's folder and waits for its end; its exit code, or -1 when it
  // could not start or did not end by itself (a signal: its number is in the output).
  int Run();
  // Starts another program of ours (a file of the build) as Run starts the game: in the run's folder,
  // with its environment and hang guard, but with these arguments alone (no options, no input
  // script). Its exit code and output as Run's.
  int RunProgram(const std::string& file, const std::vector<std::string>& arguments);

  // What the program wrote to its standard output and error.
  const std::string& Output() const { return m_output; }
  bool OutputContains(const std::string& part) const { return m_output.find(part) != std::string::npos; }
  // The output with the run's own folder (in the command line and the paths it printed) written
  // "<run>": the same run in another folder gives the same text.
  std::string OutputWithoutFolder() const;
  // How often the part occurs in the output.
  int OutputCount(const std::string& part) const;
  // The output's lines that hold the part, each ending in a newline; empty when none does (a test
  // that expects none shows them all at once).
  std::string OutputLinesWith(const std::string& part) const;
  // The frame before which the output says the input script's wait for the condition first held; -1
  // when it did not.
  int FrameTheWaitHeld(const std::string& condition) const;
  // A path in the run's folder, the program's working folder.
  std::string File(const std::string& name) const { return m_dir.File(name); }
  // The copy of the sample project ("<folder>/sample"), without a separator at the end.
  std::string ProjectPath() const { return m_dir.File("sample"); }
  bool Exists(const std::string& name) const;
  // A screenshot the program wrote (a name in the run's folder).
  TgaPicture Screenshot(const std::string& name) const { return TgaPicture::Read(File(name)); }
  // The frame after which the game time has gone on by the seconds (the first frame is 1).
  static int FrameAt(double seconds) { return int(seconds / FrameStep + 0.5); }
  // A line of an input script: the action ("tap Q", "console Dir 2", "move 40 0") before the frame.
  static std::string Step(int frame, const std::string& action) {
    return std::to_string(frame) + " " + action + "\n";
  }

 private:
  std::vector<std::string> Arguments() const;
  int Start(std::vector<std::string> arguments);

  TempDir m_dir;
  std::vector<std::string> m_arguments;
  std::vector<std::pair<std::string, std::string>> m_environment;
  bool m_sampleScene = true;
  std::string m_scene = "Sample";
  unsigned m_hangGuardSeconds = DefaultHangGuardSeconds;
  int m_signal = 0;
  std::string m_signalAfter;
  std::string m_output;
};
