/*
 * Screens the program's words and writes the text that answers them. Check classifies the words in
 * order through ZCommandLineWord and stops at the first help, version or problem, so the earliest
 * of these decides the exit code. Usage joins the fixed switch lines with the paths that
 * DefaultOptionsFiles and ZUserSettings give at that moment. Neither keeps anything between calls.
 */
#include "game_entry/programarguments.h"

#include "engine/system/zcommandlineword.h"
#include "engine/system/zusersettings.h"
#include "game_entry/gameentry.h"

namespace {

const char ProgramName[] = "LarkspurWarden";

const char SwitchLines[] =
    "  @file, -i file    read the options from this file instead of the default options file\n"
    "  -o \"key value\"    add an option line; it wins over the options file's line of the key\n"
    "  -D name[=value]   define a name for the options file's #ifdef and $name (1 when no value)\n"
    "  -dbg_ini          print the options as the preprocessor left them\n"
    "  -TC               run the main loop inside a catch-all handler\n"
    "  -ExportSIF        bring up only the script layer, then end\n"
    "  -h, --help        print this and end\n"
    "  --version         print the version and end\n"
    "Options, given with -o or as lines of the options file, for example:\n"
    "  Window, \"Window 0\", \"Resolution 1024x768\", \"DefaultScene <name>\", \"RawProjectPath <folder>\",\n"
    "  \"AutoExit <seconds>\", \"FixedFrameStep <seconds>\", \"InputScript <file>\", EnableConsole,\n"
    "  \"ConfigFile <controls file>\", \"ErrorLog <file>\", \"RecordFile <file>\", \"PlayFile <file>\"\n";

}  // namespace

std::string ProgramArguments::Usage(const std::string& executable) {
  // Appended piece by piece: GCC 12's optimiser warns of an overflow that cannot happen in the joined
  // temporaries of a `+` chain here (a false alarm that comes and goes with what its run inlines).
  std::string text = "Usage: ";
  text += ProgramName;
  text += " [@file | -i file] [-o \"key value\"]... [-D name[=value]]... [-dbg_ini] [-TC] [-ExportSIF]\n";
  text += SwitchLines;
  text += "Options file, when the command line names none: ";
  // Empty for the first file only, so two paths a and b come out as "a, else b".
  const char* separator = "";
  for (const std::string& file : DefaultOptionsFiles(executable.c_str())) {
    text += separator;
    text += file;
    separator = ", else ";
  }
  // An empty path means there is no settings file to name, and the sentence then ends with the
  // defaults.
  const std::string kept = ZUserSettings::OptionsFile();
  if (kept.empty()) {
    text += "; without either the defaults apply.\n";
    return text;
  }
  text += "; without either the player's own settings, ";
  text += kept;
  text += " (the defaults until the options windows first keep a setting).\n";
  return text;
}

std::optional<int> ProgramArguments::Check(int argc, const char* const* argv, const std::string& executable,
                                           FILE* out, FILE* err) {
  // A count of zero or less skips the loop and lets the program run; main passes -1 when argc is
  // 0.
  for (int i = 0; i < argc; ++i) {
    const char* word = argv[i];
    const ZCommandLineWord::Kind kind = ZCommandLineWord::Of(word);
    if (kind == ZCommandLineWord::Help) {
      fputs(Usage(executable).c_str(), out);
      return 0;
    }
    if (kind == ZCommandLineWord::Version) {
      fprintf(out, "%s %s\n", ProgramName, Version);
      return 0;
    }
    const bool takesArgument = ZCommandLineWord::Wants(kind) != nullptr;
    // Stays null when the switch is the last word: with "-i" alone, i + 1 is 1 and argc is 1.
    // Problem gets the null and words the complaint.
    const char* argument = takesArgument && i + 1 < argc ? argv[i + 1] : nullptr;
    std::string problem = ZCommandLineWord::Problem(word, argument);
    if (!problem.empty()) {
      fprintf(err, "%s\n", problem.c_str());
      return UsageError;
    }
    // Steps over the argument of an accepted switch, so that a value is not classified as a word
    // of its own.
    if (takesArgument) ++i;
  }
  return std::nullopt;
}
