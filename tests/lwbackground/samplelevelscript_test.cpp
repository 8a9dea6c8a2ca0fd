// The sample level's script in a small level loaded from files, with the real script engine and the
// engine's and the game's script interfaces: two guards (game actors that die through the actor's
// death entry, the one the actor interface's "Die" takes), a stand-in hero published as the player,
// the exit box, the level's locale and the script's object as the level writer adds it. Player 1's
// HUD notes the notices; the loader scene the script asks for is an empty scene of its own.
#include "tools/samplescene/samplelevelscript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LWInterfaces/zprojectif.h"
#include "engine/ScriptInterfaces/scriptinterfacemodule.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/levelobjectscene.h"
#include "tests/lwbackground/lwactortestsupport.h"
#include "tools/scenewriter/localewriter.h"

namespace {

using S = SampleLevelScript;
using Strings = std::vector<std::string>;

constexpr ZVec3 ExitAt{1000.0f, 0.0f, 0.0f};
constexpr ZVec3 ExitHalf{100.0f, 100.0f, 100.0f};
constexpr ZVec3 HeroStart{0.0f, 0.0f, 0.0f};
constexpr const char* HeroName = "Hero";
constexpr const char* LoaderObject = "Boot";
constexpr ZTime FrameTicks = 1024 / 32;

class SampleLevelScriptTest : public LevelObjectSceneTest {
 protected:
  SampleLevelScriptTest() {
    system->EnableScriptDebugPrint();
    RunTimeTypeLibrary_t::FreeInstance();
    engine = std::make_unique<ZScriptDll>();
    ScriptEngine = engine.get();
    engine->Init();
    module = std::make_unique<ScriptInterfaceModule>();
    ScriptInterfaces = module.get();
    module->Init();
    project = std::make_unique<ZProjectIf>();
  }
  void SetUp() override {
    ASSERT_TRUE(S::Write(dir.path()));
    SceneWriter loader;
    loader.Add(LoaderObject, TestTypeStdObj);
    WriteScene(loader, S::MenuScene);
    LoadLevel(Level());
    ASSERT_NE(Find(S::ObjectName), nullptr) << log.text();
    database->GetSceneCom()->SetLongTyped("VanguardGround", s32(Ref(Find(HeroName))), COMTYPE_GEOMREF);
  }
  ~SampleLevelScriptTest() override {
    // The scene's scripts end while the script engine and the interfaces they hold are still there.
    database->UnloadScene();
    project.reset();
    module->Shutdown();
    module.reset();
    ScriptInterfaces = nullptr;
    engine->Shutdown();
    engine.reset();
    ScriptEngine = nullptr;
    RunTimeTypeLibrary_t::FreeInstance();
  }

  // The guards, the exit box, the stand-in hero and the script's object, with the level's locale.
  static SceneWriter Level() {
    SceneWriter scene = SceneWithMessages({});
    LocaleNode locale;
    S::AddLocale(locale);
    scene.SetPart("loc", locale.Bytes());
    AddLevelController(scene);
    for (const char* name : {S::GuardA, S::GuardB})
      scene[scene.Add(name, RecordingActor::TypeId)].properties = ActorBlock({.team = 2});
    const int box = scene.Add(S::ExitBox, ZBoxPrimitive::TypeId);
    scene[box].position = ExitAt;
    scene[box].properties = SceneWriter::Block([](DBLKWriter& w) {
      for (float half : {ExitHalf.x, ExitHalf.y, ExitHalf.z}) w.WriteFloat(half);
      w.WriteGroup();
    });
    scene[scene.Add(HeroName, TestTypeStdObj)].position = HeroStart;
    S::Add(scene);
    return scene;
  }

  // Frames of 1/32 s over the seconds of game time.
  void RunFor(float seconds) {
    for (int frame = 0; frame < int(seconds * 32); ++frame) {
      m_time += FrameTicks;
      FrameAt(m_time);
    }
  }
  void Kill(const char* name) {
    auto* guard = dynamic_cast<ZActor*>(Find(name));
    ASSERT_NE(guard, nullptr) << name;
    guard->OnDieMessage({}, {}, 0, 0);
    ASSERT_TRUE(guard->IsDead()) << name;
  }
  void MoveHero(const ZVec3& position) { Find(HeroName)->GetNode()->SetPos(position); }
  bool LeftForTheMenu() const { return log.Contains(std::string("Execute Push Scene ") + S::MenuScene); }

  std::unique_ptr<ZScriptDll> engine;
  std::unique_ptr<ScriptInterfaceModule> module;
  std::unique_ptr<ZProjectIf> project;
  ZTime m_time = 0;
};

TEST_F(SampleLevelScriptTest, ShowsTheObjectiveAndWaitsForBothGuardsBeforeTheExitCounts) {
  RunFor(1);
  EXPECT_EQ(hud.notices, Strings{S::ObjectiveTextEn}) << log.text();

  // The hero in the box with a guard still standing meets nothing.
  MoveHero(ExitAt);
  Kill(S::GuardA);
  RunFor(2);
  EXPECT_EQ(hud.notices, Strings{S::ObjectiveTextEn});
  EXPECT_FALSE(log.Contains(S::ObjectiveMetText));
  EXPECT_FALSE(LeftForTheMenu());
  EXPECT_NE(Find(S::ObjectName), nullptr);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(SampleLevelScriptTest, BothGuardsDownThenTheExitMeetsTheObjectiveOnceAndLeavesForTheMenu) {
  RunFor(1);
  Kill(S::GuardA);
  Kill(S::GuardB);
  RunFor(1);
  EXPECT_EQ(hud.notices, (Strings{S::ObjectiveTextEn, S::GuardsDownTextEn})) << log.text();
  // Outside the box, and on its edge's outer side, the objective waits.
  MoveHero(ExitAt + ZVec3{ExitHalf.x + 30.0f, 0.0f, 0.0f});
  RunFor(2);
  EXPECT_FALSE(log.Contains(S::ObjectiveMetText));
  EXPECT_FALSE(LeftForTheMenu());

  MoveHero(ExitAt + ZVec3{ExitHalf.x - 30.0f, 0.0f, 0.0f});
  RunFor(1);
  EXPECT_EQ(hud.notices, (Strings{S::ObjectiveTextEn, S::GuardsDownTextEn, S::MetTextEn})) << log.text();
  EXPECT_TRUE(LogHasInOrder({std::string("] : ") + S::ObjectiveMetText, "Execute Push Scene StartLoader"}))
      << log.text();
  // The level is gone and the loader runs in its place.
  EXPECT_EQ(Find(S::ObjectName), nullptr);
  EXPECT_NE(Find(LoaderObject), nullptr) << log.text();
  EXPECT_EQ(Occurrences(log.text(), S::ObjectiveMetText), 1);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(SampleLevelScriptTest, AHeroAlreadyInTheBoxMeetsTheObjectiveAsTheLastGuardFalls) {
  MoveHero(ExitAt);
  Kill(S::GuardB);
  RunFor(1);
  EXPECT_FALSE(log.Contains(S::ObjectiveMetText));
  Kill(S::GuardA);
  RunFor(1);
  EXPECT_TRUE(log.Contains(std::string("] : ") + S::ObjectiveMetText)) << log.text();
  EXPECT_TRUE(LeftForTheMenu()) << log.text();
}

}  // namespace
