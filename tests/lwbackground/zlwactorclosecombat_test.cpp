// Game actors fighting at close range and throwing, in a loaded scene: fighters on a skeleton of
// pelvis, spine, head and hands play "Fighter.anm" (the punch, the kick and the throw at 25 frames a
// second). The brawler stands at the origin facing -z, the victim 169 in front of it, and the
// grenadier, to the side, holds a grenade in each hand. The fighters note what they hear and what
// they are asked to say, and aim where the test says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "LWBackground/ccattack.h"
#include "LWBackground/ccthrow.h"
#include "LWBackground/zlwactor.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zgeominventory.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsextend/zboneid.h"
#include "engine/geomsextend/zhandaction.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tests/lwbackground/armedactortestsupport.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

// Stands in for a game actor on both sides of a fight. What the code under test sends or asks is
// kept in lists, so the tests can check counts and order after the frames have run.
class CloseCombatFighter : public RecordingActor {
 public:
  static constexpr u32 TypeId = 0x2F0E71;
  CloseCombatFighter(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : RecordingActor(info, name, node) {
    // Asks the recorder to keep the content of DamageInfo messages, which the tests read back with
    // As<DamageInfo>() long after the blow was delivered.
    received.Copy<DamageInfo>("DamageInfo");
  }
  u32 SpeakCategory(s32 category, bool showIcon, ZGEOM*) override {
    spoken.push_back(category);
    // Sticky: once one line has asked for the icon the flag stays true, so a single check at the
    // end covers the calls before it.
    iconShown = iconShown || showIcon;
    return 0;
  }
  // With no aim set it returns false and leaves the point untouched. The throw then has to choose
  // its own target, which one of the throwing tests relies on.
  bool GetLinkTargetPoint(ZVec3* point) override {
    if (aim) *point = *aim;
    return aim.has_value();
  }
  std::vector<s32> spoken;
  bool iconShown = false;
  std::optional<ZVec3> aim;
};

}  // namespace

// Ties the class to its type id under the base "ZLWActor". FightScene writes the same id for each
// body, and Get casts the loaded object back to this class.
ZGEOM_CLASSINFO(CloseCombatFighter, "ZLWActor", CloseCombatFighter::TypeId, 0);

