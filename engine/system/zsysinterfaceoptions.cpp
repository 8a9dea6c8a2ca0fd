// The engine options: the option string, the options file and its lines, the store they live in
// (GlobalCom), the keys of the portable and pack layers, and the system's console words.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zcommandlineword.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/system/zusersettings.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zconsole.h"
#include "platform/win/pregistry.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsFolder(const char* path) {
  struct stat info;
  return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Every "/" becomes "\"; a non-empty path gets a closing "\".
zstring NormalisedPath(const char* path) {
  zstring s = WithBackslashes(path);
  int length = s.length();
  if (length > 0 && s.c_str()[length - 1] != '\\') s += "\\";
  return s;
}

// Options that mean nothing without a value: given without one, the line is left out, so the
// value an earlier line or the options file gave stays.
const struct {
  const char* key;
  const char* value;
} OptionsWithValues[] = {{"DefaultScene", "a scene name"}};

bool LacksItsValue(const char* key, const char* value) {
  // The value comes without the blanks around it; quotes around nothing are nothing too.
  if (*value && strcmp(value, "\"\"") != 0) return false;
  for (const auto& option : OptionsWithValues) {
    if (StrCmpNoCase(key, option.key) != 0) continue;
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s is given without %s; the line is left out", option.key,
                                    option.value);
    return true;
  }
  return false;
}

const char* const ConsoleHelpLines[] = {
    "Commandline:",
    "ProjectFile=[str],",
    "SoundBank=[str],",
    "DefaultScene=[str],",
    "Include=[str],",
    "LoadFilter=[.ext;.ext...]",
    "AutoDumpName=[str],",
    "Packfile=[str],",
    "EnableDebugOptions",
    "AlwaysPack",
    "PackPS2",
    "DisableLight",
    "DisableTextures",
    "EnableTimers",
    "Resolution",
    "BackColor",
    "Window",
    "EnableConsole",
    "DisableConfig",
    "Ingame:",
    "PrintStatus, DoAllocCheck ?,",
    "ReloadEngine, Exit, StartScene=[str]",
};

// Options are found by name in any case.
std::string OptionKey(const char* name) {
  std::string key;
  for (const char* c = name; *c; ++c) key += CharToLower(*c);
  return key;
}

}  // namespace

// The option store ------------------------------------------------------------------------------

bool ZSysInterface::GetOption(const char* name, zstring* valueOut) {
  CComRecord* record = name ? GlobalCom.Find(name, 0) : nullptr;
  if (!record) return false;
  if (valueOut) {
    int id = record->Type()->id;
    bool text = id == COMTYPE_STRING || id == COMTYPE_FILE;
    *valueOut = text ? reinterpret_cast<const char*>(record->Data()) : "";
  }
  return true;
}

const std::vector<std::string>* ZSysInterface::GetEarlierOptionValues(const char* name) const {
  const auto found = name ? m_earlierOptionValues.find(OptionKey(name)) : m_earlierOptionValues.end();
  return found == m_earlierOptionValues.end() ? nullptr : &found->second;
}

bool ZSysInterface::SetOption(const char* name, const char* value) {
  if (!name || !*name) return false;
  if (!value) value = "";
  m_earlierOptionValues.erase(OptionKey(name));
  // The store is small and fixed: an option that does not fit is refused, the others stay.
  if (!GlobalCom.FitsText(name, value)) {
    if (m_refusedOptions++ == 0)
      SysCom->SetSource(ZSRC)->Printf("ERROR: The options store is full: option %s is left out", name);
    return false;
  }
  GlobalCom.SetTextTyped(name, value, COMTYPE_STRING);
  return true;
}

void ZSysInterface::ReportRefusedOptions() {
  if (m_refusedOptions > 1)
    SysCom->SetSource(ZSRC)->Printf("ERROR: The options store is full: %d options are left out in all",
                                    m_refusedOptions);
  m_refusedOptions = 0;
}

void ZSysInterface::RemoveOption(const char* name) {
  if (!name) return;
  GlobalCom.Remove(name, 0);
  m_earlierOptionValues.erase(OptionKey(name));
}

// Option lines ----------------------------------------------------------------------------------

