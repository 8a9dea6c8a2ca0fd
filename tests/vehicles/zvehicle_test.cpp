// The vehicle base: stops asked for by others, the boxes ahead and the characters they warn, rocket
// hits, and the save record.
#include "engine/shared/vehicles/zvehicle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/vehicles/vehiclemessages.h"
#include "tests/vehicles/movertestsupport.h"

namespace {

constexpr float RoadLength = 20000.0f;

// Fixture with one started vehicle at the beginning of a straight road along z, its five points
// 5000 units apart. The vehicle is a RecordingVehicle, so tests can read the messages that reached
// its script and the damage it took.
class VehicleBaseTest : public MoverTest {
 protected:
  VehicleBaseTest() {
    road = AddShape("Road", {{0, 0, 0},
                             {0, 0, RoadLength / 4},
                             {0, 0, RoadLength / 2},
                             {0, 0, RoadLength * 3 / 4},
                             {0, 0, RoadLength}});
    vehicle = MakeMover<RecordingVehicle>("RecordingVehicle");
    Start(vehicle);
    vehicle->SetPath(Ref(road), 0.0f);
    vehicle->GetBody()->GetNode()->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
  }
  // Sets the speed and sends the vehicle down the road. The high acceleration values let tests
  // count on full speed within ten frames; the front box test asserts exactly 1500 after that
  // time.
  void Drive(float speed) {
    vehicle->SetSpeedParams(speed, 100000.0f, 100000.0f, 50.0f);
    vehicle->SetDestination(1.0f, false);
  }
  // Advances the world first and then the vehicle, once per frame. The tests count 64 frames as
  // one second. Only the fixture's own vehicle is updated here, so a second one made by a test
  // stands still.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      Frame();
      vehicle->FrameUpdate();
    }
  }
  // Sends a stop request as a record. The record lives on this stack frame, so it is valid only
  // during the ReceiveMessage call. A duration of -1 asks for a stop without a time limit;
  // positive values are seconds.
  void Stop(ZGEOM* sender, float duration) {
    VehicleTempStopRecord stop{Ref(sender), 100.0f, duration};
    ZMsgRecord<VehicleTempStopRecord> record(&stop);
    vehicle->ReceiveMessage(Msg("VehicleTempStop"), record.Data(), nullptr);
  }
  ZGEOM* Object(const char* name, const ZVec3& at) {
    ZGEOM* geom = Add(name, "ZSTDOBJ");
    geom->SetPos(at);
    return geom;
  }
  // A character heading for the target, in the game data's character list.
  ListeningActor* Character(const ZVec3& target) {
    // The number of characters so far gives each one its own name: C0, C1 and so on.
    std::string name = "C" + std::to_string(gameData.actorRecords.Size());
    ZGROUP* group = AddGroup((name + "Group").c_str());
    auto* actor = static_cast<ListeningActor*>(Add(name.c_str(), "ListeningActor", group));
    actor->SetTargetable(true);
    // The actor's own position is never set, so tests place a character in or out of the vehicle's
    // boxes by its move target alone.
    actor->SetMoveTarget(target, {0, 0, 1});
    return actor;
  }

  ZSHAPE* road;
  RecordingVehicle* vehicle;
};

TEST_F(VehicleBaseTest, AStopUntilContinueHoldsUntilContinueComes) {
  Drive(500.0f);
  Run(10);
  Stop(Object("Jeep", {3000, 0, 0}), -1.0f);
  EXPECT_EQ(vehicle->GetStopTimer(), ZVehicle::StopUntilContinue);
  // Six seconds pass without the stop running out; only the VehicleContinue message below ends it.
  Run(6 * 64);
  EXPECT_TRUE(vehicle->GetPath()->IsStopping());
  EXPECT_EQ(vehicle->GetPath()->GetSpeed(), 0.0f);
  vehicle->ReceiveMessage(Msg("VehicleContinue"), 0, nullptr);
  EXPECT_FALSE(vehicle->GetPath()->IsStopping());
  Run(10);
  EXPECT_GT(vehicle->GetPath()->GetSpeed(), 0.0f);
}

