/*
 * Holds the player's configuration: action definitions, options by name, and volume, mouse and
 * listener values cached as numbers. Initialise loads defaults, controls file and system options
 * in that order, then hands the definitions to the input actions and the volumes to the sound
 * module. Setters update the cached field, then the option table and the system interface, so Save
 * needs only the table and the definitions. Removed option names are remembered so that saving can
 * drop their lines. Definitions live in a list with an index by lower-case name; dropped ones
 * leave empty slots until CompactDefinitions runs.
 */
#include "engine/system/cconfiguration.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/system/cconfigfile.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zoptionsfilewriter.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysreplacefile.h"
#include "engine/system/zusersettings.h"
#include "engine/zstdlib/reftab.h"

namespace {

constexpr int ModeUserSetting = 2;  // volume settings 0..100

// The position is the activation mode, as in the ActivationWords table of cconfigfile.cpp. Entry
// 0, "None", is read back there as "no activation given".
const char* const ActivationNames[] = {"None",      "Hold",     "Tap",       "Release", "FastTap",
                                       "DoubleTap", "HoldDown", "ClickHold", "Press"};
// Indexed by device code, in the same order as the node tables.
const char* const DeviceNames[] = {"Keyboard", "Mouse", "GameController"};

// The second word of an option record points to a zstring made with new in SetOption. The table
// does not know this, so the string has to be deleted before its record goes.
zstring* OptionValue(const uword* record) { return reinterpret_cast<zstring*>(record[1]); }

// A speed that is no number (or an infinite one) is the default, full speed.
float ClampMouseSpeed(float speed) {
  // The test has to come before the clamp: NaN compares false with both bounds, so std::clamp
  // would hand it back unchanged.
  if (!std::isfinite(speed)) return CConfiguration::MaxMouseSpeed;
  return std::clamp(speed, CConfiguration::MinMouseSpeed, CConfiguration::MaxMouseSpeed);
}

constexpr ZSettingRange VolumeRange{0.0, 100.0, ZSettingRange::Held};

// "EnableCheats" given alone or with a number but 0. The system interface says a text that is no
// number as it reads its options; here it leaves the cheats off without a second word.
bool CheatsGiven() {
  zstring text;
  if (!SysInterface || !SysInterface->GetOption("EnableCheats", &text)) return false;
  if (IsBlankSetting(text.c_str())) return true;
  double number = 0.0;
  // Both parts count: a text that does not parse and a number that is 0 leave the cheats off.
  return ParseSetting(text.c_str(), AnyNumberRange, &number) && number != 0.0;
}
constexpr ZSettingRange HeldSwitchRange{0.0, 1.0, ZSettingRange::Held};

// The option's number, or the default when there is none or its text is refused.
template <typename T>
T NumberOrDefault(CConfiguration* configuration, const ZOptionNumber& option, T defaultValue) {
  zstring text;
  T value = defaultValue;
  if (configuration->GetOptionText(option.Name(), &text)) option.Take(text.c_str(), &value);
  return value;
}

// The node table of a device: keyboard, mouse or the first controller.
const ZInputNodeList& DeviceTable(int device) { return InputNodeLists[device]; }

// Keys are compared slot by slot, so the same keys in another order are a different binding.
bool SameBinding(const ActionDefinition& a, const ActionDefinition& b) {
  return memcmp(a.keys, b.keys, sizeof a.keys) == 0 && a.activation == b.activation;
}

bool SameNoCase(const zstring& a, const zstring& b) { return StrCmpNoCase(a.c_str(), b.c_str()) == 0; }

// The key under which names equal without regard to case meet.
std::string NoCaseKey(const zstring& name) {
  // Must fold case the way SameNoCase compares, or definitions that count as equal would land
  // under different keys of m_definitionsByName.
  std::string key = name.c_str();
  for (char& c : key) c = CharToLower(c);
  return key;
}

// The controls file's text must stay XML whatever the names hold.
std::string XmlEscaped(const char* text) {
  // A null text gives an empty string. The single quote needs no escape because Attribute puts
  // values in double quotes.
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    switch (*p) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += *p;
    }
  }
  return out;
}

// Alignment tabs after an attribute whose value has length characters, for a column of width.
std::string AlignmentTabs(int length, int width) {
  // Tabs are four columns wide and a started one counts as whole: 10 characters in a column of 19
  // give (9 + 3) / 4 = 3 tabs, 18 characters give 1. The length test also keeps a negative
  // difference from turning into a huge size_t.
  return length >= width ? std::string() : std::string(size_t((width - length + 3) / 4), '\t');
}

