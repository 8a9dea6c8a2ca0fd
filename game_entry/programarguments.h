// The program's arguments, checked before anything of the engine starts: "--help" ("-h", "-help")
// and "--version" are answered here, and a command line the option dispatcher could not read whole
// (an unknown word, a switch without its argument) ends the program with a line saying why, before
// a window opens. The words are those of ZCommandLineWord, which the dispatcher reads too.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

class ProgramArguments {
 public:
  // The exit code of a command line that cannot be run, as command-line programs have it.
  static constexpr int UsageError = 2;
  static constexpr const char* Version = "1.0";

  // The exit code when the program ends here, after the usage, the version or the problem was
  // printed (the first two to out, a problem to err); empty when the program is to run. The
  // arguments come without the program's name; the executable's path names the options files.
  static std::optional<int> Check(int argc, const char* const* argv, const std::string& executable, FILE* out,
                                  FILE* err);
  // The usage text: the switches, some options, and where the options files are looked for.
  static std::string Usage(const std::string& executable);
};
