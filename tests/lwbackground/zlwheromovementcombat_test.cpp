// The hero's punches, flag raising and mounted gun, driven directly: the states' polls with the
// hero where the test put it, the clock at the animation frames the test names (25 a second).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/enemyflag.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwheromovementclosecombat.h"
#include "LWBackground/zlwheromovementmachinegun.h"
#include "LWBackground/zlwheromovementopenfence.h"
#include "LWBackground/zlwheromovementopensewer.h"
#include "LWBackground/zlwheromovementplacec4.h"
#include "LWBackground/zlwheromovementraiseflag.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tests/common/lwtest.h"
#include "tests/lwbackground/damagetestsupport.h"
#include "tests/lwbackground/heroactionstatetestsupport.h"

namespace {

// Measures in the ground plane only; y is left out, so a difference in height between hero and
// target doesn't count as distance.
float Across(const ZVec3& a, const ZVec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Close combat ------------------------------------------------------------------------------------------

class HeroCloseCombatTest : public HeroStateTest {
 protected:
  // The book is filled in the constructor because Ready looks the animations up through FindAnims;
  // a name added later would not be found by then. Each runs 20 frames, so a punch begun at frame
  // 0 is past its end at frame 21.
  HeroCloseCombatTest() {
    for (const char* name : {"CC_Punch_Head_01", "CC_Punch_Stomach_01", "CC_Combo_Head_01",
                             "CC_Punch_Head_Rifle_01", "CC_Punch_Stomach_Rifle_01"})
      book.Add(name, 20);
  }
  // The hero started, its punch state made and the characters added so far tracked.
  bool Ready() {
    // Tests add their targets before calling this, since only the characters that exist when
    // StartTracking runs are tracked. The state is built on the hero pointer and so can only be
    // made once the hero has started.
    if (!StartStateHero()) return false;
    punch = std::make_unique<ZLWHeroMovementCloseCombat>(hero);
    punch->FindAnims();
    return StartTracking();
  }
  // A punch from frame 0 to its hit at frame 12.
  void PunchToTheHit() {
    // The clock jumps straight from 0 to 12: the blow is dealt by the PostMove poll that finds
    // frame 12 reached, so no polls are needed in between.
    AtFrame(0);
    punch->Enter();
    AtFrame(12);
    punch->PostMove();
  }
  // A punch played to its end and let go.
  void WholePunch(float startFrame) {
    AtFrame(startFrame);
    punch->Enter();
    // 21 frames after the start is one past the 20-frame animation. The end is noticed inside
    // GetAnim, so that poll has to come before IsActionBusy is asked; the returned header is of no
    // interest here.
    AtFrame(startFrame + 21);
    const ZAnimRecord* header = nullptr;
    punch->GetAnim(&header, HeroMat(), HeroPos(), HeroMat(), HeroPos());
    EXPECT_FALSE(punch->IsActionBusy()) << "the punch ends past its last frame";
    punch->Leave(false);
  }
  // Null until Ready has run, so every test asserts Ready before using it.
  std::unique_ptr<ZLWHeroMovementCloseCombat> punch;
};

enum class Hand { Empty, Wrench, Rifle };

// What the hero holds and the one animation that all three of its punches must play.
struct PunchKindCase {
  Hand hand;
  const char* anim;
};

class HeroPunchKindTest : public HeroCloseCombatTest, public testing::WithParamInterface<PunchKindCase> {};

// The book also holds stomach punches and a combo, so the test shows that the choice never moves
// on to them, however often the hero punches in a row.
TEST_P(HeroPunchKindTest, EveryPunchPlaysTheFirstHeadPunchOfItsKind) {
  ASSERT_TRUE(Ready());
  if (GetParam().hand == Hand::Wrench) {
    ASSERT_NE(HeldItem("MonkeyWrench"), nullptr);
  } else if (GetParam().hand == Hand::Rifle) {
    auto* rifle = MakeAt<ZItemTemplateWeapon>("Rifle", "ZItemTemplateWeapon", {}, root);
    auto* item = MakeAt<ZItemWeapon>("RifleItem", "ZItemWeapon", {}, root);
    ASSERT_TRUE(rifle && item);
    // The two-handed setting is made on the template, not on the item. The item only refers to its
    // template, and this alone separates the rifle case from the wrench case, which keeps the
    // bare-handed animation.
    rifle->SetHands(IH_TWOHANDED);
    item->SetTemplate(ZGEOM::RefOf(rifle));
    hero->SetHandItem(item, true);
  }
  // The starts lie 30 frames apart and each punch is let go after 21, so one is over before the
  // next begins. Three equal entries in the played list are expected.
  for (float start : {0.0f, 30.0f, 60.0f}) WholePunch(start);
  EXPECT_EQ(stateHero->played, std::vector<std::string>(3, GetParam().anim));
}

INSTANTIATE_TEST_SUITE_P(Hands, HeroPunchKindTest,
                         testing::Values(PunchKindCase{Hand::Empty, "CC_Punch_Head_01"},
                                         PunchKindCase{Hand::Wrench, "CC_Punch_Head_01"},
                                         PunchKindCase{Hand::Rifle, "CC_Punch_Head_Rifle_01"}));

// The distance is measured straight ahead of the hero along z. A damage of 0 marks a target that
// must be neither hit nor chosen.
struct PunchHitCase {
  float distance;
  bool wrench;
  float damage;  // 0: not hit
};

class HeroPunchHitTest : public HeroCloseCombatTest, public testing::WithParamInterface<PunchHitCase> {};

TEST_P(HeroPunchHitTest, ATargetBelowTheReachTakesTheBlowAtFrameTwelve) {
  const PunchHitCase& c = GetParam();
  // Created before Ready so that its messages are tracked; it stands directly in front of the
  // hero, which makes the expected direction of the blow plain +z.
  RecordingActor* target = Character("Target", {0.0f, 0.0f, c.distance});
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(Ready());
  if (c.wrench) {
    ASSERT_NE(HeldItem("MonkeyWrench"), nullptr);
  }
  AtFrame(0);
  punch->Enter();
  // Half a frame early: a poll here must deal nothing, which pins the hit to frame 12 and not to
  // the first poll after the start.
  AtFrame(11.5f);
  punch->PostMove();
  EXPECT_TRUE(target->received.Named("DamageInfo").empty()) << "not before frame 12";
  AtFrame(12);
  // Polled twice on the same frame. The list of hits must still hold one entry, so the state has
  // to remember that this punch has already landed.
  punch->PostMove();
  punch->PostMove();
  const auto hits = target->received.Named("DamageInfo");
  if (c.damage == 0.0f) {
    EXPECT_TRUE(hits.empty());
    // A target out of reach isn't just spared at the hit: the punch holds no target at all, which
    // reads as reference 0.
    EXPECT_EQ(punch->GetTarget(), 0u);
    return;
  }
  ASSERT_EQ(hits.size(), 1u);
  const DamageInfo damage = hits[0].As<DamageInfo>();
  EXPECT_EQ(damage.rOwner, ZGEOM::RefOf(hero));
  EXPECT_EQ(damage.bUseHitZones, 0u);
  EXPECT_EQ(damage.iKind, 1);
  EXPECT_EQ(damage.iSource, 0u);
  EXPECT_EQ(damage.fAmount, c.damage);
  // The target stands at height 0, so the point of the blow is at exactly 120.
  EXPECT_NEAR(damage.vPosition.y, 120.0f, 1e-3f) << "the target's position raised by 120";
  EXPECT_NEAR(damage.vDirection.z, 1.0f, 1e-5f) << "along the punch";
}

// The reach is exclusive: 169 is hit and 170 is not. The third case repeats 169 with the wrench,
// so the rise from 35 to 60 can come only from the item held.
INSTANTIATE_TEST_SUITE_P(Distances, HeroPunchHitTest,
                         testing::Values(PunchHitCase{169.0f, false, 35.0f},
                                         PunchHitCase{170.0f, false, 0.0f},
                                         PunchHitCase{169.0f, true, 60.0f}));

// How far away the target starts and how far from it the hero should end up.
struct ClosingCase {
  float distance;
  float stand;
};

class HeroPunchClosingTest : public HeroCloseCombatTest, public testing::WithParamInterface<ClosingCase> {};

// The distance is clamped to the range 84 to 129. From 40 the hero backs off to 84, with the
// closing point at x = 40 - 84 = -44; at 100 it stays where it is; from 160 it steps forward to x
// = 160 - 129 = 31.
TEST_P(HeroPunchClosingTest, TheHeroClosesToBetween84And129FromTheTarget) {
  Character("Target", {GetParam().distance, 0.0f, 0.0f});
  ASSERT_TRUE(Ready());
  AtFrame(0);
  punch->Enter();
  const ZVec3 point = punch->GetClosingPoint();
  EXPECT_NEAR(Across(point, {GetParam().distance, 0.0f, 0.0f}), GetParam().stand, 1e-3f);
  EXPECT_NEAR(point.z, 0.0f, 1e-4f) << "on the line to the target";
  // Moving through the blend (frame 4) brings the hero there, facing the target.
  ZMat3 mat = HeroMat();
  ZVec3 pos = HeroPos(), velocity{};
  // One step is 0.04 s, a single frame at 25 a second, matching the frame-by-frame advance of the
  // clock in the loop below.
  punch->SetStep(0.04f, 0.04f);
  for (float frame : {1.0f, 2.0f, 3.0f, 4.0f}) {
    AtFrame(frame);
    ZMat3 newMat;
    ZVec3 newPos;
    // Nothing here writes the result back to the hero, so each step's output is carried into the
    // next by hand. Passing the hero's own matrix and position each time would restart the blend
    // from the same place.
    punch->Move(mat, pos, &newMat, &newPos, &velocity);
    mat = newMat;
    pos = newPos;
  }
  EXPECT_NEAR(Across(pos, point), 0.0f, 1.0f);
  // The target lies along +x, and a hero facing that way has -1 in the x of its matrix's first
  // row, hence the sign.
  EXPECT_NEAR(-mat.r[0].x, 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Distances, HeroPunchClosingTest,
                         testing::Values(ClosingCase{40.0f, 84.0f}, ClosingCase{100.0f, 100.0f},
                                         ClosingCase{160.0f, 129.0f}));

// The hero's control flags at the start of the punch and the number that the attack message must
// then carry.
struct StanceCase {
  u32 flags;
  uword stance;
};

class HeroPunchStanceTest : public HeroCloseCombatTest, public testing::WithParamInterface<StanceCase> {};

TEST_P(HeroPunchStanceTest, TheTargetHearsTheAttackWithOneWhileSneakingElseTwo) {
  RecordingActor* target = Character("Target", {0.0f, 0.0f, 100.0f});
  ASSERT_TRUE(Ready());
  // The flags must be in place before Enter, because the message to the target goes out from
  // there.
  hero->SetControlFlags(GetParam().flags);
  punch->Enter();
  const auto heard = target->received.Named("CloseCombatAttackBegin");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].data, GetParam().stance);
  // The close combat flag spans the punch: Enter sets it and Leave has to take it away again, or
  // the hero would still count as fighting afterwards.
  EXPECT_NE(hero->GetControlFlags() & ZLWHeroMovement::FlagCloseCombat, 0u);
  punch->Leave(false);
  EXPECT_EQ(hero->GetControlFlags() & ZLWHeroMovement::FlagCloseCombat, 0u);
}

// The walk modifier alone means sneaking and gives 1. Combined with the airborne flag it no longer
// counts, so the target hears 2, just as with no flags at all.
INSTANTIATE_TEST_SUITE_P(Flags, HeroPunchStanceTest,
                         testing::Values(StanceCase{0, 2}, StanceCase{ZLWHERO::FlagWalkModifier, 1},
                                         StanceCase{ZLWHERO::FlagWalkModifier | ZLWHeroMovement::FlagAirborne,
                                                    2}));

struct NoPunchCase {
  const char* name;
  u32 flags;
  bool punches;
};

class HeroNoPunchTest : public HeroCloseCombatTest, public testing::WithParamInterface<NoPunchCase> {};

TEST_P(HeroNoPunchTest, APunchRequestIsRefusedInPrecisionAimAndInWater) {
  ASSERT_TRUE(Ready());
  // The request is up in every case, so the flags alone decide the answer. The case named standing
  // shows that the same request is accepted without them.
  hero->SetCloseCombatRequest(true);
  hero->SetControlFlags(GetParam().flags);
  EXPECT_EQ(punch->TryEnter(HeroMat(), HeroPos(), {}), GetParam().punches) << GetParam().name;
}

// Besides precision aim and the two water states, manning a mounted gun also refuses the punch.
INSTANTIATE_TEST_SUITE_P(Flags, HeroNoPunchTest,
                         testing::Values(NoPunchCase{"standing", 0, true},
                                         NoPunchCase{"precision aim", ZLWHERO::FlagPrecisionAim, false},
                                         NoPunchCase{"wading", ZLWHERO::FlagWading, false},
                                         NoPunchCase{"swimming", ZLWHERO::FlagSwimming, false},
                                         NoPunchCase{"at a gun", ZLWHERO::FlagMountedGun, false}));

TEST_F(HeroCloseCombatTest, TheNextPunchWaitsATenthOfASecondAfterTheLast) {
  ASSERT_TRUE(Ready());
  hero->SetCloseCombatRequest(true);
  WholePunch(0.0f);
  // The wait runs from frame 21, where WholePunch saw the end, not from the punch's start. Two
  // frames later is 2 / 25 = 0.08 s, still too early; 2.6 frames is 0.104 s, just enough. Only the
  // clock changes between the two polls.
  AtFrame(21.0f + 2.0f);
  EXPECT_FALSE(punch->TryEnter(HeroMat(), HeroPos(), {})) << "0.08 s after the last punch ended";
  AtFrame(21.0f + 2.6f);
  EXPECT_TRUE(punch->TryEnter(HeroMat(), HeroPos(), {}));
}

// A punch saved at frame 6 with the wrench, loaded into a fresh state: at the next poll it is current
// again, goes on rather than starting over (no second animation, the same phase), lands its 60 on the
// saved target at frame 12 and ends with its animation. The punch-cancel latch is saved too: loaded
// set, it refuses the next poll once.
class HeroPunchSaveTest : public HeroCloseCombatTest, public testing::WithParamInterface<bool> {
 protected:
  // Writes the state alone into the geoms buffer and returns the raw bytes, so that a test can
  // load them into another state.
  std::vector<u8> Saved() {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    EXPECT_TRUE(punch->Save(&writer));
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }
  // The bytes have to be given to the reader before the buffer is selected, and it must be the
  // same buffer that Saved wrote. The result is the state's own verdict on the record.
  bool Load(ZLWHeroMovementCloseCombat* state, const std::vector<u8>& bytes) {
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
    reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    return state->Load(&reader);
  }
};

TEST_P(HeroPunchSaveTest, APunchSavedMidwayGoesOnFromWhereItWasWithItsLatch) {
  const bool latch = GetParam();
  RecordingActor* target = Character("Target", {0.0f, 0.0f, 150.0f});
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(Ready());
  ASSERT_NE(HeldItem("MonkeyWrench"), nullptr);
  AtFrame(0);
  punch->Enter();
  AtFrame(6);
  const ZAnimRecord* header = nullptr;
  const float phase = punch->GetAnim(&header, HeroMat(), HeroPos(), HeroMat(), HeroPos());
  // The latch lives on the hero, which both states share. It is saved with one value and then
  // flipped, so the later check passes only if Load really writes the saved value back.
  hero->SetPunchCancel(latch);
  const std::vector<u8> bytes = Saved();
  hero->SetPunchCancel(!latch);

  auto loaded = std::make_unique<ZLWHeroMovementCloseCombat>(hero);
  ASSERT_TRUE(Load(loaded.get(), bytes));
  EXPECT_TRUE(loaded->IsActionBusy());
  EXPECT_EQ(loaded->GetTarget(), ZGEOM::RefOf(target));
  EXPECT_EQ(loaded->GetDamage(), ZLWHeroMovementCloseCombat::WrenchDamage);
  EXPECT_EQ(hero->IsPunchCancelSet(), latch);
  const ZAnimRecord* loadedHeader = nullptr;
  // The clock still stands at frame 6, so the loaded punch must give exactly the saved phase; a
  // start time lost or taken anew would show as a different value.
  EXPECT_EQ(loaded->GetAnim(&loadedHeader, HeroMat(), HeroPos(), HeroMat(), HeroPos()), phase);
  EXPECT_EQ(loadedHeader, header);
  // No new punch is requested here, so it is the restored one that makes the polls succeed. With
  // the latch set the answers are false, then true, as the refusal uses the latch up; with it
  // clear both are true.
  EXPECT_EQ(loaded->TryEnter(HeroMat(), HeroPos(), {}), !latch) << "the latch refuses one poll";
  EXPECT_TRUE(loaded->TryEnter(HeroMat(), HeroPos(), {}));
  loaded->Enter();
  // The single entry is the animation begun by the first state's Enter. Enter on the loaded state
  // must recognise a punch under way and leave the list alone.
  EXPECT_EQ(stateHero->played.size(), 1u) << "the punch goes on; it does not start again";
  AtFrame(12);
  loaded->PostMove();
  const auto hits = target->received.Named("DamageInfo");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].As<DamageInfo>().fAmount, ZLWHeroMovementCloseCombat::WrenchDamage);
  // The animation began at frame 0 and has 20 frames, so the restored start time puts its end
  // before frame 21.
  AtFrame(21);
  loaded->GetAnim(&loadedHeader, HeroMat(), HeroPos(), HeroMat(), HeroPos());
  EXPECT_FALSE(loaded->IsActionBusy());
}