namespace {

// 8192 ticks are 8 seconds at 1024 ticks a second. At() counts from here, so the tests can write
// their times as offsets from the start of a move.
constexpr ZTime Start = 8192;
// An animation frame lasts 40.96 ticks at 25 a second, so steps of 20 ticks give about two updates
// for each animation frame.
constexpr ZTime Step = 20;
// Last frames of the moves, 25 a second: 0.8 s, 1 s and 1.2 s.
constexpr s32 PunchLast = 20;
constexpr s32 KickLast = 25;
constexpr s32 ThrowLast = 30;
constexpr ZVec3 GrenadierAt = {1000.0f, 0.0f, 0.0f};

// The ticks at which the clock has passed the frames of a 25-a-second animation.
ZTime TicksAfter(float frames) { return ZTime(std::ceil(frames / 25.0f * 1024.0f)); }

// The pelvis holds still at the root, so no root motion moves a fighter while it plays.
std::vector<u8> FighterSet() {
  AnimFileBuilder file;
  // The first element spells out std::pair so that the type of the list can be deduced; the braced
  // ones after it follow that type. The names of the punch, the kick and the throw must match what
  // the tests expect in playedAnims.
  for (const auto& [name, last] : {std::pair{"CC_Punch_Head_01", PunchLast},
                                   {"CC_Kick_01", KickLast},
                                   {"Throw", ThrowLast},
                                   {"Walk", 30}}) {
    AnimFileBuilder::SetAnim anim;
    anim.name = name;
    anim.lastFrame = last;
    anim.framesPerSecond = 25;
    // The track has to be in the file before the animation that uses it, since AddTrack's result
    // is what the animation refers to.
    anim.tracks = {{"Pelvis", file.AddTrack(StillTrack(file, 2, u32(last), {0, 0, 0}))}};
    file.AddSetAnimation(anim);
  }
  return file.Build();
}

// The record comes first because the bounds and the skeleton are then attached to it by its
// reference. All three fighters share this one mesh.
u32 Body(PrimBufferWriter& prims) {
  const u32 mesh = prims.Record(PRIMTYPE_SKINNED, ZPrimRecord::SkinnedBytes, 0, 0, 0, 0);
  prims.Set<u32>(mesh, ZPrimRecord::BoundsAt, prims.Bounds({-40, 0, -20}, {40, 180, 40}));
  WriteSkeleton(prims, mesh,
                {{"Pelvis", u8(BoneId::PELVIS), -1, {0, 90, 0}, {0, 0, 0}, {15, 10, 10}},
                 {"Spine1", u8(BoneId::SPINE_1), 0, {0, 120, 0}, {0, 20, 0}, {12, 20, 8}},
                 {"Head", u8(BoneId::HEAD), 1, {0, 165, 0}, {0, 0, 0}, {8, 10, 8}},
                 {"RightHand", u8(BoneId::RIGHT_HAND), 1, {-30, 110, 20}, {0, 0, 0}, {4, 4, 4}},
                 {"LeftHand", u8(BoneId::LEFT_HAND), 1, {30, 110, 20}, {0, 0, 0}, {4, 4, 4}}});
  return mesh;
}

// The grenade template is added before the fighters because the grenadier's properties need a
// reference to it. Each fighter sits in a group of its own that carries its position, and the
// group's name is the fighter's name with "Group" added; Get depends on that pattern.
SceneWriter FightScene() {
  PrimBufferWriter prims;
  const u32 mesh = Body(prims);
  SceneWriter scene;
  const int armoury = scene.Add("Armoury", TestTypeGroup);
  const int grenade = scene.Add("Grenade", ZItemTemplateWeapon::TypeId, armoury);
  scene[grenade].nodeFlags = ZBaseGeom::Inactive;
  scene[grenade].properties = GunBlock({"Grenade", ZItemTemplateWeapon::Grenade, 1});
  auto fighter = [&](const char* name, const ZVec3& at, ActorProperties properties) {
    const int group = scene.Add(std::string(name) + "Group", TestTypeGroup);
    scene[group].position = at;
    properties.animSet = "Fighter.anm";
    const int body = scene.Add(name, CloseCombatFighter::TypeId, group);
    scene[body].primitive = mesh;
    scene[body].properties = ActorBlock(properties);
  };
  fighter("Brawler", {0.0f, 0.0f, 0.0f}, {.team = 1});
  // One unit inside the reach of 170, so a test that moves nobody can start an attack at once.
  fighter("Victim", {0.0f, 0.0f, -169.0f}, {.team = 0});
  const u32 grenades = scene.GeomRef(grenade);
  // Both hands name the same template, yet each hand gets a weapon of its own, which the tests
  // fetch through GetFirstHandWeapon and GetSecondHandWeapon.
  fighter("Grenadier", GrenadierAt,
          {.team = 1,
           .weaponTemplate = grenades,
           .weaponInHand = 1,
           .hasSecondTemplate = true,
           .secondTemplate = grenades});
  scene.SetPart("prm", prims.Part());
  scene.SetPart("anm", AnimDirectory({{"Fighter.anm", FighterSet()}}));
  return scene;
}

bool Near(const ZVec3& a, const ZVec3& b, float tolerance = 1e-2f) { return (a - b).Length() <= tolerance; }

class CloseCombatTest : public SceneLoadTest {
 protected:
  // The clock is set before the load so that the actors come up at Start, not at zero. The
  // pointers stay null when the scene fails to load or a class doesn't match, which is why tests
  // assert them before use.
  CloseCombatTest() {
    WriteScene(FightScene(), "Fight");
    system->SetEngineTime(Start);
    LoadInOneFrame("Fight");
    At(0);
    system->ClearBusyFlag();
    brawler = Get("Brawler");
    victim = Get("Victim");
    grenadier = Get("Grenadier");
  }

