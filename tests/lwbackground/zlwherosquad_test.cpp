// The hero's squad: the follower list, the follow ring and the follow messages, the push-aside
// codes, safe points and the recruit candidate.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "LWBackground/zlwhero.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/dedivugeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/shared/vehicles/zheli.h"
#include "engine/shared/vehicles/zvehicle.h"
#include "tests/audio/soundscenetest.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

namespace {

// The hero with its squad steps reachable.
class FollowHero : public ZLWHERO {
 public:
  static constexpr u32 TypeId = 0x2F0EA0;
  using ZLWHERO::FollowUpdate;
  using ZLWHERO::RecruitStep;
  using ZLWHERO::ZLWHERO;
  // Notes the command gestures and starts none.
  ZHandAction* CreateHandAction(s32 type) override {
    // Types 26 to 28 are answered with null, so no hand action is started for them; the rest go to
    // the base class. The list keeps the order of the calls, and command n shows up as 26 + n.
    if (type >= 26 && type <= 28) gestures.push_back(type);
    return type >= 26 && type <= 28 ? nullptr : ZLWHERO::CreateHandAction(type);
  }
  std::vector<s32> gestures;
};

// Reports every position unwalkable while blocked.
class BlockingPathfinder : public ZPathfinder3 {
 public:
  using ZPathfinder3::ZPathfinder3;
  // The position is ignored: one switch answers for the whole ground. It starts blocked, so a test
  // that wants free ground must clear it.
  bool IsWalkable(const ZVec3&) override { return !blocked; }
  bool blocked = true;
};

// A follower that also notes the speech categories it is asked to speak with an icon.
class FollowerActor : public RecordingActor {
 public:
  static constexpr u32 TypeId = 0x2F0EA2;
  FollowerActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : RecordingActor(info, name, node) {
    // These messages have their data kept as a ScriptEventRecord, which AsFollow() and Word() read
    // back after the send is over. A test that reads the words of another message has to add it
    // here.
    for (const char* message : {"FollowUpdate", "FollowSneak", "HeroPush", "RunToSafepoint"})
      received.Copy<ScriptEventRecord>(message);
  }
  u32 SpeakCategory(s32 category, bool showIcon, ZGEOM* player) override {
    spoken.push_back(category);
    return (void)showIcon, (void)player, 0;
  }
  std::vector<s32> spoken;
};

// A HUD that answers a set recruit candidate and notes the recruiting calls.
class RecruitHud : public LevelHud {
 public:
  // The distance is written where the caller gave a place for it, and a null candidate means
  // nobody is near enough to recruit.
  ZGEOM* GetRecruitPosition(float* distance) override {
    if (distance) *distance = candidateDistance;
    return candidate;
  }
  s32 GetFollowerCount() override { return recruits; }
  // The level of 3 is what the number of recruits is measured against in the call cases: 2 is
  // below it, 3 is not.
  s32 GetCharismaLevel() override { return charisma; }
  // The notes of all four calls go into one list, so a test can check their order across the
  // different methods, such as room being made before the follower is added.
  void MakeRoomForRecruit() override { calls.push_back("room"); }
  void AddFollower(ZGEOM* character) override { calls.push_back(std::string("add ") + character->GetName()); }
  void RemoveFollower(ZGEOM* character) override {
    calls.push_back(std::string("remove ") + character->GetName());
  }
  void MarkNotRecruitable(ZGEOM* character) override {
    calls.push_back(std::string("not ") + character->GetName());
  }
  ZGEOM* candidate = nullptr;
  float candidateDistance = 0.0f;
  s32 recruits = 0;
  s32 charisma = 3;
  std::vector<std::string> calls;
};

// A debug geom that keeps the boxes and lines standing, by handle.
class FollowDebugGeom : public DEdivuGeom {
 public:
  static constexpr u32 TypeId = 0x2F0EA4;
  using DEdivuGeom::DEdivuGeom;
  struct Shape {
    ZVec3 a, b;  // a box's centre and half size, a line's ends
    u32 colour;
  };
  // The arguments are addresses of vectors, read during the call, so the shape keeps copies.
  // Handles are counted up from 1 and shared by boxes and lines, which leaves 0 free to mean no
  // drawing.
  int DebugDraw3(uword from, uword to, uword colour) override {
    lines[++last] = {At(from), At(to), u32(colour)};
    return last;
  }
  int DebugDraw1(uword handle) override { return (void)lines.erase(int(handle)), 0; }
  int DebugDraw5Create(uword, uword pos, uword half, uword colour, uword) override {
    boxes[++last] = {At(pos), At(half), u32(colour)};
    return last;
  }
  // A box is changed only while it stands. A handle that was already removed does not bring the
  // box back, so the number of boxes stays an honest count of what is drawn.
  int DebugDraw6(uword handle, uword, uword pos, uword half, uword colour, uword) override {
    if (boxes.count(int(handle))) boxes[int(handle)] = {At(pos), At(half), u32(colour)};
    return 0;
  }
  int DebugDraw1C(uword handle) override { return (void)boxes.erase(int(handle)), 0; }
  std::map<int, Shape> boxes, lines;
  int last = 0;

 private:
  // The address must point at a live ZVec3 when this is called; the value is returned as a copy.
  static ZVec3 At(uword address) { return *reinterpret_cast<const ZVec3*>(address); }
};

}  // namespace

ZGEOM_CLASSINFO(FollowDebugGeom, "DEdivuGeom", FollowDebugGeom::TypeId, 0);
ZGEOM_CLASSINFO(FollowHero, "ZLWHERO", FollowHero::TypeId, 0);
// Registered with the type number of ZPathfinder3 itself, where the other classes here have
// numbers of their own, so it stands in for that class while MakeAt() can ask for it by name.
ZGEOM_STANDIN_CLASSINFO(BlockingPathfinder, "ZPathfinder3", ZPathfinder3::TypeId, 0);
ZGEOM_CLASSINFO(FollowerActor, "RecordingActor", FollowerActor::TypeId, 0);

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// A matrix whose facing (z) axis is the horizontal direction at the angle from the x axis.
ZMat3 Facing(float angle) {
  ZMat3 mat;
  mat.ZAxis() = {std::cos(angle), 0.0f, std::sin(angle)};
  mat.YAxis() = {0.0f, 1.0f, 0.0f};
  // The first axis is the cross product of the up axis and the facing axis. At Pi / 2 the facing
  // is (0, 0, 1) and this gives (1, 0, 0), so that angle is the unrotated hero.
  mat.XAxis() = {std::sin(angle), 0.0f, -std::cos(angle)};
  return mat;
}

