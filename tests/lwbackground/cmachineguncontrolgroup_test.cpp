// Mounted machine guns in a loaded scene: a gun group at the origin facing +z with its position
// boxes, a gun template, characters of both sides who reserve and man it, and targets at set
// angles from the centre box.
#include "LWBackground/cmachineguncontrolgroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "LWBackground/zlwactor.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "tests/lwbackground/damagetestsupport.h"

namespace {

constexpr float DegreesToRadians = 3.14159265f / 180.0f;
// Each axis has its own non-zero value, so a result that swaps axes or forgets the centre box's
// offset cannot match by chance.
const ZVec3 CentreAt{10.0f, 20.0f, 30.0f};

// Loads one scene for each test and drives the gun only through messages and engine steps. Post
// hands the group a geom's reference, and Ask reads an answer back. Reservations run on engine
// time, so the number of steps between two messages is part of what a test checks.
class MachinegunTest : public DamageSceneTest {
 protected:
  void SetUp() override {
    SceneWriter scene = SceneWithMessages({"MakeReservation", "RenewMachinegun", "MachineGunNoGood"});
    const int templ = scene.Add("GunTemplate", ZItemTemplate::TypeId);
    scene[templ].nodeFlags = ZBaseGeom::Inactive;
    const int group = scene.Add("MG", TestTypeGroup);
    scene[group].routines = {{"MachinegunControlGroup", 0.0f}};
    // References count from one because zero stands for none, so the template's index in the scene
    // is raised by one.
    const u32 templateRef = u32(templ + 1);
    // The fields have no names in the block, so the order of the writes is what gives them their
    // meaning. A half-arc of zero selects DefaultHalfArc, which the first test confirms.
    scene[group].properties = SceneWriter::Block([templateRef](DBLKWriter& w) {
      w.WriteGroup();  // the group's section
      w.WriteGeomRef(templateRef);
      w.WriteGeomRef(0);
      w.WriteFloat(0.0f);  // the default half-arc
      w.WriteGroup();
    });
    scene[scene.Add("PosBox_Center", TestTypeStdObj, group)].position = CentreAt;
    scene[scene.Add("PosBox_Hand", TestTypeStdObj, group)].position = CentreAt + ZVec3{0.0f, 0.0f, 20.0f};
    // Each character stands in a group of its own, which moves when it is placed.
    for (const char* name : {"Alice", "Bob", "Friend"}) {
      const int holder = scene.Add(std::string(name) + "Group", TestTypeGroup);
      const int team = std::string(name) == "Friend" ? 0 : 1;
      // Alice and Bob share team 1 and Friend is on team 0. The spray test depends on this split.
      scene[scene.Add(name, RecordingActor::TypeId, holder)].properties = ActorBlock({.team = team});
    }
    scene.Add("Target", TestTypeStdObj);
    LoadScene(scene);
  }
  CMachinegunControlGroup* Gun() {
    return RoutineOf<CMachinegunControlGroup>("MG", "MachinegunControlGroup");
  }
  RecordingActor* Actor(const char* name) {
    return dynamic_cast<RecordingActor*>(Find((std::string(name) + "Group\\" + name).c_str()));
  }
  ZGEOM* MG() { return Find("MG"); }
  void Post(const char* message, ZGEOM* geom) { Send(MG(), message, Ref(geom)); }
  // The answer of a message whose data is an in/out word.
  u32 Ask(const char* message, u32 in = 0) {
    // The record points at the local word, so whatever the routine writes there is the return
    // value. A message that nobody answers gives back the input unchanged.
    u32 value = in;
    ZMsgRecord<u32> record(&value);
    MG()->ReceiveMessage(Msg(message), record.Data(), nullptr);
    return value;
  }
  // Puts the geom so that its aim point (100 above it) lies at the angles from the centre box:
  // horizontal to the side (+x), vertical upwards.
  void PlaceAtAngles(ZGEOM* geom, float horizontal, float vertical, float distance = 1000.0f) {
    const float h = horizontal * DegreesToRadians, v = vertical * DegreesToRadians;
    const ZVec3 direction{std::cos(v) * std::sin(h), std::sin(v), std::cos(v) * std::cos(h)};
    ZMat3 mat;
    mat.SetIdentity();
    geom->SetMatPos(mat, CentreAt + direction * distance - ZVec3{0.0f, 100.0f, 0.0f});
  }
  // Alice reserves and mans the gun.
  void Man() {
    Post("MakeReservation", Actor("Alice"));
    Post("SetOwner", Actor("Alice"));
  }
};

TEST_F(MachinegunTest, TheGunJoinsTheListHidesItsBoxesAndHasAnItem) {
  ZGEOM* list = Find("MachinegunList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(data->machinegunList, list);
  EXPECT_TRUE(Find("MG\\PosBox_Center")->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_TRUE(Find("MG\\PosBox_Hand")->GetNode()->Has(ZBaseGeom::Hidden));
  ASSERT_NE(Gun()->GetGunItem(), nullptr);
  EXPECT_EQ(Ask("GetItemWeapon"), Ref(Gun()->GetGunItem()));
  EXPECT_EQ(Ask("GetCenter"), Ref(Find("MG\\PosBox_Center")));
  EXPECT_EQ(Gun()->GetHalfArc(), CMachinegunControlGroup::DefaultHalfArc);
  EXPECT_EQ(Ask("GetTaken"), 0u);
}

// An expiry is the time of the reservation plus two seconds: 2.0 when made at the start, 3.0 when
// Alice repeats it after one second. Bob's request in between changes neither the holder nor the
// owner of the renewal.
TEST_F(MachinegunTest, ASecondReservationIsRefusedWhileTheHoldersRenewalMovesTheExpiry) {
  Post("MakeReservation", Actor("Alice"));
  EXPECT_EQ(Ask("GetReservedBy"), Ref(Actor("Alice")));
  EXPECT_EQ(Ask("GetTaken"), 1u);
  EXPECT_EQ(Gun()->GetExpiry(), 2.0f);
  StepSeconds(1.0f);
  // Clearing first makes sure that the warning found below comes from Bob's request.
  log.Clear();
  Post("MakeReservation", Actor("Bob"));
  EXPECT_TRUE(log.Contains(
      "WARNING: A machine gun held by one character was asked for by another; it stays with the first"));
  EXPECT_EQ(Ask("GetReservedBy"), Ref(Actor("Alice")));
  Post("MakeReservation", Actor("Alice"));
  EXPECT_EQ(Gun()->GetExpiry(), 3.0f);
}

TEST_F(MachinegunTest, AHolderWhoDoesNotRenewLosesTheGunTwoSecondsAfterItsReservation) {
  Man();
  ASSERT_EQ(Ask("GetOwner"), Ref(Actor("Alice")));
  EXPECT_EQ(Actor("Alice")->GetMannedGun(), Ref(Gun()->GetGunItem()));
  // At exactly two seconds the reservation still holds and nobody has been asked to renew. The
  // limit has to be passed, not just reached.
  StepSeconds(2.0f);
  EXPECT_EQ(Ask("GetReservedBy"), Ref(Actor("Alice")));
  EXPECT_TRUE(Actor("Alice")->received.Named("RenewMachinegun").empty());
  // 64 ticks are a sixteenth of a second, enough to pass the expiry. Alice is asked once, does not
  // answer, and loses reservation and ownership within the same step.
  Step(64);
  EXPECT_EQ(Actor("Alice")->received.Named("RenewMachinegun").size(), 1u);
  EXPECT_EQ(Ask("GetReservedBy"), 0u);
  EXPECT_EQ(Ask("GetOwner"), 0u);
  EXPECT_EQ(Ask("GetTaken"), 0u);
  EXPECT_EQ(Actor("Alice")->GetMannedGun(), 0u);
}

TEST_F(MachinegunTest, AHolderWhoRenewsWhenAskedKeepsTheGun) {
  Man();
  for (int i = 0; i < 3; i++) {
    // Each round ends exactly on the expiry, while the gun is still held, and the new reservation
    // moves it two seconds on. After three rounds six seconds have gone by without a release.
    StepSeconds(2.0f);
    Post("MakeReservation", Actor("Alice"));
  }
  EXPECT_EQ(Ask("GetOwner"), Ref(Actor("Alice")));
}

// One target direction with the two answers expected for it. The answers use different limits, so
// a target can be inside the clamping arc and still be refused by the narrower one, as at 44
// degrees to the side.
struct ArcCase {
  const char* label;
  float horizontal, vertical;
  bool clamped;  // the aim had to be clamped
  bool canAim;   // "CanAimWeaponRef" leaves the reference
};

class MachinegunArcTest : public MachinegunTest, public ::testing::WithParamInterface<ArcCase> {};

TEST_P(MachinegunArcTest, TheArcsClampTheAimAndTheNarrowedArcsAnswerCanAim) {
  const ArcCase& c = GetParam();
  ZGEOM* target = Find("Target");
  PlaceAtAngles(target, c.horizontal, c.vertical);
  EXPECT_EQ(Gun()->AimAtGeom(target), c.clamped);
  // The word goes in as the target's reference and comes back unchanged if the gun can aim there,
  // or as zero if not.
  EXPECT_EQ(Ask("CanAimWeaponRef", Ref(target)), c.canAim ? Ref(target) : 0u);
}

// The angles sit one degree either side of each limit: clamping starts between 44 and 46 degrees
// sideways and between 29 and 31 vertically, while the narrowed arcs end between 39 and 41 and
// between 24 and 26. Negative angles check that both sides are treated alike.
INSTANTIATE_TEST_SUITE_P(
    Machinegun, MachinegunArcTest,
    ::testing::Values(ArcCase{"Ahead", 0.0f, 0.0f, false, true}, ArcCase{"Up24", 0.0f, 24.0f, false, true},
                      ArcCase{"Up26", 0.0f, 26.0f, false, false}, ArcCase{"Up29", 0.0f, 29.0f, false, false},
                      ArcCase{"Up31", 0.0f, 31.0f, true, false}, ArcCase{"Down31", 0.0f, -31.0f, true, false},
                      ArcCase{"Side39", 39.0f, 0.0f, false, true},
                      ArcCase{"Side41", -41.0f, 0.0f, false, false},
                      ArcCase{"Side44", 44.0f, 0.0f, false, false},
                      ArcCase{"Side46", 46.0f, 0.0f, true, false},
                      ArcCase{"Behind", 180.0f, 0.0f, true, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MachinegunTest, CanAimWithANullReferenceLogsAndLeavesIt) {
  log.Clear();
  EXPECT_EQ(Ask("CanAimWeaponRef", 0), 0u);
  EXPECT_TRUE(log.Contains("ERROR: CMachinegunControlGroup::CanAimWeaponRef recieved NULL as a parameter!!"));
}

TEST_F(MachinegunTest, ClampingKeepsTheDirectionOnTheArcEdgeOfTheSameSide) {
  ZVec3 clamped;
  // False means that the direction did not fit, the reverse of AimAtGeom, where true reports a
  // clamp. Here 90 degrees to the side is pulled back to the half-arc, and the sign of x is kept.
  EXPECT_FALSE(Gun()->FitIntoArc({-1.0f, 0.0f, 0.0f}, false, &clamped));
  EXPECT_NEAR(clamped.x, -std::sin(CMachinegunControlGroup::DefaultHalfArc), 1e-5f);
  EXPECT_NEAR(clamped.z, std::cos(CMachinegunControlGroup::DefaultHalfArc), 1e-5f);
  EXPECT_FALSE(Gun()->FitIntoArc({0.0f, 1.0f, 0.0f}, false, &clamped));
  // The vertical half-arc is 30 degrees, whose sine is 0.5.
  EXPECT_NEAR(clamped.y, 0.5f, 1e-5f);
  EXPECT_NEAR(clamped.z, std::cos(CMachinegunControlGroup::VerticalHalfArc), 1e-5f);
}

// The box is not turned, so the seat's offset reads directly in world axes: (10, 20, 30) becomes
// (-96, 16.34, -28.65).
TEST_F(MachinegunTest, TheOwnerIsSeatedAgainstTheCentreBox) {
  Man();
  PlaceAtAngles(Find("Target"), 0.0f, 0.0f);
  Post("LockTarget", Find("Target"));
  Step(16);
  ZMat3 mat;
  ZVec3 pos;
  Actor("Alice")->GetWorldMatPos(&mat, &pos);
  // The centre box's rows: z (0, 0, 1), y (0, 1, 0), x (1, 0, 0).
  EXPECT_NEAR(pos.x, CentreAt.x - 106.0f, 1e-3f);
  EXPECT_NEAR(pos.y, CentreAt.y - 3.66f, 1e-3f);
  EXPECT_NEAR(pos.z, CentreAt.z - 58.65f, 1e-3f);
  EXPECT_EQ(Ask("GetOwner"), Ref(Actor("Alice")));
}

TEST_F(MachinegunTest, ATargetLeavingTheArcThrowsTheOwnerOff) {
  Man();
  PlaceAtAngles(Find("Target"), 0.0f, 0.0f);
  Post("LockTarget", Find("Target"));
  Step(16);
  EXPECT_TRUE(Actor("Alice")->received.Named("MachineGunNoGood").empty());
  // 31 degrees is just past the vertical limit of 30. The earlier step with the target straight
  // ahead shows that the lock alone does not throw the owner off.
  PlaceAtAngles(Find("Target"), 0.0f, 31.0f);
  Step(16);
  EXPECT_EQ(Actor("Alice")->received.Named("MachineGunNoGood").size(), 1u);
  EXPECT_EQ(Ask("GetOwner"), 0u);
  EXPECT_EQ(Gun()->GetLockedTarget(), 0u);
  EXPECT_EQ(Actor("Alice")->GetMannedGun(), 0u);
}

// Bob is on Alice's own team and leaves the spray at zero, while Friend on team 0 sets it to one.
// The factor changes as the lock message is handled, before any step.
TEST_F(MachinegunTest, AFriendlyTargetDrawsASprayThatDecaysAQuarterPerSecond) {
  Man();
  PlaceAtAngles(Find("BobGroup"), 0.0f, 0.0f);
  Post("LockTarget", Actor("Bob"));
  EXPECT_EQ(Gun()->GetSprayFactor(), 0.0f);
  PlaceAtAngles(Find("FriendGroup"), 0.0f, 0.0f);
  Post("LockTarget", Actor("Friend"));
  EXPECT_EQ(Gun()->GetSprayFactor(), 1.0f);
  // The sideways draw at its widest: the gun points low and to the side.
  system->Push({1.0f});
  Step(64);
  // A sixteenth of a second at a quarter per second takes off 0.015625. The result, 0.984375, is
  // exact in a float, so it can be compared for equality.
  EXPECT_EQ(Gun()->GetSprayFactor(), 1.0f - 0.25f / 16.0f);
  ZMat3 mat;
  ZVec3 pos;
  Gun()->GetGunItem()->GetWorldMatPos(&mat, &pos);
  EXPECT_LT(mat.r[0].y, -0.1f);
  EXPECT_GT(mat.r[0].x, 0.1f);
}

// No time passes here, so the gun comes free because the reference stops resolving and not because
// the reservation runs out.
TEST_F(MachinegunTest, AHolderThatNoLongerResolvesCountsAsNone) {
  Post("MakeReservation", Find("Target"));
  ASSERT_EQ(Ask("GetTaken"), 1u);
  Find("Target")->GetNode()->Delete();
  EXPECT_EQ(Ask("GetTaken"), 0u);
  Post("MakeReservation", Actor("Bob"));
  EXPECT_EQ(Ask("GetReservedBy"), Ref(Actor("Bob")));
}

TEST_F(MachinegunTest, ItsStateSavesLoadsAndSavesTheSameBytes) {
  Man();
  PlaceAtAngles(Find("Target"), 0.0f, 0.0f);
  Post("LockTarget", Find("Target"));
  const std::vector<u8> saved = SavedState(Gun());
  ASSERT_EQ(saved.size(), 17u * 4u);
  // Changing the owner before loading means the checks below pass only if the load really puts the
  // state back.
  Send(MG(), "SetOwner", 0);
  ASSERT_TRUE(LoadStateInto(Gun(), saved));
  EXPECT_EQ(Gun()->GetLockedTarget(), Ref(Find("Target")));
  EXPECT_EQ(Gun()->GetHolder(), Ref(Actor("Alice")));
  // Comparing the bytes also covers the fields that no getter shows.
  EXPECT_EQ(SavedState(Gun()), saved);
}

}  // namespace