  // Where the thrower throws from: (0, 150, -100) of its frame, once a first frame has placed it.
  ZVec3 ThrowOrigin(ZLWActor* thrower) {
    // Equal bounds still run frames: one from the loop and one after it, both at tick 0.
    Frames(thrower, 0, 0);
    ZMat3 mat;
    ZVec3 pos{};
    thrower->GetTransform(&mat, &pos);
    return pos + mat.LocalToParent({0.0f, 150.0f, -100.0f});
  }
  CloseCombatFighter* Get(const char* name) {
    return dynamic_cast<CloseCombatFighter*>(Find((std::string(name) + "Group\\" + name).c_str()));
  }
  // The clock at the ticks after Start.
  void At(ZTime ticks) {
    system->SetEngineTime(Start + ticks);
    // The delta is fixed at 20 / 1024, about 0.0195 s, however far the clock jumps. The save tests
    // also use this method to turn the clock back.
    system->SetTimeDelta(float(Step) / 1024.0f);
  }
  // The fighter's frames every step from the ticks up to the ticks.
  void Frames(ZLWActor* who, ZTime from, ZTime to) {
    // Steps up to the end and then updates once more exactly there, so an end that is no multiple
    // of the step is still reached. Frames(who, 20, 286) updates at 20, 40 and so on to 280, then
    // at 286. When the end falls on a step, that tick is updated twice; a blow or a release must
    // therefore not repeat within one tick.
    for (ZTime t = from; t <= to; t += Step) {
      At(t);
      who->FrameUpdate();
    }
    At(to);
    who->FrameUpdate();
  }
  void Place(ZLWActor* who, const ZVec3& at) {
    ZMat3 mat;
    mat.SetIdentity();
    who->PlaceAt(mat, at);
  }
  template <class T>
  T* Running(ZLWActor* who) {
    // Null means either that the actor has no runner or that its current action is of another
    // type. The pointer is only good while that action runs, so fetch it again after a load.
    ZHandActionRunner* runner = who->GetActionRunner();
    return runner ? dynamic_cast<T*>(runner->GetCurrent()) : nullptr;
  }
  static std::vector<u8> Saved(ZLWActor* who) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    // A failed save marks the test as failed but does not stop it; the bytes written so far are
    // still returned.
    EXPECT_TRUE(who->Save(&writer));
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }
  static bool Restore(ZLWActor* who, const std::vector<u8>& bytes) {
    ZLoadGame reader;
    // The bytes go in before the buffer is selected for reading. The result is Load's own, so the
    // caller can assert on it.
    reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
    reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    return who->Load(&reader);
  }
  // Saves the action alone, without the actor around it, so that a test can check the size and
  // offsets of its record and compare it byte for byte after a load.
  static std::vector<u8> ActionRecord(ZHandAction* action) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    action->Save(&writer);
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }
  u32 Ref(ZGEOM* geom) { return ZGEOM::RefOf(geom); }

  CloseCombatFighter* brawler = nullptr;
  CloseCombatFighter* victim = nullptr;
  CloseCombatFighter* grenadier = nullptr;
};

// Close combat --------------------------------------------------------------------------------------

struct MoveCase {
  const char* name;
  s32 kind;
  // Counted in animation frames from the start of the move. TicksAfter rounds up: 7 frames are
  // 286.72 ticks and become 287, 10 frames are 409.6 and become 410.
  float blowFrames;
  const char* anim;
  s32 damageKind;
  s32 lastFrame;
};

class CloseCombatMoveTest : public CloseCombatTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(CloseCombatMoveTest, TheBlowLandsItsFramesAfterTheStartAndTheMoveEndsTheAction) {
  const MoveCase& c = GetParam();
  ASSERT_TRUE(brawler && victim) << log.text();
  ASSERT_TRUE(brawler->CloseCombat(Ref(victim), c.kind)) << log.text();
  EXPECT_EQ(brawler->GetHandActionType(), ZLWActor::HandActionCloseCombat);
  EXPECT_EQ(brawler->playedAnims.back(), c.anim);
  EXPECT_TRUE(brawler->GetFlagWord() & ZLWActor::FlagCloseCombatAttacking);
  const std::vector<RecordedMessage> told = victim->received.Named("CCAttack");
  ASSERT_EQ(told.size(), 1u);
  // The kind travels as the message's data word itself, so the victim learns which move is coming
  // before it lands.
  EXPECT_EQ(told[0].data, uword(c.kind));

