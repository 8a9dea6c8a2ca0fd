// The multiplayer game-control interface called as compiled scripts call it: the match controller's
// team records, timers, limits and game over, and the scoring of heroes and AI characters by team.
#include "LWInterfaces/clwmpgamecontrol_if.h"

#include <gtest/gtest.h>

#include "LWBackground/mp_gamecontroller.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwhero.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tests/script/scripttestsupport.h"

namespace {

// The tests build a NativeCall from a method index, push the arguments in script order and run it
// with On against the interface instance. Effects are then read from the match controller or from
// the call's result slots. These values are the indices into the interface's method table, so
// their order has to match it. The controller is attached to an owner geom and reached through the
// game data's multiplayerController, the one link between it and the interface. Fatal calls are
// counted by a hook, which lets a test show that an odd argument was handled without one.
enum Method : u16 {
  GetTeamInfo,
  GetTimeSettings,
  SetGameOver,
  SetTeamOnHill,
  SetTimes,
  SetLimit,
  IsHero,
  AddKillPoints,
  AddStats,
};

class GameControlTest : public GameDataTest {
 protected:
  GameControlTest() {
    ZGEOM* owner = MakeAt("GameController", "ZSTDOBJ", {});
    // Attaching the controller also enters it in data->multiplayerController, which SetUp confirms
    // before a test body runs.
    controller = dynamic_cast<MP_GameController*>(Attach(owner, "ZGEOM_MP_GameController"));
  }
  // The instance is shared through a static accessor, so it is deleted here and the next test
  // starts with a new one.
  ~GameControlTest() override { CLWMPGameControl_if::DeleteInstance(); }
  void SetUp() override { ASSERT_EQ(data->multiplayerController, controller); }

  // A character of the class in the team (none for team 0).
  template <class T>
  T* Member(const char* name, const char* className, s32 team) {
    T* character = MakeAt<T>(name, className, {});
    // A null character is passed back as it is, for the test to assert on.
    if (character && team) {
      auto* member = new TeamMember(character, 0);
      member->SetTeam(team);
      character->SetTeamMember(member);
    }
    return character;
  }
  static u32 Ref(ZGEOM* geom) { return ZGEOM::RefOf(geom); }
  static NativeCall Call(Method method) { return NativeCall(nullptr, method); }
  // The second argument is the number of result slots the method fills, 0 for a method that
  // answers nothing. The call itself is returned, so a result can be read in the same expression.
  NativeCall& On(NativeCall& call, u32 results = 1) { return call.On(control, results); }

  MP_GameController* controller = nullptr;
  int FatalCalls() const { return fatal.calls(); }