std::string Attribute(const char* name, const char* value) {
  return std::string("\t") + name + "=\"" + XmlEscaped(value) + "\"";
}

// An option that can be written as one "name value" line: anything else could add lines of its own
// to the options file.
bool WritableOption(const char* name, const char* value) {
  // Names may hold no blank, control character or '='. The cast to u8 keeps bytes above 127 from
  // looking negative and being refused. Values may hold blanks but no line break.
  if (!*name) return false;
  for (const char* p = name; *p; ++p) {
    if (u8(*p) <= ' ' || *p == '=') return false;
  }
  return !strpbrk(value, "\r\n");
}

}  // namespace

// The setters further down write these options by literal name, so a name changed here has to
// change there too, or the saved value is not found again.
const ZOptionNumber CConfiguration::SoundEffectsVolumeOption("SoundEffectsVolume", VolumeRange);
const ZOptionNumber CConfiguration::MusicVolumeOption("MusicVolume", VolumeRange);
const ZOptionNumber CConfiguration::SpeechVolumeOption("SpeechVolume", VolumeRange);
const ZOptionNumber CConfiguration::IntroMusicVolumeOption("IntroMusicVolume", VolumeRange);
// The same bounds as ClampMouseSpeed uses, so a stored speed is in range when it is read back.
const ZOptionNumber CConfiguration::MouseSpeedOption("MouseSpeed",
                                                     {MinMouseSpeed, MaxMouseSpeed, ZSettingRange::Held});
const ZOptionNumber CConfiguration::InvertMouseOption("InvertMouse", HeldSwitchRange);
const ZOptionNumber CConfiguration::InvertMouseLeftRightOption("InvertMouseLeftRight", HeldSwitchRange);
const ZOptionNumber CConfiguration::UseMouseOption("UseMouse", HeldSwitchRange);
const ZOptionNumber CConfiguration::ListenerModeOption("ListenerMode", {0.0, 3.0});
const ZOptionNumber CConfiguration::DrawDistanceOption("DrawDistance", {0.1, 10.0});
const ZOptionNumber CConfiguration::WeatherEffectsOption("WeatherEffects", {0.0, 1.0});
const ZOptionNumber CConfiguration::GammaValueOption("GammaValue", {0.1, 10.0});
const ZOptionNumber CConfiguration::SubtitlesOption("Subtitles", SwitchRange);
const ZOptionNumber CConfiguration::VibrationModeOption("VibrationMode", AnyNumberRange);

// Only records of m_options carry a value, in word 1; m_removedOptions is a plain set of names.
CConfiguration::CConfiguration()
    : m_options(new STRINGREFTAB(32, 1)), m_removedOptions(new STRINGREFTAB(32)) {}

// The value strings are deleted while the table can still be walked; after the table is gone
// nothing would lead to them.
CConfiguration::~CConfiguration() {
  RemoveDefinitions();
  REFTABITER it;
  m_options->StartLoop(&it);
  while (uword* record = m_options->GetNextRecordNoCheck(&it)) delete OptionValue(record);
  delete m_options;
  delete m_removedOptions;
}

// Node codes -----------------------------------------------------------------------------------------

const ZInputNode* CConfiguration::NodeRecord(s32 code) {
  if (code < 0) return nullptr;
  // A code is device * ConfigDeviceStep + index. For CONFIGDEVICE_ANY the index is a global one
  // and is looked up by each table's base; for the others it counts from the start of that
  // device's table.
  s32 device = code / ConfigDeviceStep;
  s32 index = code % ConfigDeviceStep;
  if (device == CONFIGDEVICE_ANY) {
    for (int t = 0; t < CONFIGDEVICE_TABLES; ++t) {
      const ZInputNodeList& table = DeviceTable(t);
      if (index >= table.baseIndex && index < table.baseIndex + table.count)
        return &table.nodes[index - table.baseIndex];
    }
    return nullptr;
  }
  // A device number that is none of the known ones is read as the keyboard.
  if (device != CONFIGDEVICE_MOUSE && device != CONFIGDEVICE_GAMECONTROLLER) device = CONFIGDEVICE_KEYBOARD;
  const ZInputNodeList& table = DeviceTable(device);
  return index < table.count ? &table.nodes[index] : nullptr;
}

