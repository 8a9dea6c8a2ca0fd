// The system interface: the engine's hub object. It owns the main loop and the frame, the engine's
// module objects, the options, the data-folder paths, the frame clock, the key records and the
// list of window objects. The portable layer is here; the platform's layer derives from it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class CConsoleCommand;
class ZConsole;
class ZDllBase;
class ZScriptDll;
class ScriptInterfaceModule;
class ZEngineDataBase;
class ZSoundDllBase;
class ZWindowObject;
class ZSaveGame;
class ZLoadGame;
class ZOptionNumber;
class ZMallocSimple;
class ZInputActions;
class CConfiguration;

// One input state record: the time of its last change in seconds and its flags. A release that
// must wait for the end of the frame keeps its bits in releaseBits; freshPress marks a press no
// frame has ended on yet (ZSysInterface::PressKey and ReleaseKey).
struct ZKeyRecord {
  float time;
  u8 flags;
  u8 releaseBits;
  u8 freshPress;
  u8 spare;
};
static_assert(sizeof(ZKeyRecord) == 8, "key records are saved and replayed as 8-byte records");

// Flags of a key record.
enum : u8 {
  KEYREC_EDGES_EXPIRE = 0x01,     // ClearInputEdges clears the double-tap and pressed bits
  KEYREC_CONSUME_DOWN = 0x02,     // reading the down bit clears it
  KEYREC_CONSUME_PRESSED = 0x04,  // reading the pressed bit clears it
  KEYREC_CONSUME_DOUBLE = 0x08,   // reading the double-tap bit clears it
  KEYREC_DOUBLE = 0x10,           // pressed again within 256 ticks
  KEYREC_PRESSED = 0x20,          // went down (edge)
  KEYREC_LATCHED = 0x40,          // latched press
  KEYREC_DOWN = 0x80,             // held
};

constexpr int KeyRecordCount = 256;    // indexed by virtual-key code
constexpr int InputRecordCount = 512;  // indexed by DirectInput-style key code

// Identifiers of the values passed through the replay recorder.
enum : u32 {
  REPLAY_CHECK = 0,
  REPLAY_KEYS = 1,
  REPLAY_INPUTS = 2,
  REPLAY_WHEEL_STEP = 3,
  REPLAY_MOUSE_POSITION = 4,
  REPLAY_MOUSE_MOVEMENT = 5,
  REPLAY_CLOCK_SECONDS = 6,
  REPLAY_PREVIOUS_CLOCK_TIME = 7,
  REPLAY_CLOCK_DELTA = 8,
  REPLAY_CLOCK_TIME = 9,
  REPLAY_USE_PERFORMANCE_COUNTER = 10,
  REPLAY_LAST_COUNTER = 11,
  REPLAY_SMOOTHED_DURATION = 12,
  REPLAY_FRAME_DURATION = 13,
  REPLAY_GAME_TICKS = 14,
  REPLAY_CYCLES_PER_SECOND = 15,
  REPLAY_CYCLE_COUNTER = 16,
  REPLAY_RANDOM_SEED = 17,
  REPLAY_RANDOM_NUMBER = 18,
};

// The device kinds the input system reads, each switched by a flag of the system interface.
enum : int { DEVICEFLAG_KEYBOARD = 0, DEVICEFLAG_MOUSE = 1, DEVICEFLAG_CONTROLLER = 2, DEVICEFLAG_COUNT = 3 };

// Settings that the portable and pack layers read from the options; defaults as without the key.
struct ZSysOptionSettings {
  bool cheats = false;
  bool disableLight = false;
  bool disableConfig = false;
  u8 displayMemory = 0;  // the memory display is shown (console variable ip_displaymemory)
  bool blood = true;
  bool rawProject = false;
  bool showGeomMem = false;
  bool scriptDebugPrint = false;
  bool scriptSanityCheck = false;
  s32 heroControlMode = -1;
  s32 levelOfDetail = 1;
  s32 shadowDetail = 2;  // 0: no shadows; 1: controlled characters may be left out
  // "FixedFrameStep <seconds>": every frame is that long, whatever the clock says (0: measured).
  double fixedFrameStep = 0.0;
  zstring configFile;
  zstring projectFile;
  zstring streamFile = "streams.wav";
  zstring streamIdxFile;
  zstring streamIdxPath;
  zstring localeFile;
  zstring masterProject;
  // Pack layer.
  bool alwaysPack = false;
  zstring packFile;
  zstring packTarget;
  zstring loadFilter;
};

class ZSysInterface {
 public:
  // The options file read when the option string names none.
  static constexpr const char* DefaultIniName = "main.ini";