INSTANTIATE_TEST_SUITE_P(Latch, HeroPunchSaveTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Set" : "Clear");
                         });

TEST_F(HeroCloseCombatTest, ADamagedPunchRecordFailsTheLoad) {
  ASSERT_TRUE(Ready());
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  // The record comes from a punch that was never entered; its layout is all that matters here.
  ASSERT_TRUE(punch->Save(&writer));
  std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  ZLWHeroMovementCloseCombat fresh(hero);
  // The phase (4 bytes), busy, the start (4), two matrices and two points, then the entry index.
  const size_t playingAt = 4 + 1 + 4 + 2 * 36 + 2 * 12;
  // Makes sure that the whole four-byte index lies inside the record before a byte of it is
  // overwritten.
  ASSERT_GT(bytes.size(), playingAt + 4);
  bytes[playingAt] = 7;
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  EXPECT_FALSE(fresh.Load(&reader)) << "an entry past the six";
}

// The fire input alone can start a punch, without a close combat request. TryEnter is asked again
// and again with no Enter between, and only the item in the hand changes from one answer to the
// next.
TEST_F(HeroCloseCombatTest, FireWithEmptyHandsOrTheWrenchPunchesAndALoadedWeaponDoesNot) {
  ASSERT_TRUE(Ready());
  hero->SetFirePressed(true);
  EXPECT_TRUE(punch->TryEnter(HeroMat(), HeroPos(), {})) << "empty hands";
  ZItem* wrench = HeldItem("MonkeyWrench");
  ASSERT_NE(wrench, nullptr);
  EXPECT_TRUE(punch->TryEnter(HeroMat(), HeroPos(), {})) << "the wrench";
  auto* pistol = MakeAt<ZItemTemplateWeapon>("Pistol", "ZItemTemplateWeapon", {}, root);
  auto* item = MakeAt<ZItemWeapon>("PistolItem", "ZItemWeapon", {}, root);
  ASSERT_TRUE(pistol && item);
  item->SetTemplate(ZGEOM::RefOf(pistol));
  // Set explicitly to empty: the same item is used for both weapon cases, and the ammunition count
  // is the only thing that turns a punch into a shot.
  item->SetAmmoLeft(0);
  hero->SetHandItem(item, true);
  EXPECT_TRUE(punch->TryEnter(HeroMat(), HeroPos(), {})) << "an empty weapon with nothing to reload";
  item->SetAmmoLeft(5);
  EXPECT_FALSE(punch->TryEnter(HeroMat(), HeroPos(), {})) << "a loaded weapon fires instead";
}

