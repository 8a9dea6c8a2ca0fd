// Search lights in a loaded scene: a tower holding the spot light "SL_07" (shining along +z, its forward
// axis) and its housing, the light list with the group routine, an intruder of the player's side, a wall the
// scene's line query meets, guards and operators that join through their adders, and a sound
// module whose sounds always start. Time is the scene's clock, stepped frame by frame.
#include "LWBackground/zlwsearchlightgroup.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwsearchlightaddactors.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/zmat3.h"
#include "tests/lwbackground/covertestsupport.h"
#include "tests/lwbackground/damagetestsupport.h"
#include "tests/lwbackground/levelobjectscene.h"
#include "tools/scenewriter/primbufferwriter.h"

// Notes the floats "Msg_SetVisDistMultiplier" carries.
class VisDistLog : public ZRoutineBase {
 public:
  // Matches on the registered name, not a number, because the message id is looked up at run time.
  // The comparison is exact and in lower case, so it relies on the database giving names in lower
  // case. A message without a name or without a float payload is ignored.
  int OnMessage(u16 message, uword data) override {
    const char* name = EngineDataBase()->GetMessageName(message);
    const float* value = ZMsgRecord<float>::From(data);
    if (name && std::string(name) == "msg_setvisdistmultiplier" && value) values.push_back(*value);
    return 0;
  }
  // Static because the scene creates the routine and the tests read the values without holding the
  // instance. The values therefore outlive a test, and LoadSwitch clears them before each load.
  static std::vector<float> values;
};
std::vector<float> VisDistLog::values;
ZROUT_CLASSINFO(VisDistLog, "VisDistLog", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

constexpr u32 ListTypeId = 0x800001A;  // ZLIST
constexpr float FallOff = 0.5f;
constexpr float FarRange = 2000.0f;
// The height of 100 counts in the angles and distances. BehindWall is about 0.1 rad off the axis
// and 1005 away.
const ZVec3 LightAt{0.0f, 100.0f, 0.0f};
// In the cone and in range: behind the wall, and beside it in the open.
const ZVec3 BehindWall{0.0f, 0.0f, 1000.0f};
// Seen from LightAt, this point is about 316 off the axis at a depth of 1000, so roughly 0.31 rad
// and 1049 away. That is inside the fall-off of 0.5 and the range of 2000. Moving it outwards soon
// takes it out of the cone: x = 600 would give about 0.55 rad.
const ZVec3 InTheOpen{300.0f, 0.0f, 1000.0f};
// Out of the cone: behind the light.
const ZVec3 OutOfCone{0.0f, 0.0f, -1000.0f};

// Every sound starts: the offsets are the test's own, no bank's.
class AlarmSound : public LevelObjectSound {
 public:
  // Keeps the id of each sound asked for, so a test can count the alarms started as well as ask
  // whether one is still playing.
  u32 CreatePositionalSoundObject(ZGEOM* geom, u32 sound, const ZVec3* direction,
                                  const ZVec3& position) override {
    const u32 id = LevelObjectSound::CreatePositionalSoundObject(geom, sound, direction, position);
    started.push_back(id);
    return id;
  }
  // Accepting the record and marking it queued lets a sound object live on without sample data,
  // which is what AlarmPlaying depends on.
  bool Addnewplaybuffer(ZSoundObject* record) override {
    record->state = SOUNDSTATE_QUEUED;
    return true;
  }
  std::vector<u32> started;
};

std::vector<u8> LightBlock() {
  return SceneWriter::Block([](DBLKWriter& w) {
    for (s32 value : {0, 0, 1}) w.WriteLong(value);
    w.WriteGroup();
  });
}

// The defaults give one manned-by-nobody light with its housing and an intruder who can be seen.
// Tests override single fields with designated initializers, which must follow the order of
// declaration here.
struct LightSetup {
  s32 intruderTeam = 0;
  // Must not be empty, as LoadLights takes the first light as the one the guards join. Tests that
  // call AddOperator also need "SL_07" among the names.
  std::vector<std::string> lights{"SL_07"};
  bool withHousing = true;
  bool withOperator = false;
  float alarmTime = 2.0f;
};

class SearchLightTest : public LevelObjectSceneTest {
 protected:
  // The system holds a pointer to the member "alarm". This body runs before the members are
  // destroyed, so the pointer is cleared while the object still exists.
  ~SearchLightTest() override { system->InstallSound(nullptr); }

  // Builds the scene, loads it, and only then installs what needs loaded geoms or should not hear
  // the loading: the operator, the sound module, the wall and the message records. No frame has
  // run on return, so the first call of Frame is the first update a test sees.
  void LoadLights(const LightSetup& setup = {}) {
    SceneWriter scene = SceneWithMessages({});
    AddLevelController(scene);
    const int intruder = scene.Add("Intruder", RecordingActor::TypeId);
    scene[intruder].position = InTheOpen;
    scene[intruder].properties = ActorBlock({.team = setup.intruderTeam});
    const int tower = scene.Add("Tower", TestTypeGroup);
    scene[tower].properties = SceneWriter::Block([](DBLKWriter& w) { w.WriteGroup(); });
    PrimBufferWriter prims;
    ZLightRecord spot;
    spot.colour = 0xFFFFFFFF;
    spot.multiplier = 1.0f;
    spot.farRange = FarRange;
    spot.fallOff = FallOff;
    spot.hotSpot = FallOff / 2.0f;
    const u32 primitive = prims.Light(LIGHTKIND_SPOT, spot);
    std::vector<u32> lightRefs;
    for (const std::string& name : setup.lights) {
      const int light = scene.Add(name, GEOMTYPE_ZSPOTLIGHT, tower);
      scene[light].primitive = primitive;
      scene[light].position = LightAt;
      scene[light].properties = LightBlock();
      scene[light].routines = {{"MessageLog", 0.0f}};
      // References in the scene data are the geom's index plus one, so the geom at index 0 has
      // reference 1.
      lightRefs.push_back(u32(light + 1));
    }
    // The housing keeps the number 07 whatever the lights are called. The housing cases rely on
    // this to get a light whose number does not match.
    if (setup.withHousing)
      scene[scene.Add("SL_07_Housing", TestTypeStdObj, tower)].routines = {{"MessageLog", 0.0f}};
    scene.SetPart("prm", prims.Part());
    const int list = scene.Add("Lights", ListTypeId);
    scene[list].routines = {{"ZLIST_ZLWSearchLightGroup", 0.0f}};
    scene[list].properties = SceneWriter::Block([&](DBLKWriter& w) {
      WriteRefTab(w, lightRefs);
      w.WriteGroup();
      w.WriteFloat(1.0f);
      w.WriteLong(0x51);  // the alarm sound
      w.WriteFloat(setup.alarmTime);
      w.WriteGroup();
    });
    // Two guards and a crate, each guard in the open where no light looks.
    const int guards = scene.Add("Guards", TestTypeGroup);
    // With several lights, the guards join the first one only. The others get no guards.
    const u32 firstLight = lightRefs.front();
    scene[guards].routines = {{"ZGEOM_ZLWSearchLightAddActors", 0.0f}};
    scene[guards].properties = AdderBlock(firstLight, false, true);
    for (const char* name : {"Guard1", "Guard2"}) {
      const int guard = scene.Add(name, RecordingActor::TypeId, guards);
      scene[guard].position = OutOfCone;
      scene[guard].properties = ActorBlock({.team = 1});
    }
    // Sits in the guards' group without being an actor, so a guard count of two also shows that
    // the adder passes over other geoms.
    scene.Add("Crate", TestTypeStdObj, guards);
    // Present in each scene but outside the "Guards" group. It becomes an operator only through
    // AddOperator.
    const int operatorIndex = scene.Add("Operator", RecordingActor::TypeId);
    scene[operatorIndex].position = OutOfCone;
    scene[operatorIndex].properties = ActorBlock({.team = 1});
    scene.Add("Wall", TestTypeStdObj);
    LoadLevel(scene);
    if (setup.withOperator) AddOperator(Find("Operator"));
    system->InstallSound(&alarm);
    auto* collision = new WallCollision();
    // The box spans x from -50 to 50 and z from 500 to 600. The line from the light to BehindWall
    // runs at x = 0 and hits it. The line to InTheOpen has reached x = 150 at z = 500 and passes
    // beside it.
    collision->walls.push_back(
        {Find("Wall")->GetNode(), {-50.0f, -1000.0f, 500.0f}, {50.0f, 1000.0f, 600.0f}});
    renderer->SetCollisionObject(collision);
    for (const char* name : {"Guard1", "Guard2"})
      Actor(name)->received.Copy<ScriptEventRecord>("ScriptEvent");
    // Throws away what the logs heard during loading, so the first AnimCalls of a test reports the
    // updates alone.
    TakeCalls();
  }
  // "operators" chooses which table the actors join: false makes them guards, true operators.
  // "groupSection" writes the section a group geom's own properties take up first, as the tower's
  // block does, and must be true when the adder sits on a group.
  static std::vector<u8> AdderBlock(u32 spot, bool operators, bool groupSection) {
    return SceneWriter::Block([=](DBLKWriter& w) {
      if (groupSection) w.WriteGroup();
      w.WriteGeomRef(spot);
      w.WriteLong(operators ? 1 : 0);
      w.WriteGroup();
    });
  }
  // Names a single actor where the message also takes a group. The light is fixed, so the loaded
  // scene must hold "Tower\SL_07".
  void AddOperator(ZGEOM* actor) { SendActors("AddOperatorsToSL", {Ref(Find("Tower\\SL_07")), Ref(actor)}); }
  // Takes the references by value, so the record can point at the local copy, which lives until
  // Send has returned.
  void SendActors(const char* message, SearchLightActors actors) {
    ZMsgRecord<SearchLightActors> record(&actors);
    Send(Find("Lights"), message, record.Data());
  }
  // Looks the routine up at each call and does not cache it, so the tests can go on using Group
  // and Light after a saved game was restored.
  ZLWSearchLightGroup* Group() { return RoutineOf<ZLWSearchLightGroup>("Lights", "ZLWSearchLightGroup"); }
  SearchLightRecord* Light(int index = 0) { return Group()->GetLight(index); }
  // Tries the name at the top of the scene first, then inside "Guards". A geom that is missing or
  // of another type comes out of the cast as null, and the result is null when both tries fail.
  RecordingActor* Actor(const char* name) {
    auto* actor = dynamic_cast<RecordingActor*>(Find(name));
    if (!actor) actor = dynamic_cast<RecordingActor*>(Find((std::string("Guards\\") + name).c_str()));
    return actor;
  }
  void Place(const char* name, const ZVec3& at) {
    ZMat3 mat;
    mat.SetIdentity();
    Actor(name)->SetTransform(mat, at);  // as the game moves a character, its target entry with it
  }
  // One frame of 1/16 s.
  void Frame() {
    // The old time is stored before "now" moves on, so previous time, current time and delta
    // agree. A second is 1024 ticks, so 64 ticks are 1/16 s and 32 frames make the default alarm
    // time of 2 s.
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
  // The records add up over the test and are not emptied by reading. A count that stays at 1
  // therefore means that no further alarm reached this guard.
  std::vector<RecordedMessage> Sightings(const char* guard) {
    return Actor(guard)->received.Named("ScriptEvent");
  }
  // What the light and its housing were told since the last call: "StopAnim" and "ContinueAnim".
  std::vector<std::string> AnimCalls() {
    std::vector<std::string> calls;
    // Empties the whole call log, not just the animation calls. The search is for lower case
    // "anim", so it depends on the log holding message names in lower case.
    for (const std::string& call : TakeCalls())
      if (call.find("anim") != std::string::npos) calls.push_back(call);
    return calls;
  }
  // Checks the id and the sound object, since a stopped sound could leave a stale id behind. Looks
  // at the first light only.
  bool AlarmPlaying() {
    return Light()->alarmSound != 0 && alarm.GetSoundObject(Light()->alarmSound) != nullptr;
  }

  AlarmSound alarm;
  ZTime now = 0;
};

TEST_F(SearchLightTest, TheLightFindsItsHousingByNameAndBothStartStill) {
  LoadLights();
  ASSERT_EQ(Group()->GetLightCount(), 1) << log.text();
  SearchLightRecord* light = Light();
  EXPECT_EQ(light->light, Ref(Find("Tower\\SL_07")));
  ASSERT_EQ(light->animated->GetCount(), 2);
  // The order matters: the housing comes before the light, and the tests of the animation calls
  // expect messages in that same order.
  EXPECT_EQ(u32(light->animated->GetAt(0)), Ref(Find("Tower\\SL_07_Housing")));
  EXPECT_EQ(u32(light->animated->GetAt(1)), Ref(Find("Tower\\SL_07")));
  EXPECT_NEAR(light->coneAngle, FallOff, 1e-6f);
  EXPECT_EQ(light->range, FarRange);
  EXPECT_FALSE(light->sweeping);
  s32 published = 0;
  database->GetSceneCom()->GetLongValue(ZLWSearchLightGroup::PublishedName, &published);
  EXPECT_EQ(u32(published), Ref(Find("Lights")));
}

struct HousingCase {
  const char* label;
  const char* light;
  bool withHousing;
  // The expected result: true means two animated geoms and no log line, false means the light
  // alone and a logged message.
  bool found;
};

class SearchLightHousingTest : public SearchLightTest, public ::testing::WithParamInterface<HousingCase> {};

TEST_P(SearchLightHousingTest, AMissingHousingIsLoggedAndTheLightAloneIsAnimated) {
  const HousingCase& c = GetParam();
  LoadLights({.lights = {c.light}, .withHousing = c.withHousing});
  ASSERT_EQ(Group()->GetLightCount(), 1) << log.text();
  EXPECT_EQ(Light()->animated->GetCount(), c.found ? 2 : 1);
  EXPECT_EQ(log.Contains("ZLWSearchLightGroup::PutAnimatedGeomsIntoList, Could not find SL_XX_Housing"),
            !c.found);
}

// "SL_07_Beam" finds "SL_07_Housing" although what follows the number differs. "SL_0" is a prefix
// of the housing's name and must still not match, so a plain prefix search would fail here.
INSTANTIATE_TEST_SUITE_P(SearchLight, SearchLightHousingTest,
                         ::testing::Values(HousingCase{"SameNumber", "SL_07_Beam", true, true},
                                           HousingCase{"OtherNumber", "SL_08", true, false},
                                           HousingCase{"NoHousing", "SL_07", false, false},
                                           HousingCase{"ShortName", "SL_0", true, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SearchLightTest, AnIntruderInTheOpenStopsTheSweepSoundsTheAlarmAndTellsTheGuards) {
  LoadLights();
  Frame();
  // Nothing was seen before this update: the light sweeps, then sees the intruder.
  EXPECT_EQ(AnimCalls(), (std::vector<std::string>{Heard("SL_07_Housing", "ContinueAnim", 0),
                                                   Heard("SL_07", "ContinueAnim", 0)}));
  ASSERT_EQ(Light()->targets->GetCount(), 1);
  EXPECT_EQ(u32(Light()->targets->GetAt(0)), Ref(Find("Intruder")));
  ASSERT_EQ(alarm.started.size(), 1u);
  EXPECT_TRUE(AlarmPlaying());
  for (const char* guard : {"Guard1", "Guard2"}) {
    const std::vector<RecordedMessage> seen = Sightings(guard);
    ASSERT_EQ(seen.size(), 1u) << guard;
    const auto record = seen[0].As<ScriptEventRecord>();
    EXPECT_STREQ(reinterpret_cast<const char*>(record.words[0]), "Msg_EnemySeenHere");
    // The position travels as raw float bits in integer words. Each word is cut to 32 bits because
    // bit_cast needs equal sizes, and exact equality holds because nothing is converted on the
    // way.
    EXPECT_EQ(std::bit_cast<float>(u32(record.words[1])), InTheOpen.x);
    EXPECT_EQ(std::bit_cast<float>(u32(record.words[2])), InTheOpen.y);
    EXPECT_EQ(std::bit_cast<float>(u32(record.words[3])), InTheOpen.z);
  }
  // The stop comes one update after the sighting, because the choice between sweeping and standing
  // still is made from the seen table before the light looks again. An intruder who stays in view
  // raises no second alarm.
  Frame();
  EXPECT_EQ(AnimCalls(),
            (std::vector<std::string>{Heard("SL_07_Housing", "StopAnim", 0), Heard("SL_07", "StopAnim", 0)}));
  EXPECT_EQ(Sightings("Guard1").size(), 1u);
}

TEST_F(SearchLightTest, ACharacterBehindTheWallIsNotSeen) {
  LoadLights();
  Place("Intruder", BehindWall);
  Frames(3);
  EXPECT_EQ(Light()->targets->GetCount(), 0);
  EXPECT_TRUE(Sightings("Guard1").empty());
  EXPECT_TRUE(alarm.started.empty());
  EXPECT_TRUE(Light()->sweeping);
}

// In ticks: the alarm is raised at 64, the second sighting at 192 is only 128 later, and the last
// one at 2304 is 2240 later, past the 2048 of the alarm time.
TEST_F(SearchLightTest, TheAlarmIsRaisedAtMostOncePerAlarmTime) {
  LoadLights();
  Frame();
  ASSERT_EQ(Sightings("Guard1").size(), 1u);
  // Out of sight and back within the alarm time: seen again, but no new alarm.
  Place("Intruder", BehindWall);
  Frame();
  EXPECT_EQ(Light()->targets->GetCount(), 0);
  Place("Intruder", InTheOpen);
  Frame();
  EXPECT_EQ(Light()->targets->GetCount(), 1);
  EXPECT_EQ(Sightings("Guard1").size(), 1u);
  // Once the alarm time has passed since the alarm, the next sighting raises another.
  Place("Intruder", BehindWall);
  Frames(32);
  Place("Intruder", InTheOpen);
  Frame();
  EXPECT_EQ(Sightings("Guard1").size(), 2u);
}

// In ticks: the intruder is lost in the update at 128, which still counts as a sighting. After 32
// frames the clock shows 2112, so 1984 have passed and the sound plays on. Two frames later it is
// 2112 against 2048. The frame in between lands exactly on the limit and is not tested.
TEST_F(SearchLightTest, TheAlarmSoundStopsOnceNothingWasSeenForTheAlarmTime) {
  LoadLights();
  Frame();
  ASSERT_TRUE(AlarmPlaying());
  Place("Intruder", BehindWall);
  // The update that loses the intruder still counts as seeing him: 2 s from there.
  Frames(32);
  EXPECT_TRUE(AlarmPlaying());
  Frames(2);
  EXPECT_FALSE(AlarmPlaying());
  EXPECT_EQ(Light()->alarmSound, 0u);
}

class SearchLightTeamTest : public SearchLightTest, public ::testing::WithParamInterface<s32> {};

// The intruder stands where team 0 is seen at the first update, so the team is the only thing that
// can keep him out of the table.
TEST_P(SearchLightTeamTest, CharactersOfOtherTeamsAreNeverSeen) {
  LoadLights({.intruderTeam = GetParam()});
  Frames(3);
  EXPECT_EQ(Light()->targets->GetCount(), 0);
  EXPECT_TRUE(Sightings("Guard1").empty());
}

INSTANTIATE_TEST_SUITE_P(SearchLight, SearchLightTeamTest, ::testing::Values(1, 2, 3, 6));

TEST_F(SearchLightTest, ADeadCharacterIsDroppedFromTheSeenTable) {
  LoadLights();
  Frame();
  ASSERT_EQ(Light()->targets->GetCount(), 1);
  Actor("Intruder")->SetAlive(0);
  Frame();
  EXPECT_EQ(Light()->targets->GetCount(), 0);
}

TEST_F(SearchLightTest, DeadOperatorsStopTheSweepAndSilenceTheAlarm) {
  LoadLights({.withOperator = true});
  ASSERT_EQ(Light()->operators->GetCount(), 1);
  EXPECT_TRUE(ZLWSearchLightGroup::IsManned(*Light()));
  // Hiding the intruder for one update gets the sweep going without raising an alarm, so the
  // sighting counted at the end comes from the next frame.
  Place("Intruder", BehindWall);
  Frame();
  ASSERT_TRUE(Light()->sweeping);
  Place("Intruder", InTheOpen);
  Frame();
  ASSERT_TRUE(AlarmPlaying());
  Actor("Operator")->SetAlive(0);
  EXPECT_FALSE(ZLWSearchLightGroup::IsManned(*Light()));
  TakeCalls();
  // The intruder is still in the open and only 1/16 s has passed, so the silence comes from the
  // operator's death and not from the alarm time running out.
  Frame();
  EXPECT_EQ(AnimCalls(),
            (std::vector<std::string>{Heard("SL_07_Housing", "StopAnim", 0), Heard("SL_07", "StopAnim", 0)}));
  EXPECT_FALSE(AlarmPlaying());
  EXPECT_EQ(Light()->alarmSound, 0u);
  // Unmanned, it looks no more.
  Place("Intruder", BehindWall);
  // 40 frames are 2.5 s, longer than the alarm time of 2 s. A manned light would raise a new alarm
  // at the next sighting, so the unchanged count shows that this one is not looking.
  Frames(40);
  Place("Intruder", InTheOpen);
  Frame();
  EXPECT_EQ(Sightings("Guard1").size(), 1u);
}

TEST_F(SearchLightTest, ALightWithoutOperatorsAlwaysWorksAndOneWithALiveActorToo) {
  LoadLights();
  EXPECT_TRUE(ZLWSearchLightGroup::IsManned(*Light()));
  AddOperator(Find("Operator"));
  EXPECT_TRUE(ZLWSearchLightGroup::IsManned(*Light()));
  // An operator that is gone counts as dead.
  Light()->operators->Add(0x7FFFF0u);
  EXPECT_TRUE(ZLWSearchLightGroup::IsManned(*Light()));
  Actor("Operator")->SetAlive(0);
  EXPECT_FALSE(ZLWSearchLightGroup::IsManned(*Light()));
}

TEST_F(SearchLightTest, ThreeLightsAreEachExaminedEveryThirdUpdate) {
  LoadLights({.lights = {"SL_01", "SL_02", "SL_03"}, .withHousing = false});
  ASSERT_EQ(Group()->GetLightCount(), 3);
  for (int update = 0; update < 6; update++) {
    EXPECT_EQ(Group()->GetCurrentLight(), update % 3);
    Frame();
    // The light's turn set it sweeping and let it see the intruder.
    const int light = update % 3;
    EXPECT_EQ(Light(light)->targets->GetCount(), 1) << update;
    // Only in the first round are later lights still untouched: at update 0 these are lights 1 and
    // 2, at update 1 light 2. From update 3 on each light has had a turn, so the check is left
    // out.
    for (int other = light + 1; other < 3 && update < 3; other++)
      EXPECT_FALSE(Light(other)->sweeping) << update;
  }
  // An inactive light keeps its turn.
  Find("Tower\\SL_01")->Deactivate();
  // After six updates the turn is back at light 0, the one just deactivated. Two frames leave the
  // index where it is.
  Frames(2);
  EXPECT_EQ(Group()->GetCurrentLight(), 0);
  Find("Tower\\SL_01")->Activate();
  Frame();
  EXPECT_EQ(Group()->GetCurrentLight(), 1);
}

TEST_F(SearchLightTest, TheGuardsAdderAddsTheTwoActorsOfItsGroupAndLeaves) {
  LoadLights();
  ASSERT_EQ(Light()->guards->GetCount(), 2) << log.text();
  EXPECT_EQ(u32(Light()->guards->GetAt(0)), Ref(Actor("Guard1")));
  EXPECT_EQ(u32(Light()->guards->GetAt(1)), Ref(Actor("Guard2")));
  // The adder has removed itself from the group once its actors were handed over.
  EXPECT_EQ(Find("Guards")->FindEvent("ZLWSearchLightAddActors"), nullptr);
  EXPECT_EQ(Light()->operators->GetCount(), 0);
}

struct CommandCase {
  const char* label;
  // "spot" and "group" false send a zero reference, and then "knownSpot" or "actorGroup" has no
  // effect. When the reference is sent, false in the latter two puts the wall in its place, which
  // is neither a light of the list nor a group or an actor.
  bool spot, group, knownSpot, actorGroup;
  const char* logged;
};

class SearchLightCommandTest : public SearchLightTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SearchLightCommandTest, ABadRequestIsLoggedAndAddsNobody) {
  const CommandCase& c = GetParam();
  LoadLights();
  log.Clear();
  const u32 spot = c.spot ? (c.knownSpot ? Ref(Find("Tower\\SL_07")) : Ref(Find("Wall"))) : 0u;
  const u32 group = c.group ? (c.actorGroup ? Ref(Find("Operator")) : Ref(Find("Wall"))) : 0u;
  SendActors("AddOperatorsToSL", {spot, group});
  EXPECT_TRUE(log.Contains(c.logged)) << log.text();
  EXPECT_EQ(Light()->operators->GetCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SearchLight, SearchLightCommandTest,
    ::testing::Values(
        CommandCase{"NoSpot", false, true, true, true, "ZLWSearchLightGroup::Command, Ref rSpot = 0"},
        CommandCase{"NoGroup", true, false, true, true, "ZLWSearchLightGroup::Command, Ref rGroup = 0"},
        CommandCase{"UnknownSpot", true, true, false, true,
                    "ZLWSearchLightGroup::Command, rSpot not found in list of spots, no actors added."},
        CommandCase{
            "NeitherGroupNorActor", true, true, true, false,
            "ZLWSearchLightGroup::Command, rGroup was not a ref to a ZGROUP or a ZLWACTOR, so no actors "
            "was added."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SearchLightTest, TheGroupSavesLoadsAndSavesTheSameBytes) {
  // The second light has no housing, so its animated table has one entry. The two records differ
  // in length, which would expose a load that mixes them up.
  LoadLights({.lights = {"SL_07", "SL_09"}});
  AddOperator(Find("Operator"));
  Frame();
  ASSERT_TRUE(AlarmPlaying());
  const std::vector<u8> saved = SavedState(Group());
  ExpectSaveLoadSaveSame(Group());
  ASSERT_EQ(Group()->GetLightCount(), 2);
  EXPECT_EQ(Light()->targets->GetCount(), 1);
  EXPECT_EQ(Light()->guards->GetCount(), 2);
  EXPECT_EQ(Light()->operators->GetCount(), 1);
  EXPECT_EQ(Light(1)->animated->GetCount(), 1);
  EXPECT_EQ(SavedState(Group()), saved);
}

TEST_F(SearchLightTest, ASavedGameBringsBackEachLightOnce) {
  LoadLights();
  Frame();
  ASSERT_EQ(Light()->targets->GetCount(), 1);
  // The counts after the restore would be doubled if saved records were added to those already set
  // up by loading.
  SaveAndRestore(now);
  ASSERT_NE(Group(), nullptr) << log.text();
  ASSERT_EQ(Group()->GetLightCount(), 1);
  EXPECT_EQ(Light()->guards->GetCount(), 2);
  EXPECT_EQ(u32(Light()->targets->GetAt(0)), Ref(Find("Intruder")));
  EXPECT_TRUE(Light()->sweeping);
  // Still seen: no new alarm.
  for (const char* name : {"Guard1", "Guard2"}) Actor(name)->received.Copy<ScriptEventRecord>("ScriptEvent");
  // The intruder was in the saved seen table, so this update stops the sweep. The empty sightings
  // also rely on the restored guards starting without the record they held before the save.
  Frame();
  EXPECT_TRUE(Sightings("Guard1").empty());
  EXPECT_FALSE(Light()->sweeping);
}

TEST_F(SearchLightTest, ASavedCountTheListOrTheStreamCannotHoldFailsTheLoad) {
  LoadLights();
  std::vector<u8> saved = SavedState(Group());
  // The count follows the three tables and five values after the routine base's state.
  const std::vector<u8> base = [&] {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    Group()->ZRoutineBase::SaveState(&writer);
    return writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  }();
  // The last 17 bytes before the count are the index of the next light (4), one single byte and
  // three values of 4 bytes. The index is therefore at countAt - 17 and the alarm time, the second
  // of the three, at countAt - 8. A change to the saved layout must be followed here.
  const size_t countAt = base.size() + 8 + 3 * 8 + 4 + 1 + 3 * 4;
  ASSERT_LT(countAt + 4, saved.size());
  ASSERT_EQ(saved[countAt], 1u);
  std::vector<u8> tooMany = saved;
  // Changes the low byte of the count from 1 to 2, while the list has a single light.
  tooMany[countAt] = 2;
  log.Clear();
  EXPECT_FALSE(LoadState(Group(), tooMany));
  EXPECT_TRUE(log.Contains("saved light count 2 is not within 0 to 1"));
  // Leaves the count valid but ends the stream inside the last record, so the failure comes while
  // a light is being read.
  std::vector<u8> cut(saved.begin(), saved.end() - 3);
  EXPECT_FALSE(LoadState(Group(), cut));
  // The light examined next must be one of the lights.
  std::vector<u8> pastTheLights = saved;
  pastTheLights[countAt - 17] = 1;
  log.Clear();
  EXPECT_FALSE(LoadState(Group(), pastTheLights));
  EXPECT_TRUE(log.Contains("saved light index 1 is past the 1 lights"));
  // Nothing of a damaged state is taken, the alarm time included.
  std::vector<u8> longerAlarm = tooMany;
  const float alarmTime = 9.0f;
  memcpy(&longerAlarm[countAt - 8], &alarmTime, 4);
  EXPECT_FALSE(LoadState(Group(), longerAlarm));
  EXPECT_EQ(Group()->GetAlarmTime(), 2.0f);
  // The records stand as they were.
  ASSERT_EQ(Group()->GetLightCount(), 1);
  EXPECT_EQ(Light()->guards->GetCount(), 2);
}

TEST_F(SearchLightTest, TheAdderSavesLoadsAndSavesTheSameBytes) {
  LoadLights();
  // The guards' own adder has left by now, so a new one is made on the wall. No frame runs, and it
  // is still there to be saved.
  auto* adder =
      static_cast<ZLWSearchLightAddActors*>(Find("Wall")->CreateEvent("ZGEOM_ZLWSearchLightAddActors", -1));
  ASSERT_NE(adder, nullptr);
  const std::vector<u8> bytes = [&] {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    adder->ZRoutineBase::SaveState(&writer);
    // The state is built by hand as the base's bytes, the light's reference and the operator
    // switch. This pins the layout itself, where a plain round trip would accept any layout that
    // reads back.
    writer.Write(s32(Ref(Find("Tower\\SL_07"))))->Write(s32(1));
    return writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  }();
  ASSERT_TRUE(LoadState(adder, bytes));
  EXPECT_EQ(SavedState(adder), bytes);
}

// The light switch ---------------------------------------------------------------------------------

class LightsOnOffTest : public LevelObjectSceneTest {
 protected:
  // Starts with Lamp1 and Lamp2 lit and Lamp3 inactive, so a switch shows in both directions. With
  // "offIsList" false the first reference is Lamp1 itself, a geom that is no list.
  void LoadSwitch(bool offIsList = true) {
    VisDistLog::values.clear();
    SceneWriter scene = SceneWithMessages({});
    AddLevelController(scene);
    // The switch sends its view distance message to this list, so it needs no members, just the
    // routine that notes the value.
    const int track = scene.Add("TrackLinkObjects", ListTypeId);
    scene[track].properties = SceneWriter::Block([](DBLKWriter& w) {
      WriteRefTab(w, {});
      w.WriteGroup();
    });
    scene[track].routines = {{"VisDistLog", 0.0f}};
    std::vector<u32> refs;
    for (const char* name : {"Lamp1", "Lamp2", "Lamp3"})
      refs.push_back(u32(scene.Add(name, TestTypeStdObj) + 1));
    // Turns the reference back into a scene index by taking off the one added above.
    scene[int(refs[2] - 1)].nodeFlags = ZBaseGeom::Inactive;
    const int off = scene.Add("OffList", ListTypeId);
    scene[off].properties = SceneWriter::Block([&](DBLKWriter& w) {
      WriteRefTab(w, {refs[0], refs[1]});
      w.WriteGroup();
    });
    const int on = scene.Add("OnList", ListTypeId);
    scene[on].properties = SceneWriter::Block([&](DBLKWriter& w) {
      WriteRefTab(w, {refs[2]});
      w.WriteGroup();
    });
    const u32 offRef = offIsList ? u32(off + 1) : refs[0];
    const int sw = scene.Add("Switch", TestTypeStdObj);
    scene[sw].routines = {{"ZGEOM_LWLightsOnOff", 0.0f}};
    scene[sw].properties = SceneWriter::Block([&](DBLKWriter& w) {
      w.WriteGeomRef(offRef);
      w.WriteGeomRef(u32(on + 1));
      w.WriteString("C08A_Tower");
      w.WriteGroup();
    });
    LoadLevel(scene);
  }
  LWLightsOnOff* Switch() { return RoutineOf<LWLightsOnOff>("Switch", "LWLightsOnOff"); }
  bool Active(const char* name) { return !Find(name)->GetNode()->Has(ZBaseGeom::Inactive); }
};

TEST_F(LightsOnOffTest, ASetVariableSwitchesBothListsAndHalvesTheViewDistance) {
  LoadSwitch();
  ASSERT_NE(Switch(), nullptr) << log.text();
  EXPECT_TRUE(Active("Lamp1"));
  EXPECT_FALSE(Active("Lamp3"));
  SetMissionVar("C08A_Tower", 1);
  // OnStart reads the variable, so the variable has to be set before this call.
  Switch()->OnStart();
  EXPECT_FALSE(Active("Lamp1"));
  EXPECT_FALSE(Active("Lamp2"));
  EXPECT_TRUE(Active("Lamp3"));
  EXPECT_FALSE(Switch()->IsFirstListOn());
  EXPECT_EQ(VisDistLog::values, std::vector<float>{0.5f});
}

TEST_F(LightsOnOffTest, AnUnsetVariableSwitchesNothing) {
  LoadSwitch();
  EXPECT_TRUE(Active("Lamp1"));
  EXPECT_FALSE(Active("Lamp3"));
  EXPECT_TRUE(Switch()->IsFirstListOn());
  EXPECT_TRUE(VisDistLog::values.empty());
}

TEST_F(LightsOnOffTest, AGeomThatIsNoListIsLoggedAndLeftAlone) {
  LoadSwitch(false);
  SetMissionVar("C08A_Tower", 1);
  log.Clear();
  Switch()->OnStart();
  EXPECT_TRUE(log.Contains("Geom is not a ZLIST - Lamp1"));
  EXPECT_TRUE(Active("Lamp1"));
  // The bad first reference does not end the work: the second list is still switched on.
  EXPECT_TRUE(Active("Lamp3"));
}

TEST_F(LightsOnOffTest, ItsStateSavesLoadsAndSavesTheSameBytes) {
  LoadSwitch();
  SetMissionVar("C08A_Tower", 1);
  // Saving after the switch gives a state that differs from a freshly loaded one, so a load that
  // did nothing to the flag would not pass for a correct one by default values alone.
  Switch()->OnStart();
  const std::vector<u8> saved = SavedState(Switch());
  ExpectSaveLoadSaveSame(Switch());
  EXPECT_FALSE(Switch()->IsFirstListOn());
  EXPECT_EQ(saved.back(), 0u);
}

}  // namespace