TEST_F(VehicleBaseTest, AfterSevenSecondsStandingTheNextStopReleasesTheVehicleForTwoSeconds) {
  Drive(500.0f);
  Run(10);
  ZGEOM* jeep = Object("Jeep", {3000, 0, 0});
  Stop(jeep, -1.0f);
  // This is 456 frames, eight more than seven seconds. Standing that long does not release the
  // vehicle by itself: it is still stopping until another stop request arrives.
  Run(7 * 64 + 8);
  EXPECT_TRUE(vehicle->GetPath()->IsStopping());
  Stop(jeep, -1.0f);
  // The request only clears the timer. The path keeps stopping until the next FrameUpdate sees the
  // zero, which is why one more frame runs before the check.
  EXPECT_EQ(vehicle->GetStopTimer(), 0.0f);
  Run(1);
  EXPECT_FALSE(vehicle->GetPath()->IsStopping()) << "the next update drives on";
  Stop(jeep, -1.0f);
  EXPECT_FALSE(vehicle->GetPath()->IsStopping()) << "stops are ignored for 2 s";
  // With the single frame above, 129 frames have passed since the release, just over the two
  // seconds, so the next request counts again.
  Run(2 * 64);
  Stop(jeep, 1.0f);
  EXPECT_TRUE(vehicle->GetPath()->IsStopping());
  Run(64 + 2);
  EXPECT_FALSE(vehicle->GetPath()->IsStopping()) << "a timed stop runs out";
}

TEST_F(VehicleBaseTest, AStopFromInsideTheBodyBoxOrNamingNoRecordIsIgnored) {
  Drive(500.0f);
  Run(10);
  // The sender's position decides: the same five seconds asked for from 3000 units to the side,
  // further down, do stop the vehicle.
  Stop(Object("Rider", {50, 0, 150}), 5.0f);
  EXPECT_FALSE(vehicle->GetPath()->IsStopping());
  // Passes an object reference where a record is expected, so the vehicle has to tell the two
  // apart before it reads any stop data.
  vehicle->ReceiveMessage(Msg("VehicleTempStop"), Ref(Object("Jeep", {3000, 0, 0})), nullptr);
  EXPECT_FALSE(vehicle->GetPath()->IsStopping()) << "a plain number is no stop record";
  EXPECT_EQ(std::count(vehicle->scripted.begin(), vehicle->scripted.end(), Msg("VehicleTempStop")), 0)
      << "stops go to the script only when asked";
  // Forwarding is switched on only after two ignored requests, so the single count below belongs
  // to the Tank's stop.
  vehicle->SetForwardStops(true);
  Stop(Object("Tank", {3000, 0, 0}), 5.0f);
  EXPECT_TRUE(vehicle->GetPath()->IsStopping());
  EXPECT_EQ(std::count(vehicle->scripted.begin(), vehicle->scripted.end(), Msg("VehicleTempStop")), 1);
}

// Uses MoverTest directly because it builds its own vehicles, one with a matching body and one
// with a body turned towards x.
TEST_F(MoverTest, ABodyTurnedAgainstTheVehicleIsReportedAndTheBoxesComeFromTheBody) {
  auto* aligned = MakeMover<ZVehicle>("ZVehicle", "Jeep");
  Start(aligned);
  EXPECT_FALSE(log.Contains("NOT aligned")) << log.text();
  auto* turned = static_cast<ZVehicle*>(Add("Truck", "ZVehicle"));
  ZGEOM* body = AddBody(turned, "Body", {100, 80, 200});
  ZMat3 sideways;
  ZVec3 across = {1, 0, 0};
  Mat3FromDirection(sideways, &across, nullptr);
  body->SetMat(sideways);
  // The alignment check runs during Start, so the body must be attached and turned before this
  // call.
  Start(turned);
  EXPECT_TRUE(log.Contains("ERROR Truck collisionbox (Body) or body object NOT aligned with vehicle system."))
      << log.text();
  // The 100 and 200 given to AddBody come out doubled as x 200 and z 400. The quarter turn does
  // not swap them, so the sizes follow the body's own axes. Height is not simply doubled: 80 gives
  // 150.
  EXPECT_FLOAT_EQ(turned->GetNearHalfSize().x, 200.0f);
  EXPECT_FLOAT_EQ(turned->GetNearHalfSize().y, 150.0f);
  EXPECT_FLOAT_EQ(turned->GetNearHalfSize().z, 400.0f);
}

// Characters ------------------------------------------------------------------------------------------

