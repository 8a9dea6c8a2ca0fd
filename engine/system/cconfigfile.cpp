/*
 * Turns the controls XML into ActionDefinition records for the owner and applies device switches
 * as they are met. Load reads the file and LoadFromText resets the reader and runs the parser,
 * which calls StartElement and EndElement; both dispatch on m_state, so the same tag can mean
 * different things in different sections. Start tags fill m_definition and m_members, and the
 * matching end tag delivers the result and clears it. Faults in the content are logged and counted
 * in m_reports without stopping the parse.
 */
#include "engine/system/cconfigfile.h"

#include <cstring>

#include "engine/system/cconfiguration.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// The modes are indices into ActivationNames in cconfiguration.cpp, which writes the words back:
// "Tap" is 2 here and entry 2 there. A change to one table needs the same change in the other.
const struct {
  const char* word;
  s32 mode;
} ActivationWords[] = {{"Tap", 2},  {"Press", 8},    {"Release", 3},   {"DoubleTap", 5},
                       {"Hold", 1}, {"HoldDown", 6}, {"ClickHold", 7}, {"FastTap", 4}};

// Element names must match in case, as XML has it; the activation, device and true/false words are
// compared without regard to case.
bool Is(const char* name, const char* element) { return strcmp(name, element) == 0; }

}  // namespace

CConfigFile::CConfigFile(CConfiguration* owner, const char* path)
    : ZXmlParser(true), m_owner(owner), m_path(path) {}

// The key lists and their counts go back together: the counts are the next free slots, so a count
// left over from the last mapping would leave -1 in the first slots, which ends the list.
void CConfigFile::ResetDefinition() {
  m_definition = ActionDefinition();
  m_keyCount = 0;
  m_notKeyCount = 0;
}

bool CConfigFile::Load() {
  // The file system asks the mounted packs first.
  int size = SysFile ? SysFile->GetSize(m_path.c_str()) : -1;
  // Without a file system the size is -1, so SysFile needs no further check below this line.
  if (size < 1) return false;
  // The buffer holds exactly the file's bytes with no terminating zero; the parser is given the
  // length instead.
  auto* data = static_cast<char*>(EngineAlloc(size_t(size)));
  if (!data) return false;
  // A short read counts as a failure and is not parsed, so a file read in part delivers no
  // definitions.
  bool ok = SysFile->ReadFile(m_path.c_str(), data, size) == size && LoadFromText(data, size);
  EngineFree(data);
  return ok;
}

// Everything a previous text may have left behind is reset first, since a text that broke off
// could have ended in any state with a map name still open.
bool CConfigFile::LoadFromText(const char* text, int length) {
  ResetDefinition();
  m_state = STATE_OUTSIDE;
  m_mapName = "";
  m_members = "";
  m_reports.clear();
  // A parser reads one document: each text gets a fresh one.
  if (!CreateParser()) return false;
  // The text comes in one piece, so it is marked as the last one and an unclosed element is an
  // error at once.
  bool parsed = Parse(text, length, true);
  // The repeat counts come out whether or not the parse succeeded. This also empties m_reports, so
  // the fatal error below is printed directly.
  ReportRepeats();
  if (parsed) return true;
  SysCom->SetSource(ZSRC)->Printf("Error in config file %s line %d, column %d: %s", m_path.c_str(),
                                  GetLineNumber(), GetColumnNumber(), GetErrorText());
  return false;
}

// A new map entry starts at 0, so the first occurrence prints and leaves 1. If a message comes up
// three times, one line is logged here and ReportRepeats later says "2 more".
void CConfigFile::ReportError(const char* message) {
  if (m_reports[message]++ == 0) {
    SysCom->SetSource(ZSRC)->Printf("Error in config file %s, line %d : %s", m_path.c_str(), GetLineNumber(),
                                    message);
  }
}

