// The sample level in the built program: it loads cleanly, the hero walks from the hall through the
// yard into the store on the floors of all three rooms, passing the walls at their doorways, and the
// use key opens the store's door once the hero stands at it.
//
// Where the hero is, is read from what the console's "Dir" prints for the group it stands in (world
// places: the group stays below the hall). It walks along the view of its aiming helper, which looks
// the way the hero faces at the start, +z, towards the rooms behind the hall: a step to the left is
// -x.
#include "tools/samplescene/level/samplelevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/hudnotices.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

constexpr auto Step = &ProgramRun::Step;

constexpr float OnTheFloor = 1.0f;

// The script that takes the hero from its place in the hall to the store's door (A to the rooms'
// middle line, then W until the closed door stops it), and the frame it stands there.
constexpr int AtTheDoor = 805;
std::string ToTheDoor() {
  return Step(10, "down A") + Step(80, "up A") + Step(85, "down W") + Step(AtTheDoor - 5, "up W");
}

// The script's lines in the order of their frames (the reader wants them so).
std::string Sorted(const std::string& script) {
  std::vector<std::pair<int, std::string>> lines;
  size_t at = 0;
  while (at < script.size()) {
    const size_t end = script.find('\n', at);
    const std::string line = script.substr(at, end - at);
    lines.push_back({std::stoi(line), line});
    at = end + 1;
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string sorted;
  for (const auto& line : lines) sorted += line.second + "\n";
  return sorted;
}

TEST(SampleLevelProgram, LoadsWithoutErrorsAndEndsByItself) {
  ProgramRun run;
  run.Scene(SampleLevel::Name).Option("AutoExit 0.4");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!"));
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("NOT LOCALIZED")) << run.Output();
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
  EXPECT_FALSE(run.OutputContains("missing a soundset")) << run.Output();
  // The characters' speech has its governor: without it they never speak.
  EXPECT_FALSE(run.OutputContains("No CharacterController")) << run.Output();
  // The hand's panel knows the rifle the hero starts with.
  EXPECT_FALSE(run.OutputContains("unknown inventory item")) << run.Output();
}