// Turns a global node index into a device code: the fourth node of the mouse table, baseIndex + 3,
// becomes 1 * ConfigDeviceStep + 3. Codes from ConfigDeviceStep up are left alone, as are negative
// ones and indices that no table holds, such as those of further controllers.
s32 CConfiguration::ToDeviceCode(s32 code) {
  if (code < 0 || code >= ConfigDeviceStep) return code;
  for (int t = 0; t < CONFIGDEVICE_TABLES; ++t) {
    const ZInputNodeList& table = DeviceTable(t);
    if (code >= table.baseIndex && code < table.baseIndex + table.count)
      return t * ConfigDeviceStep + code - table.baseIndex;
  }
  return code;
}

// A global node index is named from any list, the other controllers' included, so that every
// binding the controls file held can be written back.
const char* CConfiguration::KeyName(s32 code) {
  // Below ConfigDeviceStep the code is taken as a global index, above it as a device code. An
  // empty slot (-1) or a node without a name gives "Unknown".
  const ZInputNode* node = code >= 0 && code < ConfigDeviceStep ? InputNodeAt(code) : NodeRecord(code);
  return node && node->name ? node->name : "Unknown";
}

const char* CConfiguration::DeviceName(s32 code) {
  s32 deviceCode = ToDeviceCode(code);
  // A code still below ConfigDeviceStep is a keyboard key or a global index that no device table
  // holds; the list the node is in tells a further controller from the keyboard.
  if (deviceCode >= 0 && deviceCode < ConfigDeviceStep) {
    int list = -1;
    if (InputNodeAt(deviceCode, &list) && list >= INPUTLIST_CONTROLLER1) return "GameController";
    return "Keyboard";
  }
  s32 device = deviceCode / ConfigDeviceStep;
  if (device == CONFIGDEVICE_MOUSE || device == CONFIGDEVICE_GAMECONTROLLER) return DeviceNames[device];
  // For what is left, such as CONFIGDEVICE_ANY, the code does not name a device, so the table
  // whose address range contains the node decides.
  const ZInputNode* node = NodeRecord(deviceCode);
  for (int t = 0; node && t < CONFIGDEVICE_TABLES; ++t) {
    const ZInputNodeList& table = DeviceTable(t);
    if (node >= table.nodes && node < table.nodes + table.count) return DeviceNames[t];
  }
  return "Unknown";
}

s32 CConfiguration::FindKeyCode(const char* name) { return InputNodeIdFromName(name); }

// String form -------------------------------------------------------------------------------------

void CConfiguration::ToString(zstring* out) {
  // Writes "strCr" and a name for each removed option, then "strCC", a name, "=" and the value for
  // each held one, every piece closed by ';'. Removing "A" and holding "B" as 5 gives
  // "strCrA;strCCB=5;". The text is appended to what out already has.
  std::string text;
  REFTABITER it;
  m_removedOptions->StartLoop(&it);
  while (uword* record = m_removedOptions->GetNextRecordNoCheck(&it))
    text += std::string("strCr") + STRINGREFTAB::Text(record) + ";";
  m_options->StartLoop(&it);
  while (uword* record = m_options->GetNextRecordNoCheck(&it))
    text += std::string("strCC") + STRINGREFTAB::Text(record) + "=" + OptionValue(record)->c_str() + ";";
  *out += text.c_str();
  SysCom->SetSource(ZSRC)->Printf("CConfiguration::ToString %s\n", out->c_str());
}

// Each value comes back as the text it was saved with.
void CConfiguration::FromString(const char* text) {
  if (!text) return;
  SysCom->SetSource(ZSRC)->Printf("CConfigurationPS2::FromString %s", text);
  std::string copy = text;
  for (size_t pos = 0; pos < copy.size();) {
    size_t end = copy.find(';', pos);
    // A last piece without ';' is reported but still used; pos then ends up past the text and the
    // loop stops.
    if (end == std::string::npos) {
      SysCom->SetSource(ZSRC)->Printf("CConfiguration::FromString Error: read over the end without ';'");
      end = copy.size();
    }
    std::string piece = copy.substr(pos, end - pos);
    pos = end + 1;
    // The split is at the first '=', so a value may contain more of them. Without one, name takes
    // the whole piece, which is the form of a removal.
    size_t equals = piece.find('=');
    std::string name = piece.substr(0, equals);
    // 5 is the length of the prefix; the option's name starts right after it. Pieces with neither
    // prefix are passed over.
    if (name.compare(0, 5, "strCC") == 0 && equals != std::string::npos) {
      std::string value = piece.substr(equals + 1);
      SetOption(name.c_str() + 5, value.c_str());
      // SetOption changes only the table here, so the system interface is told separately;
      // RemoveOption does both by itself.
      if (SysInterface) SysInterface->SetOption(name.c_str() + 5, value.c_str());
    } else if (name.compare(0, 5, "strCr") == 0) {
      RemoveOption(name.c_str() + 5);
    }
  }
}

