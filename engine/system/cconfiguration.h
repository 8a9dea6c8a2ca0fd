// The user configuration: the settings a player changes in the menus and that last between runs
// (mouse, volumes, listener mode, cheats) and the key bindings of the controls file. It reads them
// from the options and the controls file, applies them to the input actions and the sound module,
// writes the options file back in place and the controls file anew, and packs its options into a
// compact text for the save data.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/system/actiondefinition.h"
#include "engine/system/zinputnodes.h"
#include "engine/system/zoptionnumber.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class STRINGREFTAB;

// Input node codes. A code below ConfigDeviceStep is a global node index; a larger one is
// device x ConfigDeviceStep + position in that device's node table.
enum : s32 {
  CONFIGDEVICE_KEYBOARD = 0,
  CONFIGDEVICE_MOUSE = 1,
  CONFIGDEVICE_GAMECONTROLLER = 2,
  CONFIGDEVICE_TABLES = 3,  // the node tables the configuration names: keyboard, mouse, controller 1
  CONFIGDEVICE_ANY = 66,    // the position is looked up in all three tables
};
constexpr s32 ConfigDeviceStep = 65536;

class CConfiguration {
 public:
  static constexpr int DefaultVolume = 90;
  // The volume settings, as GetGroupVolume maps them to the sound module's groups.
  enum VolumeSetting { VOLUME_EFFECTS, VOLUME_MUSIC, VOLUME_SPEECH, VOLUME_INTROMUSIC };
  static constexpr float MinMouseSpeed = 0.1f;
  static constexpr float MaxMouseSpeed = 1.0f;
  static constexpr int DefaultListenerMode = 3;
  // The written controls file is refused when its text does not fit this buffer.
  static constexpr size_t ControlsTextSize = 10000;

  // The numeric options of the settings kept here and of the menus' other settings. The volumes,
  // the mouse's speed and switches are held to their ranges; the others refuse what lies beyond.
  static const ZOptionNumber SoundEffectsVolumeOption, MusicVolumeOption, SpeechVolumeOption,
      IntroMusicVolumeOption;
  static const ZOptionNumber MouseSpeedOption, InvertMouseOption, InvertMouseLeftRightOption, UseMouseOption;
  static const ZOptionNumber ListenerModeOption;    // 0 to 3, as the sound module knows them
  static const ZOptionNumber DrawDistanceOption;    // the factor of the cameras' far plane
  static const ZOptionNumber WeatherEffectsOption;  // the weather's intensity, 0 for none
  static const ZOptionNumber GammaValueOption;      // the screen's gamma
  static const ZOptionNumber SubtitlesOption;
  static const ZOptionNumber VibrationModeOption;

  CConfiguration();
  CConfiguration(const CConfiguration&) = delete;
  CConfiguration& operator=(const CConfiguration&) = delete;
  virtual ~CConfiguration();

  // Writes the controls file named by the system's configuration-file path.
  virtual bool SaveControls();
  // The node's name, "Unknown" when there is none.
  virtual const char* KeyName(s32 code);
  // "Keyboard", "Mouse", "GameController" or "Unknown".
  virtual const char* DeviceName(s32 code);
  // The node record of a device code; null when none.
  virtual const ZInputNode* NodeRecord(s32 code);
  // A global node index of the three tables as a device code; other codes stay as they are.
  virtual s32 ToDeviceCode(s32 code);
  // The global node index of the name (any case), -1 when no node has it.
  virtual s32 FindKeyCode(const char* name);
  // The string form: "strCC<name>=<value>;" sets an option, "strCr<name>;" removes one.
  virtual void FromString(const char* text);
  virtual void ToString(zstring* out);
  // Hands the definitions to the input actions.
  virtual void ApplyDefinitions();
  // Hands the volumes to the sound module's four groups (GetGroupVolume).
  virtual void ApplyVolumes();
  virtual void ReservedHook() {}

  virtual void AddDefinitionFromSets(const char* action, s32 activation, const s32* keys, const s32* notKeys,
                                     const char* dependency, const char* notDependency, const char* mapName);
  virtual void AddKeyDefinition(const char* action, u8 noActivation, s32 activation, const s32* keys);
  // A definition of a mapping or sequence; definitions of the same action and map that differ are
  // replaced. Returns how many of that action and map there were, + 1 when the record was added.
  virtual int AddActionDefinition(const ActionDefinition& record);
  // A group definition; the same count.
  virtual int AddGroupDefinition(const ActionDefinition& record);
  virtual void RemoveDefinitions();
  // The first definition whose action name matches the pattern ('*' wildcards, any case); with
  // after given, the first one after it.
  virtual ActionDefinition* FindDefinition(const char* pattern, const ActionDefinition* after = nullptr);
  virtual void ReservedHook2() {}

  // Writes the options into the options file at path: their lines are rewritten in place, removed
  // options dropped, the others appended.
  virtual bool SaveGeneralOptions(const char* path);
  virtual bool SaveGeneralOptionsToIni();
  virtual STRINGREFTAB* GetOptions() { return m_options; }
  // The option's text, here or else among the system's options; false when neither has it.
  virtual bool GetOptionText(const char* name, zstring* valueOut);
  // The option's number, here or else among the system's options, read through its range; the
  // default when neither has it or its text is refused (said).
  virtual float GetFloat(const ZOptionNumber& option, float defaultValue);
  virtual int GetInt(const ZOptionNumber& option, int defaultValue);
  // Any number but 0 is true.
  virtual bool GetBool(const ZOptionNumber& option, bool defaultValue);
  virtual void SetBool(const char* name, bool value);
  virtual void SetOption(const char* name, const char* value);
  virtual void RemoveOption(const char* name);