// One walk, since each run of the level is long under the sanitizers: the use key does nothing from
// afar; A and W take the hero through the hall and the yard to the store's door, which stops it while
// closed and opens (slides up) once the hero uses it there; W on through the door into the store and A
// to the first-aid kit on its floor, which the use key picks up (off the floor into the hero's keeping,
// switched off), and whose notice, the kit's name in the level's locale, is on the screen a second
// later and still four and a half seconds later. The hero's place is printed every 100 frames and at each
// step that checks something.
TEST(SampleLevelProgram, TheHeroWalksThroughAllThreeRoomsOpensTheStoreDoorAndTakesTheKit) {
  constexpr int ThroughTheDoor = AtTheDoor + 324;  // W let go past the door, on the kit's line
  constexpr int AtTheKit = AtTheDoor + 410;
  // The kit's notice is looked at a second after the pick-up and again after four and a half.
  const int noticeShown = AtTheKit + 10 + ProgramRun::FrameAt(1.0);
  const int noticeRead = AtTheKit + 10 + ProgramRun::FrameAt(4.5);
  std::vector<int> printedAt = {AtTheDoor, AtTheDoor + 100, AtTheKit, AtTheKit + 90};
  for (int frame = 100; frame <= 1100; frame += 100) printedAt.push_back(frame);
  std::sort(printedAt.begin(), printedAt.end());
  const auto printed = [&](int frame) {
    return size_t(std::find(printedAt.begin(), printedAt.end(), frame) - printedAt.begin());
  };

  // The guards fire at him on the way and would kill him before the kit: the walk is about the rooms,
  // so he is made immortal.
  std::string script = Step(2, "console God 1") + Step(5, "tap E") + ToTheDoor() +
                       Step(AtTheDoor + 10, "tap E") + Step(AtTheDoor + 65, "down W") +
                       Step(ThroughTheDoor, "up W") + Step(ThroughTheDoor + 6, "down A") +
                       Step(AtTheKit - 6, "up A") + Step(AtTheKit + 10, "tap E") +
                       Step(noticeShown, "tap Ctrl+F12") + Step(noticeRead, "tap Ctrl+F12");
  for (int frame : printedAt) script += Step(frame, "console Dir 2");
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(Sorted(script))
      .Option("EnableConsole")
      .Option("Resolution 640x480")
      .Option("AutoExit 29.5");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  for (const char* shot : {"pic0001.tga", "pic0002.tga"}) {
    const TgaPicture notices = run.Screenshot(shot);
    EXPECT_TRUE(HudNotices::Shows(notices, SampleLevel::PickupShortName))
        << shot << ": " << ::testing::PrintToString(HudNotices::LineWidths(notices)) << " for "
        << HudNotices::TextWidth(SampleLevel::PickupShortName);
  }

  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  const std::vector<ZVec3> door =
      PrintedPlaces(run.Output(), std::string("ZSTDOBJ::") + SampleLevel::DoorName);
  const std::string kit = std::string("ZItem::") + SampleLevel::PickupName;
  const std::vector<std::string> kitFlags = PrintedFlags(run.Output(), kit);
  ASSERT_EQ(hero.size(), printedAt.size()) << run.Output();
  ASSERT_EQ(door.size(), printedAt.size()) << run.Output();
  ASSERT_EQ(kitFlags.size(), printedAt.size()) << run.Output();

  int inRoom[3] = {};
  for (size_t i = 0; i < printed(1100) + 1; ++i) {
    const ZVec3& place = hero[i];
    EXPECT_NEAR(place.y, 0.0f, OnTheFloor)
        << "the hero stands on the floor at " << place.x << ", " << place.z;
    const int room = int(std::floor((place.z + SampleRooms::HalfRoom) / SampleRooms::RoomPitch));
    if (room >= 0 && room < 3) ++inRoom[room];
  }
  EXPECT_GT(inRoom[0], 0) << "the hall";
  EXPECT_GT(inRoom[1], 0) << "the yard";
  EXPECT_GT(inRoom[2], 0) << "the store";
  EXPECT_NEAR(hero[printed(1100)].x, 0.0f, SampleRooms::DoorHalfWidth)
      << "the hero kept to the doorways' line";

  const float doorZ = SampleLevel::YardAt.z + SampleLevel::DoorAt.z;
  const ZVec3& atTheDoor = hero[printed(AtTheDoor)];
  EXPECT_LT(atTheDoor.z, doorZ) << "the closed door stops the hero";
  EXPECT_GT(atTheDoor.z, doorZ - 100.0f) << "the hero stands at the door";
  EXPECT_EQ(door[printed(AtTheDoor)].y, SampleLevel::DoorAt.y) << "closed until the hero uses it";
  EXPECT_NEAR(door[printed(AtTheDoor + 100)].y, SampleLevel::DoorAt.y + SampleLevel::DoorLift, 0.01f)
      << "open";

  const ZVec3 kitAt = SampleLevel::StoreAt + SampleLevel::PickupAt;
  const ZVec3& atTheKit = hero[printed(AtTheKit)];
  EXPECT_LT(std::hypot(atTheKit.x - kitAt.x, atTheKit.z - kitAt.z), 75.0f) << "the hero stands at the kit";
  EXPECT_EQ(kitFlags[printed(AtTheKit)].find("Inactive"), std::string::npos)
      << "on the floor: " << kitFlags[printed(AtTheKit)];
  EXPECT_NE(kitFlags[printed(AtTheKit + 90)].find("Inactive"), std::string::npos)
      << "taken: " << kitFlags[printed(AtTheKit + 90)];
}

// The room a place lies in: 0 the hall, 1 the yard, 2 the store.
int RoomOf(const ZVec3& place) {
  return int(std::floor((place.z + SampleRooms::HalfRoom) / SampleRooms::RoomPitch));
}

std::string PlaceOf(const std::string& character) { return "ZGROUP::" + character + "Place"; }

