// The level's speech governor: when a side may speak a category, and the line it plays later.
#include "LWBackground/charactercontrol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/gamedatatestsupport.h"

namespace {

// An actor that notes the on-screen lines it is asked to play ("category key").
class LineActor : public ZLWActor {
 public:
  static constexpr u32 TypeId = 0x2F0E13;
  LineActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLWActor(info, name, node) {}
  // Notes the call instead of playing a sound. A null key is written as "(none)", and " icon" is
  // added only when showIcon is set, so an expected "12 LW" also proves that no icon was asked
  // for.
  u32 PlaySound_Enum_On_Screen(s32 category, const char* key, bool showIcon) override {
    lines.push_back(std::to_string(category) + " " + (key ? key : "(none)") + (showIcon ? " icon" : ""));
    return 0;
  }
  std::vector<std::string> lines;
};

}  // namespace

ZGEOM_CLASSINFO(LineActor, "ZLWActor", LineActor::TypeId, 0);

namespace {

// The reset comes at 100 s rather than 0, so the cases hold only if the control counts its waits
// from its reset and not from the start of the clock.
constexpr double ResetSeconds = 100.0;

class CharacterControlTest : public GameDataTest {
 protected:
  // The clock is set before the control is attached, because the times in the cases count from the
  // moment the control comes up.
  CharacterControlTest() {
    At(0.0);
    group = MakeAt("Speech", "ZGROUP", {});
    control = dynamic_cast<ZGROUP_CharacterControl*>(Attach(group, "ZGROUP_CharacterControl"));
  }
  // The engine clock the seconds after the reset.
  void At(double seconds) { system->SetEngineTime(ZTime((ResetSeconds + seconds) * 1024.0)); }
  // One frame of the length in milliseconds (a power-of-two fraction of a second keeps it exact).
  void Frame(float ms) {
    // Only the frame length is set and the engine clock stays put, so a delayed line has to be
    // timed by summed frame lengths.
    system->SetTimeDelta(ms / 1000.0f);
    control->OnFrameUpdate();
  }

  bool FrameUpdatesOn() const { return (control->GetRegistrations() & EVENT_FRAME) != 0; }

  ZGEOM* group = nullptr;
  ZGROUP_CharacterControl* control = nullptr;
};

TEST_F(CharacterControlTest, ResetPublishesTheOwnerGeomAsAGeomRef) {
  ASSERT_NE(control, nullptr);
  s32 ref = 0;
  ASSERT_TRUE(database->GetSceneCom()->GetLongValue(ZGROUP_CharacterControl::PublishedName, &ref));
  EXPECT_EQ(ZGEOM::GeomOf(u32(ref)), group);
  const CComType* type = database->GetSceneCom()->GetType(ZGROUP_CharacterControl::PublishedName);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->id, COMTYPE_GEOMREF);
}

// One question to the control: at the seconds after the reset, may the team speak the category?
struct Ask {
  double seconds;
  s32 category, team;
  bool allowed;
};
struct PermissionCase {
  const char* name;
  std::vector<Ask> asks;
};

class CharacterControlPermissionTest : public CharacterControlTest,
                                       public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(CharacterControlPermissionTest, AnswersInOrder) {
  ASSERT_NE(control, nullptr);
  // One control answers the whole case, so the order of the asks matters: a granted ask starts the
  // waits that later asks run into, a refused one does not. In the pain case 5.0 s passes although
  // 4.9 s was refused, because the 3 s still count from the grant at 2.0 s.
  for (const Ask& ask : GetParam().asks) {
    At(ask.seconds);
    EXPECT_EQ(control->CanSpeak(ask.category, ask.team), ask.allowed)
        << "category " << ask.category << " team " << ask.team << " at " << ask.seconds << " s";
  }
}