  ScopedFatalHook fatal{ScopedFatalHook::Count};
  // This initialiser runs before the constructor body attaches the controller, so the interface
  // has to look the controller up when a method is called.
  OpaqueType_t* control = CLWMPGameControl_if::Instance();
};

TEST_F(GameControlTest, ANegativeHillTimeKeepsItAndTheTeamTimersWhileTheModesFollowTheFlags) {
  controller->SetTeamTime(120.0f);
  // The opposite of the flags passed below, so both timers have to change.
  controller->SetTimers(false, true);
  NativeCall call = Call(SetTimes);
  // The arguments are hill time, match time, team timer flag and match timer flag. The -1 keeps
  // 120, while 300 is stored and the flags still take effect.
  On(call.Float(-1.0f).Float(300.0f).Int(1).Int(0), 0);
  EXPECT_EQ(controller->GetTeamTime(), 120.0f);
  for (s32 team = 3; team <= 6; ++team) EXPECT_EQ(controller->GetTeam(team)->fTimeLeft, 120.0f) << team;
  EXPECT_EQ(controller->GetMatchTime(), 300.0f);
  EXPECT_TRUE(controller->TeamTimersOn());
  EXPECT_FALSE(controller->MatchTimerOn());

  NativeCall both = Call(SetTimes);
  // Now the match time is the negative one: 90 reaches the four teams and the match keeps its 300.
  On(both.Float(90.0f).Float(-5.0f).Int(0).Int(1), 0);
  for (s32 team = 3; team <= 6; ++team) EXPECT_EQ(controller->GetTeam(team)->fTimeLeft, 90.0f) << team;
  EXPECT_EQ(controller->GetMatchTime(), 300.0f);
  EXPECT_EQ(FatalCalls(), 0);
}

struct LimitCase {
  s32 points, kills;
  bool pointsMode, killsMode;
  s32 limit;
};

class GameControlLimitTest : public GameControlTest, public testing::WithParamInterface<LimitCase> {};

// Both modes share one limit. Points are handled before kills, and each value that is not negative
// turns its own mode on and the other off. For 10 and 5 the points limit is therefore replaced:
// kills mode, limit 5.
TEST_P(GameControlLimitTest, TheLastLimitNotNegativeChoosesTheMode) {
  const LimitCase& c = GetParam();
  NativeCall call = Call(SetLimit);
  On(call.Int(c.points).Int(c.kills), 0);
  EXPECT_EQ(controller->PointsLimitOn(), c.pointsMode);
  EXPECT_EQ(controller->KillsLimitOn(), c.killsMode);
  EXPECT_EQ(controller->GetLimit(), c.limit);
}

INSTANTIATE_TEST_SUITE_P(Limits, GameControlLimitTest,
                         testing::Values(LimitCase{10, -1, true, false, 10}, LimitCase{-1, 5, false, true, 5},
                                         LimitCase{10, 5, false, true, 5}));

TEST_F(GameControlTest, TimedIsOneWithOnlyTheMatchTimerAndTheTimesComeBackAsFloats) {
  controller->SetTeamTime(60.0f);
  controller->SetMatchTime(300.0f);
  controller->SetTimers(false, true);
  NativeCall call = Call(GetTimeSettings);
  // The three results are the team time, the match time and the timed flag.
  On(call, 3);
  EXPECT_EQ(call.Result(0).GetFloat(), 60.0f);
  EXPECT_EQ(call.Result(1).GetFloat(), 300.0f);
  EXPECT_EQ(call.Result(2).GetInt(), 1);
  controller->SetTimers(false, false);
  NativeCall off = Call(GetTimeSettings);
  EXPECT_EQ(On(off, 3).Result(2).GetInt(), 0);
}

TEST_F(GameControlTest, TeamInfoAnswersTheRecordAndZerosForATeamOutsideThreeToSix) {
  MPTeamRecord* team = controller->GetTeam(5);
  *team = MPTeamRecord{0, 1, 7, 3, 2, 45.5f};
  // The record's values are chosen so that the results, 1, 7, 3, 2 and 45.5, would show a swapped
  // pair.
  NativeCall hill = Call(SetTeamOnHill);
  On(hill.Int(5), 0);
  NativeCall call = Call(GetTeamInfo);
  On(call.Int(5), 5);
  EXPECT_EQ(call.Result(0).GetInt(), 1);
  EXPECT_EQ(call.Result(1).GetInt(), 7);
  EXPECT_EQ(call.Result(2).GetInt(), 3);
  EXPECT_EQ(call.Result(3).GetInt(), 2);
  EXPECT_EQ(call.Result(4).GetFloat(), 45.5f);

  NativeCall none = Call(GetTeamInfo);
  // Team 7 is the first past the valid 3 to 6. Its five results are still written, with the last a
  // float like a real team's time.
  On(none.Int(7), 5);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(none.Result(i).GetInt(), 0) << i;
  EXPECT_EQ(none.Result(4).GetFloat(), 0.0f);
  NativeCall outside = Call(SetTeamOnHill);
  On(outside.Int(7), 0);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(GameControlTest, GameOverFollowsTheFlag) {
  NativeCall on = Call(SetGameOver);
  // A flag of 2 shows that a value other than 0 ends the game, not just 1.
  On(on.Int(2), 0);
  EXPECT_TRUE(controller->IsGameOver());
  NativeCall off = Call(SetGameOver);
  On(off.Int(0), 0);
  EXPECT_FALSE(controller->IsGameOver());
}

TEST_F(GameControlTest, KillPointsGoToTheKillersTeamAndToAHerosScore) {
  auto* ai = Member<SquadActor>("Soldier", "SquadActor", 4);
  auto* hero = Member<ZLWHERO>("Hero", "ZLWHERO", 3);
  ASSERT_NE(ai, nullptr);
  ASSERT_NE(hero, nullptr);
  NativeCall byAi = Call(AddKillPoints);
  // The killer travels as an integer reference, followed by the points. The soldier is in team 4,
  // so its 5 points go there and no player's score moves.
  On(byAi.Int(s32(Ref(ai))).Int(5), 0);
  for (s32 team = 3; team <= 6; ++team)
    EXPECT_EQ(controller->GetTeam(team)->iPoints, team == 4 ? 5 : 0) << team;
  for (s32 player = 1; player <= 4; ++player) EXPECT_EQ(controller->GetPlayerRecord(player)->iScore, 0);

  NativeCall byHero = Call(AddKillPoints);
  On(byHero.Int(s32(Ref(hero))).Int(2), 0);
  EXPECT_EQ(controller->GetTeam(3)->iPoints, 2);
  // A hero's points count twice: 2 for team 3 and the same 2 for the player's own score.
  EXPECT_EQ(controller->GetPlayerRecord(hero->GetPlayerNumber())->iScore, 2);
  EXPECT_FALSE(log.Contains("KILLER TEAM"));

  NativeCall isHero = Call(IsHero);
  EXPECT_EQ(On(isHero.Int(s32(Ref(hero)))).IntResult(), 1);
  NativeCall isNot = Call(IsHero);
  EXPECT_EQ(On(isNot.Int(s32(Ref(ai)))).IntResult(), 0);
}

TEST_F(GameControlTest, WithoutATeamTheScoringMethodsReportTheMissingKillerTeam) {
  auto* loner = Member<SquadActor>("Loner", "SquadActor", 0);
  NativeCall none = Call(AddKillPoints);
  // A reference of 0 means no killer and passes quietly. The loner below does exist but has no
  // TeamMember, and that is what gets reported.
  On(none.Int(0).Int(5), 0);
  EXPECT_FALSE(log.Contains("MP_IF: Unable to find KILLER TEAM")) << "no killer, no report";
  NativeCall points = Call(AddKillPoints);
  On(points.Int(s32(Ref(loner))).Int(5), 0);
  EXPECT_TRUE(log.Contains("MP_IF: Unable to find KILLER TEAM"));
  // Cleared so that the next report can come from AddStats alone.
  log.Clear();
  NativeCall stats = Call(AddStats);
  On(stats.Int(s32(Ref(loner))).Int(1).Int(1).Int(1), 0);
  EXPECT_TRUE(log.Contains("MP_IF: Unable to find KILLER TEAM"));
  for (s32 team = 3; team <= 6; ++team) EXPECT_EQ(controller->GetTeam(team)->iPoints, 0) << team;
}

TEST_F(GameControlTest, StatsOfAHeroGoToItsCountersAndItsTeamsKillsAndCounter) {
  auto* hero = Member<ZLWHERO>("Hero", "ZLWHERO", 6);
  ASSERT_NE(hero, nullptr);
  NativeCall call = Call(AddStats);
  // The counts 1, 2 and 4 have distinct sums, so the team's iKills of 6 can only be 2 + 4. The
  // first count goes to the team's iTally, and neither score nor points change.
  On(call.Int(s32(Ref(hero))).Int(1).Int(2).Int(4), 0);
  const MPPlayerRecord* player = controller->GetPlayerRecord(hero->GetPlayerNumber());
  EXPECT_EQ(player->iScore, 0);
  EXPECT_EQ(player->iTally1, 1);
  EXPECT_EQ(player->iTally2, 2);
  EXPECT_EQ(player->iTally3, 4);
  const MPTeamRecord* team = controller->GetTeam(6);
  EXPECT_EQ(team->iKills, 6);
  EXPECT_EQ(team->iTally, 1);
  EXPECT_EQ(team->iPoints, 0);
}

TEST_F(GameControlTest, WithoutAControllerTheMethodsWriteNothingAndAnswerZeros) {
  auto* hero = Member<ZLWHERO>("Hero", "ZLWHERO", 3);
  // The controller goes with its owner and clears the game data's pointer. The fixture's own
  // controller pointer must not be used after this.
  Delete(controller->GetOwner());
  ASSERT_EQ(data->multiplayerController, nullptr);
  NativeCall times = Call(GetTimeSettings);
  On(times, 3);
  EXPECT_EQ(times.Result(0).GetFloat(), 0.0f);
  EXPECT_EQ(times.Result(2).GetInt(), 0);
  NativeCall info = Call(GetTeamInfo);
  On(info.Int(3), 5);
  EXPECT_EQ(info.Result(1).GetInt(), 0);
  for (Method method : {SetGameOver, SetTeamOnHill, SetLimit}) {
    NativeCall call = Call(method);
    // SetLimit takes two arguments and the other two methods one, so for those the second 1 is a
    // spare.
    On(call.Int(1).Int(1), 0);
  }
  NativeCall set = Call(SetTimes);
  On(set.Float(1.0f).Float(1.0f).Int(1).Int(1), 0);
  NativeCall points = Call(AddKillPoints);
  On(points.Int(s32(Ref(hero))).Int(5), 0);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(GameControlTest, AnIndexPastTheTableIsNoSuchMethod) {
  // The enum's nine values run from 0 to 8, which makes 9 the first index past the table.
  NativeCall call(nullptr, 9);
  On(call, 0);
  EXPECT_TRUE(log.Contains("NO SUCH METHOD"));
}

}  // namespace
