// The sample level's scripts in a small level loaded from files, with the real script engine and the
// engine's and the game's script interfaces: two guards on their patrols (game actors that die
// through the actor's death entry, the one the actor interface's "Die" takes), a stand-in hero
// published as the player, the exit box, the level's locale and the script's object as the level
// writer adds it. Player 1's HUD notes the notices; a stand-in for the level's end window notes the
// messages it receives.
#include "tools/samplescene/common/samplelevelscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/levelobjectscene.h"
#include "tests/lwbackground/lwactortestsupport.h"
#include "tests/lwbackground/samplecontenttestsupport.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/localewriter.h"

namespace {

using S = SampleLevelScript;
using Strings = std::vector<std::string>;

constexpr ZVec3 ExitAt{1000.0f, 0.0f, 0.0f};
constexpr ZVec3 ExitHalf{100.0f, 100.0f, 100.0f};
constexpr ZVec3 HeroStart{0.0f, 0.0f, 0.0f};
constexpr const char* HeroName = "Hero";
constexpr ZTime FrameTicks = 1024 / 32;
// Far apart, so that no guard reaches a marker unless the test puts it there.
const std::pair<const char*, ZVec3> Markers[] = {{S::GuardAMarker1, {-3000.0f, 0.0f, 0.0f}},
                                                 {S::GuardAMarker2, {-3000.0f, 0.0f, 3000.0f}},
                                                 {S::GuardBMarker1, {3000.0f, 0.0f, -3000.0f}},
                                                 {S::GuardBMarker2, {3000.0f, 0.0f, 3000.0f}}};

class SampleLevelScriptTest : public LevelObjectSceneTest {
 protected:
  SampleLevelScriptTest() { system->EnableScriptDebugPrint(); }
  void SetUp() override {
    ASSERT_TRUE(S::Write(dir.path()));
    ASSERT_TRUE(SampleGuardScript::Write(dir.path()));
    LoadLevel(Level());
    ASSERT_NE(Find(S::ObjectName), nullptr) << log.text();
    database->GetSceneCom()->SetLongTyped("VanguardGround", s32(Ref(Find(HeroName))), COMTYPE_GEOMREF);
  }
  ~SampleLevelScriptTest() override {
    // The scene's scripts end while the script engine and the interfaces they hold are still there.
    database->UnloadScene();
  }

  // The guards with their markers and patrols, the exit box, the stand-in hero and the script's
  // object, with the level's locale.
  static SceneWriter Level() {
    SceneWriter scene = SceneWithMessages({});
    LocaleNode locale;
    S::AddLocale(locale);
    scene.SetPart("loc", locale.Bytes());
    AddLevelController(scene);
    ActorProperties enemy;
    enemy.team = 2;
    std::vector<int> guards;
    for (const char* name : {S::GuardA, S::GuardB}) {
      guards.push_back(scene.Add(name, RecordingActor::TypeId));
      scene[guards.back()].properties = ActorBlock(enemy);
    }
    std::vector<int> markers;
    for (const auto& [name, position] : Markers) {
      markers.push_back(scene.Add(name, TestTypeStdObj));
      scene[markers.back()].position = position;
    }
    const int box = scene.Add(S::ExitBox, ZBoxPrimitive::TypeId);
    scene[box].position = ExitAt;
    scene[box].properties = SceneWriter::Block([](DBLKWriter& w) {
      for (float half : {ExitHalf.x, ExitHalf.y, ExitHalf.z}) w.WriteFloat(half);
      w.WriteGroup();
    });
    scene[scene.Add(HeroName, TestTypeStdObj)].position = HeroStart;
    const int window = scene.Add(S::EndWindow, GEOMTYPE_ZGROUP);
    scene[window].routines = {{"LevelMessageRecorder", 0.0f}};
    scene[window].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteGroup();
    });
    const int script = S::Add(scene);
    S::Finish(scene, script, guards[0], guards[1], box, window);
    SampleGuardScript::Finish(scene, guards[0], markers[0], markers[1]);
    SampleGuardScript::Finish(scene, guards[1], markers[2], markers[3]);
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
  // Where the guard's walk ends; nothing while it walks nowhere.
  std::optional<ZVec3> WalkGoal(const char* name) {
    auto* guard = dynamic_cast<ZActor*>(Find(name));
    const ZPfPath* path = guard ? guard->GetPath() : nullptr;
    if (!path || path->count < 1) return std::nullopt;
    return path->vertices[path->count - 1].position;
  }
  static void ExpectGoal(const std::optional<ZVec3>& goal, const ZVec3& expected) {
    ASSERT_TRUE(goal.has_value());
    EXPECT_NEAR(goal->x, expected.x, 1.0f);
    EXPECT_NEAR(goal->z, expected.z, 1.0f);
  }
  // The guard put at the position as the game moves a character, its target entry with it.
  void PlaceGuard(const char* name, const ZVec3& position) {
    auto* guard = dynamic_cast<ZActor*>(Find(name));
    ASSERT_NE(guard, nullptr) << name;
    ZMat3 mat;
    mat.SetIdentity();
    guard->SetTransform(mat, position);
  }
  void MoveHero(const ZVec3& position) { Find(HeroName)->GetNode()->SetPos(position); }
  // How often the end window was asked to open.
  int EndWindowOpenings() {
    auto* recorder =
        dynamic_cast<LevelMessageRecorder*>(Find(S::EndWindow)->FindEvent("LevelMessageRecorder"));
    if (!recorder) return -1;
    return int(std::count(recorder->received.begin(), recorder->received.end(), "MSG_OPENWINDOW 0"));
  }