// A character of a class other than the expected ones can still be picked as target. The check
// comes when the blow is due, and its failure must stop the damage from being sent.
TEST_F(HeroCloseCombatTest, APunchTargetOfAnotherClassFailsItsCheckAndTakesNoDamage) {
  auto* other = MakeAt<ZPlayer>("Other", "SquadHero", {0.0f, 0.0f, 100.0f}, root);
  ASSERT_NE(other, nullptr);
  delete other->GetTeamMember();
  other->SetTeamMember(new TeamMember(other, 1));
  // Entered by hand, and before Ready, since this character isn't made by the helper that the
  // other tests use for their targets.
  tracked->AddGeom(other);
  Attach(other, "DamageLog");
  // Drops whatever was heard while the character was being set up, so that the final check sees
  // this punch's messages only.
  g_heard.clear();
  ASSERT_TRUE(Ready());
  // Records failed checks by their text and lets the run go on, so the test can look at what
  // happens after the failure.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  PunchToTheHit();
  EXPECT_EQ(punch->GetTarget(), ZGEOM::RefOf(other));
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"a punch target is a game actor or a hero"});
  EXPECT_TRUE(HeardOf("DamageInfo").empty());
}

// Raising a flag ------------------------------------------------------------------------------------------

class HeroRaiseFlagTest : public HeroStateTest {
 protected:
  // Both animations last 60 frames, which fixes the numbers in the tests: the flag is taken at 45,
  // three quarters through, and the raise is over at 61.
  HeroRaiseFlagTest() {
    book.Add("Raise_Flag", 60);
    book.Add("Raise_Flag_Inclined", 60);
    flags = List("FlagList");
  }
  bool Ready() {
    if (!StartStateHero() || !flags) return false;
    hero->SetOnGround(true);
    raise = std::make_unique<ZLWHeroMovementRaiseFlag>(hero);
    raise->FindAnims();
    return true;
  }
  // A flag at the position in the flag list, held by the team (the hero's team when own).
  EnemyFlag* Flag(const char* name, const ZVec3& position, bool own = false) {
    ZGEOM* geom = MakeAt(name, "ZGEOM", position, root);
    auto* flag = geom ? dynamic_cast<EnemyFlag*>(geom->CreateEvent("ZGEOM_EnemyFlag", 0)) : nullptr;
    if (!flag) return nullptr;
    // Its initialisation enters it in the flag list.
    flag->CallTimed(EVENT_INIT, 0, 0);
    // Twice, so that the flag showed this state before too.
    for (int i = 0; i < 2; i++) flag->SetState(own ? hero->GetTeamId() : hero->GetTeamId() + 1);
    return flag;
  }
  // The flag chosen and its raise started at frame 0.
  bool StartRaise() {
    // The clock is set first because the raise counts its frames from the moment of Enter.
    AtFrame(0);
    if (!Choose(*raise)) return false;
    raise->Enter();
    return raise->IsActionBusy();
  }
  // GetAnim is the poll that drives a raise: it moves the progress display, hands the flag over at
  // frame 45 and notices the end or a cancel. Setting the clock alone changes nothing.
  void AnimAt(float frame) {
    AtFrame(frame);
    const ZAnimRecord* header = nullptr;
    raise->GetAnim(&header, HeroMat(), HeroPos(), HeroMat(), HeroPos());
  }
  ZLIST* flags = nullptr;
  std::unique_ptr<ZLWHeroMovementRaiseFlag> raise;
};