// The squad member stands beside the hero in the hall, guard A in the yard and guard B in the store;
// both guards walk their patrols (a character moves the group it stands in).
TEST(SampleLevelProgram, TheSquadMemberAndBothGuardsStandInTheirRoomsAndTheGuardsPatrol) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(Step(5, "console Dir 2") + Step(100, "console Dir 2"))
      .Option("EnableConsole")
      .Option("AutoExit 2.1");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("failing to get locale resource")) << run.Output();
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 2u) << run.Output();
  const struct {
    const char* name;
    int room;
    bool walks;
  } characters[] = {{SampleLevelScript::Squaddie, 0, false},
                    {SampleLevelScript::GuardA, 1, true},
                    {SampleLevelScript::GuardB, 2, true}};
  for (const auto& character : characters) {
    SCOPED_TRACE(character.name);
    EXPECT_TRUE(run.OutputContains(std::string("ZLWActor::") + character.name + " ["));
    const std::vector<ZVec3> places = PrintedPlaces(run.Output(), PlaceOf(character.name));
    ASSERT_EQ(places.size(), 2u) << run.Output();
    for (const ZVec3& place : places) {
      EXPECT_NEAR(place.y, 0.0f, OnTheFloor);
      EXPECT_EQ(RoomOf(place), character.room) << place.x << ", " << place.z;
    }
    if (character.walks) {
      EXPECT_GT(std::hypot(places[1].x - places[0].x, places[1].z - places[0].z), 20.0f) << "on patrol";
    }
  }
  const std::vector<ZVec3> squaddie = PrintedPlaces(run.Output(), PlaceOf(SampleLevelScript::Squaddie));
  EXPECT_LT(std::hypot(squaddie[0].x - hero[0].x, squaddie[0].z - hero[0].z), 200.0f) << "beside the hero";
}

// A key pressed on one frame and let go two frames later.
std::string Press(int frame, const std::string& key) {
  return Step(frame, "down " + key) + Step(frame + 2, "up " + key);
}

// Punches (the close-combat key) every 15 frames from the first frame to before the last.
std::string Punches(int first, int last) {
  std::string script;
  for (int frame = first; frame < last; frame += 15) script += Press(frame, "Q");
  return script;
}

std::string Goto(int frame, const ZVec3& at) {
  return Step(frame, "console Goto " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + "," +
                         std::to_string(int(at.z)));
}

// The level played to its end and back to the menu: started on the level (a new profile's first zone
// is the tutorial), the hero is made immortal and put beside each guard's first patrol point in turn
// by console commands, and beats the guard with punches (keys); then he is put into the exit box. The
// objective is met: its notice and the one before it ("Go to the exit") are on the screen, the level's
// end window opens once they have been read, and its button (Return) has the level controller lead
// back to the menu.
constexpr int LevelAt = 20;
TEST(SampleLevelProgram, FromTheLevelsObjectiveBackToTheMenu) {
  const ZVec3 besideA = SampleLevel::Markers[0].room + SampleLevel::Markers[0].at + ZVec3{100, 0, 0};
  const ZVec3 besideB = SampleLevel::Markers[2].room + SampleLevel::Markers[2].at + ZVec3{100, 0, -50};
  const ZVec3 exit = SampleLevel::StoreAt + ZVec3{SampleLevel::ExitBoxAt.x, 0, SampleLevel::ExitBoxAt.z};
  const std::string script = Step(LevelAt, "console God 1") + Goto(LevelAt + 10, besideA) +
                             Punches(LevelAt + 20, LevelAt + 230) + Goto(LevelAt + 240, besideB) +
                             Punches(LevelAt + 250, LevelAt + 500) + Goto(LevelAt + 520, exit) +
                             Step(LevelAt + 700, "tap Ctrl+F12") + Press(LevelAt + 800, "Return");
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(script)
      .Option("EnableConsole")
      .Option("ScriptDebugPrint")
      .Option("AutoExit 28")
      .Option("Resolution 640x480")
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const TgaPicture notices = run.Screenshot("pic0001.tga");
  for (const char* notice : {SampleLevelScript::GuardsDownTextEn, SampleLevelScript::MetTextEn})
    EXPECT_TRUE(HudNotices::Shows(notices, notice))
        << notice << ": " << ::testing::PrintToString(HudNotices::LineWidths(notices));
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
  // The level's inventory bindings and the hero's inventory are there for the hero's items.
  EXPECT_FALSE(run.OutputContains("Warning member data not initialized correct")) << run.Output();
  EXPECT_FALSE(run.OutputContains("failing to get locale resource")) << run.Output();
  EXPECT_TRUE(run.OutputContains(SampleLevelScript::ObjectiveMetText)) << run.Output();
  const std::string steps[] = {SampleLevelScript::MenuScene, SampleFrontEnd::MenuScene};
  size_t at = run.Output().find(SampleLevelScript::ObjectiveMetText);
  for (const std::string& step : steps) {
    at = run.Output().find("Execute Push Scene " + step, at);
    ASSERT_NE(at, std::string::npos) << step << "\n" << run.Output();
  }
}

}  // namespace