// Definitions -------------------------------------------------------------------------------------

void CConfiguration::ApplyDefinitions() {
  ZInputActions* actions = EngineInputActions();
  if (!actions) return;
  // Dropped definitions are null entries until they are compacted, and the copy loop below
  // dereferences each entry.
  CompactDefinitions();
  std::vector<ActionDefinition> list;
  list.reserve(m_definitions.size());
  for (const auto& definition : m_definitions) list.push_back(*definition);
  actions->ApplyDefinitions(list);
}

void CConfiguration::AddDefinitionFromSets(const char* action, s32 activation, const s32* keys,
                                           const s32* notKeys, const char* dependency,
                                           const char* notDependency, const char* mapName) {
  ActionDefinition definition;
  definition.name = action;
  definition.activation = activation;
  // Activation 0 stands for "none given", so the action keeps its own.
  definition.noActivation = activation == 0 ? 1 : 0;
  // A null key list leaves the slots at -1; one that is given must have MaxKeys entries.
  for (int i = 0; i < ActionDefinition::MaxKeys; ++i) {
    if (keys) definition.keys[i] = keys[i];
    if (notKeys) definition.notKeys[i] = notKeys[i];
  }
  definition.dependency = dependency;
  definition.notDependency = notDependency;
  definition.mapName = mapName;
  AddActionDefinition(definition);
}

void CConfiguration::AddKeyDefinition(const char* action, u8 noActivation, s32 activation, const s32* keys) {
  ActionDefinition definition;
  definition.name = action;
  definition.noActivation = noActivation;
  definition.activation = activation;
  for (int i = 0; keys && i < ActionDefinition::MaxKeys; ++i) definition.keys[i] = keys[i];
  AddActionDefinition(definition);
}

// A new binding replaces those held for the same action and map, names compared without regard to
// case. If an equal binding is already held it stays and the record is not added. The result
// counts the matches found, the ones just dropped included, plus one for an added record: a single
// differing binding gives 2.
int CConfiguration::AddActionDefinition(const ActionDefinition& record) {
  std::vector<size_t>& held = m_definitionsByName[NoCaseKey(record.name)];
  int count = 0;
  bool stayed = false;
  // The indices are collected first because DropDefinition erases from the very vector that held
  // refers to.
  std::vector<size_t> differing;
  for (size_t index : held) {
    const ActionDefinition& definition = *m_definitions[index];
    if (!SameNoCase(definition.mapName, record.mapName)) continue;
    ++count;
    if (SameBinding(definition, record)) {
      stayed = true;
    } else {
      differing.push_back(index);
    }
  }
  for (size_t index : differing) DropDefinition(index);
  if (stayed) return count;
  // May compact the list and clear the name index, so held must not be used after this call.
  AppendDefinition(std::make_unique<ActionDefinition>(record));
  return count + 1;
}

// Works like AddActionDefinition, but groups are compared by their member list and the count
// starts from the definitions held under the name.
int CConfiguration::AddGroupDefinition(const ActionDefinition& record) {
  std::vector<size_t>& held = m_definitionsByName[NoCaseKey(record.name)];
  int count = int(held.size());
  bool stayed = false;
  std::vector<size_t> differing;
  for (size_t index : held) {
    // For a group record, a definition with the same member list stays, and those with another
    // list are dropped below.
    if (!record.isGroup || SameNoCase(m_definitions[index]->dependency, record.dependency)) {
      stayed = stayed || record.isGroup;
    } else {
      differing.push_back(index);
    }
  }
  for (size_t index : differing) DropDefinition(index);
  if (stayed) return count;
  // A fresh definition takes over only the fields named here; its key slots keep their -1, since a
  // group is described by its members.
  auto group = std::make_unique<ActionDefinition>();
  group->name = record.name;
  group->noActivation = record.noActivation;
  group->isGroup = 1;
  group->dependency = record.dependency;
  AppendDefinition(std::move(group));
  return count + 1;
}