TEST_F(HeroRaiseFlagTest, AFlagWhoseRaiseIsInProgressIsDenied) {
  ASSERT_TRUE(Ready());
  EnemyFlag* flag = Flag("Flag", {0.0f, 0.0f, 80.0f});
  ASSERT_NE(flag, nullptr);
  // Puts the flag into the raising state by message, as though someone else had begun, while this
  // hero's own state remains idle.
  hero->SendMessage(flag->GetAttachedGeom(), EngineMessageId("StartFlagRaise"), 0);
  LogCapture log;
  EXPECT_FALSE(Choose(*raise));
  EXPECT_TRUE(log.Contains("Denied!")) << log.text();
  EXPECT_EQ(hero->GetContextCandidateKind(), ZLWHERO::ContextNone) << "nothing offered";
}

// List order decides, not distance. Own is skipped for its team, Far at 101 is out of reach, and
// First at 60 wins over Second although that one is nearer at 40.
TEST_F(HeroRaiseFlagTest, OfTheFlagsInReachTheFirstOfAnotherTeamIsRaised) {
  ASSERT_TRUE(Ready());
  ASSERT_NE(Flag("Own", {0.0f, 0.0f, 50.0f}, true), nullptr);
  ASSERT_NE(Flag("Far", {0.0f, 0.0f, 101.0f}), nullptr);
  EnemyFlag* first = Flag("First", {60.0f, 0.0f, 0.0f});
  ASSERT_NE(Flag("Second", {0.0f, 0.0f, 40.0f}), nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Choose(*raise));
  EXPECT_EQ(raise->GetFlagGeom(), first->GetAttachedGeom());
}