void ZSysInterface::SplitOptionLine(const char* line, zstring* keyOut, zstring* valueOut) {
  std::string s = line ? line : "";
  size_t equals = s.find('=');
  if (equals != std::string::npos) s[equals] = ' ';
  size_t start = 0;
  while (start < s.size() && IsBlank(s[start])) ++start;
  size_t end = start;
  while (end < s.size() && !IsBlank(s[end])) ++end;
  size_t rest = end;
  while (rest < s.size() && IsBlank(s[rest])) ++rest;
  size_t last = s.size();
  while (last > rest && IsBlank(s[last - 1])) --last;
  if (keyOut) *keyOut = s.substr(start, end - start).c_str();
  if (valueOut) *valueOut = s.substr(rest, last - rest).c_str();
}

void ZSysInterface::ParseOptionLines(const char* text) { ParseOptionLines(text, std::string::npos); }

// The command line's options are stored first and its keys are not stored again from the file
// (its lines would have replaced the file's anyway): when the store fills up, what it refuses is
// the file's last lines, and the options the program was started with are kept.
void ZSysInterface::ParseOptionLines(const char* text, size_t commandLineStart) {
  struct Line {
    zstring key, value;
    bool commandLine;
  };
  std::vector<Line> lines;
  const char* start = text ? text : "";
  for (const char* p = start; *p;) {
    bool commandLine = size_t(p - start) >= commandLineStart;
    size_t length = strcspn(p, "\r\n");
    std::string line(p, length);
    p += length;
    if (*p) ++p;
    while (!line.empty() && IsBlank(line.back())) line.pop_back();
    if (line.empty() || line[0] == '/' || (line.size() > 1 && line[1] == '/')) continue;
    if (line.size() >= OptionLineLimit) {
      SysCom->SetSource(ZSRC)->Printf("Option line too long '%s'", line.c_str());
      continue;
    }
    zstring key, value;
    SplitOptionLine(line.c_str(), &key, &value);
    if (!key.length() || LacksItsValue(key.c_str(), value.c_str())) continue;
    if (StrCmpNoCase(key.c_str(), "ConsoleCmd") == 0) {
      m_consoleCommands += value;
      m_consoleCommands += "\n";
    }
    lines.push_back({key, value, commandLine});
  }
  std::unordered_set<std::string> commandLineKeys;
  m_refusedOptions = 0;
  for (const Line& line : lines) {
    if (!line.commandLine) continue;
    commandLineKeys.insert(OptionKey(line.key.c_str()));
    SetOption(line.key.c_str(), line.value.c_str());
  }
  for (const Line& line : lines) {
    if (!line.commandLine && !commandLineKeys.count(OptionKey(line.key.c_str())))
      SetOption(line.key.c_str(), line.value.c_str());
  }
  ReportRefusedOptions();
  // The file's lines come before the command line's: every line of an option but its last is an
  // earlier one, whichever of them the store kept.
  std::map<std::string, std::vector<std::string>> values;
  for (const Line& line : lines) values[OptionKey(line.key.c_str())].push_back(line.value.c_str());
  for (auto& [key, list] : values) {
    list.pop_back();
    if (!list.empty()) m_earlierOptionValues[key] = std::move(list);
  }
}

// The option string -----------------------------------------------------------------------------

bool ZSysInterface::TokenizeCommandLine(const char** cursor, zstring* tokenOut) {
  const char* p = *cursor;
  while (IsBlank(*p)) ++p;
  std::string token;
  while (*p && !IsBlank(*p)) {
    if (*p != '"') {
      token += *p++;
      continue;
    }
    // A quoted run: "" inside it is a quote of the token's own.
    for (++p; *p; ++p) {
      if (*p != '"') {
        token += *p;
      } else if (p[1] == '"') {
        token += *++p;
      } else {
        ++p;
        break;
      }
    }
  }
  *cursor = p;
  *tokenOut = token.c_str();
  return !token.empty();
}

void ZSysInterface::DispatchOptions(const char** cursor) {
  zstring token;
  if (!TokenizeCommandLine(cursor, &token)) return;
  const char* t = token.c_str();
  const ZCommandLineWord::Kind kind = ZCommandLineWord::Of(t);
  zstring next;
  const char* argument = nullptr;
  if (ZCommandLineWord::Wants(kind) && TokenizeCommandLine(cursor, &next)) argument = next.c_str();
  // A word that cannot be read whole is said and left out, its argument with it.
  std::string problem = ZCommandLineWord::Problem(t, argument);
  if (!problem.empty()) {
    SysCom->SetSource(ZSRC)->Printf("%s", problem.c_str());
    return;
  }
  switch (kind) {
    case ZCommandLineWord::OptionLine:
      TakeOptionLine(argument);
      break;
    case ZCommandLineWord::OptionsFile:
      m_iniName = argument;
      break;
    case ZCommandLineWord::Define:
      TakeDefinition(argument);
      break;
    case ZCommandLineWord::IncludedFile:
      m_iniName = t + 1;
      break;
    case ZCommandLineWord::ScriptExport:
      // The program's entry ends before the engine starts in this mode: here it is no option.
      SysCom->SetSource(ZSRC)->Printf("Unknown Option: %s", t);
      break;
    default:
      // "-dbg_ini" is looked for by ProcessIniFile itself; "-TC", help and the version by the
      // program's entry.
      break;
  }
}