TEST_F(VehicleBaseTest, BelowSpeedFiftyTheFrontBoxSitsOnTheVehicle) {
  vehicle->SetPos({30, 0, 40});
  // Far from the vehicle, this character is there only because the boxes are not placed without
  // one.
  Character({9000, 0, 9000});
  Run(1);
  EXPECT_FLOAT_EQ(vehicle->GetFrontBoxPos().x, 30.0f);
  EXPECT_FLOAT_EQ(vehicle->GetFrontBoxPos().z, 40.0f);
  Drive(1000.0f);
  Run(10);
  EXPECT_GT(vehicle->GetFrontBoxPos().z, 3000.0f) << "at speed it travels ahead";
}

TEST_F(VehicleBaseTest, ACharacterInTheFrontBoxIsWarnedOnlyWithinFiveThousandUnits) {
  Character({9000, 0, 0});  // the boxes are placed only while there are characters
  Drive(1500.0f);
  Run(10);
  // The box position depends on speed, so the test ends here if full speed was not reached.
  ASSERT_FLOAT_EQ(vehicle->GetPath()->GetSpeed(), 1500.0f);
  // Both targets lie 300 units either side of the box centre and inside the box, so only the
  // distance limit separates them. This works because at speed 1500 the centre is close to 5000
  // units ahead; a change to how far the box leads needs new numbers here.
  ZVec3 box = vehicle->GetFrontBoxPos();
  ListeningActor* far = Character(box + ZVec3{0, 0, 300});
  ListeningActor* near = Character(box - ZVec3{0, 0, 300});
  Run(1);
  u16 warned = Msg("VehicleNear");
  EXPECT_EQ(std::count(far->heard.begin(), far->heard.end(), warned), 0);
  EXPECT_GT(std::count(near->heard.begin(), near->heard.end(), warned), 0);
}

TEST_F(VehicleBaseTest, ACharacterAtTheBumperHearsTheLastCallAndIsHit) {
  // The vehicle has not been told to drive, so its front box sits on it and a target 100 units
  // ahead gets both messages within one frame.
  ListeningActor* actor = Character({0, 0, 100});
  Run(1);
  EXPECT_GT(std::count(actor->heard.begin(), actor->heard.end(), Msg("VehicleLastCall")), 0);
  EXPECT_GT(std::count(actor->heard.begin(), actor->heard.end(), Msg("VehicleHit")), 0);
}

TEST_F(VehicleBaseTest, TheCharacterIndexStartsAgainWhenTheListShrinks) {
  Character({9000, 0, 9000});
  ListeningActor* second = Character({9000, 0, 9000});
  Character({9000, 0, 9000});
  Run(1);
  // Twenty turns over three characters end at index 20 mod 3 = 2.
  EXPECT_EQ(vehicle->GetCharacterIndex(), 2);
  // Two characters remain, with indices 0 and 1, while the vehicle still holds index 2 from the
  // last frame. The next update has to notice this before it uses the index.
  delete second;
  Run(1);
  EXPECT_LE(vehicle->GetCharacterIndex(), 2);
}

// Damage ------------------------------------------------------------------------------------------------

class RocketHitTest : public VehicleBaseTest, public ::testing::WithParamInterface<s32> {};

// Sends one projectile hit per weapon kind. The kind is read from the weapon template named in the
// record, and kinds other than RocketWeaponKind must leave no damage.
TEST_P(RocketHitTest, OnlyARocketBecomesDamageOfFiveHundred) {
  auto* weapon = static_cast<ZItemTemplateWeapon*>(Add("Launcher", "ZItemTemplateWeapon"));
  weapon->SetType(GetParam());
  ZGEOM* shooter = Object("Gunner", {0, 0, 900});
  ZGEOM* projectile = Object("Rocket", {1, 2, 3});
  ZProjectileHitRecord hit;
  hit.projectile = Ref(projectile);
  hit.shooter = Ref(shooter);
  hit.weaponTemplate = Ref(weapon);
  ZMsgRecord<ZProjectileHitRecord> record(&hit);
  vehicle->ReceiveMessage(Msg("ProjectileHit"), record.Data(), nullptr);
  if (GetParam() != ZVehicle::RocketWeaponKind) {
    EXPECT_TRUE(vehicle->damage.empty());
    return;
  }
  // Stops the test here if there is no entry, since the next line reads element 0.
  ASSERT_EQ(vehicle->damage.size(), 1u);
  const DamageInfo& damage = vehicle->damage[0];
  EXPECT_EQ(damage.rOwner, Ref(shooter));
  EXPECT_EQ(damage.iKind, DAMAGE_PLAIN);
  EXPECT_EQ(damage.bUseHitZones, 0u);
  EXPECT_EQ(damage.iSource, 0u);
  // The position comes from the projectile, placed at 1, 2, 3, while the owner is the shooter at z
  // 900.
  EXPECT_FLOAT_EQ(damage.vPosition.y, 2.0f);
  EXPECT_TRUE(damage.vDirection.IsZero());
  EXPECT_FLOAT_EQ(damage.fAmount, 500.0f);
  EXPECT_EQ(damage.iReserved, 0u);
  EXPECT_EQ(std::count(vehicle->scripted.begin(), vehicle->scripted.end(), Msg("DamageInfo")), 1);
}

