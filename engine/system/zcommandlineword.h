// The words of the program's command line: which switch a word is, what a switch that takes the
// next argument wants there, and what is wrong with a word and its argument, in one line. The option
// dispatcher (ZSysInterface::DispatchOptions) and the program's entry, which checks the command
// line before anything starts, read the words through this one table, so both say the same.
#pragma once

#include <string>

class ZCommandLineWord {
 public:
  enum Kind {
    OptionLine,    // "-o": the next argument is an option line
    OptionsFile,   // "-i": the next argument names the options file
    Define,        // "-D" or "-d": the next argument is name[=value]
    IncludedFile,  // "@file": the rest of the word names the options file
    DebugOptions,  // "-dbg_ini": the preprocessed options are printed
    CatchAll,      // a word holding "-TC": the program entry finds it anywhere
    ScriptExport,  // a word holding "-ExportSIF": the program entry finds it anywhere
    Help,          // "--help", "-h", "-help"
    Version,       // "--version"
    Unknown,
  };

  // The kind of the word (matched as written, case included).
  static Kind Of(const char* word);
  // What a switch wants as its next argument ("an option line"); null for a kind that takes none.
  static const char* Wants(Kind kind);
  // What is wrong with the word and the argument after it (null: there is none; ignored for a word
  // that takes none) in one line, or an empty text when nothing is.
  static std::string Problem(const char* word, const char* argument);
};