void ZSysInterface::TakeOptionLine(const char* line) {
  // A line break would make the rest a line, and an option, of its own.
  if (strpbrk(line, "\r\n")) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: The option given with -o \"%.60s\" holds a line break; it is left out (give each "
        "option with a -o of its own)",
        line);
    return;
  }
  m_optionLines.push_back(line);
}

void ZSysInterface::TakeDefinition(const char* text) {
  std::string definition = text;
  size_t equals = definition.find('=');
  if (equals == std::string::npos) {
    m_defines.insert_or_assign(definition, std::string("1"));
  } else {
    m_defines[definition.substr(0, equals)] = definition.substr(equals + 1);
  }
}

bool ZSysInterface::ReadIniFile(std::string* text, const char* path, bool* marked) {
  text->clear();
  if (marked) *marked = false;
  // A folder opens for reading here, and its size is no file's.
  if (IsFolder(path)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Options file %s is a folder; no options file is read", path);
    return false;
  }
  FILE* file = path && *path ? fopen(path, "rb") : nullptr;
  long size = -1;
  if (file && fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  if (size <= 0) {
    // Without an options file of its own (the default name, or the user's settings before their
    // first save) the program runs on its defaults.
    if (path && (StrCmpNoCase(path, DefaultIniName) == 0 || ZUserSettings::IsOptionsFile(path))) {
      SysCom->SetSource(ZSRC)->LogMessage("No options file %s: the defaults apply", path);
    } else {
      SysCom->SetSource(ZSRC)->LogMessage("Unable to find %s", path ? path : "");
    }
    if (file) fclose(file);
    return false;
  }
  // The text buffer holds the file and its terminator; a larger file is refused whole rather
  // than read in part.
  if (size_t(size) >= OptionTextSize) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Options file %s is larger than %d bytes", path,
                                    int(OptionTextSize - 1));
    fclose(file);
    return false;
  }
  text->resize(size_t(size));
  rewind(file);
  size_t read = fread(text->data(), 1, size_t(size), file);
  fclose(file);
  if (read < size_t(size)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to open ini file %s", path);
    text->clear();
    return false;
  }
  size_t mark = Utf8BomLength(text->data(), text->size());
  text->erase(0, mark);
  if (marked) *marked = mark != 0;
  return true;
}

bool ZSysInterface::ProcessIniFile(const char* optionString) {
  const char* options = optionString ? optionString : "";
  m_iniName = "";
  SetDefaultIniName();
  m_optionLines.clear();
  for (const char* cursor = options; *cursor;) DispatchOptions(&cursor);

  std::string text;
  ReadIniFile(&text, m_iniName.c_str());
  PreprocessOptions(&text);
  if (strstr(options, "-dbg_ini")) {
    const char* dashes = "-----------------------------------";
    ZSysCom* log = SysCom->SetSource(ZSRC);
    log->Printf("\n%s", dashes);
    log->Printf("PreProcessed Ini File:");
    log->Printf("%s", dashes);
    log->Printf("%s\n", m_preprocessed.c_str());
    log->Printf("%s", dashes);
    log->Printf("End of preprocessed Ini-file!");
    log->Printf("%s\n\n", dashes);
  }
  ParseOptionLines(m_preprocessed.c_str(), m_commandLineStart);
  return true;
}