struct FollowEvent {
  s32 mode, far;
  ZVec3 target;
};

FollowEvent AsFollow(const RecordedMessage& message) {
  const auto record = message.As<ScriptEventRecord>();
  // The record's words are plain numbers, and a float is stored as its bit pattern. Words 1 and 2
  // are read as integers and 3 to 5 as floats; converting the latter by value would give huge
  // meaningless coordinates.
  auto f = [&](int i) { return std::bit_cast<float>(u32(record.words[i])); };
  return {s32(record.words[1]), s32(record.words[2]), {f(3), f(4), f(5)}};
}

s32 Word(const RecordedMessage& message, int i) { return s32(message.As<ScriptEventRecord>().words[i]); }

class HeroSquadTest : public LevelControllerTest {
 protected:
  HeroSquadTest() { data->SetGameOSD(0, &hud); }
  // The HUD is a member of this fixture and is destroyed before the base class, so the data must
  // let go of its pointer first.
  ~HeroSquadTest() override { data->SetGameOSD(0, nullptr); }

  FollowHero* StartHero(float angle = 0.0f, s32 soundSet = 0) {
    ZGEOM* place = MakeAt("HeroPlace", "ZGROUP", {}, root);
    hero = MakeAt<FollowHero>("Hero", "FollowHero", {}, place);
    if (!hero) return nullptr;
    // Properties and sound set come before PreInit() and PostInit(), which start the hero on them.
    // The facing is set last, on the finished hero.
    ReadSinglePlayerHeroProperties(hero);
    hero->SetSoundRef(soundSet);
    hero->PreInit();
    hero->PostInit();
    hero->SetMat(Facing(angle));
    return hero;
  }
  FollowerActor* Follower(const char* name, const ZVec3& position) {
    auto* actor = MakeAt<FollowerActor>(name, "FollowerActor", position, root);
    // Without a hero the actor is made but joins nobody. The answer of AddFollower() is dropped,
    // so an actor the full list refused is still returned.
    if (actor && hero) hero->AddFollower(actor);
    return actor;
  }
  // Frames of the follow update, each the seconds long.
  void Frames(int count, float seconds = 0.1f) {
    for (int i = 0; i < count; i++) {
      // The clock runs at 1024 ticks a second and is moved on before the update, so the hero sees
      // the new time and a time step that agrees with it. A default frame is a tenth of a second,
      // about 102 ticks.
      now += ZTime(seconds * 1024.0f);
      system->SetEngineTime(now);
      system->SetTimeDelta(seconds);
      hero->FollowUpdate();
    }
  }

  RecruitHud hud;
  FollowHero* hero = nullptr;
  // Ten seconds in ticks. Starting well after zero keeps a time of 0 in a fresh record from
  // looking recent.
  ZTime now = 10240;
};

// Followers ----------------------------------------------------------------------------------------

struct RingCase {
  int followers;
  std::vector<int> slots;
};

class HeroSquadRingTest : public HeroSquadTest, public testing::WithParamInterface<RingCase> {};

