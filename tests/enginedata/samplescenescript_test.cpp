// The sample scene's crate script, run headless with the real script engine and script interfaces:
// it logs the crate's position every second of game time, and answers the event the console's
// "ScriptEvent" command sends it.
#include "tools/samplescene/scene/samplescenescript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ScriptInterfaces/scriptinterfacemodule.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/samplescene/scene/samplescene.h"

namespace {

constexpr const char* CratePath = "Hall\\Crate";

class SampleSceneScriptRun : public SceneLoadTest {
 protected:
  SampleSceneScriptRun() {
    system->EnableScriptDebugPrint();
    system->SetConsole(&console);
    RunTimeTypeLibrary_t::FreeInstance();
    engine = std::make_unique<ZScriptDll>();
    ScriptEngine = engine.get();
    engine->Init();
    module = std::make_unique<ScriptInterfaceModule>();
    ScriptInterfaces = module.get();
    module->Init();
    EXPECT_TRUE(SampleScene::Write(dir.path()));
    LoadInOneFrame(SampleScene::Name);
  }
  ~SampleSceneScriptRun() override {
    // The scene's scripts and commands go while the script engine and the console are still there.
    database->Shutdown();
    module->Shutdown();
    module.reset();
    ScriptInterfaces = nullptr;
    engine->Shutdown();
    engine.reset();
    ScriptEngine = nullptr;
    RunTimeTypeLibrary_t::FreeInstance();
    system->SetConsole(nullptr);
  }

  // Runs frames of 1/32 s over the seconds of game time.
  void RunFor(float seconds) {
    for (int frame = 0; frame < int(seconds * 32); ++frame) {
      m_ticks += ZTime(1024 / 32);
      system->SetEngineTime(m_ticks);
      database->Frame(1);
    }
  }
  static std::string PositionLine(float x, float y, float z) {
    char text[128];
    snprintf(text, sizeof text, "%s%f, %f, %f)", SampleSceneScript::PositionText, double(x), double(y),
             double(z));
    return text;
  }
  size_t Count(const std::string& part) const {
    size_t count = 0;
    for (size_t at = log.text().find(part); at != std::string::npos; at = log.text().find(part, at + 1))
      ++count;
    return count;
  }

  ZConsole console;
  std::unique_ptr<ZScriptDll> engine;
  std::unique_ptr<ScriptInterfaceModule> module;
  ZTime m_ticks = 0;
};

TEST_F(SampleSceneScriptRun, LogsTheCratesPositionEverySecondOfGameTime) {
  ZGEOM* crate = Find(CratePath);
  ASSERT_NE(crate, nullptr);
  RunFor(3.5f);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  EXPECT_EQ(Count(PositionLine(-180, 0, 120)), 4u);
  // The first line once the script has started (its constructor takes the first frame), then one a
  // second.
  const std::string line = PositionLine(-180, 0, 120);
  EXPECT_TRUE(
      LogHasInOrder({"[ 0.06] : " + line, "[ 1.06] : " + line, "[ 2.06] : " + line, "[ 3.06] : " + line}))
      << log.text();

  // The script reads where the crate is now, not where the scene put it.
  crate->GetNode()->SetPos({-100.5f, 20, 50});
  RunFor(1);
  EXPECT_EQ(Count(PositionLine(-100.5f, 20, 50)), 1u) << log.text();
}

TEST_F(SampleSceneScriptRun, TheConsolesScriptEventReachesTheScriptsHandler) {
  const std::string answer = std::string(SampleSceneScript::AnswerText) + SampleSceneScript::EventName;
  RunFor(1.5f);
  EXPECT_FALSE(log.Contains(answer));
  system->ExecuteConsoleLine(
      (std::string("ScriptEvent ") + CratePath + " " + SampleSceneScript::EventName).c_str());
  RunFor(0.1f);
  EXPECT_EQ(Count(answer), 1u) << log.text();
  // The script goes on logging its position after the handler.
  size_t before = Count(SampleSceneScript::PositionText);
  RunFor(1);
  EXPECT_EQ(Count(SampleSceneScript::PositionText), before + 1) << log.text();
}

TEST_F(SampleSceneScriptRun, TheCommandNamesWhatItLacks) {
  const struct {
    const char* line;
    const char* logged;
  } cases[] = {
      {"ScriptEvent", "Usage: ScriptEvent <object path> <event name>"},
      {"ScriptEvent Hall\\Crate", "Usage: ScriptEvent <object path> <event name>"},
      {"ScriptEvent Hall\\Barrel Activate", "ScriptEvent: no object Hall\\Barrel"},
  };
  for (const auto& row : cases) {
    log.Clear();
    system->ExecuteConsoleLine(row.line);
    EXPECT_TRUE(log.Contains(row.logged)) << row.line << "\n" << log.text();
  }
  RunFor(0.5f);
  EXPECT_FALSE(log.Contains(SampleSceneScript::AnswerText));
}

}  // namespace