namespace {

const ZOptionNumber AutoExitOption("AutoExit", {0.0, ZSysInterface::MaxAutoExitSeconds});
// Beyond the frame clock's own limit of a second a frame, a step is no frame any more.
const ZOptionNumber FixedFrameStepOption("FixedFrameStep", {0.001, 1.0});
const ZOptionNumber HeroControlModeOption("HeroControlMode", AnyNumberRange);
const ZOptionNumber EnableCheatsOption("EnableCheats", AnyNumberRange);
// Debug switches: on when given alone or with any number but 0; another text is said and leaves the
// switch as it was.
const ZOptionNumber EnableConsoleOption("EnableConsole", AnyNumberRange);
const ZOptionNumber EnableDebugOptionsOption("EnableDebugOptions", AnyNumberRange);
const ZOptionNumber DisableLightOption("DisableLight", AnyNumberRange);
const ZOptionNumber DisplayMemoryOption("DisplayMemory", AnyNumberRange);
const ZOptionNumber ShowGeomMemOption("ShowGeomMem", AnyNumberRange);
const ZOptionNumber ScriptDebugPrintOption("ScriptDebugPrint", AnyNumberRange);
const ZOptionNumber ScriptSanityCheckOption("ScriptEnableSanityCheck", AnyNumberRange);

}  // namespace

const ZOptionNumber ZSysInterface::LevelOfDetailOption("LevelOfDetail", {0.0, 2.0, ZSettingRange::Held});
const ZOptionNumber ZSysInterface::ShadowDetailOption("ShadowDetail", {0.0, 2.0, ZSettingRange::Held});

// The portable and pack layers' keys ------------------------------------------------------------

zstring ZSysInterface::GetUserDocumentsFolder() { return zstring(PlatformGetUserDocumentsFolder().c_str()); }

void ZSysInterface::ReadOptions() {
  ZSysOptionSettings& s = m_settings;
  zstring value;
  auto has = [this, &value](const char* key) { return GetOption(key, &value); };
  // Given alone, or with any number but 0, the cheats are on; another text is said and changes nothing.
  bool cheats = s.cheats;
  if (EnableCheatsOption.ReadPresenceSwitch(&cheats)) s.cheats = cheats;
  m_autoExitTime = 0.0f;
  if (has("AutoExit")) ReadAutoExit(value.c_str());
  s.fixedFrameStep = 0.0;
  if (has("FixedFrameStep")) ReadFixedFrameStep(value.c_str());
  if (has("ConfigFile")) {
    s.configFile = ConfigFilePath(value.c_str());
  } else if (ZUserSettings::IsOptionsFile(m_iniName.c_str())) {
    // The player's settings kept in the user's folder hold the controls beside the options.
    s.configFile = ZUserSettings::ControlsFile().c_str();
  }
  if (has("DefaultScene")) {
    std::string scene = value.c_str();
    if (scene.size() >= 2 && scene.front() == '"' && scene.back() == '"')
      scene = scene.substr(1, scene.size() - 2);
    m_defaultScene = scene.c_str();
  }
  // One console for the life of the system interface, whatever the number of engine starts.
  bool console = false;
  if (EnableConsoleOption.ReadPresenceSwitch(&console) && console && !m_console) {
    m_ownConsole = new ZConsole();
    SetConsole(m_ownConsole);
  }
  bool debugOptions = m_debugOptions != 0.0f;
  if (EnableDebugOptionsOption.ReadPresenceSwitch(&debugOptions)) m_debugOptions = debugOptions ? 1.0f : 0.0f;
  DisableLightOption.ReadPresenceSwitch(&s.disableLight);
  if (has("DisableConfig")) s.disableConfig = true;
  bool displayMemory = s.displayMemory != 0;
  if (DisplayMemoryOption.ReadPresenceSwitch(&displayMemory)) s.displayMemory = displayMemory ? 1 : 0;
  HeroControlModeOption.Read(&s.heroControlMode);
  if (has("GamepadMode") && SysInput) SysInput->SetModeWord(SysInput->GetModeWord() | INPUTMODE_GAMEPAD);
  if (has("StreamFile")) s.streamFile = value;
  if (has("StreamIdxFile")) s.streamIdxFile = value;
  if (has("StreamIdxPath")) s.streamIdxPath = value;
  if (has("LocaleFile")) s.localeFile = value;
  if (has("MasterProject")) s.masterProject = value;
  if (has("NoBlood")) s.blood = false;
  if (has("ProjectFile")) {
    m_defaultScene = "";
    std::string file = value.c_str();
    if (!file.empty() && file[0] == '"') file = file.substr(1, file.find('"', 1) - 1);
    s.projectFile = file.c_str();
  }
  if (has("ProjectPath")) m_projectPath = NormalisedPath(value.c_str()) + "Final\\";
  if (has("RawProjectPath")) {
    m_projectPath = NormalisedPath(value.c_str());
    s.rawProject = true;
  }
  if (has("ScenesPath")) m_scenesPath = value;
  LevelOfDetailOption.Read(&s.levelOfDetail);
  ShadowDetailOption.Read(&s.shadowDetail);
  ShowGeomMemOption.ReadPresenceSwitch(&s.showGeomMem);
  ScriptDebugPrintOption.ReadPresenceSwitch(&s.scriptDebugPrint);
  ScriptSanityCheckOption.ReadPresenceSwitch(&s.scriptSanityCheck);
  if (has("TexturePath")) m_texturePath = NormalisedPath(value.c_str());
}

