/*
 * Classifies one command-line word by comparing text, then judges it together with the argument
 * after it. Problem asks Of for the kind and Wants for what that kind needs next, and returns the
 * first complaint that applies, or an empty string. Nothing is kept between calls.
 */
#include "engine/system/zcommandlineword.h"

#include <cstring>

namespace {

const struct {
  const char* word;
  ZCommandLineWord::Kind kind;
} Words[] = {
    {"-o", ZCommandLineWord::OptionLine},
    {"-i", ZCommandLineWord::OptionsFile},
    {"-D", ZCommandLineWord::Define},
    {"-d", ZCommandLineWord::Define},
    {"-dbg_ini", ZCommandLineWord::DebugOptions},
    {"--help", ZCommandLineWord::Help},
    {"-h", ZCommandLineWord::Help},
    {"-help", ZCommandLineWord::Help},
    {"--version", ZCommandLineWord::Version},
};

// The program entry looks for these anywhere in the option string.
const struct {
  const char* part;
  ZCommandLineWord::Kind kind;
} EntrySwitches[] = {{"-ExportSIF", ZCommandLineWord::ScriptExport}, {"-TC", ZCommandLineWord::CatchAll}};

}  // namespace

ZCommandLineWord::Kind ZCommandLineWord::Of(const char* word) {
  if (!word) return Unknown;
  for (const auto& entry : Words) {
    // Whole words are compared before any other rule, so "-d" and "-dbg_ini" stay distinct
    // although one begins with the other.
    if (strcmp(word, entry.word) == 0) return entry.kind;
  }
  // Tested before the substring search, so "@my-TC.ini" is an included file and not a CatchAll.
  if (word[0] == '@') return IncludedFile;
  for (const auto& entrySwitch : EntrySwitches) {
    if (strstr(word, entrySwitch.part)) return entrySwitch.kind;
  }
  return Unknown;
}

const char* ZCommandLineWord::Wants(Kind kind) {
  switch (kind) {
    case OptionLine:
      return "an option line";
    case OptionsFile:
      return "an options file name";
    case Define:
      return "a name to define";
    default:
      return nullptr;
  }
}

std::string ZCommandLineWord::Problem(const char* word, const char* argument) {
  const Kind kind = Of(word);
  const std::string said = word ? word : "";
  if (kind == Unknown) return "Unknown Option: " + said + " (--help lists the options)";
  if (kind == IncludedFile && said.size() == 1) return "ERROR: @ is given without an options file name";
  const char* wants = Wants(kind);
  // Kinds without a wanted argument end here, so whatever follows "--help" is not judged.
  if (!wants) return std::string();
  if (!argument || !*argument) return "ERROR: " + said + " is given without " + wants;
  // "-D =5" has a value but no name in front of it; "-D X=5" passes.
  if (kind == Define && argument[0] == '=')
    return "ERROR: " + said + " " + argument + " is given without " + wants;
  if (kind == OptionLine && argument[0] == '@') {
    return "ERROR: " + said + " takes an option line, and " + argument +
           " names an options file: give it without " + said;
  }
  return std::string();
}