TEST_F(HeroRaiseFlagTest, TheHeroWalksUpToTheFlagAndTakesItAtFrame45) {
  ASSERT_TRUE(Ready());
  // At 100 the flag is still within reach, whereas the test before this one has 101 refused. It
  // also gives the hero the longest walk to the spot.
  EnemyFlag* flag = Flag("Flag", {0.0f, 0.0f, 100.0f});
  ASSERT_NE(flag, nullptr);
  const s32 before = flag->GetState();
  ASSERT_TRUE(StartRaise());
  EXPECT_TRUE(flag->IsRaiseInProgress());
  EXPECT_EQ(progress.shown, std::vector<std::string>{"show"});
  // 5.9 frames is 0.236 s. A single Move at that time must already give the final spot, so the
  // position follows from the clock and not from the number of polls.
  AtFrame(5.9f);
  ZMat3 mat;
  ZVec3 pos, velocity;
  raise->Move(HeroMat(), HeroPos(), &mat, &pos, &velocity);
  EXPECT_NEAR(pos.z, 100.0f - ZLWHeroMovementRaiseFlag::StandOff, 0.3f) << "0.24 s later at the spot";
  EXPECT_NEAR(pos.y, HeroPos().y, 1e-3f);
  // Just short of 45 the flag must still show its old state; together with the next poll this
  // fixes the frame of the handover.
  AnimAt(44.9f);
  EXPECT_EQ(flag->GetState(), before);
  AnimAt(45.0f);
  EXPECT_EQ(flag->GetState(), hero->GetTeamId());
  EXPECT_NEAR(progress.values.back(), 45.0f / 60.0f, 1e-3f);
  // One frame past the 60 of the animation. This poll ends the raise and also tells the flag, so
  // its in-progress mark is gone before Leave is called.
  AnimAt(61.0f);
  EXPECT_TRUE(raise->IsDone());
  EXPECT_FALSE(raise->IsActionBusy());
  EXPECT_FALSE(flag->IsRaiseInProgress()) << "told the flag is raised";
}