  ZSysInterface();
  ZSysInterface(const ZSysInterface&) = delete;
  ZSysInterface& operator=(const ZSysInterface&) = delete;
  virtual ~ZSysInterface();

  // Timing state in a save game (buffer "SYSIF").
  virtual void SaveState(ZSaveGame* writer);
  virtual void LoadState(ZLoadGame* reader);
  virtual void SetBusyFlag() { m_busy = true; }
  virtual void ClearBusyFlag() { m_busy = false; }
  virtual bool Initialise() = 0;
  virtual void PrintStatus(bool brief) { (void)brief; }
  virtual void CreateScriptEngine() {}
  virtual void ReleaseScriptEngine() {}
  // Handles every waiting window message; false when the quit message was taken.
  virtual bool PumpMessages(void* window) {
    (void)window;
    return true;
  }
  // Ends the run at the next step of the main loop, after an error has been reported.
  virtual void ReportErrorLog() { m_quit = true; }
  virtual void Shutdown() {}
  virtual void DeleteWindowObjects();
  virtual ZDllBase* LoadModule(const char* name) {
    (void)name;
    return nullptr;
  }
  virtual bool ReleaseModule(ZDllBase* module);
  virtual void RestartEngine() { m_restartPending = true; }
  // Options (engine/system/zsysinterfaceoptions.cpp). They live as texts in GlobalCom; ReadOptions
  // applies the keys each layer knows.
  virtual void ReadOptions();
  // True when the option exists; its text goes to valueOut (the empty text for a value that is not
  // a text).
  virtual bool GetOption(const char* name, zstring* valueOut);
  // The values of the option's earlier lines in the option lines read last (the lines its last one
  // replaced), first to last: a reader that refuses the value in force keeps the one before it.
  // Null when it had none, or was set or removed since.
  const std::vector<std::string>* GetEarlierOptionValues(const char* name) const;
  // Stores the option as a text, in place of any earlier lines of it; false, said once per run of
  // option lines, when the store is full.
  virtual bool SetOption(const char* name, const char* value);
  // Says how many options the store refused since the last report, beyond the first.
  void ReportRefusedOptions();
  virtual void RemoveOption(const char* name);
  // Key: the first run of non-blanks (the first "=" counts as a blank); value: the rest of the line
  // without the blanks around it.
  virtual void SplitOptionLine(const char* line, zstring* keyOut, zstring* valueOut);
  // The whole pipeline: option string, options file, preprocessor, stored lines. Always true.
  virtual bool ProcessIniFile(const char* optionString);
  // Reads the options file whole, without the byte-order mark an editor may have put in front of
  // it (*marked, when given, tells whether there was one, for a writer to keep it); a missing,
  // unreadable or too large file leaves the text empty.
  virtual bool ReadIniFile(std::string* text, const char* path, bool* marked = nullptr);
  virtual void SetDefaultIniName() { m_iniName = DefaultIniName; }
  // The next token of the option string (blanks separate, double quotes group and are dropped, two
  // double quotes inside a quoted run stand for one); false at the end.
  virtual bool TokenizeCommandLine(const char** cursor, zstring* tokenOut);
  // Handles one argument of the option string (with the next, for a switch that takes one); a word
  // that cannot be read whole is said and left out.
  virtual void DispatchOptions(const char** cursor);
  // Adds the "-o" line; one holding a line break is said and left out.
  void TakeOptionLine(const char* line);
  // Defines the "-D" name: "name" as 1, "name=value" as the value.
  void TakeDefinition(const char* text);
  // The preprocessor steps (engine/system/zsysinterfacepreprocessor.cpp), over the token list.
  virtual size_t ReadIdentifierToken(const char* text, size_t pos, std::string* token);
  virtual size_t ReadWordToken(const char* text, size_t pos, std::string* token);
  virtual size_t ReadToken(const char* text, size_t pos);
  virtual bool IsNextNameDefined();
  virtual void DirectiveIfdef();
  virtual void DirectiveIfndef();
  virtual void DirectiveElse();
  virtual void DirectiveEndif();
  virtual void DirectiveDefine();
  virtual void DirectiveUndef();
  virtual void ExpandMacro();
  virtual void EmitToken(const std::string& token);
  // Turns the options file's text (with the "-o" lines) into the final option lines.
  virtual void PreprocessOptions(std::string* text);
  // The text without its lines that hold a NUL byte, each of them reported.
  std::string WithoutNulLines(const std::string& text);
  // The "-o" lines, one a line, those that fit the options text after fileSize bytes.
  std::string CommandLineOptionText(size_t fileSize);
  // Leaves one line end of every run of them.
  static void WithoutEmptyLines(std::string* text);
  // Runs the directives of one text (source names it in errors) and adds its lines to the output.
  void PreprocessText(const std::string& text, const char* source);
  virtual void ParseOptionLines(const char* text);
  // The same, the lines from commandLineStart on being the command line's: they are stored first.
  void ParseOptionLines(const char* text, size_t commandLineStart);
  // The user configuration: made at each engine start, deleted at its shutdown.
  virtual CConfiguration* GetConfiguration() { return m_configuration; }
  virtual void CreateConfiguration();
  void DeleteConfiguration();
  // The system's console words; always true.
  virtual bool HandleConsoleWord(const char* word, const char* argument);
  virtual zstring GetUserDocumentsFolder();
  virtual zstring GetStreamIdxFile() { return m_settings.streamIdxFile; }
  virtual zstring GetStreamIdxPath() { return m_settings.streamIdxPath; }
  virtual zstring GetStreamFile() { return m_settings.streamFile; }
  // Console commands reach the console while one exists; without it registrations are dropped.
  virtual void RegisterConsoleCommand(CConsoleCommand* command);
  virtual void UnregisterConsoleCommand(CConsoleCommand* command);
  virtual void ExecuteConsoleLine(const char* text);