// The asks stand on both sides of a limit to pin where it falls: 1.0 s is still refused, 24.0 s is
// already allowed. In the cover case the grant to 34 refuses 35 at 2.1 s, and the grant to 35 at
// 2.3 s refuses 34 at 2.4 s, so both share one wait.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterControlPermissionTest,
    ::testing::Values(
        PermissionCase{"NobodySpeaksInTheFirstSecond",
                       {{0.5, 1, 1, false}, {1.0, 1, 1, false}, {1.5, 1, 1, true}}},
        PermissionCase{"TeamZeroGreetingWaits24Seconds",
                       {{2.0, 31, 0, false}, {23.9, 31, 0, false}, {24.0, 31, 0, true}}},
        PermissionCase{"PainMayFollowAfterThreeSeconds",
                       {{2.0, 1, 1, true}, {4.9, 1, 1, false}, {5.0, 1, 1, true}}},
        // Any line but breathing holds the side's generic line for 30 s, and its greeting.
        PermissionCase{"AnyLineHoldsTheSidesGenericLine",
                       {{31.0, 2, 1, true},
                        {40.0, 23, 1, false},
                        {40.0, 31, 1, false},
                        {40.0, 23, 2, true},
                        {61.0, 23, 1, true}}},
        PermissionCase{"BreathingHoldsNoOtherLine", {{31.0, 4, 1, true}, {31.5, 23, 1, true}}},
        PermissionCase{"TeamFiveIsJudgedByTheTeamOneColumn",
                       {{2.0, 1, 1, true}, {3.0, 1, 5, false}, {3.0, 1, 0, true}, {5.0, 1, 5, true}}},
        PermissionCase{"CoverIsAskedAsStay",
                       {{2.0, 34, 0, true}, {2.1, 35, 0, false}, {2.3, 35, 0, true}, {2.4, 34, 0, false}}},
        PermissionCase{"CategoriesPastTheTableAreRefused",
                       {{5.0, 98, 1, false}, {5.0, 255, 1, false}, {5.0, -1, 1, false}, {5.0, 97, 1, true}}}),
    [](const ::testing::TestParamInfo<PermissionCase>& info) { return std::string(info.param.name); });

TEST_F(CharacterControlTest, DelayedLinePlaysInTheFrameTheSummedTimeReachesTheDelay) {
  ASSERT_NE(control, nullptr);
  auto* actor = MakeAt<LineActor>("Guard", "LineActor", {});
  ASSERT_NE(actor, nullptr);
  control->SpeakLater(actor, 12, 100, "LW");
  EXPECT_TRUE(FrameUpdatesOn());
  for (int frame = 0; frame < 3; ++frame) Frame(31.25f);  // 93 ms in all
  EXPECT_TRUE(actor->lines.empty());
  Frame(31.25f);  // overshoots to 125 ms
  EXPECT_EQ(actor->lines, std::vector<std::string>{"12 LW"});
  EXPECT_FALSE(FrameUpdatesOn());
  // The registration is gone by now, but Frame calls the update directly, so this shows that the
  // line itself was cleared too.
  Frame(31.25f);
  EXPECT_EQ(actor->lines.size(), 1u) << "the line plays once";
}

TEST_F(CharacterControlTest, ASecondDelayedLineReplacesTheFirstAndKeepsItsOwnKey) {
  ASSERT_NE(control, nullptr);
  auto* actor = MakeAt<LineActor>("Guard", "LineActor", {});
  ASSERT_NE(actor, nullptr);
  std::string key = "LW";
  control->SpeakLater(actor, 12, 100, key.c_str());
  control->SpeakLater(actor, 14, 50, nullptr);
  key = "changed";
  // 62.5 ms passes the second delay of 50 ms but not the first of 100 ms. The null key must come
  // out as none, not as the "LW" of the replaced line.
  Frame(62.5f);
  EXPECT_EQ(actor->lines, std::vector<std::string>{"14 (none)"});
}

TEST_F(CharacterControlTest, ALineWhoseActorIsGoneIsDropped) {
  ASSERT_NE(control, nullptr);
  auto* actor = MakeAt<LineActor>("Guard", "LineActor", {});
  ASSERT_NE(actor, nullptr);
  control->SpeakLater(actor, 12, 100, "LW");
  Delete(actor);
  // The line comes due with its actor already deleted. The actor can't be asked for its lines any
  // more, so the checks look at the control.
  Frame(125.0f);
  EXPECT_FALSE(FrameUpdatesOn());
  EXPECT_FALSE(control->HasPendingLine());
}

}  // namespace