  const ZTime blow = TicksAfter(c.blowFrames);
  // Runs up to the last tick before the blow, 286 for the punch and 409 for the kick, to show that
  // it never lands early.
  Frames(brawler, Step, blow - 1);
  EXPECT_TRUE(victim->received.Named("DamageInfo").empty());
  // Two updates happen at this very tick, so the single hit expected below also shows that the
  // blow is spent once it has landed.
  Frames(brawler, blow, blow);
  const std::vector<RecordedMessage> hits = victim->received.Named("DamageInfo");
  ASSERT_EQ(hits.size(), 1u);
  const DamageInfo damage = hits[0].As<DamageInfo>();
  EXPECT_EQ(damage.rOwner, Ref(brawler));
  EXPECT_EQ(damage.bUseHitZones, 0u);
  EXPECT_EQ(damage.iKind, c.damageKind);
  EXPECT_EQ(damage.fAmount, 35.0f);
  // Along the line from the victim to the attacker, the victim mirrored through the attacker.
  EXPECT_TRUE(Near(damage.vDirection, {0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(Near(damage.vPosition, {0.0f, 0.0f, 169.0f}));
  EXPECT_TRUE(brawler->received.Named("CloseCombatFinished").empty());

  // Ends one step after the last frame: 820 + 20 ticks for the punch, 1024 + 20 for the kick. The
  // action ends with the animation, not with the blow.
  Frames(brawler, blow + Step, TicksAfter(float(c.lastFrame)) + Step);
  EXPECT_EQ(victim->received.Named("DamageInfo").size(), 1u);
  EXPECT_EQ(brawler->received.Named("CloseCombatFinished").size(), 1u);
  EXPECT_EQ(brawler->GetHandActionType(), 0);
  EXPECT_FALSE(brawler->GetFlagWord() & ZLWActor::FlagCloseCombatAttacking);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Moves, CloseCombatMoveTest,
                         testing::Values(MoveCase{"Punch", 0, 7.0f, "CC_Punch_Head_01", DAMAGE_BLOW_HEAD,
                                                  PunchLast},
                                         MoveCase{"Kick", 1, 10.0f, "CC_Kick_01", DAMAGE_BLOW_LOW, KickLast}),
                         [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

struct ReachCase {
  const char* name;
  ZVec3 victimAt;
  bool starts;
};

class CloseCombatReachTest : public CloseCombatTest, public testing::WithParamInterface<ReachCase> {};

TEST_P(CloseCombatReachTest, OnlyAVictimNearerThan170OnTheFacingSideIsAttacked) {
  const ReachCase& c = GetParam();
  ASSERT_TRUE(brawler && victim);
  Place(victim, c.victimAt);
  EXPECT_EQ(brawler->CloseCombat(Ref(victim), CCAttack::Punch), c.starts);
  EXPECT_EQ(brawler->GetHandActionType(), c.starts ? ZLWActor::HandActionCloseCombat : 0);
  // A refused attack must leave no trace at the victim either, so the warning message is counted
  // along with the result.
  EXPECT_EQ(victim->received.Named("CCAttack").size(), c.starts ? 1u : 0u);
}

// TheHeightCounts is only 150 away on the ground, but the full distance is sqrt(100² + 150²),
// about 180, and so out of reach. AtTheSide is near enough, but exactly sideways does not count as
// facing.
INSTANTIATE_TEST_SUITE_P(Places, CloseCombatReachTest,
                         testing::Values(ReachCase{"At169InFront", {0.0f, 0.0f, -169.0f}, true},
                                         ReachCase{"At171InFront", {0.0f, 0.0f, -171.0f}, false},
                                         ReachCase{"BehindTheBack", {0.0f, 0.0f, 100.0f}, false},
                                         ReachCase{"AtTheSide", {100.0f, 0.0f, 0.0f}, false},
                                         ReachCase{"TheHeightCounts", {0.0f, -100.0f, -150.0f}, false}),
                         [](const testing::TestParamInfo<ReachCase>& info) { return info.param.name; });

TEST_F(CloseCombatTest, AVictimSteppingOutOfReachBeforeTheBlowTakesNoDamage) {
  ASSERT_TRUE(brawler && victim);
  ASSERT_TRUE(brawler->CloseCombat(Ref(victim), CCAttack::Punch));
  // Stops at tick 246, with the punch due at 287, so the victim moves while the blow is still
  // pending.
  Frames(brawler, Step, TicksAfter(6.0f));
  // Sideways and up count for nothing: only the flat distance does.
  Place(victim, {0.0f, 500.0f, -175.0f});
  // The move plays on to its end after a miss and still reports that it has finished, once.
  Frames(brawler, TicksAfter(6.0f) + Step, TicksAfter(float(PunchLast)) + Step);
  EXPECT_TRUE(victim->received.Named("DamageInfo").empty());
  EXPECT_EQ(brawler->received.Named("CloseCombatFinished").size(), 1u);
}

TEST_F(CloseCombatTest, AVictimGoneWhenTheBlowIsDueDropsTheAction) {
  ASSERT_TRUE(brawler && victim);
  ASSERT_TRUE(brawler->CloseCombat(Ref(victim), CCAttack::Kick));
  // The action knows its target by reference, not by pointer, so it can find out at the blow that
  // the victim is gone. Clearing the member keeps the test from using the deleted object.
  delete victim;
  victim = nullptr;
  Frames(brawler, Step, TicksAfter(10.0f));
  EXPECT_EQ(brawler->GetHandActionType(), 0);
  EXPECT_FALSE(brawler->GetFlagWord() & ZLWActor::FlagCloseCombatAttacking);
  // Dropping the action early sends the same closing message as a move that ran to its end, so
  // whoever waits for it is not left waiting.
  EXPECT_EQ(brawler->received.Named("CloseCombatFinished").size(), 1u);
}

TEST_F(CloseCombatTest, WithoutATargetOrWhileAHandActionRunsNoBlowStarts) {
  ASSERT_TRUE(brawler && victim);
  EXPECT_FALSE(brawler->CloseCombat(0, CCAttack::Punch));
  EXPECT_TRUE(log.Contains("WARNING: Brawler CloseCombat has no target")) << log.text();
  ASSERT_TRUE(brawler->CloseCombat(Ref(victim), CCAttack::Punch));
  // The punch is still running, so the kick is refused before the victim is told: it has heard of
  // one attack, not two.
  EXPECT_FALSE(brawler->CloseCombat(Ref(victim), CCAttack::Kick));
  EXPECT_EQ(victim->received.Named("CCAttack").size(), 1u);
}

TEST_F(CloseCombatTest, AKindOtherThanPunchOrKickIsRefusedAndTheKindStays) {
  // The constructor takes the kick's animation before the punch's, the reverse of the order of the
  // kinds, where Punch is 0 and Kick is 1.
  CCAttack attack(brawler, brawler->GetKickAnim(), brawler->GetPunchAnim());
  EXPECT_TRUE(attack.SetKind(CCAttack::Kick));
  EXPECT_FALSE(attack.SetKind(2));
  EXPECT_FALSE(attack.SetKind(-1));
  EXPECT_EQ(attack.GetKind(), CCAttack::Kick);
}

TEST_F(CloseCombatTest, OnlyEveryFourthAttemptMayTaunt) {
  ASSERT_TRUE(brawler && victim);
  // The queued values are handed out as the random draws: 0.5 is for the fourth attempt and 0.9
  // for the eighth.
  system->Push({0.5f, 0.9f});
  auto attempt = [&] {
    EXPECT_TRUE(brawler->CloseCombat(Ref(victim), CCAttack::Punch));
    // Without the cancel the next attempt would be refused, because a hand action was still
    // running.
    brawler->CancelHandAction();
  };
  for (int i = 0; i < 3; i++) attempt();
  EXPECT_TRUE(brawler->spoken.empty());
  // The first three attempts must not draw at all; a draw there would use up the 0.5 meant for the
  // fourth.
  EXPECT_EQ(system->Draws(), 0);
  attempt();
  EXPECT_EQ(brawler->spoken, std::vector<s32>{18});
  EXPECT_FALSE(brawler->iconShown);
  // The next four: the fourth draws 0.9, above the chance of 0.8.
  for (int i = 0; i < 4; i++) attempt();
  EXPECT_EQ(brawler->spoken, std::vector<s32>{18});
  EXPECT_EQ(system->Draws(), 2);
  // The count starts again after every fourth attempt, whether or not it led to a taunt.
  EXPECT_EQ(brawler->GetCloseCombatAttempts(), 0);
}

TEST_F(CloseCombatTest, ABlowSavedMidActionLandsAfterTheLoad) {
  ASSERT_TRUE(brawler && victim);
  ASSERT_TRUE(brawler->CloseCombat(Ref(victim), CCAttack::Kick));
  Frames(brawler, Step, TicksAfter(4.0f));
  auto* attack = Running<CCAttack>(brawler);
  ASSERT_NE(attack, nullptr);
  // Refs, the two moves, the kind, the hit time, the pending byte and the twelve words of the record.
  const std::vector<u8> record = ActionRecord(attack);
  // Six words of 4 bytes, one byte and 48 bytes make 73. The hit time is the sixth word, at offset
  // 20, and the pending byte follows at 24.
  ASSERT_EQ(record.size(), 4u * 6 + 1 + 48);
  const float hitTime = attack->GetHitTime();
  EXPECT_EQ(memcmp(&record[20], &hitTime, 4), 0);
  EXPECT_EQ(record[24], 1);
  const std::vector<u8> saved = Saved(brawler);

  // The blow lands and the kick ends; the load puts it back before the blow.
  Frames(brawler, TicksAfter(4.0f) + Step, TicksAfter(float(KickLast)) + Step);
  ASSERT_EQ(victim->received.Named("DamageInfo").size(), 1u);
  ASSERT_EQ(brawler->GetHandActionType(), 0);
  // The clock goes back before the load. The hit time is restored unchanged, so it lies ahead
  // again only if the clock stands at the moment of the save, tick 164.
  At(TicksAfter(4.0f));
  ASSERT_TRUE(Restore(brawler, saved)) << log.text();
  // The earlier action ended with the kick, so the old pointer must not be used; the load has made
  // a new one.
  attack = Running<CCAttack>(brawler);
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(attack->GetTarget(), Ref(victim));
  EXPECT_EQ(attack->GetKind(), CCAttack::Kick);
  EXPECT_EQ(attack->GetHitTime(), hitTime);
  EXPECT_TRUE(attack->IsBlowPending());
  EXPECT_EQ(ActionRecord(attack), record);

  Frames(brawler, TicksAfter(4.0f) + Step, TicksAfter(float(KickLast)) + Step);
  const std::vector<RecordedMessage> hits = victim->received.Named("DamageInfo");
  // The victim's list was not cleared, so it holds the blow from before the load at 0 and the one
  // after it at 1.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].As<DamageInfo>().iKind, DAMAGE_BLOW_LOW);
  EXPECT_EQ(brawler->received.Named("CloseCombatFinished").size(), 2u);
  EXPECT_EQ(brawler->GetHandActionType(), 0);
}

// Throwing ------------------------------------------------------------------------------------------

struct VelocityCase {
  const char* name;
  ZVec3 distance;
  ZVec3 velocity;
};

class BallisticVelocityTest : public testing::TestWithParam<VelocityCase> {};

TEST_P(BallisticVelocityTest, AThrowFliesAThousandUnitsASecondAndAtMost1500) {
  const VelocityCase& c = GetParam();
  const ZVec3 v = CCThrow::BallisticVelocity(c.distance);
  // The flight time is the distance over 1000, so a zero distance would divide zero by zero.
  // Distances of zero and of 0.0001 give a zero velocity instead.
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  // The length that sets the time includes the height: (0, 280, -960) is 1000 long, flies one
  // second and needs 280 + 491 = 771 upward. The upward part grows with the time, so 3000 away
  // takes 3 * 491 = 1473.
  EXPECT_TRUE(Near(v, c.velocity, 0.05f)) << v.x << " " << v.y << " " << v.z;
  EXPECT_LE(v.Length(), 1500.0f + 1e-2f);
}

// A target 1000 away flies for one second: 491 upward plus the rise. (3527.6, 0, 0) computes
// (1000, 1732, 0), 2000 long, and (3000, 0, 0) computes (1000, 1473, 0), 1780 long: both leave at
// 1500 in that direction.
INSTANTIATE_TEST_SUITE_P(
    Distances, BallisticVelocityTest,
    testing::Values(VelocityCase{"LevelThousand", {1000.0f, 0.0f, 0.0f}, {1000.0f, 491.0f, 0.0f}},
                    VelocityCase{"ThousandWithARise", {0.0f, 280.0f, -960.0f}, {0.0f, 771.0f, -960.0f}},
                    VelocityCase{"ThousandWithADrop", {0.0f, -600.0f, 800.0f}, {0.0f, -109.0f, 800.0f}},
                    VelocityCase{
                        "Computed2000LeavesAt1500", {3527.598f, 0.0f, 0.0f}, {750.0f, 1299.04f, 0.0f}},
                    VelocityCase{"TooFastIsCut", {3000.0f, 0.0f, 0.0f}, {842.53f, 1241.05f, 0.0f}},
                    VelocityCase{"TargetAtTheOrigin", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                    VelocityCase{"TooNearToFly", {0.0001f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}),
    [](const testing::TestParamInfo<VelocityCase>& info) { return info.param.name; });

TEST_F(CloseCombatTest, TheSecondHandsGrenadeLeavesOnTheSeventeenthFrameTowardsTheAim) {
  ASSERT_TRUE(grenadier) << log.text();
  ZItemWeapon* grenade = grenadier->GetSecondHandWeapon();
  ASSERT_NE(grenade, nullptr);
  const ZVec3 origin = ThrowOrigin(grenadier);
  grenadier->aim = origin + ZVec3{0.0f, 280.0f, -960.0f};
  // Two draws from the middle of the range, so that chance does not shift the target.
  system->Push({0.5f, 0.5f});
  ASSERT_TRUE(grenadier->StartHandAction(grenadier->CreateHandAction(ZLWActor::HandActionThrowSecond)));
  EXPECT_EQ(grenadier->playedAnims.back(), "Throw");
  EXPECT_EQ(grenadier->received.Named("ActionStarted").size(), 1u);

  // 17 frames are 696.32 ticks, so the release is due at tick 697 and the frames below stop at
  // 696.
  const ZTime release = TicksAfter(17.0f);
  Frames(grenadier, Step, release - 1);

  EXPECT_TRUE(grenade->GetAimTargetRef().IsZero());
  Frames(grenadier, release, release);
  // One second of flight: 491 up on top of the rise of 280.
  EXPECT_TRUE(Near(grenade->GetAimTargetRef(), origin + ZVec3{0.0f, 771.0f, -960.0f}));
  EXPECT_EQ(grenade->GetState(), IS_NORMAL);
  EXPECT_TRUE(grenadier->received.Named("ActionDone").empty());

  Frames(grenadier, release + Step, TicksAfter(float(ThrowLast)) + Step);
  EXPECT_EQ(grenadier->received.Named("ActionDone").size(), 1u);
  EXPECT_EQ(grenadier->GetHandActionType(), 0);
}

// A thrower's weapon is made loaded with its trigger released: the throw pulls it as the round leaves,
// else the weapon clicks empty and nothing flies.
TEST_F(CloseCombatTest, TheReleasePullsTheTriggerOfAFreshlyMadeWeapon) {
  ASSERT_TRUE(grenadier);
  ZItemWeapon* grenade = grenadier->GetFirstHandWeapon();
  ASSERT_NE(grenade, nullptr);
  ASSERT_FALSE(grenade->IsTriggerHeld());
  ASSERT_TRUE(grenadier->StartHandAction(grenadier->CreateHandAction(ZLWActor::HandActionThrowFirst)));
  Frames(grenadier, Step, TicksAfter(17.0f) - 1);
  EXPECT_FALSE(grenade->IsTriggerHeld());
  Frames(grenadier, TicksAfter(17.0f), TicksAfter(17.0f));
  EXPECT_TRUE(grenade->IsTriggerHeld());
}

TEST_F(CloseCombatTest, WithoutAnAimTheTargetIsAboveTheOriginScatteredBy100) {
  ASSERT_TRUE(grenadier);
  system->Push({0.0f, 1.0f});
  ASSERT_TRUE(grenadier->StartHandAction(grenadier->CreateHandAction(ZLWActor::HandActionThrowFirst)));
  auto* thrown = Running<CCThrow>(grenadier);
  ASSERT_NE(thrown, nullptr);
  // The scatter reaches 100 to either side on x and z, and the draws 0 and 1 are its two ends. The
  // point is already fixed when the action starts, before any frame has run.
  EXPECT_TRUE(Near(thrown->GetTargetPoint(), {100.0f, 100.0f, -100.0f}));
  EXPECT_FALSE(thrown->IsReleased());
}

TEST_F(CloseCombatTest, TheThrownRoundLeavesTheThrowersStock) {
  ASSERT_TRUE(grenadier);
  auto* grenades = dynamic_cast<ZItemTemplateWeapon*>(Find("Armoury\\Grenade"));
  ASSERT_NE(grenades, nullptr);
  auto* armoury = dynamic_cast<ZGROUP*>(Find("Armoury"));
  ASSERT_NE(armoury, nullptr);
  auto* rounds =
      static_cast<ZItemTemplate*>(armoury->CreateChild("GrenadeRounds", "ZItemTemplateAmmo", false, true));
  rounds->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  // The weapon has to list the rounds' template, or the stock in the inventory would not be found
  // as its ammunition.
  grenades->GetAmmoTemplates()->Add(ZGEOM::RefOf(rounds));
  auto* inventory = static_cast<ZGEOM_Inventory*>(grenadier->CreateEvent("ZGEOM_Inventory", -1));
  inventory->CallTimed(EVENT_INIT, 0, 0);
  inventory->CallTimed(EVENT_START, 0, 0);
  // AddItem returns a reference to the item held in the inventory. The test keeps the reference
  // and not a pointer, as it asks about the item after it is gone.
  const u32 stock = inventory->AddItem(ZGEOM::RefOf(rounds));
  ASSERT_EQ(grenadier->GetAmmo(grenadier->GetFirstHandWeapon()), ZGEOM::GeomOf(stock));

  ASSERT_TRUE(grenadier->StartHandAction(grenadier->CreateHandAction(ZLWActor::HandActionThrowFirst)));
  Frames(grenadier, Step, TicksAfter(17.0f) - 1);
  EXPECT_TRUE(ZGEOM::RefAlive(stock));
  Frames(grenadier, TicksAfter(17.0f), TicksAfter(17.0f));
  // The throw used the only round, and an emptied stock is removed rather than left at zero.
  EXPECT_FALSE(ZGEOM::RefAlive(stock));
}

TEST_F(CloseCombatTest, AnEmptyHandWhenTheThrowIsDueDropsTheAction) {
  ASSERT_TRUE(grenadier);
  ASSERT_TRUE(grenadier->StartHandAction(grenadier->CreateHandAction(ZLWActor::HandActionThrowFirst)));
  // The hand is emptied after the start, so the action finds nothing to throw at tick 697. It
  // still sends ActionDone, as a finished throw does.
  grenadier->DeleteFirstHandItem();
  Frames(grenadier, Step, TicksAfter(17.0f));
  EXPECT_EQ(grenadier->GetHandActionType(), 0);
  EXPECT_EQ(grenadier->received.Named("ActionDone").size(), 1u);
}

TEST_F(CloseCombatTest, AThrowSavedMidActionReleasesAfterTheLoad) {
  ASSERT_TRUE(grenadier);
  ZItemWeapon* grenade = grenadier->GetFirstHandWeapon();
  ASSERT_NE(grenade, nullptr);
  const ZVec3 origin = ThrowOrigin(grenadier);
  grenadier->aim = origin + ZVec3{1000.0f, 0.0f, 0.0f};
  system->Push({0.5f, 0.5f});
  ASSERT_TRUE(grenadier->StartHandAction(grenadier->CreateHandAction(ZLWActor::HandActionThrowFirst)));
  Frames(grenadier, Step, TicksAfter(8.0f));
  auto* thrown = Running<CCThrow>(grenadier);
  ASSERT_NE(thrown, nullptr);
  // Thrower ref, animation offset, release time, the released byte and the target point.
  const std::vector<u8> record = ActionRecord(thrown);
  // Three words of 4 bytes, the byte and a point of three floats make 25.
  ASSERT_EQ(record.size(), 4u * 3 + 1 + 12);
  const float releaseTime = thrown->GetReleaseTime();
  const ZVec3 target = thrown->GetTargetPoint();
  const std::vector<u8> saved = Saved(grenadier);

  Frames(grenadier, TicksAfter(8.0f) + Step, TicksAfter(float(ThrowLast)) + Step);
  ASSERT_EQ(grenadier->received.Named("ActionDone").size(), 1u);
  // Wipes what the first release left in the weapon. Otherwise the last check on the aim would
  // pass even if the loaded throw never released.
  grenade->SetAimTarget({});
  At(TicksAfter(8.0f));
  ASSERT_TRUE(Restore(grenadier, saved)) << log.text();
  thrown = Running<CCThrow>(grenadier);
  ASSERT_NE(thrown, nullptr);
  EXPECT_EQ(thrown->GetType(), ZLWActor::HandActionThrowFirst);
  EXPECT_EQ(thrown->GetReleaseTime(), releaseTime);
  EXPECT_TRUE(Near(thrown->GetTargetPoint(), target));
  EXPECT_FALSE(thrown->IsReleased());
  EXPECT_EQ(ActionRecord(thrown), record);

  Frames(grenadier, TicksAfter(8.0f) + Step, TicksAfter(float(ThrowLast)) + Step);
  EXPECT_TRUE(Near(grenade->GetAimTargetRef(), origin + ZVec3{1000.0f, 491.0f, 0.0f}));
  // One from the throw before the load and one from the loaded throw.
  EXPECT_EQ(grenadier->received.Named("ActionDone").size(), 2u);
  EXPECT_EQ(grenadier->GetHandActionType(), 0);
}

}  // namespace
