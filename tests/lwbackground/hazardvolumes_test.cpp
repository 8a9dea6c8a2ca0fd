// The hazard volumes in loaded scenes: a trigger box at the origin (half-size 100 x 50 x 200, widened
// by 10 units) holding the damage box, the listed damage box or the kill box, game actors of the
// tracked list "TrackLinkObjects" inside and outside it, and a clock the tests step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/zdamagebox.h"
#include "LWBackground/zdamagebox2.h"
#include "LWBackground/zkillbox.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"
#include "tests/lwbackground/triggertestsupport.h"

// Deletes its geom when the geom is hurt, as a victim's script may.
class DeleteOnDamage : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override {
    (void)data;
    // The message is recognised by its registered name, which is compared here in lower case
    // although the tests ask the recorder for "DamageInfo".
    const char* name = EngineDataBase()->GetMessageName(message);
    // The routine is attached to the geom being deleted, so nothing after this call touches a
    // member.
    if (name && std::string(name) == "damageinfo") GetAttachedGeom()->GetNode()->Delete();
    return 0;
  }
};
ZROUT_CLASSINFO(DeleteOnDamage, "DeleteOnDamage", "ZGEOM", 0, EVENT_MESSAGE);

// Deletes the doomed geom when its own geom is hurt, as a victim's script may delete what hurt it.
class DeleteDoomedOnDamage : public ZRoutineBase {
 public:
  // Held as a reference and not as a pointer: once the geom is gone GeomOf gives null, and a
  // further hit does nothing. Zero means that no geom is doomed.
  static inline u32 s_doomed = 0;
  int OnMessage(u16 message, uword data) override {
    (void)data;
    const char* name = EngineDataBase()->GetMessageName(message);
    ZGEOM* doomed = ZGEOM::GeomOf(s_doomed);
    if (doomed && name && std::string(name) == "damageinfo") doomed->GetNode()->Delete();
    return 0;
  }
};
ZROUT_CLASSINFO(DeleteDoomedOnDamage, "DeleteDoomedOnDamage", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

// Answers every box query with the set geoms (by reference, cut at the room given) and notes the
// room it was given.
class FixedBoxHits : public ZCollisionBase {
 public:
  // Ignores the box and the filters, so a test decides exactly which geoms the query finds. The
  // results stop at the end of the caller's array, and the returned count covers just the entries
  // written.
  int CollectGeomsInBox(ZGEOM** out, ZGEOM** end, int, const ZMat3&, const ZVec3&, const ZVec3&, u32, bool,
                        bool, bool) override {
    room = int(end - out);
    int count = 0;
    for (u32 ref : hits)
      if (out + count < end) out[count++] = ZGEOM::GeomOf(ref);
    return count;
  }
  std::vector<u32> hits;
  int room = 0;
};

// Outside the widened box on its +x side.
constexpr ZVec3 Outside = {500.0f, 0.0f, 0.0f};

// Loads one scene per test and steps the clock by hand, so the number of hits depends on the ticks
// given and not on real time.
class HazardVolumeTest : public TriggerSceneTest {
 protected:
  // "Box" with the routine; "In" and "Dead" (team 1) stand inside, "Out" (team 0) outside, "Crate"
  // (no team) inside; all four are tracked.
  void LoadHazard(const char* routine, std::vector<u8> properties,
                  std::initializer_list<const char*> messages = {}) {
    SceneWriter scene = SceneWithMessages(messages);
    // The box is added first and the actors follow in the order of the list, which gives "In"
    // index 1 and "Dead" index 2. Property blocks refer to objects by index plus one, so inserting
    // an object before them would shift the victims and the target.
    AddBox(scene, "Box", {}, routine, std::move(properties));
    std::vector<int> tracked = {AddCharacter(scene, "In", 1, {0.0f, 0.0f, 0.0f}),
                                AddCharacter(scene, "Dead", 1, {0.0f, 0.0f, 50.0f}),
                                AddCharacter(scene, "Out", 0, Outside), scene.Add("Crate", TestTypeRecorder)};
    AddTrackList(scene, tracked);
    LoadLevel(scene);
    // The crate is left out, as it is a plain recorder and not a character. The payload type is
    // set before the first step, so that Damage can read the amounts afterwards.
    for (const char* name : {"In", "Dead", "Out"}) Character(name)->received.Copy<DamageInfo>("DamageInfo");
  }
  // One frame of the ticks.
  void Step(ZTime ticks) {
    // The old time is stored before the clock moves on, so previous time, current time and delta
    // describe the same frame. A second has 1024 ticks: 64 ticks give a delta of 0.0625 s.
    system->SetPreviousEngineTime(now);
    now += ticks;
    system->SetEngineTime(now);
    system->SetTimeDelta(ZTimeToSeconds(ticks));
    database->Frame(1);
    system->ClearBusyFlag();
  }
  void Steps(int count, ZTime ticks) {
    for (int i = 0; i < count; i++) Step(ticks);
  }
  // Returns the hits since the scene was loaded, not since the last step, so the tests compare
  // running totals.
  std::vector<DamageInfo> Damage(const char* name) {
    std::vector<DamageInfo> found;
    for (const RecordedMessage& message : Character(name)->received.Named("DamageInfo"))
      found.push_back(message.As<DamageInfo>());
    return found;
  }
  size_t Heard(const char* name, const char* message) {
    return Character(name)->received.Named(message).size();
  }
};

// ---------------------------------------------------------------------------------------------------
// ZDamageBox

std::vector<u8> DamageBoxBlock(bool cold) {
  return SceneWriter::Block([cold](DBLKWriter& w) {
    w.WriteBool(cold);
    w.WriteGroup();
  });
}

// Adding the parameter interface to the common fixture lets it serve both kinds of test. GetParam
// may be called in the TEST_P alone; the TEST_F cases pass the cold flag themselves.
class DamageBoxTest : public HazardVolumeTest, public testing::WithParamInterface<bool> {
 protected:
  void LoadDamageBox(bool cold) {
    LoadHazard("ZGEOM_ZDamageBox", DamageBoxBlock(cold));
    box = RoutineOf<ZDamageBox>("Box", "ZDamageBox");
    ASSERT_NE(box, nullptr) << log.text();
  }
  ZDamageBox* box = nullptr;
};

// A frame of 205 ticks is just over 0.2 s: every frame is one step.
constexpr ZTime StepTicks = 205;

TEST_P(DamageBoxTest, OneSecondInsideGivesFiveRecordsOfFourAndColdSetsTheSource) {
  LoadDamageBox(GetParam());
  // Five frames of 205 ticks are 1025 ticks, one second. With one hit of 4 in each frame, that
  // makes 20 points of damage per second.
  Steps(5, StepTicks);
  const std::vector<DamageInfo> hits = Damage("In");
  ASSERT_EQ(hits.size(), 5u) << log.text();
  for (const DamageInfo& hit : hits) {
    EXPECT_EQ(hit.fAmount, 4.0f);
    EXPECT_EQ(hit.iKind, DAMAGE_PLAIN);
    EXPECT_EQ(hit.bUseHitZones, 0u);
    EXPECT_EQ(hit.rOwner, 0u);
    EXPECT_EQ(hit.iSource, GetParam() ? 1u : 0u);
  }
  EXPECT_TRUE(Damage("Out").empty());
}

INSTANTIATE_TEST_SUITE_P(ColdOrPlain, DamageBoxTest, testing::Bool());

TEST_F(DamageBoxTest, TracksTeamMembersOnlyAndWaitsForAWholeInterval) {
  LoadDamageBox(false);
  // "Out" counts as tracked although it stands outside: the team decides who is tracked, and the
  // position decides who is hurt.
  EXPECT_EQ(box->GetTracked().size(), 3u) << "the crate has no team";
  // Three frames of 1/16 s stay below the interval.
  Steps(3, 64);
  EXPECT_TRUE(Damage("In").empty());
  // Three frames made 192 ticks, 0.1875 s. The fourth brings 256 ticks, 0.25 s, which passes the
  // 0.2 s interval once.
  Step(64);
  EXPECT_EQ(Damage("In").size(), 1u);
}

TEST_F(DamageBoxTest, ADeadCharacterIsNoLongerHit) {
  LoadDamageBox(false);
  Step(StepTicks);
  ASSERT_EQ(Damage("Dead").size(), 1u);
  Character("Dead")->SetAlive(0);
  Steps(3, StepTicks);
  EXPECT_EQ(Damage("Dead").size(), 1u);
  // One hit before the death of "Dead" and three after it show that the box itself went on
  // working.
  EXPECT_EQ(Damage("In").size(), 4u);
}

TEST_F(DamageBoxTest, SavesLoadsAndSavesTheSameAndRefusesTooManyEntries) {
  LoadDamageBox(true);
  // A frame shorter than the interval leaves time in the accumulator, so the saved state holds
  // more than start values.
  Step(64);
  ExpectSaveLoadSaveSame(box);
  ASSERT_EQ(box->GetTracked().size(), 3u);
  // The count word follows the list reference, the accumulator and the interval.
  std::vector<u8> bytes = SavedState(box);
  // The state ends with a four-byte count and three entries of eight bytes, so the count starts 28
  // bytes before the end. The check above for three tracked entries keeps this offset right.
  // Writing 9 into the lowest byte announces nine entries, which loading must refuse.
  const size_t countAt = bytes.size() - 3 * 8 - 4;
  bytes[countAt] = 9;
  EXPECT_FALSE(LoadState(box, bytes));
}

// ---------------------------------------------------------------------------------------------------
// ZDamageBox2

struct Box2Setup {
  // The defaults describe a plain box that hurts "In": its index 1 is written as reference 2.
  // Tests override single fields by name, and C++ wants those in the order declared here.
  float enterDelay = 1.0f;
  float leaveGrace = 0.5f;
  float amount = 10.0f;
  float rate = 2.0f;
  s32 mode = 1;
  std::vector<u32> victims = {2u};
};

class DamageBox2Test : public HazardVolumeTest {
 protected:
  // The box lists "In" (scene index 1) unless told otherwise.
  void LoadBox2(const Box2Setup& setup) {
    // The values are written in the order the routine reads them, which is not the order of the
    // fields in Box2Setup. The zero message stands for none.
    LoadHazard("ZGEOM_ZDamageBox2", SceneWriter::Block([setup](DBLKWriter& w) {
                 WriteRefTab(w, setup.victims);
                 w.WriteLong(setup.mode);
                 w.WriteFloat(setup.enterDelay);
                 w.WriteBool(true);
                 w.WriteMsg(0);
                 w.WriteFloat(setup.leaveGrace);
                 w.WriteFloat(setup.amount);
                 w.WriteFloat(setup.rate);
                 w.WriteGroup();
               }));
    box = RoutineOf<ZDamageBox2>("Box", "ZDamageBox2");
    ASSERT_NE(box, nullptr) << log.text();
    ASSERT_EQ(box->GetVictims().size(), setup.victims.size());
  }
  ZDamageBox2* box = nullptr;
};

TEST_F(DamageBox2Test, TwoSecondsInsideHurtAboutTwiceAfterTheFirstSecond) {
  LoadBox2({});
  // Sixteen frames of 64 ticks are 1024 ticks, exactly the one-second delay.
  Steps(16, 64);
  EXPECT_TRUE(Damage("In").empty()) << "the first second is the delay";
  Steps(16, 64);
  const std::vector<DamageInfo> hits = Damage("In");
  ASSERT_GE(hits.size(), 1u);
  // A range is accepted because the exact frame in which the delay ends decides whether one or two
  // hits fall into the second second.
  ASSERT_LE(hits.size(), 2u);
  for (const DamageInfo& hit : hits) {
    EXPECT_EQ(hit.fAmount, 10.0f);
    EXPECT_EQ(hit.iKind, DAMAGE_PLAIN);
    EXPECT_EQ(hit.iSource, 0u);
  }
  EXPECT_TRUE(Damage("Dead").empty()) << "not listed";
}

TEST_F(DamageBox2Test, LeavingForLongerThanTheGraceRestartsTheDelay) {
  LoadBox2({});
  // The steps in seconds: 2.5 inside, enough for a hit; 1.0 outside, longer than the 0.5 grace;
  // 0.9375 back inside, still short of the new delay; then 1.25 more, in which the hits resume.
  Steps(40, 64);
  const size_t before = Damage("In").size();
  ASSERT_GT(before, 0u);
  MoveTo("In", Outside);
  Steps(16, 64);
  MoveTo("In", {});
  Steps(15, 64);
  EXPECT_EQ(Damage("In").size(), before) << "the delay runs again";
  Steps(20, 64);
  EXPECT_GT(Damage("In").size(), before);
}

TEST_F(DamageBox2Test, ARateOfZeroNeverHurtsAndModeZeroIsCold) {
  // Four seconds inside pass without a hit, well beyond the delay, so a zero rate switches the
  // damage off. Mode 0 gives source 1, the same value the cold ZDamageBox sends.
  LoadBox2({.rate = 0.0f, .mode = 0});
  EXPECT_EQ(box->GetDamage().iSource, 1u);
  Steps(64, 64);
  EXPECT_TRUE(Damage("In").empty());
}

// The first hit on "In" deletes the box while its pass over the victims is still running. "Dead"
// comes later in the list and must get nothing, and "In" must not be hit again.
TEST_F(DamageBox2Test, AVictimDeletingTheBoxEndsThePassCleanly) {
  // "In" and "Dead" (scene index 2) are listed and stand inside.
  LoadBox2({.victims = {2u, 3u}});
  Find("In")->CreateEvent("DeleteDoomedOnDamage", 0);
  DeleteDoomedOnDamage::s_doomed = Ref(Find("Box"));
  Steps(32, 64);
  // The reference is static and outlives the test, so it is cleared before another scene can reuse
  // it.
  DeleteDoomedOnDamage::s_doomed = 0;
  EXPECT_EQ(Find("Box"), nullptr);
  EXPECT_EQ(Damage("In").size(), 1u);
  EXPECT_TRUE(Damage("Dead").empty());
}

// ---------------------------------------------------------------------------------------------------
// ZKillBox

struct KillSetup {
  // The defaults give a box that kills its target and hurts the other members in every frame.
  // Tests that count the effect of a trigger switch enabled off, so that frames add no hits of
  // their own.
  bool enabled = true;
  bool damageInstead = false;
  bool clearItems = false;
};

class KillBoxTest : public HazardVolumeTest {
 protected:
  // The target is "Dead" (scene index 2); the trigger is "Trigger".
  void LoadKillBox(const KillSetup& setup) {
    // Reference 3 is "Dead" at index 2, and message 1 is the first name in the list below,
    // "Trigger". Zero leaves the second geom reference unset.
    LoadHazard("ZGEOM_ZKillBox", SceneWriter::Block([setup](DBLKWriter& w) {
                 w.WriteLong(setup.enabled);
                 w.WriteLong(setup.damageInstead);
                 w.WriteGeomRef(3);
                 w.WriteMsg(1);
                 w.WriteGeomRef(0);
                 w.WriteBool(setup.clearItems);
                 w.WriteGroup();
               }),
               {"Trigger", "KILLBOX_DISABLE"});
    kill = RoutineOf<ZKillBox>("Box", "ZKillBox");
    ASSERT_NE(kill, nullptr) << log.text();
  }
  ZKillBox* kill = nullptr;
};

// A single frame is enough, as this box waits for no interval. The target hears the death message,
// while the other member inside gets an explosion record of a million points.
TEST_F(KillBoxTest, KillsTheTargetAndHurtsTheMembersInside) {
  LoadKillBox({});
  Step(64);
  EXPECT_EQ(Heard("Dead", "MSG_InstantDeath"), 1u);
  const std::vector<DamageInfo> hits = Damage("In");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].fAmount, 1000000.0f);
  EXPECT_EQ(hits[0].iKind, DAMAGE_EXPLOSION);
  EXPECT_TRUE(Damage("Out").empty());
}

