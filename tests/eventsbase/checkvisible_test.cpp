// The visibility checker in a room of boxes: seers and objects are geoms that note the messages they
// hear, the checker sits on a list, frames are driven by setting the game time, and the room counts
// the line tests it answers.
#include "engine/eventsbase/checkvisible.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "tests/common/savedrecord.h"
#include "tests/eventsbase/projectiletest.h"

namespace {

constexpr u32 SightClass = 16;
// One second on the game clock, which counts in 1/1024 s. FrameAt adds its times to this.
constexpr ZTime Start = 1024;

// Message words are integers, so a float travels as its bit pattern. A plain conversion would turn
// 0.5f into 0.
uword Bits(float value) {
  u32 bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

class CheckVisibleTest : public GeomTest {
 protected:
  // The largest test needs at least 204 geoms: the room, the list, one object and 201 seers.
  CheckVisibleTest() : GeomTest(300, 1u << 18) {
    room = static_cast<BoxRoom*>(Add("Yard", "BoxRoom"));
    database->SetRootGroup(room);
    list = Add("TrackLinkObjects", "ZLIST", room);
    checker = MakeChecker(list);
    system->SetEngineTime(Start);
  }
  // The value is static and shared by every checker, so a test that sets it would otherwise change
  // the outcome of the tests after it.
  ~CheckVisibleTest() override { CCheckVisible::InvisibleValue() = 0.0f; }

  // No scene is loaded here, so the routine gets its setup and its init call by hand, in that
  // order. The save test calls this again for a second checker on a list of its own.
  CCheckVisible* MakeChecker(ZGEOM* owner) {
    auto* made = dynamic_cast<CCheckVisible*>(owner->CreateEvent("CheckVisible", 0));
    made->SetUpWithoutProperties();
    made->CallTimed(EVENT_INIT, 0, 0);
    return made;
  }
  // A geom that notes what it hears, at the position, looking along +z.
  ShotTarget* Place(const char* name, const ZVec3& at) {
    auto* geom = static_cast<ShotTarget*>(Add(name, "ShotTarget", room));
    ZMat3 identity;
    identity.SetIdentity();
    geom->SetRootTM(identity, at);
    return geom;
  }
  // A wall blocks through its entry in the room's box list; its geom gets no position. Geoms made
  // by Place have no box, so objects never block the line to one another, even when several stand
  // at one point.
  void Wall(const ZVec3& low, const ZVec3& high) {
    ZGEOM* wall = Add("Wall", "ShotTarget", room);
    wall->GetNode()->ModifyFlags(SightClass, 0);
    room->boxes.push_back({wall, low, high});
  }
  // The message is addressed to the list, and the checker hears it as a routine of that list.
  void Send(const char* message, uword data) {
    list->ReceiveMessage(EngineMessageId(message), data, nullptr);
  }
  // A message whose record holds the words.
  ScriptMessageRecord SendRecord(const char* message, std::initializer_list<uword> words) {
    // The handler works on this local record through the message data, which is valid only while
    // the record lives. It is returned after the send, so the caller can read words that the
    // handler wrote back, as with Msg_CheckVisibleTo.
    ScriptMessageRecord record;
    int i = 0;
    for (uword word : words) record.words[i++] = word;
    ZMsgRecord<ScriptMessageRecord> sent(&record);
    Send(message, sent.Data());
    return record;
  }
  // The seer's reference comes first, then the object's. One message registers both sides and the
  // pair between them.
  void Watch(ZGEOM* seer, ZGEOM* object) { SendRecord("Msg_SeerObjectAdd", {Ref(seer), Ref(object)}); }
  // A frame at the time, in 1/1024 s after the start.
  void FrameAt(ZTime after) {
    // Times count from the start and not from the previous frame: FrameAt(40) after FrameAt(20) is
    // a step of 20 ticks.
    system->SetEngineTime(Start + after);
    checker->OnFrameUpdate();
  }
  static int Heard(ShotTarget* seer, const char* message) { return seer->Count(message); }

  BoxRoom* room;
  ZGEOM* list;
  CCheckVisible* checker;
};

// One seer at the origin looking along +z and one object.
struct SightCase {
  const char* name;
  ZVec3 object;
  bool wall;  // a wall across +z at 100
  bool visible;
  // Line tests the frame may use. Zero shows that range or cone settled the case before the room
  // was asked.
  int lineTests;
};

class SightCaseTest : public CheckVisibleTest, public ::testing::WithParamInterface<SightCase> {};

// The seer keeps its default values, a range of 3000 and a cone of 0.5, the cosine of the widest
// angle off its view direction.
TEST_P(SightCaseTest, DecidesByRangeConeAndLineOfSight) {
  const SightCase& c = GetParam();
  ShotTarget* seer = Place("Seer", {0, 0, 0});
  ShotTarget* object = Place("Hero", c.object);
  if (c.wall) Wall({-500, -500, 100}, {500, 500, 110});
  Watch(seer, object);
  // Nothing is seen before a line of sight says so.
  EXPECT_FALSE(checker->CanSee(checker->FindSeer(Ref(seer)), Ref(object)));
  FrameAt(20);
  EXPECT_EQ(checker->CanSee(checker->FindSeer(Ref(seer)), Ref(object)), c.visible);
  // Only a change to visible is announced, and a pair starts as not seen, so a hidden object
  // causes no message at all.
  EXPECT_EQ(Heard(seer, "ObjectVisible"), c.visible ? 1 : 0);
  EXPECT_EQ(seer->DataOf("ObjectVisible"),
            c.visible ? std::vector<uword>{Ref(object)} : std::vector<uword>{});
  EXPECT_EQ(room->queries, c.lineTests);
}

// OutOfRange fails as 3500 exceeds 3000. OutsideTheCone has a cosine of 100 / 1005, about 0.1,
// which is below 0.5. The two cases behind the seer lie on either side of the near distance: 150
// is near enough to skip the cone, 300 is not.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SightCaseTest,
    ::testing::Values(SightCase{"InFront", {0, 0, 1000}, false, true, 1},
                      SightCase{"BehindAWall", {0, 0, 1000}, true, false, 1},
                      SightCase{"OutOfRange", {0, 0, 3500}, false, false, 0},
                      SightCase{"OutsideTheCone", {1000, 0, 100}, false, false, 0},
                      // Near by, an object without its near flag is tested wherever it stands.
                      SightCase{"NearBehind", {0, 0, -150}, false, true, 1},
                      SightCase{"FarBehind", {0, 0, -300}, false, false, 0}),
    [](const ::testing::TestParamInfo<SightCase>& info) { return std::string(info.param.name); });

// A message that sets a seer's value, and what the seer's slot holds afterwards.
struct SettingCase {
  const char* name;
  const char* message;
  float value;
  float range;
  float cone;
};

class SettingCaseTest : public CheckVisibleTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingCaseTest, ClampsTheSeersValues) {
  const SettingCase& c = GetParam();
  ShotTarget* seer = Place("Seer", {0, 0, 0});
  // Range and cone live in the seer's slot, and a seer has none until it is registered, so the
  // pair comes before the setting.
  Watch(seer, Place("Hero", {0, 0, 100}));
  SendRecord(c.message, {Ref(seer), Bits(c.value)});
  const CheckVisibleSeer* slot = checker->GetSeer(checker->FindSeer(Ref(seer)));
  EXPECT_FLOAT_EQ(slot->range, c.range);
  EXPECT_NEAR(slot->cone, c.cone, 1e-6f);
}