TEST_P(HeroSquadRingTest, FollowersTakeTheFacingSlotThenItsNeighboursLowerFirst) {
  // Facing slot 4 of the ring of 6 (at least 6 slots whatever the follower count).
  ASSERT_NE(StartHero(2.0f * Pi * 4.0f / 6.0f), nullptr);
  // The ring's slots are 60 degrees apart, so the hero's angle points straight at slot 4. The
  // followers start far outside the ring at -600, each 10 further along x.
  std::vector<FollowerActor*> actors;
  for (int i = 0; i < GetParam().followers; i++)
    actors.push_back(Follower(("F" + std::to_string(i)).c_str(), {float(i) * 10.0f, 0.0f, -600.0f}));
  Frames(1);
  EXPECT_EQ(hero->GetFollowSlotCount(), 6);
  for (size_t k = 0; k < actors.size(); k++) {
    const ZLWHeroFollower& record = hero->GetFollowerRecord(int(k));
    // The search goes outward from 4: first 3 and 5, then 2 and 6, and 6 wraps round to 0. That
    // gives 4, 3, 5, 2, 0 for five followers.
    EXPECT_EQ(record.slot, GetParam().slots[k]) << k;
    const auto updates = actors[k]->received.Named("FollowUpdate");
    // A single frame must reach each follower once; a second message in the same frame would fail
    // here.
    ASSERT_EQ(updates.size(), 1u);
    const ZVec3 target = AsFollow(updates[0]).target;
    const ZVec3 slot = hero->GetFollowSlot(record.slot).position;
    EXPECT_NEAR((target - slot).Length(), 0.0f, 1e-3f);
    // The slot lies in its own direction from the raised hero.
    const float angle = 2.0f * Pi * float(record.slot) / 6.0f;
    // Taking off the 50 of height leaves the offset from the hero, and its part along the slot's
    // own angle must be well above zero. The bound of 100 checks the direction and leaves the
    // exact radius open.
    EXPECT_GT(Vec3Dot(slot - ZVec3{0.0f, 50.0f, 0.0f}, {std::cos(angle), 0.0f, std::sin(angle)}), 100.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, HeroSquadRingTest,
                         testing::Values(RingCase{1, {4}}, RingCase{3, {4, 3, 5}},
                                         RingCase{5, {4, 3, 5, 2, 0}}));

TEST_F(HeroSquadTest, TheListWarnsOnATwiceAddedFollowerRefusesAnEighteenthAndKeepsOrderOnRemoval) {
  ASSERT_NE(StartHero(), nullptr);
  std::vector<FollowerActor*> actors;
  // The eighteenth add, F17, finds the list full at 17. Adding F3 again while the list is still
  // full must give the warning about the double entry, so a duplicate is reported as such even
  // when there is no room.
  for (int i = 0; i < 18; i++) actors.push_back(Follower(("F" + std::to_string(i)).c_str(), {}));
  EXPECT_EQ(hero->GetFollowerCount(), ZLWHERO::MaxFollowers);
  EXPECT_TRUE(log.Contains("Cannot add 'F17' as follower"));
  EXPECT_FALSE(hero->AddFollower(actors[3]));
  EXPECT_TRUE(log.Contains("WARNING: Trying to add 'F3' as follower twice."));
  EXPECT_EQ(hero->GetFollowerCount(), ZLWHERO::MaxFollowers);

  // Removing closes the gap and keeps the order: F2 moves to index 1 and F16 to 15. Asking for
  // index 16 then gives null, and removing F1 once more leaves a warning.
  hero->RemoveFollower(actors[1]);
  ASSERT_EQ(hero->GetFollowerCount(), 16);
  EXPECT_EQ(hero->GetFollower(0), actors[0]);
  EXPECT_EQ(hero->GetFollower(1), actors[2]);
  EXPECT_EQ(hero->GetFollower(15), actors[16]);
  EXPECT_EQ(hero->GetFollower(16), nullptr);
  hero->RemoveFollower(actors[1]);
  EXPECT_TRUE(log.Contains("WARNING: Trying to remove 'F1' as follower, but actor was not following hero."));
}

TEST_F(HeroSquadTest, AFollowerThatIsGoneIsDroppedFromTheList) {
  ASSERT_NE(StartHero(), nullptr);
  FollowerActor* first = Follower("F0", {});
  FollowerActor* second = Follower("F1", {});
  // The follower is deleted without being removed from the list first. The list notices on the
  // next update, and the one that remains moves up to index 0.
  Delete(first);
  Frames(1);
  ASSERT_EQ(hero->GetFollowerCount(), 1);
  EXPECT_EQ(hero->GetFollower(0), second);
}

// Saved squad -----------------------------------------------------------------------------------------

std::vector<u8> SavedRecord(ZLWHERO* hero) {
  // The hero is saved on its own into one buffer, so the bytes are his record and nothing else.
  // LoadedRecord() reads from the same buffer, which has to be filled before it is selected.
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  hero->SaveRecord(&writer);
  return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
}

bool LoadedRecord(ZLWHERO* hero, const std::vector<u8>& bytes) {
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  return hero->LoadRecord(&reader);
}

// Exact equality is meant for the floats too: the values pass through the stream as they are, and
// rounding would be a change. The index goes into the message to tell which follower differs.
void ExpectSameFollower(const ZLWHeroFollower& a, const ZLWHeroFollower& b, int k) {
  EXPECT_EQ(a.actor, b.actor) << k;
  EXPECT_EQ(a.assignedPosition, b.assignedPosition) << k;
  EXPECT_EQ(a.lastUpdateTime, b.lastUpdateTime) << k;
  EXPECT_EQ(a.lastPushTime, b.lastPushTime) << k;
  EXPECT_EQ(a.mode, b.mode) << k;
  EXPECT_EQ(a.sneakState, b.sneakState) << k;
  EXPECT_EQ(a.position, b.position) << k;
  EXPECT_EQ(a.slot, b.slot) << k;
}

TEST_F(HeroSquadTest, ASavedSquadLoadsItsFollowersAndSlotsAndSavesTheSameBytes) {
  auto* finder = MakeAt<BlockingPathfinder>("rEnemyPathFinder3", "BlockingPathfinder", {}, root);
  ASSERT_NE(finder, nullptr);
  ASSERT_NE(StartHero(1.0f), nullptr);
  std::vector<FollowerActor*> actors;
  for (int i = 0; i < 3; i++)
    actors.push_back(Follower(("F" + std::to_string(i)).c_str(), {float(i) * 40.0f, 0.0f, -300.0f}));
  // With the walk modifier set the followers' sneakState becomes 1, so the saved record holds
  // something a fresh one would not.
  hero->SetControlFlags(hero->GetControlFlags() | ZLWHERO::FlagWalkModifier);
  Frames(4);  // the first four slots shrink, the others stay whole
  // Four blocked frames followed by two free ones leave a mixture of shrunken and whole slots.
  // Growing back at a fifth a second gives at most 0.04 in those two frames, so the shrunken ones
  // are still below 1 when saved.
  finder->blocked = false;
  Frames(2);
  const std::vector<u8> saved = SavedRecord(hero);

  auto* copy = MakeAt<FollowHero>("Copy", "FollowHero", {}, root);
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(LoadedRecord(copy, saved)) << log.text();
  ASSERT_EQ(copy->GetFollowerCount(), 3);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(copy->GetFollower(k), actors[size_t(k)]) << k;
    ExpectSameFollower(copy->GetFollowerRecord(k), hero->GetFollowerRecord(k), k);
  }
  EXPECT_FLOAT_EQ(copy->GetFollowerRecord(0).sneakState, 1.0f);
  ASSERT_EQ(copy->GetFollowSlotCount(), 6);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(copy->GetFollowSlot(i).position, hero->GetFollowSlot(i).position) << i;
    EXPECT_EQ(copy->GetFollowSlot(i).valid, hero->GetFollowSlot(i).valid) << i;
    EXPECT_EQ(copy->GetFollowSlot(i).value, hero->GetFollowSlot(i).value) << i;
  }
  // Slot 0 shrunken and slot 5 whole shows that the values compared above were not simply the
  // defaults on both sides.
  EXPECT_LT(copy->GetFollowSlot(0).value, 1.0f);
  EXPECT_EQ(copy->GetFollowSlot(5).value, 1.0f);
  EXPECT_EQ(copy->GetGatherDistance(), hero->GetGatherDistance());
  EXPECT_EQ(copy->GetSmoothedVelocity(), hero->GetSmoothedVelocity());
  // Saving the loaded hero again must give the same bytes, which also covers the fields that are
  // not compared one by one above.
  EXPECT_EQ(SavedRecord(copy), saved);
}