TEST_F(KillBoxTest, DamageInsteadHurtsOnlyTheTarget) {
  LoadKillBox({.damageInstead = true});
  Step(64);
  ASSERT_EQ(Damage("Dead").size(), 1u);
  EXPECT_EQ(Damage("Dead")[0].iKind, DAMAGE_EXPLOSION);
  EXPECT_EQ(Heard("Dead", "MSG_InstantDeath"), 0u);
  EXPECT_TRUE(Damage("In").empty());
}

TEST_F(KillBoxTest, DisableStopsTheFrameKillsButNotTheTrigger) {
  LoadKillBox({});
  Send(Find("Box"), "KILLBOX_DISABLE", 0);
  EXPECT_FALSE(kill->IsEnabled());
  Steps(3, 64);
  EXPECT_TRUE(Damage("In").empty());
  // The trigger acts within the Send itself, so the results are checked without another step. The
  // disable message holds back the work done per frame, not this path.
  Send(Find("Box"), "Trigger", 0);
  EXPECT_EQ(Damage("In").size(), 1u);
  EXPECT_EQ(Heard("Dead", "MSG_InstantDeath"), 1u);
}

TEST_F(KillBoxTest, AVictimDeletedByItsOwnScriptLeavesThePassGoing) {
  LoadKillBox({.enabled = false});
  // "Dead" is a tracked member as well as the target, so it also receives the damage record that
  // its script answers by deleting it in the middle of the pass.
  Find("Dead")->CreateEvent("DeleteOnDamage", 0);
  Send(Find("Box"), "Trigger", 0);
  EXPECT_EQ(Find("Dead"), nullptr);
  EXPECT_EQ(Damage("In").size(), 1u) << "the other members are still hurt";
  // The second trigger runs with the target already gone: the missing geom is passed over and "In"
  // is hurt once more.
  Send(Find("Box"), "Trigger", 0);
  EXPECT_EQ(Damage("In").size(), 2u);
}

TEST_F(KillBoxTest, ClearingAsksForAtMostTheHitCapacityAndLeavesGeomsThatAreNoWeaponParts) {
  LoadKillBox({.enabled = false, .clearItems = true});
  auto* hits = new FixedBoxHits;
  renderer->SetCollisionObject(hits);
  // The query is made to return the crate and the box itself. Neither is a weapon part, so
  // clearing must leave both standing.
  hits->hits = {Ref(Find("Crate")), Ref(Find("Box"))};
  Send(Find("Box"), "Trigger", 0);
  EXPECT_EQ(hits->room, ZKillBox::HitCapacity);
  EXPECT_NE(Find("Crate"), nullptr);
  EXPECT_NE(Find("Box"), nullptr);
}

TEST_F(KillBoxTest, SavesLoadsAndSavesTheSame) {
  LoadKillBox({.enabled = false});
  ExpectSaveLoadSaveSame(kill);
}

}  // namespace