// A range is held between 10 and 10000. A view angle is stored as the cosine of its half: 90
// degrees gives cos 45, about 0.7071. An angle of 400 is held at 360, which gives cos 180 = -1;
// unheld it would give cos 200, about -0.94. The value a message does not set keeps its default.
INSTANTIATE_TEST_SUITE_P(
    Messages, SettingCaseTest,
    ::testing::Values(SettingCase{"RangeBelowTen", "Msg_SetVisRange", 5.0f, 10.0f, 0.5f},
                      SettingCase{"RangeAboveTenThousand", "Msg_SetVisRange", 20000.0f, 10000.0f, 0.5f},
                      SettingCase{"ViewOf90", "Msg_SetVisFov", 90.0f, 3000.0f, 0.70710677f},
                      SettingCase{"ViewOf400", "Msg_SetVisFov", 400.0f, 3000.0f, -1.0f}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

TEST_F(CheckVisibleTest, MessagesForUnknownSeersWarnAndChangeNothing) {
  ShotTarget* stranger = Place("Stranger", {0, 0, 0});
  ShotTarget* hero = Place("Hero", {0, 0, 100});
  SendRecord("Msg_SetVisRange", {Ref(stranger), Bits(100.0f)});
  SendRecord("Msg_ForceVisible", {Ref(stranger), Ref(hero)});
  // The 7 is neither of the answers 0 and 1, so it shows below whether the handler touched the
  // word.
  ScriptMessageRecord asked = SendRecord("Msg_CheckVisibleTo", {Ref(stranger), Ref(hero), 7});
  Send("Msg_SeerAdd", Ref(stranger));
  Send("Msg_ObjectDel", Ref(hero));
  EXPECT_TRUE(log.Contains("Warning: OnSetVisRange() Stranger is not a registered seer")) << log.text();
  EXPECT_TRUE(log.Contains("Warning: OnForceVisible() Seer Stranger or Object Hero not found"));
  EXPECT_TRUE(log.Contains("WARNING: OnCheckVisibleTo(): Stranger is not a seer"));
  EXPECT_TRUE(log.Contains("Error: Msg_SeerAdd - Use Msg_SeerObjectAdd instead - Stranger"));
  EXPECT_TRUE(log.Contains("Warning: CCheckVisible::DelObject() Hero is not a registered object"));
  EXPECT_EQ(asked.words[2], 7u);
  // Naming a geom in a setting or a query must not register it as a seer.
  EXPECT_EQ(checker->FindSeer(Ref(stranger)), -1);
  EXPECT_EQ(Heard(stranger, "ObjectVisible"), 0);
}

TEST_F(CheckVisibleTest, ASeerCutShortByTheLineBudgetGoesOnAtTheSameObject) {
  ShotTarget* seer = Place("Seer", {0, 0, 0});
  std::vector<ShotTarget*> objects;
  // The last object stands 60 to the side at 500 ahead, a cosine of about 0.99, so all seven pass
  // range and cone and each needs a line test.
  for (int i = 0; i < 7; ++i) {
    objects.push_back(Place(("Object" + std::to_string(i)).c_str(), {float(i) * 10.0f, 0, 500}));
    Watch(seer, objects.back());
  }
  FrameAt(20);
  EXPECT_EQ(room->queries, CCheckVisible::LineTestsPerFrame);
  // The budget of five is spent on objects 0 to 4. The object cursor names the next one to test,
  // and the seer cursor stays because this seer is not finished.
  EXPECT_EQ(checker->GetObjectCursor(), 5);
  EXPECT_EQ(checker->GetSeerCursor(), 0);
  EXPECT_EQ(seer->DataOf("ObjectVisible"),
            (std::vector<uword>{Ref(objects[0]), Ref(objects[1]), Ref(objects[2]), Ref(objects[3]),
                                Ref(objects[4])}));

  FrameAt(40);
  // The room's count runs on over the frames: 5 + 2 = 7. The first five objects are not tested
  // again, since their countdown of a second still runs.
  EXPECT_EQ(room->queries, 7);
  EXPECT_EQ(checker->GetObjectCursor(), 0);
  EXPECT_EQ(Heard(seer, "ObjectVisible"), 7);
  EXPECT_EQ(seer->DataOf("ObjectVisible")[5], Ref(objects[5]));
}

TEST_F(CheckVisibleTest, InvisibleSendsNoObjectVisibleAndTakesBackWhatWasSeen) {
  ShotTarget* seer = Place("Seer", {0, 0, 0});
  ShotTarget* hero = Place("Hero", {0, 0, 500});
  Watch(seer, hero);
  FrameAt(20);
  ASSERT_EQ(Heard(seer, "ObjectVisible"), 1);
  CCheckVisible::InvisibleValue() = 1.0f;
  const int seer0 = checker->FindSeer(Ref(seer));
  // The answer changes at once, while the seer is told only when the pair is tested again.
  EXPECT_FALSE(checker->CanSee(seer0, Ref(hero)));
  // Its next test, a second later.
  FrameAt(20 + 1024 + 20);
  // The pair was tested at 20 and is due at 1044, so the frame at 1064 tests it.
  EXPECT_EQ(Heard(seer, "ObjectNotVisible"), 1);
  SendRecord("Msg_ForceVisible", {Ref(seer), Ref(hero)});
  FrameAt(20 + 2 * 1024 + 40);
  // The one message is from the first frame. Forcing the pair visible adds none while the
  // invisible value is set.
  EXPECT_EQ(Heard(seer, "ObjectVisible"), 1);
}

TEST_F(CheckVisibleTest, GetAllVisibleAndPingsRepeatWhatIsSeen) {
  ShotTarget* seer = Place("Seer", {0, 0, 0});
  ShotTarget* hero = Place("Hero", {0, 0, 500});
  // Behind the seer and too far away to count as near, so it is watched but never seen.
  ShotTarget* hidden = Place("Hidden", {0, 0, -500});
  Watch(seer, hero);
  Watch(seer, hidden);
  FrameAt(20);
  ASSERT_EQ(Heard(seer, "ObjectVisible"), 1);
  Send("Msg_GetAllVisible", Ref(seer));
  Send("Msg_SendVisiblePing", Ref(hero));
  Send("Msg_SendVisiblePing", Ref(hidden));
  // One entry each from the frame, Msg_GetAllVisible and the hero's ping. The ping for the hidden
  // object adds nothing.
  EXPECT_EQ(seer->DataOf("ObjectVisible"), (std::vector<uword>{Ref(hero), Ref(hero), Ref(hero)}));
  ScriptMessageRecord asked = SendRecord("Msg_CheckVisibleTo", {Ref(seer), Ref(hero), 0});
  EXPECT_EQ(asked.words[2], 1u);
}

TEST_F(CheckVisibleTest, DeletingAnObjectTellsItsSeersFirst) {
  ShotTarget* seer = Place("Seer", {0, 0, 0});
  ShotTarget* hero = Place("Hero", {0, 0, 500});
  Watch(seer, hero);
  FrameAt(20);
  Send("Msg_ObjectDel", Ref(hero));
  EXPECT_EQ(seer->DataOf("ObjectNotVisible"), std::vector<uword>{Ref(hero)});
  EXPECT_EQ(checker->FindObject(Ref(hero)), -1);
  // The seer is still registered but the pair is gone, so the answer is false and the call logs
  // the warning checked next.
  EXPECT_FALSE(checker->CanSee(checker->FindSeer(Ref(seer)), Ref(hero)));
  EXPECT_TRUE(log.Contains("WARNING: CanSee(): Seer does not look at Hero"));
}

TEST_F(CheckVisibleTest, ASeerThatWasBlindTestsEveryPairAtOnce) {
  ShotTarget* seer = Place("Seer", {0, 0, 0});
  ShotTarget* hero = Place("Hero", {0, 0, 500});
  Watch(seer, hero);
  FrameAt(20);
  ASSERT_EQ(Heard(seer, "ObjectVisible"), 1);
  const ZTime seen = checker->GetSeer(0)->lastTime;
  // ModifyFlags takes the flags to set first and the flags to clear second, so this switches the
  // seer off and the later call switches it on again.
  seer->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  FrameAt(40);
  EXPECT_EQ(checker->GetSeer(0)->lastTime, seen) << "a blind seer keeps its last time";
  seer->GetNode()->ModifyFlags(0, ZBaseGeom::Inactive);
  ZMat3 identity;
  identity.SetIdentity();
  // Moved behind the seer and beyond the near distance, so the next test of the pair must fail.
  hero->SetRootTM(identity, {0, 0, -500});
  // Long before the pair's countdown of a second runs out.
  FrameAt(60);
  // Only 40 ticks after the first test, the message can come only from a test made ahead of the
  // countdown.
  EXPECT_EQ(Heard(seer, "ObjectNotVisible"), 1);
}

TEST_F(CheckVisibleTest, The201stSeerIsRefusedWithAWarning) {
  ShotTarget* hero = Place("Hero", {0, 0, 500});
  std::vector<ShotTarget*> seers;
  // The bound is inclusive, so 201 seers ask for 200 slots. Slots fill in order: S199 gets slot
  // 199 and S200 is refused.
  for (int i = 0; i <= CCheckVisible::MaxSeers; ++i) {
    seers.push_back(Place(("S" + std::to_string(i)).c_str(), {}));
    Watch(seers.back(), hero);
  }
  EXPECT_TRUE(log.Contains("WARNING: CheckVisible has no room for the seer S200 (200 taken)")) << log.text();
  EXPECT_EQ(checker->FindSeer(Ref(seers[199])), 199);
  EXPECT_EQ(checker->FindSeer(Ref(seers[200])), -1);
}

TEST_F(CheckVisibleTest, SavesAndLoadsTheSameBytes) {
  ShotTarget* seer = Place("Seer", {0, 0, 0});
  // Seven objects cut the frame short at the budget of five, so the saved object cursor is 5 and
  // not its starting value.
  for (int i = 0; i < 7; ++i) Watch(seer, Place(("Object" + std::to_string(i)).c_str(), {0, 0, 500}));
  SendRecord("Msg_SetVisOffset", {Ref(seer), Bits(1.0f), Bits(2.0f), Bits(3.0f)});
  Send("Msg_SetVisDistMultiplier", Bits(0.5f));
  FrameAt(20);
  const std::vector<u8> saved = SavedStateRecord(checker);
  // Both tables are saved at their full 200 entries, however few are in use. The last 12 bytes
  // begin with the object cursor at offset 0 and the seer cursor at offset 4.
  const size_t tables = 200 * CCheckVisible::ObjectSaveSize + 200 * CCheckVisible::SeerSaveSize;
  ASSERT_GE(saved.size(), tables + 12);
  const size_t cursors = saved.size() - 12;

  CCheckVisible* other = MakeChecker(Add("Other", "ZLIST", room));
  ASSERT_TRUE(LoadStateRecord(other, saved)) << log.text();
  EXPECT_EQ(other->GetObjectCursor(), 5);
  EXPECT_FLOAT_EQ(other->GetDistanceMultiplier(), 0.5f);
  EXPECT_EQ(other->GetSeer(0)->eyeOffset, (ZVec3{1, 2, 3}));
  // Saving the loaded checker again also compares the fields that the checks above do not read.
  EXPECT_EQ(SavedStateRecord(other), saved);

  // A cursor outside its table fails the load and changes nothing.
  for (auto [offset, value] : {std::pair<size_t, s32>{0, 200}, {0, -1}, {4, 201}}) {
    std::vector<u8> damaged = saved;
    memcpy(&damaged[cursors + offset], &value, 4);
    EXPECT_FALSE(LoadStateRecord(other, damaged)) << offset << " " << value;
    // The 5 comes from the good load above. A load that stored the 200 or the -1 before refusing
    // it would show here.
    EXPECT_EQ(other->GetObjectCursor(), 5);
  }
}

}  // namespace