  SampleScriptEngine scripts;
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
  EXPECT_EQ(EndWindowOpenings(), 0);
  EXPECT_NE(Find(S::ObjectName), nullptr);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(SampleLevelScriptTest, BothGuardsDownThenTheExitMeetsTheObjectiveOnceAndOpensTheEndWindow) {
  RunFor(1);
  Kill(S::GuardA);
  Kill(S::GuardB);
  RunFor(1);
  EXPECT_EQ(hud.notices, (Strings{S::ObjectiveTextEn, S::GuardsDownTextEn})) << log.text();
  // Outside the box, and on its edge's outer side, the objective waits.
  MoveHero(ExitAt + ZVec3{ExitHalf.x + 30.0f, 0.0f, 0.0f});
  RunFor(2);
  EXPECT_FALSE(log.Contains(S::ObjectiveMetText));
  EXPECT_EQ(EndWindowOpenings(), 0);

  MoveHero(ExitAt + ZVec3{ExitHalf.x - 30.0f, 0.0f, 0.0f});
  RunFor(1);
  EXPECT_EQ(hud.notices, (Strings{S::ObjectiveTextEn, S::GuardsDownTextEn, S::MetTextEn})) << log.text();
  EXPECT_TRUE(log.Contains(std::string("] : ") + S::ObjectiveMetText)) << log.text();
  // The end window opens once the last notices have been read (it would hide them), and once; its
  // button leads on (the level stays until then).
  RunFor(S::EndWindowDelay - 1.5f);
  EXPECT_EQ(EndWindowOpenings(), 0);
  RunFor(2);
  EXPECT_EQ(EndWindowOpenings(), 1) << log.text();
  EXPECT_NE(Find(S::ObjectName), nullptr);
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
  RunFor(S::EndWindowDelay);
  EXPECT_EQ(EndWindowOpenings(), 1) << log.text();
}

TEST_F(SampleLevelScriptTest, AGameSavedBetweenTheStagesGoesOnWhereItWasAfterTheLoad) {
  RunFor(1);
  Kill(S::GuardA);
  RunFor(1);
  m_time += FrameTicks;
  SaveAndRestore(m_time);
  // The restored scene's game data takes the test's HUD again.
  ZLWGameData::Get()->SetGameOSD(0, &hud);
  ASSERT_TRUE(dynamic_cast<ZActor*>(Find(S::GuardA))->IsDead());
  MoveHero(ExitAt);
  RunFor(1);
  EXPECT_FALSE(log.Contains(S::ObjectiveMetText));
  Kill(S::GuardB);
  RunFor(1);
  // The objective was not shown again by the load.
  EXPECT_EQ(hud.notices, (Strings{S::ObjectiveTextEn, S::GuardsDownTextEn, S::MetTextEn})) << log.text();
  RunFor(S::EndWindowDelay);
  EXPECT_EQ(EndWindowOpenings(), 1) << log.text();
}

TEST_F(SampleLevelScriptTest, AGuardWalksToAndFroBetweenItsMarkersUntilItDies) {
  const ZVec3 first = Markers[0].second, second = Markers[1].second;
  RunFor(1);
  ExpectGoal(WalkGoal(S::GuardA), first);
  ExpectGoal(WalkGoal(S::GuardB), Markers[2].second);

  // Arrived, the guard heads for the other marker, and back again.
  PlaceGuard(S::GuardA, first);
  RunFor(1);
  ExpectGoal(WalkGoal(S::GuardA), second);
  PlaceGuard(S::GuardA, second + ZVec3{SampleGuardScript::ArriveDistance - 10.0f, 0.0f, 0.0f});
  RunFor(1);
  ExpectGoal(WalkGoal(S::GuardA), first);

  // A walk that does not arrive gives way to the other marker (the guard stands far from both, so
  // the next look does not find it arrived).
  PlaceGuard(S::GuardA, (first + second) * 0.5f);
  RunFor(SampleGuardScript::MaxLooks * SampleGuardScript::LookInterval + 1.0f);
  ExpectGoal(WalkGoal(S::GuardA), second);

  // A dead guard walks nowhere any more.
  Kill(S::GuardA);
  PlaceGuard(S::GuardA, second);
  RunFor(2);
  EXPECT_FALSE(WalkGoal(S::GuardA).has_value());
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

// Every notice fits the screen of a window 320 pixels wide in the display's font: its notice box
// starts 183 pixels from the left and draws the letters at their advance.
TEST(SampleLevelNotices, EveryNoticeFitsBesideTheNoticeBoxIn320Pixels) {
  constexpr int NoticeBoxLeft = 183, ScreenWidth = 320;
  const std::vector<FontGlyph> glyphs = SmallBitmapFont::Glyphs(0);
  for (const char* text : {S::ObjectiveTextEn, S::GuardsDownTextEn, S::MetTextEn}) {
    int width = 0;
    for (const char* c = text; *c; ++c) width += glyphs[size_t(*c - ' ')].advance;
    EXPECT_LE(NoticeBoxLeft + width, ScreenWidth) << text;
  }
}

}  // namespace