TEST_F(HeroSquadTest, ASquadRecordCutShortInsideTheFollowersFailsTheLoad) {
  ASSERT_NE(StartHero(), nullptr);
  FollowerActor* first = Follower("F0", {});
  FollowerActor* second = Follower("F1", {});
  Frames(1);
  std::vector<u8> bytes = SavedRecord(hero);
  hero->RemoveFollower(first);
  hero->RemoveFollower(second);
  // The same hero without followers differs first in the follower count.
  const std::vector<u8> bare = SavedRecord(hero);
  // The place of the follower count is found by comparing two records of the same hero, with two
  // followers and with none. The first byte that differs must be the 2, the lowest byte of the
  // count; if the record gains an earlier field that depends on the followers, this check fails.
  size_t countAt = 0;
  while (countAt < bare.size() && bare[countAt] == bytes[countAt]) countAt++;
  ASSERT_EQ(bytes[countAt], 2u);
  // The uncut bytes must load, so that the failure below can be laid to the cut.
  ASSERT_TRUE(LoadedRecord(MakeAt<FollowHero>("Whole", "FollowHero", {}, root), bytes));
  constexpr size_t FollowerBytes = 48;
  // Kept are the bytes before the count, the 4 of the count, one whole follower of 48 and 20 of
  // the next. The count still promises two, so the loader runs out of data in the middle of a
  // record.
  bytes.resize(countAt + 4 + FollowerBytes + 20);  // the stream ends inside the second follower
  EXPECT_FALSE(LoadedRecord(MakeAt<FollowHero>("Cut", "FollowHero", {}, root), bytes));
}

// Slots -----------------------------------------------------------------------------------------------

TEST_F(HeroSquadTest, ABlockedSlotShrinksToATenthAndGrowsBackAtAFifthASecond) {
  auto* finder = MakeAt<BlockingPathfinder>("rEnemyPathFinder3", "BlockingPathfinder", {}, root);
  ASSERT_NE(finder, nullptr);
  ASSERT_NE(StartHero(), nullptr);
  // One slot is checked per frame, so 120 frames check each of the six 20 times. The bounds fit a
  // shrinking to 0.8 at a time that stops at a tenth: ten steps leave 0.107 and the eleventh
  // 0.086.
  Frames(6 * 20);
  for (int i = 0; i < 6; i++) {
    EXPECT_LE(hero->GetFollowSlot(i).value, 0.1f) << i;
    EXPECT_GT(hero->GetFollowSlot(i).value, 0.08f) << i;
    EXPECT_EQ(hero->GetFollowSlot(i).valid, 0) << i;
  }
  finder->blocked = false;
  Frames(6);  // every slot checked once more
  const float before = hero->GetFollowSlot(5).value;
  // Ten frames are one second, which adds 0.2. The hundred frames after that would add 2 and so
  // show that the growth stops at 1.
  Frames(10);
  EXPECT_NEAR(hero->GetFollowSlot(5).value - before, 0.2f, 1e-4f);
  Frames(100);
  EXPECT_FLOAT_EQ(hero->GetFollowSlot(5).value, 1.0f);
}

// What stands on the facing slot of a hero at the origin facing +x: the slot lies 270 units ahead,
// 50 up.
enum class Obstacle { Vehicle, VehicleBeside, HitPointObject, Helicopter };

struct ObstacleCase {
  Obstacle obstacle;
  bool blocks;
};

class HeroSquadVehicleTest : public HeroSquadTest, public testing::WithParamInterface<ObstacleCase> {};