// The count is kept by format and not by the finished line: two different unknown key names are
// one kind, and only the first is named in the log.
void CConfigFile::Report(const char* format, const char* argument) {
  if (m_reports[format]++ == 0) SysCom->SetSource(ZSRC)->Printf(format, argument ? argument : "");
}

void CConfigFile::ReportRepeats() {
  for (const auto& [kind, count] : m_reports) {
    if (count > 1) {
      SysCom->SetSource(ZSRC)->Printf("Error in config file %s: %d more like \"%s\"", m_path.c_str(),
                                      count - 1, kind.c_str());
    }
  }
  m_reports.clear();
}

// The word is looked up in the table first; "None" is not in it because it sets a flag instead of
// a mode. An unknown word is reported and leaves both activation and noActivation at 0.
void CConfigFile::ParseActivation(const char* text) {
  m_definition.noActivation = 0;
  m_definition.activation = 0;
  m_definition.isGroup = 0;
  m_definition.isSequence = 0;
  for (const auto& word : ActivationWords) {
    if (StrCmpNoCase(text, word.word) == 0) {
      m_definition.activation = word.mode;
      return;
    }
  }
  // "None" has the same effect as leaving the Activation attribute out: the action keeps its own
  // activation.
  if (StrCmpNoCase(text, "None") == 0) {
    m_definition.noActivation = 1;
    return;
  }
  Report(
      "ERROR: Activation method %s is invalid (Tap, Release, DoubleTap, Hold, HoldDown, ClickHold are legal)",
      text);
}

// The answer is used by ApplyDevice as an array index, so InvalidDevice has to be ruled out before
// that.
s32 CConfigFile::ParseDevice(const char* text) {
  if (StrCmpNoCase(text, "Keyboard") == 0) return CONFIGDEVICE_KEYBOARD;
  if (StrCmpNoCase(text, "Mouse") == 0) return CONFIGDEVICE_MOUSE;
  if (StrCmpNoCase(text, "Gamecontrol") == 0) return CONFIGDEVICE_GAMECONTROLLER;
  Report("ERROR: Device definition %s is invalid", text);
  return InvalidDevice;
}

// Start tags ---------------------------------------------------------------------------------------

void CConfigFile::StartElement(const char* name, const char** attributes) {
  switch (m_state) {
    case STATE_OUTSIDE:
      StartOutside(name);
      break;
    case STATE_CONTROLS:
      StartControls(name, attributes);
      break;
    case STATE_MAPPING:
      StartMapping(name, attributes);
      break;
    case STATE_GROUP:
      StartGroup(name, attributes);
      break;
    // Start tags inside these two elements are passed over without a report.
    case STATE_GROUPACTION:
    case STATE_DEVICE:
      break;
    case STATE_KEY:
      ReportError("Invalid start tag inside Key section");
      break;
    case STATE_DISPLAY:
      ReportError("Unexpected start tag inside Sound section");
      break;
    case STATE_SEQUENCE:
      StartSequence(name, attributes);
      break;
    case STATE_KEYS:
      ReportError("Invalid start tag inside Keys section");
      break;
  }
}

// Settings is accepted but changes no state, so the sections inside it are still looked for in
// STATE_OUTSIDE.
void CConfigFile::StartOutside(const char* name) {
  if (Is(name, "Controls")) {
    m_state = STATE_CONTROLS;
  } else if (Is(name, "Display")) {
    m_state = STATE_DISPLAY;
  } else if (!Is(name, "Settings")) {
    ReportError("Unknown start tag");
  }
}

