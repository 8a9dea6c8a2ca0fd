// Shared set-up of the engine database suite: the log channel, the memory system and a system
// interface without a window whose clock, keys and modules the tests set directly.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "tests/common/lwtest.h"
#include "tests/common/scriptedrandom.h"

// Its float random draws can be scripted (Push), else the engine's generator draws.
class TestSystem : public ScriptedRandom<ZSysInterfacePack> {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
  s64 ReadCycleCounter(const char*, int) override { return cycles += 100; }
  // The character a key gives, as the keyboard layout would: the entry of keyChars, else none.
  int KeyToAscii(int virtualKey) override {
    const auto found = keyChars.find(virtualKey);
    return found == keyChars.end() ? 0 : found->second;
  }

  // Game time in 1/1024 s, as the frame clock would have counted it.
  void SetGameTicks(s32 ticks) { m_gameTicks = ticks; }
  void SetEngineTime(ZTime time) { m_engineTime = time; }
  void SetPreviousEngineTime(ZTime time) { m_previousEngineTime = time; }
  // The frame clock's running total (ticks), which goes on while the game is paused, and the
  // seconds the last real frame took.
  void SetClockTime(s32 ticks) { m_clockTime = ticks; }
  void SetRealFrameDuration(float seconds) { m_clockDelta = seconds; }
  // Seconds of game time the current frame added (0 while the game is paused).
  void SetTimeDelta(float seconds) { m_timeDelta = seconds; }
  // Seconds the last frame added to the game time.
  void SetFrameDuration(float seconds) { m_frameDuration = seconds; }
  void EnableDebugOptions() { m_debugOptions = 1.0f; }
  void SetTimersValue(float value) { m_timersValue = value; }
  void SetCyclesPerSecond(float rate) { m_cyclesPerSecond = rate; }
  // Every frame this long, as the option "FixedFrameStep" makes it (0: measured).
  void SetFixedFrameStep(double seconds) { m_settings.fixedFrameStep = seconds; }
  // The processor clock the platform reports (0: unknown).
  float GetProcessorMHz() override { return processorMHz; }
  float processorMHz = 0.0f;
  void SetEngineRunning(bool running) { m_initialised = running; }
  // The platform's texture resolution, kept here as the platform layer keeps it (0-3).
  s32 GetTextureResolution() const override { return textureResolution; }
  void SetTextureResolution(s32 levels) override {
    textureResolution = levels < 0 ? 0 : levels > 3 ? 3 : levels;
  }
  s32 textureResolution = 0;
  void EnableScriptSanityCheck() { m_settings.scriptSanityCheck = true; }
  void EnableScriptDebugPrint() { m_settings.scriptDebugPrint = true; }
  // Sets the key's record as the input update leaves it for a key that went down this frame.
  void PressKey(int key);
  void HoldKey(int key);
  void InstallSound(ZSoundDllBase* sound) { m_sound = sound; }
  // The caller keeps the configuration and takes it out again before the system goes.
  void InstallConfiguration(CConfiguration* configuration) { m_configuration = configuration; }
  void CountFrame() { CountRenderedFrame(); }
  // The caller keeps the module and takes it out again before the system goes.
  void InstallRenderer(ZDllBase* renderer) { m_renderer = renderer; }
  s32 GetTimeOffset() const { return m_timeOffset; }
  void SetProjectPath(const char* path) { m_projectPath = path; }
  // The collected "ConsoleCmd" lines.
  void SetConsoleCommands(const char* text) { m_consoleCommands = text; }

  s64 cycles = 0;
  std::map<int, int> keyChars;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;

  LogCapture log;
  CoreEnvironment core;
  TestSystem* system;
};

class GeomBuffer;
class ZBaseGeom;

// The database with its frame's passes and pause open to the tests.
class TestDataBase : public ZEngineDataBase {
 public:
  TestDataBase() : ZEngineDataBase("test") {}
  // The scene's buf and anim data (engine memory, which the database then frees).
  void SetSceneBlocks(u8* bufData, u8* animData, u32 animSize = 0) {
    m_bufData = bufData;
    m_animData = animData;
    m_animSize = animSize;
  }
  // A light-list store the database then owns.
  void SetListUser(ListUser* lists) {
    DeleteListUser();
    m_listUser = lists;
  }
  void SetWorldFileScene(bool on) { m_worldFileScene = on ? 1 : 0; }
  // A fresh list of deleted scene routines, as a scene push makes it.
  void TrackDeletedObjects() {
    delete m_deletedObjects;
    m_deletedObjects = new REFTAB(32, 0);
  }
  using ZEngineDataBase::HeadRecord;
  using ZEngineDataBase::RunFrameList;
  using ZEngineDataBase::TimerUpdate;
  void SetPausedNow(bool paused) { m_paused = m_pauseRequested = paused; }
  // The scene's buf data (its name pool) of the size, owned by the database from now on.
  void SetBufData(u8* data, u32 size = 0) {
    m_bufData = data;
    m_bufSize = size;
  }
  // As the restore of a saved game sets it between reading its second part and its third.
  void SetRestoringSaveGame(bool on) { m_restoringSaveGame = on ? 1 : 0; }
  bool HasCreationContext() override { return creationContext; }
  // The running scene's name, as a load sets it.
  void SetSceneName(const char* name) { m_sceneName = name; }
  // The scene list from its head: "push <name>" for a push not carried out, "pop" for a pop, and
  // "scene <name>" for a scene on the stack.
  std::vector<std::string> SceneList();
  bool creationContext = false;
};

// A database with a geom store of 64 nodes (or the count given) and 4096 bytes of scene objects (or
// the size given) installed in the system interface.
class SceneTest : public EngineTest {
 protected:
  static constexpr u32 NodeCount = 64;
  static constexpr u32 ObjectBytes = 4096;
  explicit SceneTest(u32 nodeCount = NodeCount, u32 objectBytes = ObjectBytes);
  ~SceneTest() override;

  // Deletes every object of the store (through its node), as the end of the test does.
  void DeleteGeoms();
  // A new geom of the class with its node, below the parent node when one is given.
  ZBaseGeom* Make(const char* name, const char* className = "ZGEOM", ZBaseGeom* parent = nullptr);

  TestDataBase* database;
  GeomBuffer* store;
  u32 nodeCount;
};