TEST_F(HeroRaiseFlagTest, ACancelBeforeFrame45StopsTheRaiseAndGivesTheWeaponBack) {
  ASSERT_TRUE(Ready());
  EnemyFlag* flag = Flag("Flag", {0.0f, 0.0f, 100.0f});
  // The pistol has to be in the hand before the raise starts, as Enter is what puts it away and
  // Leave must bring the same item back.
  ZItem* pistol = HeldItem("Pistol");
  ASSERT_TRUE(flag && pistol);
  const s32 before = flag->GetState();
  ASSERT_TRUE(StartRaise());
  EXPECT_EQ(hero->GetFirstHandItem(), nullptr) << "the weapon is put away";
  // The cancel prompt is offered while the raise runs; using it clears the action time.
  AtFrame(20);
  // A second choice during the raise acts on the cancel prompt. It only clears the hero's action
  // time; the raise itself stops at the next GetAnim poll, here at frame 21 and so well before the
  // handover at 45.
  EXPECT_TRUE(Choose(*raise));
  EXPECT_FALSE(hero->HasActionTime());
  AnimAt(21);
  EXPECT_FALSE(raise->IsActionBusy());
  // Leave does the tidying up: it tells the flag that the raise has stopped, returns the weapon
  // and hides the progress display.
  EXPECT_TRUE(raise->Leave(false));
  EXPECT_FALSE(flag->IsRaiseInProgress()) << "StopFlagRaise";
  EXPECT_EQ(flag->GetState(), before);
  EXPECT_EQ(hero->GetFirstHandItem(), pistol);
  EXPECT_EQ(progress.shown.back(), "hide");
}

// The zone's one open mission makes the flag its last objective: the view turns to the flag as the raise
// begins, and the hero's input waits while it looks away. A raise that wins the zone (its mission done
// by then) keeps the view there for the completed screen; one that leaves the mission open, a flag of
// the level's own, turns it back so that the hero goes on.
class HeroRaiseLastObjectiveTest : public HeroRaiseFlagTest, public testing::WithParamInterface<bool> {};

TEST_P(HeroRaiseLastObjectiveTest, TheViewTurnsToTheFlagAndBackUnlessTheRaiseWinsTheZone) {
  const bool won = GetParam();
  // The level controller is started before the hero and the flag, so the open mission is already
  // known when the raise begins and the state decides whether to turn the view.
  ZLWLevelController* controller = LevelControllerTest::Start("xxC02B");
  ASSERT_NE(controller, nullptr);
  ASSERT_TRUE(Ready());
  auto* helper = dynamic_cast<ZCamHelper*>(Attach(hero, "ZCamHelper"));
  EnemyFlag* flag = Flag("Flag", {0.0f, 0.0f, 100.0f});
  ASSERT_TRUE(helper && flag);
  ASSERT_TRUE(StartRaise());
  EXPECT_TRUE(helper->IsLookingAt());
  // Set after the raise has begun and before the flag is taken: the mission must be open at Enter
  // for the view to turn, and done by Leave for it to stay.
  if (won) controller->SetMissionVar("C02B_Flag", 1);
  AnimAt(45.0f);
  EXPECT_TRUE(helper->IsLookingAt()) << "the flag is taken with the view on it";
  AnimAt(61.0f);
  ASSERT_FALSE(raise->IsActionBusy());
  EXPECT_TRUE(raise->Leave(false));
  // Leave compares the mission's state at the end, so the same raise leaves the view on the flag
  // in one case and gives it back in the other.
  EXPECT_EQ(helper->IsLookingAt(), won);
}

INSTANTIATE_TEST_SUITE_P(Zone, HeroRaiseLastObjectiveTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "WonByTheRaise" : "LeftOpen";
                         });

// The mounted gun ---------------------------------------------------------------------------------------