TEST_P(HeroSquadVehicleTest, ASlotInsideAListedVehiclesBoxShrinksButNotForOtherObjects) {
  ASSERT_NE(StartHero(), nullptr);
  const Obstacle obstacle = GetParam().obstacle;
  // Beside means 200 along z. With a half width of 60 that box covers z from 140 to 260 and misses
  // the slot at z = 0, while the other places have the slot inside the box.
  const ZVec3 at =
      obstacle == Obstacle::VehicleBeside ? ZVec3{270.0f, 0.0f, 200.0f} : ZVec3{270.0f, 0.0f, 0.0f};
  ZGEOM* object = nullptr;
  if (obstacle == Obstacle::Vehicle || obstacle == Obstacle::VehicleBeside) {
    object = MakeAt<ZVehicle>("Truck", "ZVehicle", at, root);  // enters the list itself
  } else {
    object = MakeAt(obstacle == Obstacle::Helicopter ? "Heli" : "Barrel",
                    obstacle == Obstacle::Helicopter ? "ZHeli" : "ZSTDOBJ", at, root);
    // The barrel and the helicopter are put in the list by hand. With all four cases listed, a
    // slot left whole is due to the kind of object or its place, not to its absence from the list.
    if (object) data->damageables.push_back(ZGEOM::RefOf(object));
  }
  ASSERT_NE(object, nullptr);
  // The box reaches 100 up and down from the object, so the slot's height of 50 lies inside it.
  object->GetNode()->SetBox({}, {60.0f, 100.0f, 60.0f});
  ASSERT_NE(std::find(data->damageables.begin(), data->damageables.end(), ZGEOM::RefOf(object)),
            data->damageables.end());
  Frames(1);  // the check cursor starts at the facing slot
  EXPECT_NEAR((hero->GetFollowSlot(0).position - ZVec3{270.0f, 50.0f, 0.0f}).Length(), 0.0f, 1e-3f);
  EXPECT_EQ(hero->GetFollowSlot(0).valid, GetParam().blocks ? 0 : 1);
  // A single blocked check takes a fifth off: from 1 to 0.8.
  EXPECT_FLOAT_EQ(hero->GetFollowSlot(0).value, GetParam().blocks ? 0.8f : 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, HeroSquadVehicleTest,
                         testing::Values(ObstacleCase{Obstacle::Vehicle, true},
                                         ObstacleCase{Obstacle::VehicleBeside, false},
                                         ObstacleCase{Obstacle::HitPointObject, false},
                                         ObstacleCase{Obstacle::Helicopter, false}));

TEST_F(HeroSquadTest, ShowFollowDrawsTheSlotsAndTheRingUntilItIsSetToZero) {
  auto* debug = MakeAt<FollowDebugGeom>("DebugGeomIntern", "FollowDebugGeom", {}, root);
  ASSERT_NE(debug, nullptr);
  // The drawing goes to the geom the database names, so the reference must be set before
  // Show_Follow is turned on.
  database->SetDebugGeomRef(ZGEOM::RefOf(debug));
  ASSERT_NE(MakeAt<BlockingPathfinder>("rEnemyPathFinder3", "BlockingPathfinder", {}, root), nullptr);
  ASSERT_NE(StartHero(2.0f * Pi * 4.0f / 6.0f), nullptr);  // facing slot 4
  Frames(1);
  EXPECT_TRUE(debug->boxes.empty() && debug->lines.empty()) << "nothing is drawn until asked";
  console.ExecuteText("Show_Follow 1");
  Frames(2);  // slots 0 to 2 checked, all blocked

  ASSERT_EQ(debug->boxes.size(), 6u);
  // Red marks the slots found blocked, white the hero's facing slot 4, and green the two that are
  // neither blocked nor faced.
  const std::vector<u32> colours = {0xFF0000, 0xFF0000, 0xFF0000, 0x00FF00, 0xFFFFFF, 0x00FF00};
  for (int i = 0; i < 6; i++) {
    const ZLWHeroFollowSlot& slot = hero->GetFollowSlot(i);
    ASSERT_EQ(debug->boxes.count(slot.debugBox), 1u) << i;
    const FollowDebugGeom::Shape& box = debug->boxes[slot.debugBox];
    EXPECT_EQ(box.a, slot.position) << i;
    EXPECT_EQ(box.b, (ZVec3{10.0f, 10.0f, 10.0f})) << i;
    EXPECT_EQ(box.colour, colours[size_t(i)]) << i;
  }
  // A closed ring of ten red lines of radius 270 about the raised hero.
  ASSERT_EQ(debug->lines.size(), 10u);
  const ZVec3 centre{0.0f, 50.0f, 0.0f};
  // The length of one side of a ring of ten: a chord over 36 degrees, 2 * 270 * sin(18 degrees),
  // about 166.9. Both ends at 270 with this length between them make neighbours on the circle.
  const float side = 2.0f * 270.0f * std::sin(Pi / 10.0f);
  for (const auto& [handle, line] : debug->lines) {
    EXPECT_EQ(line.colour, 0xFF0000u) << handle;
    EXPECT_NEAR((line.a - centre).Length(), 270.0f, 1e-2f) << handle;
    EXPECT_NEAR((line.b - centre).Length(), 270.0f, 1e-2f) << handle;
    EXPECT_NEAR((line.b - line.a).Length(), side, 1e-2f) << handle;
  }

  // A ring of seven for seven followers, of six again when one leaves; nothing piles up.
  std::vector<FollowerActor*> actors;
  for (int i = 0; i < 7; i++)
    actors.push_back(Follower(("F" + std::to_string(i)).c_str(), {0.0f, 0.0f, -600.0f}));
  Frames(1);
  EXPECT_EQ(debug->boxes.size(), 7u);
  hero->RemoveFollower(actors[6]);
  Frames(3);
  // The handle map shows leftovers at once: a ring redrawn without removing the old one would
  // leave more than six boxes or ten lines.
  EXPECT_EQ(debug->boxes.size(), 6u);
  EXPECT_EQ(debug->lines.size(), 10u);

  console.ExecuteText("Show_Follow 0");
  Frames(1);
  EXPECT_TRUE(debug->boxes.empty());
  EXPECT_TRUE(debug->lines.empty());
  EXPECT_EQ(hero->GetFollowSlot(0).debugBox, 0);

  console.ExecuteText("Show_Follow 1");
  Frames(1);
  ASSERT_FALSE(debug->boxes.empty());
  Delete(hero);  // a hero that goes takes its drawings along
  // The fixture's pointer is cleared because the hero it named is gone; Frames() must not be
  // called after this.
  hero = nullptr;
  EXPECT_TRUE(debug->boxes.empty());
  EXPECT_TRUE(debug->lines.empty());
}

// Follow messages -------------------------------------------------------------------------------------

TEST_F(HeroSquadTest, AFollowerAtItsSlotGetsModeZeroBesideAStillHeroAndOneBesideAFastOne) {
  ASSERT_NE(StartHero(), nullptr);
  FollowerActor* actor = Follower("F0", {});
  Frames(1);
  // The follower is put on its own slot, so nothing is left for it to walk. Four seconds of frames
  // then let the gather distance catch up.
  actor->SetPos(hero->GetFollowSlot(hero->GetFollowerRecord(0).slot).position);
  Frames(40);  // the gather distance has grown past the follower's distance
  EXPECT_EQ(AsFollow(actor->received.Named("FollowUpdate").back()).mode, 0);
  EXPECT_EQ(AsFollow(actor->received.Named("FollowUpdate").back()).far, 0);

  // 150 units a second along x, the follower keeping its place beside the hero.
  for (int i = 0; i < 40; i++) {
    ZMat3 mat;
    ZVec3 position{};
    hero->GetWorldMatPos(&mat, &position);
    // 15 units per tenth of a second make the 150. Hero and follower are moved by the same step,
    // so their offset stays and the changed mode can come only from the hero's speed. Forty frames
    // let the smoothed velocity climb past 100.
    hero->SetPos(position + ZVec3{15.0f, 0.0f, 0.0f});
    actor->GetWorldMatPos(&mat, &position);
    actor->SetPos(position + ZVec3{15.0f, 0.0f, 0.0f});
    Frames(1);
  }
  EXPECT_GE(hero->GetSmoothedVelocity().Length(), 100.0f);
  EXPECT_EQ(AsFollow(actor->received.Named("FollowUpdate").back()).mode, 1);
}

struct MoveCase {
  float rise;
  bool resent;
};

class HeroSquadResendTest : public HeroSquadTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(HeroSquadResendTest, ASlotMovedMoreThanFiftyOneUnitsIsSentAgainAtOnce) {
  ASSERT_NE(StartHero(), nullptr);
  FollowerActor* actor = Follower("F0", {});
  Frames(25);  // the gather distance has grown past the follower's slot
  actor->SetPos(hero->GetFollowSlot(hero->GetFollowerRecord(0).slot).position);
  // Up to the next update, which the timer sends within a second.
  actor->received.messages.clear();
  // Twelve frames are 1.2 seconds, enough for the timed update to come. Stopping right after it
  // restarts the wait, so the single frame below lies well inside the next second and a message
  // there must come from the moved slot. Without this the timer could send one by chance.
  for (int i = 0; i < 12 && actor->received.Named("FollowUpdate").empty(); i++) Frames(1);
  ASSERT_EQ(actor->received.Named("FollowUpdate").size(), 1u);
  ASSERT_NE(AsFollow(actor->received.Named("FollowUpdate")[0]).mode, 2);
  actor->received.messages.clear();
  // Rising moves every slot by the same height and leaves the lead alone.
  hero->SetPos({0.0f, GetParam().rise, 0.0f});
  Frames(1);
  EXPECT_EQ(actor->received.Named("FollowUpdate").size(), GetParam().resent ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Moves, HeroSquadResendTest,
                         testing::Values(MoveCase{52.0f, true}, MoveCase{50.0f, false}));

class HeroSquadSneakTest : public HeroSquadTest, public testing::WithParamInterface<bool> {};

TEST_P(HeroSquadSneakTest, FollowSneakIsSentOnlyWithTheOptionButTheRecordFollowsEitherWay) {
  ASSERT_NE(StartHero(), nullptr);
  hero->SetFollowSneak(GetParam());
  FollowerActor* actor = Follower("F0", {});
  // With the option on, joining already sends one message. The later count of three is this one
  // plus one each for switching the walk modifier on and off.
  const size_t added = GetParam() ? 1u : 0u;  // the add tells the current state
  EXPECT_EQ(actor->received.Named("FollowSneak").size(), added);
  hero->SetControlFlags(hero->GetControlFlags() | ZLWHERO::FlagWalkModifier);
  Frames(1);
  // The record is checked in both runs: it has to keep up with the hero even when no message goes
  // out.
  EXPECT_FLOAT_EQ(hero->GetFollowerRecord(0).sneakState, 1.0f);
  hero->SetControlFlags(hero->GetControlFlags() & ~ZLWHERO::FlagWalkModifier);
  Frames(1);
  EXPECT_FLOAT_EQ(hero->GetFollowerRecord(0).sneakState, 0.0f);
  const auto sneaks = actor->received.Named("FollowSneak");
  ASSERT_EQ(sneaks.size(), GetParam() ? 3u : 0u);
  // Without the option the list is empty, and the indexing below would run past its end.
  if (!GetParam()) return;
  EXPECT_EQ(Word(sneaks[1], 1), 1);
  EXPECT_EQ(Word(sneaks[2], 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Option, HeroSquadSneakTest, testing::Bool());

// Push ---------------------------------------------------------------------------------------------------

struct PushCase {
  float x;       // the follower behind the hero at (x, 0, -20); the hero faces +z, its third axis +x
  float facing;  // the follower's facing angle from the x axis
  s32 side;
};

class HeroSquadPushTest : public HeroSquadTest, public testing::WithParamInterface<PushCase> {};

TEST_P(HeroSquadPushTest, AFollowerBehindTheHeroGetsTheSideCodeOfItsStanding) {
  ASSERT_NE(StartHero(Pi / 2.0f), nullptr);
  FollowerActor* actor = Follower("F0", {GetParam().x, 0.0f, -20.0f});
  actor->SetMat(Facing(GetParam().facing));
  Frames(1);
  const auto pushes = actor->received.Named("HeroPush");
  ASSERT_EQ(pushes.size(), 1u);
  // In the eight cases the code matches the follower's way outward, away from the hero's line,
  // seen in its own frame: 1 along its first axis, 0 against it, 2 ahead and 3 behind. At x = 40
  // facing +z, outward is +x, its first axis, hence 1; turned round, the same direction gives 0.
  EXPECT_EQ(Word(pushes[0], 1), GetParam().side);
}

// Hero faces +z (angle pi/2); +x is its third axis.
INSTANTIATE_TEST_SUITE_P(Sides, HeroSquadPushTest,
                         testing::Values(PushCase{40.0f, Pi / 2.0f, 1}, PushCase{40.0f, -Pi / 2.0f, 0},
                                         PushCase{40.0f, Pi, 3}, PushCase{40.0f, 0.0f, 2},
                                         PushCase{-40.0f, Pi / 2.0f, 0}, PushCase{-40.0f, -Pi / 2.0f, 1},
                                         PushCase{-40.0f, Pi, 2}, PushCase{-40.0f, 0.0f, 3}));

TEST_F(HeroSquadTest, AFollowerRightBehindAnAlignedHeroIsPushedToARandomSideAtMostOnceASecond) {
  ASSERT_NE(StartHero(Pi / 2.0f), nullptr);
  FollowerActor* actor = Follower("F0", {0.0f, 0.0f, -40.0f});
  actor->SetMat(Facing(Pi / 2.0f));
  // A follower straight behind has no side of its own, so a random draw decides, and the queued
  // draws fix the outcome: 0.7 gives side 1 and 0.3 gives side 0.
  system->Push({0.7f, 0.3f});
  Frames(1);
  Frames(5);  // within the second: no push
  // These frames bring it to eleven since the first push, about 1122 ticks, past the 1024 of a
  // second. Five frames, about 510 ticks, were not enough.
  Frames(6);
  const auto pushes = actor->received.Named("HeroPush");
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_EQ(Word(pushes[0], 1), 1);
  EXPECT_EQ(Word(pushes[1], 1), 0);
}

// Safe points -------------------------------------------------------------------------------------------

TEST_F(HeroSquadTest, FollowersInReachRunToTheNearestSafePointNoEarlierFollowerTook) {
  ASSERT_NE(StartHero(), nullptr);
  ZGEOM* centre = MakeAt("Centre", "ZGEOM", {}, root);
  ZGEOM* list = MakeAt("Safepoints", "ZGROUP", {}, root);
  std::vector<ZGEOM*> points;
  // More entries than followers, the last entries the nearest.
  for (int i = 0; i < 20; i++)
    points.push_back(
        MakeAt(("P" + std::to_string(i)).c_str(), "ZGEOM", {float(19 - i) * 10.0f, 0.0f, 0.0f}, list));
  // The followers stand on one spot, 300 above the centre, so the same point is nearest for each.
  // They differ only in which points are already taken when their turn comes.
  std::vector<FollowerActor*> actors;
  for (int i = 0; i < 17; i++)
    actors.push_back(Follower(("F" + std::to_string(i)).c_str(), {0.0f, 300.0f, 0.0f}));
  actors[5]->SetPos({2000.0f, 0.0f, 0.0f});  // out of reach
  // The reach is given squared, so 1000 * 1000 stands for 1000 units. The follower at 2000 falls
  // outside and the ones at 300 inside.
  hero->SendFollowersToSafepoints({ZGEOM::RefOf(centre), 1000.0f * 1000.0f, ZGEOM::RefOf(list)});
  std::vector<u32> chosen;
  for (int i = 0; i < 17; i++) {
    const auto runs = actors[size_t(i)]->received.Named("RunToSafepoint");
    if (i == 5) {
      EXPECT_TRUE(runs.empty());
      continue;
    }
    ASSERT_EQ(runs.size(), 1u) << i;
    chosen.push_back(u32(Word(runs[0], 1)));
  }
  ASSERT_EQ(chosen.size(), 16u);
  // The points run from x = 190 down to 0, so the last is the nearest and the k-th choice is
  // points[19 - k]. The follower left out uses up no point: F6 is the sixth to choose and gets
  // P14.
  for (size_t k = 0; k < chosen.size(); k++) EXPECT_EQ(chosen[k], ZGEOM::RefOf(points[19 - k])) << k;
}

TEST_F(HeroSquadTest, FollowersLeftWithoutAFreeSafePointAreSkipped) {
  ASSERT_NE(StartHero(), nullptr);
  ZGEOM* list = MakeAt("Safepoints", "ZGROUP", {}, root);
  ZGEOM* only = MakeAt("P0", "ZGEOM", {}, list);
  FollowerActor* first = Follower("F0", {});
  FollowerActor* second = Follower("F1", {});
  // The hero himself is the centre here and the squared reach of 100 means 10 units. Both
  // followers stand on him, so the second goes without a message for want of a point, not because
  // of distance.
  hero->SendFollowersToSafepoints({ZGEOM::RefOf(hero), 100.0f, ZGEOM::RefOf(list)});
  ASSERT_EQ(first->received.Named("RunToSafepoint").size(), 1u);
  EXPECT_EQ(u32(Word(first->received.Named("RunToSafepoint")[0], 1)), ZGEOM::RefOf(only));
  EXPECT_TRUE(second->received.Named("RunToSafepoint").empty());
}

// Recruiting --------------------------------------------------------------------------------------------

TEST_F(HeroSquadTest, ANearCandidateIsOfferedAsTheRecruitAction) {
  ASSERT_NE(StartHero(), nullptr);
  auto* candidate = MakeAt<FollowerActor>("Candidate", "FollowerActor", {150.0f, 0.0f, 0.0f}, root);
  hud.candidate = candidate;
  hud.candidateDistance = 150.0f;
  // At 150 the candidate is close enough to be the context action, with the HUD's distance as its
  // value, and it does not call out as a farther one may.
  hero->RecruitStep();
  EXPECT_EQ(hero->GetContextCandidateKind(), ZLWHERO::ContextRecruit);
  EXPECT_FLOAT_EQ(hero->GetContextCandidateValue(), 150.0f);
  EXPECT_TRUE(candidate->spoken.empty());
}

struct CallCase {
  float draw;
  s32 recruits;
  float height;
  bool calls;
};

class HeroSquadCallTest : public HeroSquadTest, public testing::WithParamInterface<CallCase> {};

TEST_P(HeroSquadCallTest, AFartherCandidateCallsOutOnlyBelowTheCharismaLevelAndNearInHeight) {
  ASSERT_NE(StartHero(), nullptr);
  auto* candidate =
      MakeAt<FollowerActor>("Candidate", "FollowerActor", {500.0f, GetParam().height, 0.0f}, root);
  hud.candidate = candidate;
  hud.candidateDistance = 500.0f;
  hud.recruits = GetParam().recruits;
  // The draw is queued before the step. In the cases 0.05 lets the candidate call and 0.5 does
  // not, while 249 up is near enough in height and 260 down is too far, so the difference counts
  // in both directions.
  system->Push({GetParam().draw});
  hero->RecruitStep();
  EXPECT_EQ(hero->GetContextCandidateKind(), 0);
  // A candidate 500 away is not offered whether it calls or not. The call is speech category 31,
  // spoken once.
  EXPECT_EQ(candidate->spoken, (GetParam().calls ? std::vector<s32>{31} : std::vector<s32>{}));
}

INSTANTIATE_TEST_SUITE_P(Calls, HeroSquadCallTest,
                         testing::Values(CallCase{0.05f, 2, 0.0f, true}, CallCase{0.5f, 2, 0.0f, false},
                                         CallCase{0.05f, 3, 0.0f, false}, CallCase{0.05f, 2, 249.0f, true},
                                         CallCase{0.05f, 2, -260.0f, false}));

TEST_F(HeroSquadTest, RecruitingConfirmationsReachTheHud) {
  ASSERT_NE(StartHero(), nullptr);
  ZGEOM* actor = MakeAt("Guard", "ZGEOM", {}, root);
  const uword ref = ZGEOM::RefOf(actor);
  // One message makes two HUD calls, room first and then the add. Turned round, a full squad would
  // have no place when the new follower arrives.
  hero->ReceiveMessage(EngineMessageId("LWHero_ActorRecruited"), ref, nullptr);
  hero->ReceiveMessage(EngineMessageId("LWHero_ActorUnRecruited"), ref, nullptr);
  hero->ReceiveMessage(EngineMessageId("ActorIsNotRecruitable"), ref, nullptr);
  EXPECT_EQ(hud.calls, (std::vector<std::string>{"room", "add Guard", "remove Guard", "not Guard"}));
  hero->ReceiveMessage(EngineMessageId("FormFormationAll"), 0, nullptr);
  EXPECT_FLOAT_EQ(hero->GetGatherDistance(), 100.0f);
}

// Other messages' data words are no references: one that would name the inside of a node is never
// resolved (nor reported as a reference that names no object).
TEST_F(HeroSquadTest, OnlyTheRecruitingMessagesReadTheirDataAsAnActor) {
  ASSERT_NE(StartHero(), nullptr);
  // The word is odd and points at no object. The three messages in the loop carry it as plain
  // data; resolving it would leave the log line that is checked for below.
  constexpr uword NotARef = 0x40000003;
  for (const char* name : {"MSG_GETINVENTORYLIST", "FormFormationAll", "WeaponFired"})
    hero->ReceiveMessage(EngineMessageId(name), NotARef, nullptr);
  EXPECT_FALSE(log.Contains("which is no object of the scene")) << log.text();
  hero->ReceiveMessage(EngineMessageId("ActorIsNotRecruitable"), NotARef, nullptr);
  EXPECT_TRUE(log.Contains("which is no object of the scene")) << "the recruiting messages do resolve it";
  // The reference named nobody, so the HUD must not have been called with a null character.
  EXPECT_TRUE(hud.calls.empty());
}

// Commands -------------------------------------------------------------------------------------------

TEST_F(HeroSquadTest, ACommandGestureStartsAtMostEveryHalfSecondAndNeverWhileSwimming) {
  ASSERT_NE(StartHero(), nullptr);
  auto at = [this](ZTime ticks) { system->SetEngineTime(now + ticks); };
  at(0);
  hero->PlayCommandGesture(0);
  // Half a second is 512 ticks: at 511 the gesture is refused and at 512 accepted. The refused one
  // does not start the wait anew, or the gesture at 512 would be refused as well.
  at(511);
  hero->PlayCommandGesture(1);
  at(512);
  hero->PlayCommandGesture(2);
  hero->SetControlFlags(ZLWHERO::FlagSwimming);
  // Here the half second is long over, so swimming is the one reason left for the refusal. The
  // list holds 26 + 0 and 26 + 2.
  at(2048);
  hero->PlayCommandGesture(1);
  EXPECT_EQ(hero->gestures, (std::vector<s32>{26, 28}));
}

// The hero's command entries through a sound module: "Followme" lasts 2 s, "All" 1 s.
class HeroCommandTest : public HeroSquadTest {
 protected:
  // Both forms of the follow command use the two-second wave, so their lengths cannot tell them
  // apart and the tests compare the requested sound instead. The full set holds the short form,
  // the long set does not, and the sets are complete before the module gets the bank.
  HeroCommandTest() : sounds(system) {
    const u32 longWave = bank.AddWave("Long", 0x100, 2.0f);
    const u32 shortWave = bank.AddWave("Short", 0x100, 1.0f);
    followMe = bank.AddSound("Hero_Followme", longWave, 10.0f, 1.0f);
    followShort = bank.AddSound("Hero_Followm", longWave, 10.0f, 1.0f);
    all = bank.AddSound("Hero_All1", shortWave, 10.0f, 1.0f);
    fullSet = bank.AddSet("HeroFull", 0, {followMe, followShort, all});
    longSet = bank.AddSet("HeroLong", 0, {followMe, all});
    sounds.SetBank(bank);
  }
  ZSoundObject* Record(u32 id) { return sounds.sound->GetSoundObject(id); }

  // The bank is declared before the module that is given it, so it is destroyed after it.
  SoundBankWriter bank;
  TestSoundModule sounds;
  u32 followMe = 0, followShort = 0, all = 0, fullSet = 0, longSet = 0;
};

TEST_F(HeroCommandTest, ToAllTheShortEntryIsSpokenWhenTheHeroHasOne) {
  ASSERT_NE(StartHero(0.0f, s32(fullSet)), nullptr);
  EXPECT_EQ(hero->SpeakCommand(17, 1), 2000u);
  ASSERT_NE(Record(hero->GetCommandSound()), nullptr);
  EXPECT_EQ(Record(hero->GetCommandSound())->requestedSound, followShort);
  // The first entry has barely begun, but this is a different one, so it is started rather than
  // held back.
  EXPECT_EQ(hero->SpeakCommand(17, 0), 2000u) << "to one the full entry";
  EXPECT_EQ(Record(hero->GetCommandSound())->requestedSound, followMe);
}

TEST_F(HeroCommandTest, WithoutAShortEntryTheAllEntryFollowsAndBothLengthsAreAnswered) {
  ASSERT_NE(StartHero(0.0f, s32(longSet)), nullptr);
  // The answer is in milliseconds: 2000 for the full entry and 1000 for the one that follows it.
  // The sound record still names the first of the two at this point.
  EXPECT_EQ(hero->SpeakCommand(17, 1), 3000u);
  ASSERT_NE(Record(hero->GetCommandSound()), nullptr);
  EXPECT_EQ(Record(hero->GetCommandSound())->requestedSound, followMe);
  // The same entry with 0.2 s or more to play starts nothing.
  Record(hero->GetCommandSound())->timeLeft = 0.2f;
  EXPECT_EQ(hero->SpeakCommand(17, 1), 0u);
  Record(hero->GetCommandSound())->timeLeft = 0.15f;
  // With 0.15 s left the same entry may start again. Addressed to one follower it is spoken alone,
  // hence 2000 and not 3000.
  EXPECT_EQ(hero->SpeakCommand(17, 0), 2000u);
  // Command 11 has no sound in this set and 12 is no command; both answer 0, the same as an entry
  // that is still playing, so callers cannot tell these apart by the length.
  EXPECT_EQ(hero->SpeakCommand(11, 0), 0u) << "no attack entry";
  EXPECT_EQ(hero->SpeakCommand(12, 0), 0u) << "no such command";
}

}  // namespace