// The slot is emptied and not erased, so the indices of later definitions stay right. The index
// must belong to a live definition, because its name is read to find the index entry.
void CConfiguration::DropDefinition(size_t index) {
  std::vector<size_t>& held = m_definitionsByName[NoCaseKey(m_definitions[index]->name)];
  held.erase(std::find(held.begin(), held.end(), index));
  m_definitions[index].reset();
  ++m_droppedDefinitions;
}

void CConfiguration::AppendDefinition(std::unique_ptr<ActionDefinition> definition) {
  // Compacts only when more than half of the slots are empty: with 5 slots, 3 dropped ones do it
  // (6 > 5) and 2 do not. It has to happen before the size is taken as the new index, which
  // compacting would make wrong.
  if (m_droppedDefinitions * 2 > m_definitions.size()) CompactDefinitions();
  m_definitionsByName[NoCaseKey(definition->name)].push_back(m_definitions.size());
  m_definitions.push_back(std::move(definition));
}

// Keeps the order of the definitions and builds the name index anew, since the positions have
// moved. The definitions themselves stay at their addresses, as only the owning pointers move.
void CConfiguration::CompactDefinitions() const {
  if (!m_droppedDefinitions) return;
  std::erase(m_definitions, nullptr);
  m_droppedDefinitions = 0;
  m_definitionsByName.clear();
  for (size_t index = 0; index < m_definitions.size(); ++index)
    m_definitionsByName[NoCaseKey(m_definitions[index]->name)].push_back(index);
}

void CConfiguration::RemoveDefinitions() {
  m_definitions.clear();
  m_definitionsByName.clear();
  m_droppedDefinitions = 0;
}

// Passing the last result as after continues the search behind it. The position is found by
// address, so a definition dropped in the meantime is not met again and the search ends with null.
// A null pattern is taken as an empty one.
ActionDefinition* CConfiguration::FindDefinition(const char* pattern, const ActionDefinition* after) {
  CompactDefinitions();
  bool searching = after == nullptr;
  for (const auto& definition : m_definitions) {
    if (!searching) {
      searching = definition.get() == after;
      continue;
    }
    if (WildcardCompare(definition->name.c_str(), pattern ? pattern : "") == 0) return definition.get();
  }
  return nullptr;
}

// Options -----------------------------------------------------------------------------------------

uword* CConfiguration::FindOptionRecord(const char* name) { return m_options->FindString(name); }

// The table goes before the system interface, so a value set here wins over one given from
// outside.
bool CConfiguration::GetOptionText(const char* name, zstring* valueOut) {
  if (uword* record = FindOptionRecord(name)) {
    *valueOut = *OptionValue(record);
    return true;
  }
  return SysInterface && SysInterface->GetOption(name, valueOut);
}

float CConfiguration::GetFloat(const ZOptionNumber& option, float defaultValue) {
  return NumberOrDefault(this, option, defaultValue);
}

int CConfiguration::GetInt(const ZOptionNumber& option, int defaultValue) {
  return NumberOrDefault(this, option, defaultValue);
}

bool CConfiguration::GetBool(const ZOptionNumber& option, bool defaultValue) {
  zstring text;
  bool on = defaultValue;
  if (GetOptionText(option.Name(), &text)) option.TakeSwitch(text.c_str(), &on);
  return on;
}

void CConfiguration::SetBool(const char* name, bool value) { SetIntOption(name, value ? 1 : 0); }

// Changes the table only; SetTextOption is the call that also tells the system interface.
void CConfiguration::SetOption(const char* name, const char* value) {
  if (!name) return;
  // A name is in one of the two tables at most. Left among the removed ones, it would be both
  // dropped and set when the options are saved.
  if (m_removedOptions->Contains(name)) m_removedOptions->RemoveString(name);
  if (uword* record = FindOptionRecord(name)) {
    *OptionValue(record) = value;
    return;
  }
  // The record now owns the new string; RemoveOption and the destructor delete it.
  m_options->AddCopy(name)[1] = uword(new zstring(value));
}

void CConfiguration::RemoveOption(const char* name) {
  if (!name) return;
  // Noted even when the table does not hold the option, because the options file may still have a
  // line for it.
  m_removedOptions->AddOnce(name);
  if (uword* record = FindOptionRecord(name)) {
    // The string goes first: once the record is removed, its pointer is lost.
    delete OptionValue(record);
    m_options->RemoveString(name);
  }
  if (SysInterface) SysInterface->RemoveOption(name);
}