// A gun post that answers the gun's questions and writes down its owners and aim points.
class TestGunPost : public ZRoutineBase {
 public:
  // The questions carry a pointer to a record in data, and the answer is written through it, or
  // dropped if there is none. SetOwner is different: its data is the owner's reference itself,
  // with 0 for nobody.
  int OnMessage(u16 message, uword data) override {
    const auto answer = [data](u32 value) {
      if (u32* out = ZMsgRecord<u32>::From(data)) *out = value;
    };
    if (message == EngineMessageId("GetOwner")) answer(owner);
    if (message == EngineMessageId("GetItemWeapon")) answer(item);
    if (message == EngineMessageId("GetCenter")) answer(centre);
    if (message == EngineMessageId("SetOwner")) owner = u32(data), owners.push_back(owner);
    if (message == EngineMessageId("AimWeaponAt"))
      if (const ZVec3* point = ZMsgRecord<ZVec3>::From(data)) aims.push_back(*point);
    return 0;
  }
  // A test may set the owner directly to make the gun look taken. That leaves the owners list
  // untouched, which holds only what arrived by message.
  u32 owner = 0, item = 0, centre = 0;
  std::vector<u32> owners;
  std::vector<ZVec3> aims;
};

// A gun item that writes down the states it is set to.
class TestGunItem : public ZItemWeapon {
 public:
  static constexpr u32 TypeId = 0x2F0EE1;
  using ZItemWeapon::ZItemWeapon;
  // Notes the state and reports success without passing it to the base class, so the tests see the
  // exact order of trigger pulls and releases.
  bool SetState(s32 state, CCom*) override {
    states.push_back(state);
    return true;
  }
  std::vector<s32> states;
};

}  // namespace

// The unnamed namespace is closed for these two registrations and opened again after them. They
// give the classes the names by which the fixture creates them, and the post asks for message
// events so that OnMessage is called.
ZROUT_CLASSINFO(TestGunPost, "TestGunPost", "ZGEOM", 0, EVENT_MESSAGE);
ZGEOM_CLASSINFO(TestGunItem, "ZItemWeapon", TestGunItem::TypeId, 0);

namespace {

// The gun 100 ahead of the hero's start, facing the way the hero faces, its centre over it.
class HeroMachinegunTest : public HeroStateTest {
 protected:
  // The gun joins the list and gets its post only after the hero has started. The post must know
  // its item and centre before the first poll, because the state asks for them by message.
  bool Ready(const ZVec3& heroAt = {}) {
    ZLIST* list = List("MachinegunList");
    ZGEOM* gunGeom = MakeAt("Gun", "ZGEOM", {0.0f, 0.0f, 100.0f}, root);
    ZGEOM* centre = MakeAt("Centre", "ZGEOM", {0.0f, 120.0f, 100.0f}, root);
    item = MakeAt<TestGunItem>("GunItem", "TestGunItem", {}, root);
    if (!list || !gunGeom || !centre || !item || !StartStateHero(heroAt)) return false;
    list->AddGeom(gunGeom);
    gun = static_cast<TestGunPost*>(Attach(gunGeom, "TestGunPost"));
    gun->item = ZGEOM::RefOf(item);
    gun->centre = ZGEOM::RefOf(centre);
    man = std::make_unique<ZLWHeroMovementMachinegun>(hero);
    return gun != nullptr;
  }
  // Choosing comes first, since it picks the gun that Enter then takes.
  bool Mount() {
    if (!Choose(*man)) return false;
    man->Enter();
    return true;
  }
  // Polls the state once and returns the position it wants. The position isn't handed to the hero
  // here, so repeated calls begin from the same place.
  ZVec3 MoveOnce() {
    ZMat3 mat;
    ZVec3 pos, velocity;
    man->Move(HeroMat(), HeroPos(), &mat, &pos, &velocity);
    return pos;
  }
  TestGunPost* gun = nullptr;
  TestGunItem* item = nullptr;
  std::unique_ptr<ZLWHeroMovementMachinegun> man;
};

struct GunReachCase {
  const char* name;
  float z;  // of the hero; the gun stands at 100, the point behind it at 25
  bool owned;
  bool taken;
};

class HeroGunReachTest : public HeroMachinegunTest, public testing::WithParamInterface<GunReachCase> {};

TEST_P(HeroGunReachTest, AGunIsTakenFromBehindWithinReachOfThePointBehindItWhenOwnerless) {
  const GunReachCase& c = GetParam();
  ASSERT_TRUE(Ready({0.0f, 0.0f, c.z}));
  // Any owner other than 0 makes the gun taken; the root object serves as one here.
  if (c.owned) gun->owner = ZGEOM::RefOf(root);
  EXPECT_EQ(Choose(*man), c.taken) << c.name;
}

// Distance counts from the point at 25, not from the gun: -99 is 124 away and accepted, -101 is
// 126 away and refused. At 150 the hero is on the far side of the gun. The last case differs from
// the first only by the owner.
INSTANTIATE_TEST_SUITE_P(Places, HeroGunReachTest,
                         testing::Values(GunReachCase{"behind", 0.0f, false, true},
                                         GunReachCase{"at the reach", -99.0f, false, true},
                                         GunReachCase{"beyond the reach", -101.0f, false, false},
                                         GunReachCase{"in front", 150.0f, false, false},
                                         GunReachCase{"owned", 0.0f, true, false}));

TEST_F(HeroMachinegunTest, TheManningHeroOwnsTheGunAndStands579BehindItsCentre) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(Mount());
  EXPECT_EQ(gun->owner, ZGEOM::RefOf(hero));
  EXPECT_NE(hero->GetControlFlags() & ZLWHERO::FlagMountedGun, 0u);
  EXPECT_EQ(hero->GetMannedGun(), ZGEOM::RefOf(gun->GetAttachedGeom()));
  const ZVec3 start = HeroPos();
  const ZVec3 seat = MoveOnce();
  // The seat is measured from the gun's centre at z = 100 back towards the hero. The centre's
  // height of 120 must not carry over, which the check on y below covers.
  EXPECT_NEAR(seat.z, 100.0f - ZLWHeroMovementMachinegun::SeatDistance, 1e-3f);
  EXPECT_NEAR(seat.x, 0.0f, 1e-3f);
  EXPECT_NEAR(seat.y, start.y, 1e-3f) << "at its own height";
}