  // The input actions: rebuilt with each scene, updated once a frame after the input devices.
  virtual void CreateInputActions();
  virtual void DeleteInputActions();
  ZInputActions* GetInputActions() const { return m_inputActions; }
  // A pushed scene keeps its input actions while the scene above runs with its own.
  ZInputActions* TakeInputActions() {
    ZInputActions* actions = m_inputActions;
    m_inputActions = nullptr;
    return actions;
  }
  void RestoreInputActions(ZInputActions* actions) {
    DeleteInputActions();
    m_inputActions = actions;
  }

  // Key records and key queries. Index: virtual-key code for keys, DirectInput-style code for
  // inputs; an index outside the table answers false.
  virtual void ResetInputState();
  virtual void ClearInputEdges();
  // Key events as the input devices take them, in the order they came. A press sets the bits and
  // cancels a release still waiting. A release clears them at once, unless the key went down since
  // the last frame ended or another key did (a chord being typed): then it waits for the end of
  // the next frame (EndFrameInput), so a tap quicker than a frame counts, with the keys held as it
  // was pressed, as a buffered keyboard would report it.
  void PressKey(ZKeyRecord* record, u8 bits);
  void ReleaseKey(ZKeyRecord* record, u8 bits);
  // Once a frame, after everything that reads the keys: the waiting releases take effect.
  void EndFrameInput();
  virtual bool KeyDown(int key);
  virtual bool KeyPressed(int key);
  virtual zstring GetKeyName(int scanCode) {
    (void)scanCode;
    return zstring();
  }
  virtual int KeyToAscii(int virtualKey) {
    (void)virtualKey;
    return 0;
  }
  virtual bool DebugKeyDown(int key);
  virtual bool DebugKeyPressed(int key);
  virtual bool DebugKeyDoubleTap(int key);
  virtual bool AsyncKeyDown(int virtualKey) {
    (void)virtualKey;
    return false;
  }

  // The string pool: short-lived copies of texts (message names, action texts). A full pool logs
  // "String alloc is full!" and calls the fatal-error hook; null then.
  virtual char* AllocString(int length);
  // AllocString for a caller that reports a full pool itself: null, nothing logged.
  char* AllocStringIfRoom(int length);
  virtual void FreeString(char* text);

  virtual void SetWindowTitle(const char* text) { m_windowTitle = text ? text : ""; }
  // Installs the engine database; the previous one is deleted.
  virtual void SetEngine(ZEngineDataBase* database);

  // Data folders (backslash-separated, as the data names them).
  virtual zstring GetProjectPath() { return m_projectPath; }
  virtual zstring GetProjectDrivePath();
  virtual zstring GetProjectFolderName();
  virtual zstring GetWorldsPath() { return m_projectPath + "Worlds"; }
  virtual zstring GetDataPath() { return m_projectPath + "Data"; }
  virtual zstring GetScenesPath() { return m_projectPath + m_scenesPath; }
  virtual zstring GetMastersPath() { return m_projectPath + "Masters"; }
  virtual zstring GetMaterialsPath() { return m_projectPath + "Materials"; }
  virtual zstring GetSoundsPath() { return m_projectPath + "Sounds"; }
  virtual zstring GetTextureMapsPath();
  virtual zstring GetLocalePath();
  virtual zstring GetSavePath() { return m_projectPath + "Save"; }
  virtual zstring MakeFullPath(const char* path);
  virtual zstring ResolvePath(const char* name);