void CConfigFile::StartControls(const char* name, const char** attributes) {
  if (Is(name, "Mapping")) {
    ResetDefinition();
    m_definition.name = XmlFindAttribute(attributes, "Action");
    if (const char* activation = XmlFindAttribute(attributes, "Activation")) {
      ParseActivation(activation);
    } else {
      m_definition.noActivation = 1;
    }
    m_state = STATE_MAPPING;
  } else if (Is(name, "Group") || Is(name, "Sequence")) {
    // Groups and sequences share m_members, so it is emptied here, and the flag set here is what
    // EndMemberList checks before it delivers.
    ResetDefinition();
    m_definition.name = XmlFindAttribute(attributes, "Name");
    bool group = Is(name, "Group");
    m_definition.isGroup = group ? 1 : 0;
    m_definition.isSequence = group ? 0 : 1;
    m_members = "";
    m_state = group ? STATE_GROUP : STATE_SEQUENCE;
  } else if (Is(name, "Device")) {
    ApplyDevice(attributes);
    m_state = STATE_DEVICE;
  } else if (Is(name, "ActionMap")) {
    // An ActionMap has no state of its own. The reader stays in STATE_CONTROLS and only m_mapName
    // tells that a map is open, so mappings inside and outside are read by the same code.
    const char* mapName = XmlFindAttribute(attributes, "Name");
    if (!mapName) {
      Report("ERROR(configreader): Couldnt locate and target actionmap %s for overriding actions", "");
    }
    m_mapName = mapName;
  } else {
    ReportError("Invalid start tag inside Controls section");
  }
}

// Key and NotKey elements add up, while a second Action or NotAction replaces the text of the
// first.
void CConfigFile::StartMapping(const char* name, const char** attributes) {
  if (Is(name, "Key")) {
    AddMappingKey(attributes, m_definition.keys, &m_keyCount);
  } else if (Is(name, "NotKey")) {
    AddMappingKey(attributes, m_definition.notKeys, &m_notKeyCount);
  } else if (Is(name, "Action")) {
    SetMappingText(attributes, &m_definition.dependency);
  } else if (Is(name, "NotAction")) {
    SetMappingText(attributes, &m_definition.notDependency);
  } else {
    ReportError("Unexpected start tag inside Controls section");
  }
}

void CConfigFile::AddMappingKey(const char** attributes, s32* keys, s32* count) {
  const char* code = XmlFindAttribute(attributes, "SCode");
  if (!code) return;
  s32 node = InputNodeIdFromName(code);
  if (node < 0) {
    Report("WARNING(configreader): Couldnt lookup index for key %s", code);
    return;
  }
  // Keys fill the slots in file order. With MaxKeys at 4, a fifth key is reported and dropped and
  // the first four stay.
  if (*count < ActionDefinition::MaxKeys) {
    keys[(*count)++] = node;
  } else {
    Report("ERROR: Too many keys defined for action %s", m_definition.name.c_str());
  }
  // This state is entered for a key too many as well, because its end tag is still to come.
  m_state = STATE_KEY;
}

void CConfigFile::SetMappingText(const char** attributes, zstring* text) {
  if (const char* value = XmlFindAttribute(attributes, "String")) {
    *text = value;
  } else {
    Report("ERROR.configfile: Wrong argument %s", m_definition.name.c_str());
  }
  m_state = STATE_KEY;
}

void CConfigFile::StartGroup(const char* name, const char** attributes) {
  if (!Is(name, "Action")) {
    Report("ERROR(CConfigFile): Invalid parameter in Group-definiton %s", m_definition.name.c_str());
    return;
  }
  const char* member = XmlFindAttribute(attributes, "Name");
  if (!member) return;
  // Members are joined in file order: "Run" and then "Jump" give "Run+Jump", with no separator
  // before the first.
  if (m_members.length()) m_members += "+";
  m_members += member;
  m_state = STATE_GROUPACTION;
}

void CConfigFile::StartSequence(const char* name, const char** attributes) {
  if (!Is(name, "Keys")) {
    Report("ERROR(CConfigFile): Invalid parameter in Sequence-definition %s", m_definition.name.c_str());
    return;
  }
  // One Keys element carries the whole list, so the text is assigned and not appended; a later
  // Keys element would replace it.
  m_members = XmlFindAttribute(attributes, "SCode");
  m_state = STATE_KEYS;
}