TEST_F(HeroMachinegunTest, TheGunFiresWhileTheFireInputIsHeld) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(Mount());
  MoveOnce();
  EXPECT_TRUE(item->states.empty());
  hero->SetFirePressed(true);
  // The renewal time counts from this pull. At 152 ticks after it nothing new may be recorded; at
  // 153 the trigger is let go and pulled again within one poll.
  const ZTime pulled = Start + 40;
  system->SetEngineTime(pulled);
  MoveOnce();
  EXPECT_EQ(item->states, std::vector<s32>{IS_ACTIVATE});
  EXPECT_EQ(item->GetFireMode(), ZLWHeroMovementMachinegun::FireMode);
  system->SetEngineTime(pulled + 152);
  MoveOnce();
  EXPECT_EQ(item->states.size(), 1u) << "the trigger is pulled again only after 153 ticks";
  system->SetEngineTime(pulled + 153);
  MoveOnce();
  // The weapon takes a pull only from another state, and one pull fires one burst: the renewal
  // releases the trigger first.
  EXPECT_EQ(item->states, (std::vector<s32>{IS_ACTIVATE, IS_NORMAL, IS_ACTIVATE}));
  // Letting go of the input releases the trigger at the next poll, without waiting for the renewal
  // time.
  hero->SetFirePressed(false);
  MoveOnce();
  EXPECT_EQ(item->states.back(), IS_NORMAL);
}

// The gun's item is made from its template as the level starts, without a round chambered: a
// weapon in that state pulls its trigger in vain.
TEST_F(HeroMachinegunTest, TheFirstPullReadiesAGunFreshFromItsTemplate) {
  ASSERT_TRUE(Ready());
  // Rounds in the magazine alone aren't enough; the next line makes sure the weapon really begins
  // without one chambered, or the test would prove nothing.
  item->SetAmmoLeft(30);
  ASSERT_FALSE(item->IsChambered());
  ASSERT_TRUE(Mount());
  MoveOnce();
  EXPECT_FALSE(item->IsTriggerHeld()) << "not before the fire input";
  hero->SetFirePressed(true);
  system->SetEngineTime(Start + 40);
  MoveOnce();
  // Readying and pulling happen in the same poll, so the first press of the input already holds
  // the trigger.
  EXPECT_TRUE(item->IsChambered());
  EXPECT_TRUE(item->IsTriggerHeld());
}

TEST_F(HeroMachinegunTest, LeavingTheGunClearsItsOwner) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(Mount());
  AtFrame(1);
  // Using the prompt only marks the wish to leave. The Move poll after it ends the manning, and
  // Leave then gives up the gun.
  EXPECT_TRUE(Choose(*man)) << "the leave prompt is up while manning";
  MoveOnce();
  EXPECT_FALSE(man->IsActionBusy());
  EXPECT_FALSE(man->TryEnter(HeroMat(), HeroPos(), {}));
  EXPECT_TRUE(man->Leave(false));
  // Exactly two owner messages: the hero on mounting and 0 on leaving. A gun left with an owner
  // would refuse to be taken again.
  EXPECT_EQ(gun->owners, (std::vector<u32>{ZGEOM::RefOf(hero), 0u}));
  EXPECT_EQ(hero->GetControlFlags() & ZLWHERO::FlagMountedGun, 0u);
  EXPECT_EQ(hero->GetMannedGun(), 0u);
}

}  // namespace

namespace {

// The indices are part of the contract, since states are fetched by number. Moving one in
// CreateMovements would hand callers a state of another class.
TEST_F(HeroStateTest, TheHeroBuildsItsActionStatesAtTheirIndices) {
  ASSERT_NE(StartStateHero(), nullptr);
  hero->CreateMovements();
  EXPECT_NE(dynamic_cast<ZLWHeroMovementMachinegun*>(hero->GetMovement(7)), nullptr);
  EXPECT_NE(dynamic_cast<ZLWHeroMovementRaiseFlag*>(hero->GetMovement(8)), nullptr);
  EXPECT_NE(dynamic_cast<ZLWHeroMovementCloseCombat*>(hero->GetMovement(12)), nullptr);
  EXPECT_NE(dynamic_cast<ZLWHeroMovementOpenFence*>(hero->GetMovement(15)), nullptr);
  EXPECT_NE(dynamic_cast<ZLWHeroMovementOpenSewer*>(hero->GetMovement(16)), nullptr);
  EXPECT_NE(dynamic_cast<ZLWHeroMovementPlaceC4*>(hero->GetMovement(17)), nullptr);
  // These slots hold no state, so code that fetches a movement by index has to be ready for null.
  for (s32 empty : {6, 10, 13}) EXPECT_EQ(hero->GetMovement(empty), nullptr) << empty;
}

}  // namespace
