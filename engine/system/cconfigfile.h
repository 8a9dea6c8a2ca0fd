// The reader of the controls file: the user's key configuration, an XML text that overrides the
// default bindings of named actions and switches the keyboard, the mouse and the game controllers
// on or off. Every finished mapping, group and sequence goes to the owner as an ActionDefinition.
#pragma once

#include <map>
#include <string>

#include "engine/system/actiondefinition.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/zxmlparser.h"

class CConfiguration;

class CConfigFile : public ZXmlParser {
 public:
  // Where the reader stands in the file.
  enum State : s32 {
    STATE_OUTSIDE = 0,
    STATE_CONTROLS = 1,
    STATE_MAPPING = 2,
    STATE_GROUP = 3,
    STATE_GROUPACTION = 5,
    STATE_KEY = 6,  // in Key, NotKey, Action or NotAction of a mapping
    STATE_DISPLAY = 8,
    STATE_DEVICE = 9,
    STATE_SEQUENCE = 11,
    STATE_KEYS = 12,
  };
  // ParseDevice's answer for a name it does not know.
  static constexpr s32 InvalidDevice = 0xFFFF;

  CConfigFile(CConfiguration* owner, const char* path);

  void StartElement(const char* name, const char** attributes) override;
  void EndElement(const char* name) override;

  // Reads and parses the whole file; false when it is missing, empty or not well-formed XML
  // (definitions delivered before the error stay delivered).
  bool Load();
  // Parses a controls text given in memory, as Load does with the file's.
  bool LoadFromText(const char* text, int length);
  // Sets the definition's activation from its word (any case).
  void ParseActivation(const char* text);
  // "Keyboard" 0, "Mouse" 1, "Gamecontrol" 2 (any case); InvalidDevice otherwise.
  s32 ParseDevice(const char* text);

  State GetState() const { return m_state; }

 private:
  void ResetDefinition();
  // "Error in config file" with the file, the current line and the message.
  void ReportError(const char* message);
  // Logs a line of the kind (its format, with one text argument) the first time the kind comes up
  // in a text; later ones are only counted, and ReportRepeats says how many there were, so a
  // damaged file cannot flood the log.
  void Report(const char* format, const char* argument);
  void ReportRepeats();
  void StartOutside(const char* name);
  void StartControls(const char* name, const char** attributes);
  void StartMapping(const char* name, const char** attributes);
  void StartGroup(const char* name, const char** attributes);
  void StartSequence(const char* name, const char** attributes);
  void ApplyDevice(const char** attributes);
  // Appends the node named by the SCode attribute to keys or not-keys.
  void AddMappingKey(const char** attributes, s32* keys, s32* count);
  void SetMappingText(const char** attributes, zstring* text);
  void EndControls(const char* name);
  void EndMapping(const char* name);
  // Ends a group or a sequence: a non-empty member list becomes the definition's dependency.
  void EndMemberList(const char* name, const char* element, bool group);

  CConfiguration* m_owner;
  State m_state = STATE_OUTSIDE;
  ActionDefinition m_definition;
  s32 m_keyCount = 0;
  s32 m_notKeyCount = 0;
  zstring m_mapName;  // of the open ActionMap element; empty outside one
  zstring m_path;
  zstring m_members;
  std::map<std::string, int> m_reports;  // lines of each kind met in the current text
};
