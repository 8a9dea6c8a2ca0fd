// The flak in a loaded scene: a flak box inside a room, an explosion template, an Explode geom that
// notes its trigger, a character who walks into the trigger, and the level controller's mission
// variables.
#include "LWBackground/zlwflak.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/ztime.h"
#include "tests/lwbackground/damagetestsupport.h"
#include "tests/lwbackground/levelobjectscene.h"

namespace {

// Steps a flak through a small loaded level and checks when it fires, where the shot lands and
// what its saved state restores. Each test describes its level in a FlakSetup, LoadFlak turns that
// into a scene, and whole frames of 1/16 s follow, so that elapsed time adds up exactly in a
// float. Shots are counted from the explode messages heard, and the impact is read from the
// position of Boom. Random draws are queued before the frames that use them, which lets the
// expected points be worked out by hand.
struct FlakSetup {
  bool withTemplate = true;
  bool withController = true;
  float minInterval = 2.0f;
  float randomInterval = 0.0f;
  std::array<const char*, ZLWFlak::MissionVars> vars{"", "", "", ""};
};

class FlakTest : public LevelObjectSceneTest {
 protected:
  void LoadFlak(const FlakSetup& setup = {}) {
    SceneWriter scene = SceneWithMessages({"CheckInsideEnter", "EXPLODE_Explode", "MSG_InstantDeath"});
    if (setup.withController) AddLevelController(scene);
    scene.Add("Yard", TestTypeRoom);
    const int flak = scene.Add("Flak", TestTypeStdObj);
    const int blast = scene.Add("Blast", TestTypeStdObj);
    const int explode = scene.Add("Boom", TestTypeStdObj);
    scene[explode].routines = {{"DamageLog", 0.0f}};
    const int victim = scene.Add("Victim", RecordingActor::TypeId);
    scene[victim].position = {30.0f, 0.0f, -40.0f};
    scene[victim].properties = ActorBlock({.team = 0});
    scene[victim].routines = {{"DamageLog", 0.0f}};
    // A geom reference is the scene index plus one, because 0 stands for no object; a setup
    // without a template therefore writes 0.
    const u32 explodeRef = u32(explode + 1), templateRef = setup.withTemplate ? u32(blast + 1) : 0u;
    scene[flak].routines = {{"ZLWFlak", 0.0f}};
    scene[flak].properties = SceneWriter::Block([=](DBLKWriter& w) {
      w.WriteGeomRef(explodeRef);
      w.WriteGeomRef(templateRef);
      w.WriteFloat(setup.minInterval);
      w.WriteFloat(setup.randomInterval);
      w.WriteBool(false);
      for (const char* name : setup.vars) w.WriteString(name);
      w.WriteGroup();
    });
    LoadLevel(scene);
    Find("Yard")->GetNode()->SetBox({0.0f, 0.0f, 0.0f}, {1000.0f, 1000.0f, 1000.0f});
    // The second vector is the half size: a draw d lands at (2d - 1) times it, so 0.75 on the x
    // axis gives 0.5 * 100 = 50.
    Find("Flak")->GetNode()->SetBox({0.0f, 0.0f, 0.0f}, {100.0f, 10.0f, 200.0f});
    g_heard.clear();
  }
  ZLWFlak* Flak() { return RoutineOf<ZLWFlak>("Flak", "ZLWFlak"); }
  // One frame of 1/16 s.
  void Frame() {
    // The old time must be handed over before now advances, so that previous and current time
    // differ by the same 64 ticks as the delta.
    system->SetPreviousEngineTime(now);
    now += 64;
    system->SetEngineTime(now);
    system->SetTimeDelta(ZTimeToSeconds(64));
    database->Frame(1);
    system->ClearBusyFlag();
  }
  void Frames(int count) {
    for (int i = 0; i < count; i++) Frame();
  }
  size_t Shots() { return HeardOf("EXPLODE_Explode").size(); }
  ZVec3 ImpactPoint() {
    ZMat3 mat;
    ZVec3 pos;
    Find("Boom")->GetWorldMatPos(&mat, &pos);
    return pos;
  }
  ZTime now = 0;
};

TEST_F(FlakTest, AFixedIntervalFiresOnceTheTimeSinceTheLastShotPassesIt) {
  LoadFlak();
  EXPECT_EQ(Flak()->GetInterval(), 2.0f);
  for (int round = 1; round <= 3; round++) {
    // 32 frames make exactly 2 s: not yet above the interval.
    Frames(32);
    EXPECT_EQ(Shots(), size_t(round - 1));
    // The 33rd frame brings the time to 2.0625 s. The shot resets it to 0, so each round needs the
    // same 33 frames.
    Frame();
    EXPECT_EQ(Shots(), size_t(round));
    EXPECT_EQ(Flak()->GetSinceShot(), 0.0f);
  }
}

TEST_F(FlakTest, ARandomShotFallsAtADrawnPointOfTheBoxAndDrawsTheNextInterval) {
  LoadFlak({.randomInterval = 4.0f});
  const float first = Flak()->GetInterval();
  EXPECT_GE(first, 2.0f);
  EXPECT_LT(first, 6.0f);
  // x, y and z of the point, then the next interval's draw.
  system->Push({0.75f, 0.25f, 0.5f, 0.5f});
  int frames = 0;
  while (Shots() == 0 && frames < 200) Frame(), frames++;
  ASSERT_EQ(Shots(), 1u);
  // Half sizes 100, 10 and 200 times 0.5, -0.5 and 0 give this point.
  EXPECT_EQ(ImpactPoint(), (ZVec3{50.0f, -5.0f, 0.0f}));
  // The fourth draw sets the interval: 2 + 0.5 * 4 = 4.
  EXPECT_EQ(Flak()->GetInterval(), 4.0f);
  EXPECT_GT(float(frames) / 16.0f, first);
}

TEST_F(FlakTest, AnEnteredCharacterIsTheNextImpactOnlyAndDiesOnce) {
  LoadFlak();
  Send(Find("Flak"), "CheckInsideEnter", Ref(Find("Victim")));
  EXPECT_EQ(Flak()->GetTarget(), Ref(Find("Victim")));
  Frames(33);
  ASSERT_EQ(Shots(), 1u);
  EXPECT_EQ(ImpactPoint(), (ZVec3{30.0f, 0.0f, -40.0f}));
  EXPECT_EQ(HeardOf("MSG_InstantDeath").size(), 1u);
  // A target serves one shot; were it kept, the next shot would hit the same spot again instead of
  // a drawn point.
  EXPECT_EQ(Flak()->GetTarget(), 0u);
  // The next shot draws x, y and z again: the far end of the box.
  system->Push({0.75f, 0.25f, 1.0f, 0.0f});
  Frames(33);
  ASSERT_EQ(Shots(), 2u);
  EXPECT_EQ(ImpactPoint(), (ZVec3{50.0f, -5.0f, 200.0f}));
  EXPECT_EQ(HeardOf("MSG_InstantDeath").size(), 1u);
}

TEST_F(FlakTest, WithoutATemplateItWarnsEachFrameAndNeverFires) {
  // With a minimum of 0 a shot is due in each frame, so three frames must give three warnings.
  LoadFlak({.withTemplate = false, .minInterval = 0.0f});
  log.Clear();
  Frames(3);
  EXPECT_EQ(Shots(), 0u);
  size_t warnings = 0;
  for (size_t at = log.text().find("WARNING: ZLWFlak missing explosion parameter!"); at != std::string::npos;
       at = log.text().find("WARNING: ZLWFlak missing explosion parameter!", at + 1))
    warnings++;
  EXPECT_EQ(warnings, 3u);
}

TEST_F(FlakTest, WithoutALevelControllerItLogsAndStaysOn) {
  LoadFlak({.withController = false, .vars = {"A", "B", "C", "D"}});
  EXPECT_TRUE(log.Contains("ZLWFlak: No LevelController found. Flak is unconditionally on"));
  EXPECT_FALSE(Flak()->IsSwitchedOff());
  Frames(33);
  EXPECT_EQ(Shots(), 1u);
}

struct VarsCase {
  const char* label;
  std::array<const char*, ZLWFlak::MissionVars> vars;
  int set;  // how many of the names are set to 1
  bool off;
};

class FlakMissionVarsTest : public FlakTest, public ::testing::WithParamInterface<VarsCase> {};

TEST_P(FlakMissionVarsTest, OnlyFourSetVariablesSwitchItOff) {
  const VarsCase& c = GetParam();
  LoadFlak({.vars = c.vars});
  for (int i = 0; i < c.set; i++) SetMissionVar(c.vars[size_t(i)], 1);
  // The variables are set after the level has loaded, so OnStart is called again to make the flak
  // look at them.
  Flak()->OnStart();
  EXPECT_EQ(Flak()->IsSwitchedOff(), c.off);
  Frames(33);
  EXPECT_EQ(Shots(), c.off ? 0u : 1u);
}

// An empty name counts as not set, so three set variables and one empty name leave the flak on.
// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Flak, FlakMissionVarsTest,
    ::testing::Values(
        VarsCase{"FourSet", {"C08E_Flag1", "C08E_Flag2", "C08E_Flag3", "C08E_Flag4"}, 4, true},
        VarsCase{"ThreeSetOneEmpty", {"C08E_Flag1", "C08E_Flag2", "C08E_Flag3", ""}, 3, false},
        VarsCase{"ThreeOfFourSet", {"C08E_Flag1", "C08E_Flag2", "C08E_Flag3", "C08E_Flag4"}, 3, false},
        VarsCase{"NoNames", {"", "", "", ""}, 0, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FlakTest, ItsStateSavesLoadsAndSavesTheSameBytes) {
  LoadFlak();
  Send(Find("Flak"), "CheckInsideEnter", Ref(Find("Victim")));
  Frames(5);
  ExpectSaveLoadSaveSame(Flak());
  const std::vector<u8> saved = SavedState(Flak());
  ASSERT_EQ(saved.size(), 12u);
  // Together with the 5 frames before the save these reach a shot at the 28th frame, which clears
  // the target. Finding Victim again below therefore shows that the load put it back.
  Frames(33);
  ASSERT_TRUE(LoadState(Flak(), saved));
  EXPECT_EQ(Flak()->GetTarget(), Ref(Find("Victim")));
  EXPECT_EQ(Flak()->GetSinceShot(), 5.0f / 16.0f);
}

}  // namespace