// A Device element switches one kind of device on or off, at once.
void CConfigFile::ApplyDevice(const char** attributes) {
  // Only "true" and "false" act. A missing Enable or some other word leaves the device as it is.
  const char* enable = XmlFindAttribute(attributes, "Enable");
  bool on = enable && StrCmpNoCase(enable, "true") == 0;
  if (!on && !(enable && StrCmpNoCase(enable, "false") == 0)) return;
  const char* name = XmlFindAttribute(attributes, "Name");
  s32 device = ParseDevice(name ? name : "");
  if (device == InvalidDevice || !SysInterface) return;
  // The order must follow ParseDevice's codes: keyboard 0, mouse 1, game controller 2.
  static const int Flags[] = {DEVICEFLAG_KEYBOARD, DEVICEFLAG_MOUSE, DEVICEFLAG_CONTROLLER};
  SysInterface->SetDeviceFlag(Flags[device], on);
  if (SysInput) SysInput->ApplyDeviceEnables();
}

// End tags -----------------------------------------------------------------------------------------

void CConfigFile::EndElement(const char* name) {
  switch (m_state) {
    case STATE_OUTSIDE:
      if (!Is(name, "Settings")) ReportError("Unexpected </> token outside all sections");
      break;
    case STATE_CONTROLS:
      EndControls(name);
      break;
    case STATE_MAPPING:
      EndMapping(name);
      break;
    case STATE_GROUP:
      EndMemberList(name, "Group", true);
      break;
    case STATE_GROUPACTION:
      if (Is(name, "Action")) m_state = STATE_GROUP;
      break;
    case STATE_KEY:
      // The four elements share STATE_KEY, so an end tag of one of them leads back to the mapping.
      if (Is(name, "Key") || Is(name, "NotKey") || Is(name, "Action") || Is(name, "NotAction")) {
        m_state = STATE_MAPPING;
      } else {
        ReportError("Misplaced end token");
      }
      break;
    case STATE_DISPLAY:
      m_state = STATE_OUTSIDE;
      break;
    case STATE_DEVICE:
      m_state = STATE_CONTROLS;
      break;
    case STATE_SEQUENCE:
      EndMemberList(name, "Sequence", false);
      break;
    case STATE_KEYS:
      if (Is(name, "Keys")) {
        m_state = STATE_SEQUENCE;
      } else {
        ReportError("Misplaced end token");
      }
      break;
  }
}

void CConfigFile::EndControls(const char* name) {
  if (Is(name, "ActionMap")) {
    // Mappings after this point carry an empty map name again and so apply to the action in any
    // map.
    m_mapName = "";
  } else if (Is(name, "Controls")) {
    m_state = STATE_OUTSIDE;
  } else {
    ReportError("Misplaced end token");
  }
}

void CConfigFile::EndMapping(const char* name) {
  if (!Is(name, "Mapping")) {
    ReportError("Misplaced end token");
    return;
  }
  // A mapping without an action name is dropped quietly. The owner stores a copy, so m_definition
  // can be reset right after.
  if (m_definition.name.length()) {
    m_definition.mapName = m_mapName;
    m_owner->AddActionDefinition(m_definition);
  }
  ResetDefinition();
  m_state = STATE_CONTROLS;
}

void CConfigFile::EndMemberList(const char* name, const char* element, bool group) {
  if (!Is(name, element)) {
    ReportError("Misplaced end token");
    return;
  }
  bool flagged = group ? m_definition.isGroup : m_definition.isSequence;
  // Nothing is delivered for an element without a name or without members, but the reader still
  // returns to STATE_CONTROLS.
  if (m_definition.name.length() && m_members.length() && flagged) {
    m_definition.dependency = m_members;
    m_definition.mapName = m_mapName;
    if (group) {
      m_owner->AddGroupDefinition(m_definition);
    } else {
      m_owner->AddActionDefinition(m_definition);
    }
  }
  ResetDefinition();
  m_state = STATE_CONTROLS;
}