void CConfiguration::SetTextOption(const char* name, const char* text) {
  SetOption(name, text);
  if (SysInterface && name) SysInterface->SetOption(name, text);
}

void CConfiguration::SetIntOption(const char* name, int value) {
  // The longest int, -2147483648, takes 11 characters and the closing zero.
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  SetTextOption(name, text);
}

// Six decimals as "%f" writes them in the "C" locale, whatever the program's locale: the options
// file is read back the same way everywhere.
void CConfiguration::SetFloatOption(const char* name, float value) {
  char text[64];
  // The largest float has 39 digits before the point, so sign, point and six decimals still fit.
  // to_chars writes no closing zero, which is why one place is kept free; on an error the text
  // becomes empty. 0.5 gives "0.500000".
  const auto [end, error] =
      std::to_chars(text, text + sizeof text - 1, double(value), std::chars_format::fixed, 6);
  *(error == std::errc() ? end : text) = '\0';
  SetTextOption(name, text);
}

void CConfiguration::SetBoolOption(const char* name, bool value) { SetIntOption(name, value ? 1 : 0); }

bool CConfiguration::SaveGeneralOptions(const char* path) {
  ZOptionsFileWriter writer(m_lineEnd.c_str());
  REFTABITER it;
  // Removed names are dropped from the file and held ones set; the writer gathers both and nothing
  // reaches the file before Write.
  m_removedOptions->StartLoop(&it);
  while (uword* record = m_removedOptions->GetNextRecordNoCheck(&it)) writer.Drop(STRINGREFTAB::Text(record));
  m_options->StartLoop(&it);
  while (uword* record = m_options->GetNextRecordNoCheck(&it)) {
    const char* name = STRINGREFTAB::Text(record);
    const char* value = OptionValue(record)->c_str();
    // An option that cannot be written as one line is left out with a warning; it does not make
    // the save fail.
    if (WritableOption(name, value)) {
      writer.Set(name, value);
    } else {
      SysCom->SetSource(ZSRC)->Printf("WARNING: Option %s is not written to %s", name, path ? path : "");
    }
  }
  if (writer.Write(path, "general")) return true;
  NoteSaveProblem(writer.Problem().c_str());
  return false;
}

bool CConfiguration::SaveGeneralOptionsToIni() {
  return SysInterface && SaveGeneralOptions(SysInterface->GetIniName().c_str());
}

// The controls file -------------------------------------------------------------------------------

const char* CConfiguration::ActivationName(s32 activation) {
  // A mode outside the table is written as "None" and does not index past it.
  return activation >= 0 && activation < s32(sizeof ActivationNames / sizeof *ActivationNames)
             ? ActivationNames[activation]
             : ActivationNames[0];
}

bool CConfiguration::BuildControlsText(std::string* text) {
  *text = "<Settings>\n<Controls>\n";
  // The loop dereferences each entry, so empty slots have to be gone first.
  CompactDefinitions();
  for (const auto& definition : m_definitions) {
    const char* action = definition->name.c_str();
    *text += "<Mapping" + Attribute("Action", action) + AlignmentTabs(definition->name.length(), 19) +
             Attribute("Activation", ActivationName(definition->activation)) + ">\n";
    for (s32 key : definition->keys) {
      // Empty slots are skipped one by one, so a key behind a gap is still written.
      if (key == -1) continue;
      const char* name = KeyName(key);
      *text += "<Key\t" + Attribute("SCode", name) + AlignmentTabs(int(strlen(name)), 20) +
               Attribute("Device", DeviceName(key)) + "/>\n";
    }
    if (definition->dependency.length())
      *text += "<Action" + Attribute("String", definition->dependency.c_str()) + "/>\n";
    if (definition->notDependency.length())
      *text += "<NotAction" + Attribute("String", definition->notDependency.c_str()) + "/>\n";
    *text += "</Mapping>\n\n";
  }
  *text += "</Controls>\n</Settings>\n";
  // The text is complete even when the answer is false, so the caller can report its real size.
  // The limit is strict: ControlsTextSize - 1 bytes is the most that fits.
  return text->size() < ControlsTextSize;
}