// Seconds of game time as a float that stays finite when multiplied into engine ticks.
void ZSysInterface::ReadAutoExit(const char* value) {
  float seconds = m_autoExitTime;
  if (AutoExitOption.Take(value, &seconds) && seconds == 0.0f)
    SysCom->SetSource(ZSRC)->Printf("AutoExit 0: the program does not end by itself");
  m_autoExitTime = seconds;
}

void ZSysInterface::ReadFixedFrameStep(const char* value) {
  FixedFrameStepOption.Take(value, &m_settings.fixedFrameStep);
}

// "%USERPROFILE%\rest" names a file below the application's folder in the user's documents.
zstring ZSysInterface::ConfigFilePath(const char* value) {
  const char* close = value[0] == '%' ? strchr(value + 1, '%') : nullptr;
  if (!close) return zstring(value);
  std::string name(value + 1, close);
  const char* rest = close + 1;
  while (*rest == '/' || *rest == '\\') ++rest;
  if (name.size() < 11 || StrNCmpNoCase(name.c_str(), "USERPROFILE", 11) != 0) return zstring(value);
  return GetUserDocumentsFolder() + m_appName + "\\" + rest;
}

void ZSysInterfacePack::ReadOptions() {
  ZSysInterface::ReadOptions();
  ReadPackOptions(false);
}

void ZSysInterfacePack::ReadPackOptions(bool withGameCube) {
  ZSysOptionSettings& s = m_settings;
  zstring value;
  if (GetOption("AlwaysPack", nullptr)) s.alwaysPack = true;
  if (GetOption("LoadFilter", &value)) {
    if (s.rawProject) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: Load filter will probably not work with RawProjectPath");
      Z_FAIL("LoadFilter is not given with RawProjectPath");
    }
    s.loadFilter = value;
    if (SysFile) SysFile->SetLoadFilter(value.c_str());
  }
  if (GetOption("PackFile", &value)) s.packFile = value;
  auto target = [this, &s, &value](const char* key) {
    if (!GetOption(key, &value)) return false;
    s.packTarget = NormalisedPath(value.c_str());
    s.alwaysPack = true;
    return true;
  };
  target("PackPC");
  if (!target("PackPS2") && !target("PackPS2PAL")) target("PackPS2NTSC");
  target("PackXBox");
  if (withGameCube) target("PackGameCube");
}

// Console ---------------------------------------------------------------------------------------

void ZSysInterface::RegisterConsoleCommand(CConsoleCommand* command) {
  if (command && m_console) m_console->RegisterCommand(command);
}

void ZSysInterface::UnregisterConsoleCommand(CConsoleCommand* command) {
  if (command && m_console) m_console->UnregisterCommand(command);
}

void ZSysInterface::ExecuteConsoleLine(const char* text) {
  if (text && m_console) m_console->ExecuteText(text);
}

bool ZSysInterface::HandleConsoleWord(const char* word, const char* argument) {
  if (!word) return true;
  auto is = [word](const char* name) { return StrCmpNoCase(word, name) == 0; };
  if (is("reloadengine") || is("exit")) {
    // The console's caller acts on these.
  } else if (is("startscene")) {
    if (m_engine) m_engine->ExecuteConsoleCommand(2, argument, nullptr);
  } else if (is("printstatus")) {
    PrintStatus(false);
  } else if (is("bigs")) {
    if (SysFile) SysFile->PrintPacks();
  } else if (is("?")) {
    for (const char* line : ConsoleHelpLines) SysCom->SetSource(ZSRC)->Printf("%s", line);
  } else if (is("doalloccheck")) {
    if (SysMem) SysMem->CheckAll();
  } else if (m_engine) {
    zstring key, value;
    SplitOptionLine(word, &key, &value);
    m_engine->ExecuteConsoleCommand(0, key.c_str(), value.c_str());
  }
  return true;
}