  virtual void SetCommandLine(const char* text) { m_commandLine = text; }
  virtual void RunMain(const char* optionString) = 0;
  // One step of the main loop: starts the engine when asked to, runs one frame, shuts the engine
  // down when the run ends. False when no frame ran.
  virtual bool EngineStep(int ignored, int frameArgument) {
    (void)ignored, (void)frameArgument;
    return false;
  }
  virtual void PostFrame() {}

  // The frame clock.
  virtual void UpdateTime();
  void ReplayLoadedFrame();
  virtual s32 ReadFrameTimer();
  virtual void FreezeFrameTime() { m_freezeNextFrame = 1; }
  virtual void ResetTime();
  virtual void ResetFrameTimer();
  virtual void MeasureCpuSpeed();
  virtual void Sleep(float milliseconds) { (void)milliseconds; }

  void NotifyWindowObjectsA(uword a, uword b, uword c);
  void NotifyWindowObjectsB(uword a, uword b, uword c);
  // Debug texts, shown only with debug options.
  void DebugTextAt(ZWindowObject* object, int x, int y, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  void DebugText(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
  void DebugLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The engine's random generator; callers pass their source file and line for the replay trace.
  virtual void SeedRandom(u32 seed, const char* file, int line);
  virtual s32 Random(const char* file, int line);               // 0 .. 32767
  virtual float RandomFloat(const char* file, int line);        // 0 .. 1
  virtual float RandomFloatSigned(const char* file, int line);  // -1 .. about 1
  // The processor's cycle counter, a replay value.
  virtual s64 ReadCycleCounter(const char* file, int line) {
    (void)file, (void)line;
    return 0;
  }
  // The counter the game's own choices read (the frame's random seed, how long a slice of work may
  // run): the cycle counter, or with a fixed frame step the fixed clock's time in nanoseconds, which
  // stands still within a frame, so a run with a fixed step makes the same choices at any speed or
  // load of the machine. A replay value as the cycle counter is.
  s64 ReadLogicCounter(const char* file, int line);
  virtual void SetFixedTimeStep(bool on) { m_fixedTimeStep = on; }

  virtual bool InputDown(int input);
  virtual bool InputPressed(int input);
  virtual bool DebugInputDown(int input);
  virtual bool DebugInputPressed(int input);
  virtual bool DebugInputDoubleTap(int input);

  virtual void AddModule(ZDllBase* module);
  virtual bool DebugKeysAllowed(int index);
  // Passes a value that comes from the machine through the replay recorder: in playback the
  // recorded value replaces it. Returns the bytes recorded or played so far, 0 when off.
  virtual uword ReplayValue(void* data, u32 size, u32 id, const char* file, int line);
  // Passes a computed value (at most 1,000 bytes) through the replay; in playback a value that
  // differs from the recorded one is logged.
  virtual void CheckReplayValue(const void* data, u32 size, const char* file, int line);

  // Takes every render window off the screen before a fatal error's message box (the platform's
  // system interface knows its windows); nothing here.
  virtual void CloseRenderWindows() {}

  // The window-object list (render windows and menu windows); new objects go to the head.
  ZWindowObject* GetWindowObjects() const { return m_windowObjects; }
  void LinkWindowObject(ZWindowObject* object);
  void UnlinkWindowObject(ZWindowObject* object);

  ZEngineDataBase* GetEngine() const { return m_engine; }
  ZSoundDllBase* GetSoundModule() const { return m_sound; }
  ZDllBase* GetRenderer() const { return m_renderer; }
  const std::vector<ZDllBase*>& GetModules() const { return m_modules; }

  ZTime GetEngineTime() const { return m_engineTime; }
  ZTime GetPreviousEngineTime() const { return m_previousEngineTime; }
  float GetTimeDelta() const { return m_timeDelta; }
  s32 GetGameTicks() const { return m_gameTicks; }
  double GetGameTime() const { return m_gameTime; }
  float GetFrameDuration() const { return m_frameDuration; }
  // The frame-rate value the players cut their frames by (a step is 2 / this many seconds).
  float GetFrameRateReference() const { return m_frameRateReference; }
  void SetFrameRateReference(float rate) { m_frameRateReference = rate; }
  double GetSmoothedDuration() const { return m_smoothedDuration; }
  float GetCyclesPerSecond() const { return m_cyclesPerSecond; }
  // The processor's clock in MHz as the platform reports it; 0 when it is unknown.
  virtual float GetProcessorMHz() { return 0.0f; }
  float GetTimeMultiplier() const { return m_timeMultiplier; }
  // The time the update being run was due at (the frame's time for per-frame updates).
  ZTime GetUpdateTime() const { return m_updateTime; }
  void SetUpdateTime(ZTime time) { m_updateTime = time; }
  // Raised once per rendered frame by the render windows.
  u32 GetFrameCounter() const { return m_frameCounter; }
  void CountRenderedFrame() { ++m_frameCounter; }
  // Moves the engine time against the game time (a pause is taken out of the engine time).
  void AddTimeOffset(s32 ticks) { m_timeOffset = s32(u32(m_timeOffset) + u32(ticks)); }
  // The engine time less the game time while the game runs: the ended pauses, negated.
  s32 GetTimeOffset() const { return m_timeOffset; }
  void SetTimeMultiplier(float multiplier) { m_timeMultiplier = multiplier; }
  bool IsFixedTimeStep() const { return m_fixedTimeStep; }
  // The length every frame has with the option "FixedFrameStep" (before the multiplier); 0 without.
  double GetFixedFrameStep() const { return m_settings.fixedFrameStep; }

  ZKeyRecord* GetKeyRecord(int key) { return key >= 0 && key < KeyRecordCount ? &m_keys[key] : nullptr; }
  ZKeyRecord* GetInputRecord(int input) {
    return input >= 0 && input < InputRecordCount ? &m_inputs[input] : nullptr;
  }
  bool HasDebugOptions() const { return m_debugOptions != 0.0f; }
  float GetDebugOptions() const { return m_debugOptions; }
  // The performance-timer value (ip_timers); the timers run while it and the debug value are set.
  float GetTimersValue() const { return m_timersValue; }
  bool AreTimersOn() const { return m_debugOptions != 0.0f && m_timersValue != 0.0f; }
  bool IsMemoryDisplayOn() const { return m_settings.displayMemory != 0; }
  // The values the render windows bind to their console variables: ip_debug, ip_timers,
  // ip_timemultiplier and ip_displaymemory.
  float* DebugValue() { return &m_debugOptions; }
  float* TimersValue() { return &m_timersValue; }
  float* TimeMultiplierValue() { return &m_timeMultiplier; }
  u8* MemoryDisplayValue() { return &m_settings.displayMemory; }
  // Starts or stops the named performance counter of every render window; the caller read the
  // stamp from the cycle counter and checked that the timers are on.
  void StartProfile(s64 stamp, const char* label);
  void StopProfile(s64 stamp, const char* label);
  void ToggleDebugKeys() { m_debugKeysToggle = !m_debugKeysToggle; }
  bool GetDebugKeysToggle() const { return m_debugKeysToggle; }
  // Ticks (1/1024 s) of the process clock, as the frame clock read it last.
  s32 GetClockTime() const { return m_clockTime; }
  // Seconds of the process clock the last frame took (not stopped by a pause, not multiplied).
  float GetRealFrameDuration() const { return m_clockDelta; }

  // Whether the running scene is a game level (neither the front end nor a multiplayer map): the
  // level controller sets it at each level start; the input system reads it.
  bool IsGameLevel() const { return m_gameLevel != 0; }
  void SetGameLevel(bool on) { m_gameLevel = on ? 1 : 0; }
  // 1 while a multiplayer scene runs; the level controller and the multiplayer controller write it.
  s32 MultiplayerMode = 0;
  // Which device kinds the input system reads (options and the controls file switch them).
  bool GetDeviceFlag(int kind) const { return kind >= 0 && kind < DEVICEFLAG_COUNT && m_deviceFlags[kind]; }
  void SetDeviceFlag(int kind, bool on) {
    if (kind >= 0 && kind < DEVICEFLAG_COUNT) m_deviceFlags[kind] = on ? 1 : 0;
  }
  bool GetCheatFlag() const { return m_settings.cheats; }
  void SetCheatFlag(bool on) { m_settings.cheats = on; }
  // Mouse state the input system keeps up to date: the wheel step (one notch), the accumulated
  // position and the last movement (x, y, wheel).
  s32 GetWheelStep() const { return m_wheelStep; }
  float* GetMousePosition() { return m_mousePosition; }
  float* GetMouseMovement() { return m_mouseMovement; }

  float GetAutoExitTime() const { return m_autoExitTime; }
  void SetAutoExitTime(float seconds) { m_autoExitTime = seconds; }
  // Whether the game time has passed the time "AutoExit" set. Compared as doubles: a time set beyond
  // the tick count's range never converts to it.
  bool IsAutoExitDue() const {
    return m_autoExitTime > 0.0f && double(m_gameTicks) > double(m_autoExitTime) * 1024.0;
  }
  // Ends the run at the next step of the main loop.
  void RequestQuit() { m_quit = true; }
  bool IsQuitRequested() const { return m_quit; }
  bool IsRestartPending() const { return m_restartPending; }
  bool IsEngineInitialised() const { return m_initialised; }
  bool IsBusy() const { return m_busy; }

  // What the log channel and the core allocators ask of the system interface.
  bool GetBusyFlag() const { return m_busy; }
  virtual ZConsole* GetConsole() { return m_console; }
  virtual void SetConsole(ZConsole* console) { m_console = console; }
  // The rectangle the loading bar is drawn in while a scene loads: x, y, width, height, each a
  // fraction of the screen; DefaultLoadBarRect until set, and four zeros (a rectangle without width
  // or height) draw no bar.
  static constexpr float DefaultLoadBarRect[4] = {0.125f, 0.48f, 0.75f, 0.04f};
  void SetLoadBarRect(float x, float y, float width, float height) {
    m_loadBarRect[0] = x;
    m_loadBarRect[1] = y;
    m_loadBarRect[2] = width;
    m_loadBarRect[3] = height;
  }
  const float* GetLoadBarRect() const { return m_loadBarRect; }
  void SetRefTabLoopCheck(bool on) { m_refTabLoopCheck = on; }
  bool GetRefTabLoopCheck() const { return m_refTabLoopCheck; }
  void ChangeProfilingConsumers(int delta) { m_profilingConsumers += delta; }
  int GetProfilingConsumers() const { return m_profilingConsumers; }

  const ZSysOptionSettings& GetSettings() const { return m_settings; }
  // The graphics values the options set and the graphics menu changes, each kept within its range:
  // level of detail 0-2, shadow detail 0-2 (0 draws no shadows), blood shown or not.
  void SetLevelOfDetail(s32 level) { m_settings.levelOfDetail = ClampedDetail(level); }
  virtual void SetShadowDetail(s32 detail) { m_settings.shadowDetail = ClampedDetail(detail); }
  void SetBlood(bool on) { m_settings.blood = on; }
  // Top levels textures leave out at their next load (0-3); the platform layer keeps it, and
  // without one it is 0 and cannot be set.
  virtual s32 GetTextureResolution() const { return 0; }
  virtual void SetTextureResolution(s32 levels) { (void)levels; }
  static s32 ClampedDetail(s32 value) { return value < 0 ? 0 : value > 2 ? 2 : value; }
  const zstring& GetIniName() const { return m_iniName; }
  // The collected "ConsoleCmd" lines, run once by the engine database at its first scene.
  const zstring& GetConsoleCommandText() const { return m_consoleCommands; }
  // The text of the options file as last preprocessed.
  const std::string& GetPreprocessedOptions() const { return m_preprocessed; }
  static constexpr size_t OptionTextSize = 16000;  // the options text buffer, terminator included
  static constexpr size_t OptionLineLimit = 511;   // lines this long or longer are refused
  // The longest "AutoExit": some 23 days of game time, whose engine ticks a 32-bit count holds.
  static constexpr double MaxAutoExitSeconds = 2000000.0;
  // Numeric options the platform's layer reads as well; the details are held to 0..2.
  static const ZOptionNumber LevelOfDetailOption, ShadowDetailOption;

  const zstring& GetCommandLine() const { return m_commandLine; }
  const char* GetDefaultScene() const { return m_defaultScene.c_str(); }
  // The file of the scene loaded last; a scene named without extension takes its extension.
  const zstring& GetLastSceneFile() const { return m_lastSceneFile; }
  void SetLastSceneFile(const char* file) { m_lastSceneFile = file ? file : ""; }
  // The save slot whose game is being restored over the next scene load; 0 when none.
  int GetLoadSlot() const { return m_loadSlot; }
  void SetLoadSlot(int slot) { m_loadSlot = slot; }
  // Values that tell the next scene how the program got there; a restart through the loader scene
  // clears them.
  static constexpr int StartupValueCount = 4;
  s32 GetStartupValue(int index) const {
    return index >= 0 && index < StartupValueCount ? m_startupValues[index] : 0;
  }
  void SetStartupValue(int index, s32 value) {
    if (index >= 0 && index < StartupValueCount) m_startupValues[index] = value;
  }
  void ResetStartupValues() {
    for (s32& value : m_startupValues) value = 0;
  }
  // The engine times a pushed scene keeps, so that its time stands still while a scene above runs.
  struct SceneClock {
    double gameTime;
    s32 gameTicks;
    s32 timeOffset;
    ZTime engineTime;
    ZTime previousEngineTime;
    double clockAccumulator;
    s32 clockTime;
  };
  SceneClock GetSceneClock() const {
    return {m_gameTime,           m_gameTicks,        m_timeOffset, m_engineTime,
            m_previousEngineTime, m_clockAccumulator, m_clockTime};
  }
  void SetSceneClock(const SceneClock& clock) {
    m_gameTime = clock.gameTime;
    m_gameTicks = clock.gameTicks;
    m_timeOffset = clock.timeOffset;
    m_engineTime = clock.engineTime;
    m_previousEngineTime = clock.previousEngineTime;
    m_clockAccumulator = clock.clockAccumulator;
    m_clockTime = clock.clockTime;
  }
  const zstring& GetWindowTitle() const { return m_windowTitle; }
  void SetApplicationName(const char* name) { m_appName = name; }
  const zstring& GetApplicationName() const { return m_appName; }
  void* GetMainWindow() const { return m_mainWindow; }

 protected:
  // The machine's clocks, supplied by the platform's layer.
  virtual bool ReadPerformanceCounter(s64* value) {
    (void)value;
    return false;
  }
  virtual long ReadProcessClock() { return 0; }
  virtual s64 CycleCounterFrequency() { return 0; }

  // The counter the frame clock runs on: the performance counter until the cycle rate is known.
  s64 ReadFrameCounter();
  void AddMeasuredFrame(s64 previousCounter);
  // The time multiplier ("ip_timemultiplier", which the console sets to whatever was typed); a value
  // that is no number above 0 would stop game time or run it backwards, so it is said and set back
  // to 1.
  float UsableTimeMultiplier();
  // The process clock in seconds; with a fixed frame step it runs one step a reading instead.
  double ReadClockSeconds(double previousSeconds);
  // "FixedFrameStep <seconds>"; a value that is not a step of 0.001 to 1 s is said and ignored.
  void ReadFixedFrameStep(const char* value);
  // "AutoExit": seconds up to MaxAutoExitSeconds, 0 for none; anything else is said and leaves it off.
  void ReadAutoExit(const char* value);
  void ReadTimingState(ZLoadGame* reader);
  // The "ConfigFile" value with a leading "%USERPROFILE%" resolved.
  zstring ConfigFilePath(const char* value);
  // Token helpers of the preprocessor steps.
  bool AtToken(const char* text) const {
    return m_tokenPos < m_tokens.size() && m_tokens[m_tokenPos] == text;
  }
  void SkipBlankTokens();
  // The macro's value; a name not yet defined is defined as empty.
  std::string MacroValue(const std::string& name);
  void ReleaseModuleList();

  // Options (the portable keys).
  zstring m_commandLine;
  zstring m_appName;
  zstring m_rootFolder;
  zstring m_projectPath;
  zstring m_scenesPath = "SCENES";
  zstring m_texturePath;
  zstring m_defaultScene;
  zstring m_lastSceneFile;
  int m_loadSlot = 0;
  s32 m_startupValues[StartupValueCount] = {};
  zstring m_windowTitle;
  float m_autoExitTime = 0.0f;
  int m_refusedOptions = 0;  // options the full store refused in this run of option lines
  float m_debugOptions = 0.0f;
  float m_timersValue = 0.0f;

  // Loop state.
  void* m_mainWindow = nullptr;
  bool m_restartPending = false;
  bool m_quit = false;
  bool m_initialised = false;
  bool m_busy = false;

  // Modules.
  ZEngineDataBase* m_engine = nullptr;
  ZDllBase* m_engineModule = nullptr;
  ZDllBase* m_renderer = nullptr;
  ZSoundDllBase* m_sound = nullptr;
  std::vector<ZDllBase*> m_modules;
  ZWindowObject* m_windowObjects = nullptr;

  // Frame clock and engine time.
  double m_clockSeconds = 0.0;
  double m_clockAccumulator = 0.0;
  double m_gameTime = 0.0;
  s32 m_clockTime = 0;
  s32 m_previousClockTime = 0;
  float m_clockDelta = 0.0f;
  float m_lastEdgeClear = 0.0f;
  s32 m_gameTicks = 0;
  u32 m_frameCounter = 0;
  ZTime m_updateTime = 0;
  float m_frameDuration = 0.0f;
  ZTime m_engineTime = 0;
  ZTime m_previousEngineTime = 0;
  float m_timeDelta = 0.0f;
  s32 m_timeOffset = 0;
  float m_frameRateReference = 60.0f;
  float m_cyclesPerSecond = 0.0f;
  float m_loadBarRect[4] = {DefaultLoadBarRect[0], DefaultLoadBarRect[1], DefaultLoadBarRect[2],
                            DefaultLoadBarRect[3]};
  float m_timeMultiplier = 1.0f;
  u8 m_fixedTimeStep = 0;
  u8 m_freezeNextFrame = 0;
  // A game was loaded: the next frame is the saved one again (see UpdateTime).
  u8 m_replayLoadedFrame = 0;
  u8 m_usePerformanceCounter = 1;
  s64 m_lastCounter = 0;
  double m_smoothedDuration = 0.0;
  u32 m_randomSeed = 0;
  u8 m_seeded = 0;
  bool m_refTabLoopCheck = true;
  int m_profilingConsumers = 0;
  ZConsole* m_console = nullptr;

  // Input state.
  ZKeyRecord m_keys[KeyRecordCount];
  ZKeyRecord m_inputs[InputRecordCount];
  float m_edgeInterval = 0.2f;
  bool m_debugKeysToggle = false;
  bool m_pressSinceFrameEnd = false;  // a key went down since the last frame ended
  s32 m_wheelStep = 120;
  float m_mousePosition[3] = {};
  float m_mouseMovement[3] = {};
  // The keyboard is always read through the input system; the mouse and the controllers on request.
  u8 m_deviceFlags[DEVICEFLAG_COUNT] = {1, 0, 0};
  u8 m_gameLevel = 0;
  ZInputActions* m_inputActions = nullptr;
  CConfiguration* m_configuration = nullptr;

  // Option processing state. Defines stay from one engine start to the next.
  zstring m_iniName = "main.ini";
  std::vector<std::string> m_optionLines;        // "-o" lines, in order
  std::map<std::string, std::string> m_defines;  // "-D" names and #define
  std::vector<std::string> m_tokens;             // the preprocessor's token list
  size_t m_tokenPos = 0;                         // the token the steps read next
  std::vector<s32> m_conditions;                 // #ifdef truth values
  std::string m_preprocessed;                    // the preprocessor's output
  size_t m_commandLineStart = 0;                 // where the "-o" lines begin in it
  bool m_outputFull = false;                     // the output reached the text buffer's size
  zstring m_consoleCommands;                     // "ConsoleCmd" values, one per line
  // GetEarlierOptionValues's lists, by the option's name in lower case.
  std::map<std::string, std::vector<std::string>> m_earlierOptionValues;
  ZConsole* m_ownConsole = nullptr;  // made for "EnableConsole"
  ZSysOptionSettings m_settings;

 private:
  u8* m_stringPoolBlock = nullptr;
  ZMallocSimple* m_stringPool = nullptr;
};

class ZSysInterfacePack : public ZSysInterface {
 public:
  ZSysInterfacePack();
  void ReadOptions() override;

 protected:
  // The pack keys; the platform's layer reads them again, with its own "PackGameCube".
  void ReadPackOptions(bool withGameCube);
};

extern ZSysInterface* SysInterface;

// The interface's scene database; null without an interface or a scene.
inline ZEngineDataBase* EngineDataBase() { return SysInterface ? SysInterface->GetEngine() : nullptr; }

// The interface's sound module and input actions; null without an interface or before they exist.
inline ZSoundDllBase* EngineSoundModule() { return SysInterface ? SysInterface->GetSoundModule() : nullptr; }
inline ZInputActions* EngineInputActions() {
  return SysInterface ? SysInterface->GetInputActions() : nullptr;
}

// Times the enclosing block as the named performance counter of the render windows while the
// interface's timers are on; the counter is stopped on every way out of the block.
class ZProfileScope {
 public:
  explicit ZProfileScope(const char* label);
  ~ZProfileScope();
  ZProfileScope(const ZProfileScope&) = delete;
  ZProfileScope& operator=(const ZProfileScope&) = delete;

 private:
  const char* m_label;
  bool m_timed;
};

// The script engine module and the engine script-interfaces module, created with the first scene.
extern ZScriptDll* ScriptEngine;
extern ScriptInterfaceModule* ScriptInterfaces;

// The game's hooks around the script layer (the game's scheduler and project interface).
void ScriptEngineStartHook();
void ScriptEngineStopHook();