bool CConfiguration::SaveControls() {
  zstring path = SysInterface ? SysInterface->GetSettings().configFile : zstring();
  if (!path.length()) {
    SysCom->SetSource(ZSRC)->Printf("Couldn't save key configuration - no cfg file specified");
    NoteSaveProblem("no controls file is named (ConfigFile)");
    return false;
  }
  // SysInterface exists here: without it the path is empty and the method has already returned.
  path = SysInterface->MakeFullPath(path.c_str());
  std::string text;
  if (!BuildControlsText(&text)) {
    // The file stays as it was rather than be cut short.
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Key configuration of %d bytes does not fit in %d bytes, %s not saved", int(text.size()),
        int(ControlsTextSize - 1), path.c_str());
    NoteSaveProblem((std::string("the controls are too many for the controls file ") + path.c_str()).c_str());
    return false;
  }
  SysCom->SetSource(ZSRC)->Printf("Saving config file %s", path.c_str());
  // The folder may not exist before the first save, and without it the file is not attempted.
  if (ZUserSettings::MakeFolderFor(path.c_str()) &&
      ReplaceFileContents(path.c_str(), text.data(), text.size()))
    return true;
  SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to write to file %s", path.c_str());
  NoteSaveProblem((std::string("the controls file ") + path.c_str() + " could not be written").c_str());
  return false;
}

bool CConfiguration::LoadControls() {
  zstring named = SysInterface ? SysInterface->GetSettings().configFile : zstring();
  // Without a controls file ("ConfigFile") the action maps keep their built-in bindings.
  if (!named.length()) return false;
  zstring path = SysInterface->MakeFullPath(named.c_str());
  // The user's controls are there only once a player has kept some.
  if (ZUserSettings::IsControlsFile(path.c_str()) && SysFile && !SysFile->Exists(path.c_str())) return false;
  // The reader adds definitions straight to this object, so those read before an XML error remain
  // even though the answer is false.
  CConfigFile reader(this, path.c_str());
  if (reader.Load()) return true;
  SysCom->SetSource(ZSRC)->Printf("Unable to read key config file %s", path.c_str());
  return false;
}

// Loading, saving and applying --------------------------------------------------------------------

void CConfiguration::Load() {
  // Defaults go in before anything is read, so a setting for which no option is given has a
  // defined value.
  m_soundEffectsVolume = m_musicVolume = m_speechVolume = m_introMusicVolume = DefaultVolume;
  m_mouseSpeed = MaxMouseSpeed;
  m_listenerMode = DefaultListenerMode;
  // The mouse starts off when the controller flag is set. The flag is read before LoadControls, so
  // a Device element in the controls file does not change this default; the UseMouse option read
  // afterwards can.
  m_useMouse = SysInterface && SysInterface->GetDeviceFlag(DEVICEFLAG_CONTROLLER) ? 0 : 1;
  m_invertMouse = 0;
  LoadControls();
  ReadSystemOptions();
  // A true answer implies that SysInterface exists. The option is then stored as 1, so a bare
  // "EnableCheats" or one given as 5 reads the same from here on.
  if (CheatsGiven()) {
    SysInterface->SetCheatFlag(true);
    SetIntOption("EnableCheats", 1);
  }
}

void CConfiguration::ReadSystemOptions() {
  // Without a system interface the defaults from Load stay.
  if (!SysInterface) return;
  SoundEffectsVolumeOption.Read(&m_soundEffectsVolume);
  MusicVolumeOption.Read(&m_musicVolume);
  IntroMusicVolumeOption.Read(&m_introMusicVolume);
  SpeechVolumeOption.Read(&m_speechVolume);
  MouseSpeedOption.Read(&m_mouseSpeed);
  InvertMouseOption.Read(&m_invertMouse);
  InvertMouseLeftRightOption.Read(&m_invertMouseLeftRight);
  UseMouseOption.Read(&m_useMouse);
  ListenerModeOption.Read(&m_listenerMode);
}

void CConfiguration::NoteSaveProblem(const char* problem) {
  // The first problem is kept, later ones are ignored until Save clears the text.
  if (!m_saveProblem.length()) m_saveProblem = problem;
}

bool CConfiguration::Save() {
  m_saveProblem = "";
  // Both parts run before the results are joined: joining the calls with && would skip the options
  // whenever the controls could not be saved.
  bool controls = SaveControls();
  bool options = SaveGeneralOptionsToIni();
  return controls && options;
}

void CConfiguration::Initialise() {
  Load();
  // Needs the definitions that Load read from the controls file, as ApplyVolumes needs the
  // volumes, so Load has to come first.
  ApplyDefinitions();
  ApplyVolumes();
  ReservedHook();
}

// Volumes -------------------------------------------------------------------------------------------