  // Defaults, then the controls file, then the system's options.
  virtual void Load();
  // The controls file and the options file (and the platform's graphics options).
  virtual bool Save();
  // Why the last Save left something unsaved, in words for the player; "" after one that saved all.
  const zstring& GetSaveProblem() const { return m_saveProblem; }
  // Load and apply.
  virtual void Initialise();

  virtual int GetSoundEffectsVolume() { return m_soundEffectsVolume; }
  virtual void SetSoundEffectsVolume(int volume);
  virtual int GetMusicVolume() { return m_musicVolume; }
  virtual void SetMusicVolume(int volume);
  virtual int GetSpeechVolume() { return m_speechVolume; }
  virtual void SetSpeechVolume(int volume);
  virtual void SetIntroMusicVolume(int volume);
  virtual int GetIntroMusicVolume() { return m_introMusicVolume; }
  virtual int GetListenerMode() { return m_listenerMode; }
  // Stored and recorded also when unchanged.
  virtual void SetListenerMode(int mode);
  virtual float GetMouseSpeed() { return m_mouseSpeed; }
  // Kept within 0.1..1.0; a speed that is no finite number is the default 1.0.
  virtual void SetMouseSpeed(float speed);
  virtual bool GetUseMouse() { return m_useMouse != 0; }
  virtual void SetUseMouse(bool flag);
  virtual bool GetInvertMouse() { return m_invertMouse != 0; }
  virtual void SetInvertMouse(bool flag);
  virtual bool GetInvertMouseLeftRight() { return m_invertMouseLeftRight != 0; }
  virtual void SetInvertMouseLeftRight(bool flag);
  // The mouse speed per axis: one speed for both.
  virtual float GetMouseSpeedX() { return m_mouseSpeed; }
  virtual float GetMouseSpeedY() { return m_mouseSpeed; }
  virtual void SetMouseSpeedX(float speed) { SetMouseSpeed(speed); }
  virtual void SetMouseSpeedY(float speed) { SetMouseSpeed(speed); }
  // The wide-screen setting (0 unless set); the profile mirrors it. Not an option.
  virtual void SetWideScreen(bool flag) { m_wideScreen = flag ? 1 : 0; }
  virtual bool IsWideScreen() { return m_wideScreen != 0; }

  // The setting (0..100) that drives one of the sound module's volume groups: the sound effects
  // drive FX (0) and EXTRA (3), the music MUSIC (1), the speech SPEECH (2). The intro music volume
  // is kept and saved, and drives no group. A group outside 0..3 answers 0.
  int GetGroupVolume(int group);

  // Store a value as text both here and in the system's options (the text, decimal, "%f" in the
  // "C" locale, 1 or 0).
  void SetTextOption(const char* name, const char* text);
  void SetIntOption(const char* name, int value);
  void SetFloatOption(const char* name, float value);
  void SetBoolOption(const char* name, bool value);

  // The definitions, in the order they were added.
  const std::vector<std::unique_ptr<ActionDefinition>>& GetDefinitions() const {
    CompactDefinitions();
    return m_definitions;
  }

 protected:
  // Keeps the first problem of a save for GetSaveProblem.
  void NoteSaveProblem(const char* problem);
  // Reads the controls file through its reader; false when it could not be read.
  bool LoadControls();
  void ReadSystemOptions();
  // The controls file's text; false when it does not fit ControlsTextSize.
  bool BuildControlsText(std::string* text);
  // The text of a definition's activation for the controls file.
  static const char* ActivationName(s32 activation);
  // The value's record in the options table, null when the option is not held here.
  uword* FindOptionRecord(const char* name);
  // Stores a changed volume and hands it to every group it drives.
  void SetVolume(VolumeSetting setting, int* field, const char* option, int volume);
  void SetFlag(u8* field, const char* option, bool flag);

  // Takes the removed definitions out of the list, keeping the order of the others.
  void CompactDefinitions() const;
  // Removes the definition at the index of the list (it stays an empty slot until compacted).
  void DropDefinition(size_t index);
  void AppendDefinition(std::unique_ptr<ActionDefinition> definition);

  zstring m_lineEnd = "\n";  // written after a copied options-file line that had none
  zstring m_saveProblem;
  // Definitions are looked up through an index by action name, so that adding one costs the same
  // however many there are. A removed one leaves an empty slot, and the slots are closed once
  // they are half of the list or before the list is read: loading stays linear in the file.
  mutable std::vector<std::unique_ptr<ActionDefinition>> m_definitions;
  mutable std::unordered_map<std::string, std::vector<size_t>> m_definitionsByName;  // name in lower case
  mutable size_t m_droppedDefinitions = 0;
  STRINGREFTAB* m_options;         // name -> zstring* value
  STRINGREFTAB* m_removedOptions;  // names to drop from the options file
  float m_mouseSpeed = 1.0f;
  int m_soundEffectsVolume = DefaultVolume;
  int m_musicVolume = DefaultVolume;
  int m_speechVolume = DefaultVolume;
  int m_introMusicVolume = DefaultVolume;
  int m_listenerMode = DefaultListenerMode;
  u8 m_useMouse = 1;
  u8 m_invertMouse = 0;
  u8 m_invertMouseLeftRight = 0;
  u8 m_wideScreen = 0;
};