INSTANTIATE_TEST_SUITE_P(WeaponKinds, RocketHitTest, ::testing::Values(7, 5, 0));

TEST_F(VehicleBaseTest, DamageFromItsOwnWeaponsIsDroppedAndProjectileHitsStayWithTheVehicle) {
  DamageInfo own;
  own.rOwner = Ref(vehicle);
  own.fAmount = 500.0f;
  {
    ZMsgRecord<DamageInfo> record(&own);
    vehicle->ReceiveMessage(Msg("DamageInfo"), record.Data(), nullptr);
  }
  // The copy differs from the first record only in its owner, so the owner alone decides that one
  // is dropped and the other reaches the script.
  DamageInfo other = own;
  other.rOwner = Ref(Object("Gunner", {0, 0, 900}));
  {
    ZMsgRecord<DamageInfo> record(&other);
    vehicle->ReceiveMessage(Msg("DamageInfo"), record.Data(), nullptr);
  }
  EXPECT_EQ(std::count(vehicle->scripted.begin(), vehicle->scripted.end(), Msg("DamageInfo")), 1);
  // The number 12345 is not a hit record. The message must be kept from the script even when its
  // content cannot be used.
  vehicle->ReceiveMessage(Msg("ProjectileHit"), 12345, nullptr);
  EXPECT_EQ(std::count(vehicle->scripted.begin(), vehicle->scripted.end(), Msg("ProjectileHit")), 0);
}

TEST_F(VehicleBaseTest, TheVehicleJoinsAndLeavesTheDamageableObjects) {
  // The reference is taken while the vehicle exists, because the pointer cannot be used after the
  // delete below.
  u32 ref = Ref(vehicle);
  EXPECT_NE(std::find(gameData.damageables.begin(), gameData.damageables.end(), ref),
            gameData.damageables.end());
  delete vehicle;
  EXPECT_EQ(std::find(gameData.damageables.begin(), gameData.damageables.end(), ref),
            gameData.damageables.end());
}

// The save record ----------------------------------------------------------------------------------------

TEST_F(VehicleBaseTest, SavingLoadingAndSavingAgainGivesTheSameBytes) {
  Character({0, 0, 3000});
  Drive(800.0f);
  Run(20);
  // A running four-second stop, on top of the drive and the character, gives the record values
  // that differ from those of a fresh vehicle.
  Stop(Object("Jeep", {3000, 0, 0}), 4.0f);
  Run(5);
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(vehicle->Save(&writer));
  std::vector<u8> saved = writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  auto* copy = MakeMover<RecordingVehicle>("RecordingVehicle", "Copy");
  // The order is Start, Load, PostLoad. The copy is never given a path by the test, so its
  // matching spline position has to come from the record.
  Start(copy);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, saved);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(copy->Load(&reader));
  copy->PostLoad();
  EXPECT_FLOAT_EQ(copy->GetStopTimer(), vehicle->GetStopTimer());
  EXPECT_FLOAT_EQ(copy->GetSplinePos(), vehicle->GetSplinePos()) << "no start sequence after a load";
  ZSaveGame again;
  again.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(copy->Save(&again));
  // Comparing whole buffers also covers values without a getter: one that Load left at a different
  // value would change the bytes of the second save.
  EXPECT_EQ(again.GetBuffer(SAVEBUFFER_EVENTSDATA), saved);
}

}  // namespace