namespace {

// The setting of each sound group, by group number: FX, MUSIC, SPEECH, EXTRA. The game's sounds of
// the EXTRA group (level music, briefings over faded speech) follow the effects slider.
constexpr CConfiguration::VolumeSetting GroupSettings[SoundGroupCount] = {
    CConfiguration::VOLUME_EFFECTS, CConfiguration::VOLUME_MUSIC, CConfiguration::VOLUME_SPEECH,
    CConfiguration::VOLUME_EFFECTS};

}  // namespace

// A group takes its volume from the setting that GroupSettings names, so group 3 gives the effects
// volume. A group outside the table gives 0.
int CConfiguration::GetGroupVolume(int group) {
  if (group < 0 || group >= SoundGroupCount) return 0;
  switch (GroupSettings[group]) {
    case VOLUME_EFFECTS:
      return GetSoundEffectsVolume();
    case VOLUME_MUSIC:
      return GetMusicVolume();
    case VOLUME_SPEECH:
      return GetSpeechVolume();
    case VOLUME_INTROMUSIC:
      return GetIntroMusicVolume();
  }
  return 0;
}

void CConfiguration::ApplyVolumes() {
  // The sound module may not be there; the volumes then stay in the fields, and another call can
  // apply them.
  ZSoundDllBase* sound = EngineSoundModule();
  if (!sound) return;
  for (int group = 0; group < SoundGroupCount; ++group)
    sound->SetGroupVolume(group, float(GetGroupVolume(group)), ModeUserSetting);
}

// Setting, field and option must belong together. The field and option are updated even without a
// sound module, then each group tied to the setting gets the volume: VOLUME_EFFECTS reaches groups
// 0 and 3.
void CConfiguration::SetVolume(VolumeSetting setting, int* field, const char* option, int volume) {
  // An unchanged volume writes no option and does not touch the sound module.
  if (*field == volume) return;
  *field = volume;
  SetIntOption(option, volume);
  ZSoundDllBase* sound = EngineSoundModule();
  if (!sound) return;
  for (int group = 0; group < SoundGroupCount; ++group) {
    if (GroupSettings[group] == setting) sound->SetGroupVolume(group, float(volume), ModeUserSetting);
  }
}

void CConfiguration::SetSoundEffectsVolume(int volume) {
  SetVolume(VOLUME_EFFECTS, &m_soundEffectsVolume, "SoundEffectsVolume", volume);
}

void CConfiguration::SetMusicVolume(int volume) {
  SetVolume(VOLUME_MUSIC, &m_musicVolume, "MusicVolume", volume);
}

void CConfiguration::SetSpeechVolume(int volume) {
  SetVolume(VOLUME_SPEECH, &m_speechVolume, "SpeechVolume", volume);
}

// No group is tied to this setting in GroupSettings, so the call changes the field and the option
// but no group's volume.
void CConfiguration::SetIntroMusicVolume(int volume) {
  SetVolume(VOLUME_INTROMUSIC, &m_introMusicVolume, "IntroMusicVolume", volume);
}

// Setters -----------------------------------------------------------------------------------------

void CConfiguration::SetListenerMode(int mode) {
  // Has no test for an unchanged value, so the option is written on each call, even when the mode
  // equals the default.
  m_listenerMode = mode;
  SetIntOption("ListenerMode", mode);
}

void CConfiguration::SetMouseSpeed(float speed) {
  // Limited before the comparison: a speed beyond the maximum counts as unchanged when the maximum
  // is already set, and NaN, which equals nothing, has become a number.
  speed = ClampMouseSpeed(speed);
  if (speed == m_mouseSpeed) return;
  m_mouseSpeed = speed;
  SetFloatOption("MouseSpeed", speed);
}

void CConfiguration::SetFlag(u8* field, const char* option, bool flag) {
  // The field is compared as on or off, so a non-zero value other than 1 counts as already on.
  if ((*field != 0) == flag) return;
  *field = flag ? 1 : 0;
  SetBoolOption(option, flag);
}

void CConfiguration::SetUseMouse(bool flag) { SetFlag(&m_useMouse, "UseMouse", flag); }

void CConfiguration::SetInvertMouse(bool flag) { SetFlag(&m_invertMouse, "InvertMouse", flag); }

void CConfiguration::SetInvertMouseLeftRight(bool flag) {
  SetFlag(&m_invertMouseLeftRight, "InvertMouseLeftRight", flag);
}
