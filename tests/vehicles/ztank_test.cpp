// Tanks on a straight road over a floor written by the scene writer: the start, turning on the spot
// before driving, TurnTo and its repeated report, the weapons' ranges, the turret's aim and its
// sounds, the cannon's elevation, the move report to the player's ground, and the save record.
#include "engine/shared/vehicles/ztank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/eventsbase/zgeommsgforward.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zmovemodify.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/zstdlib/ccom.h"
#include "tests/audio/soundscenetest.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/vehicles/vehicletestsupport.h"

// A tank that notes the messages it hears and the sound-set entries it plays.
class RecordingTank : public ZTank {
 public:
  using ZTank::ZTank;
  // The message is noted before the base class handles it, so the list keeps the order of arrival
  // even if handling one sends another.
  void* OnMessage(u32 message, uword data) override {
    heard.push_back(message);
    return ZTank::OnMessage(message, data);
  }
  // Entries are noted whether or not a sound results, which lets tests without a sound module use
  // the class.
  u32 PlaySound(u32 entry) override {
    played.push_back(entry);
    return ZTank::PlaySound(entry);
  }
  std::vector<u32> heard;
  std::vector<u32> played;
};

// The player's ground object: notes the move reports it is sent.
class MoveReportGround : public ZGEOM {
 public:
  MoveReportGround(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  void* OnMessage(u32 message, uword data) override {
    // Data that is not a move record gives null and is skipped. The record is copied into the
    // list, so the tests can read it after the call that delivered it is over.
    if (const ZMoveModify* record = ZMsgRecord<ZMoveModify>::From(data)) {
      if (message == EngineMessageId("MSG_MOVEMODIFY")) reports.push_back(*record);
    }
    return ZGEOM::OnMessage(message, data);
  }
  std::vector<ZMoveModify> reports;
};

ZGEOM_CLASSINFO(RecordingTank, "ZTank", 0x2F7B20, 0);
ZGEOM_CLASSINFO(MoveReportGround, "ZGEOM", 0x2F7B21, 0);

namespace {

constexpr float RoadLength = 20000.0f;
// 16 of 1024 ticks make a frame of 1/64 s.
constexpr ZTime FrameTicks = 16;
// One degree in radians, the unit of the angles compared below.
constexpr float Degree = 0.017453292f;
// Both boxes are placed relative to the turret group, not to the tank.
const ZVec3 CannonBox = {0.0f, 40.0f, 150.0f};
const ZVec3 GunBox = {0.0f, 30.0f, 0.0f};

// What a tank is built with.
struct TankSpec {
  bool turret = true;
  bool boxes = true;
  bool wheels = true;
  u32 soundSet = 0;
  u32 machineGunTemplate = 0;
  u32 cannonTemplate = 0;
};

class TankTest : public VehicleTest {
 protected:
  // The engine reaches the game data through a global pointer. It is cleared in the destructor,
  // before the member it points to is destroyed and before the base fixture takes the scene down.
  TankTest() { GameData = &gameData; }
  ~TankTest() override { GameData = nullptr; }

  // A floor at 0, a road along +z at height 0 and a tank on it at the parameter, facing along it.
  RecordingTank* Build(const TankSpec& spec = {}, float at = 0.5f) {
    // The order matters: the floor is written first, then the buffer is installed, and the road's
    // spline is appended to the installed buffer. The properties are read before PreInit and
    // PostInit, and the tank is put on its road after them, once its path exists.
    Floor(0.0f, 3);
    InstallScene();
    road = AddRoad();
    tank = static_cast<RecordingTank*>(Add("Tank", "RecordingTank"));
    Add("Body", "ZSTDOBJ", tank)->GetNode()->SetBox({0, 0, 0}, {120.0f, 60.0f, 200.0f});
    if (spec.turret) {
      ZGROUP* turret = AddGroup("Tank_Turret", tank);
      turret->SetPos({0.0f, 80.0f, 0.0f});
      Add("Turret", "ZSTDOBJ", turret);
      if (spec.boxes) {
        Add("Cannon_PosBox", "ZSTDOBJ", turret)->SetPos(CannonBox);
        Add("MachineGun_PosBox", "ZSTDOBJ", turret)->SetPos(GunBox);
      }
    }
    // Two wheels for each corner, named such as Tank_FrontLeft_01. Without wheels the loop bound
    // is 0 and none are made.
    for (int n = 1; n <= (spec.wheels ? 2 : 0); ++n) {
      for (const char* side : {"FrontLeft", "FrontRight", "BackLeft", "BackRight"}) {
        std::string name = std::string("Tank_") + side + "_0" + std::to_string(n);
        ZGEOM* wheel = Add(name.c_str(), "ZSTDOBJ", tank);
        // Front wheels stand at z = 50 and 100, back wheels at -50 and -100.
        float z = 50.0f * float(n) * (side[0] == 'F' ? 1.0f : -1.0f);
        // The L of Left is at index 4 in BackLeft and at index 5 in FrontLeft. The right-hand
        // names have no L at either index.
        wheel->SetPos({side[4] == 'L' || side[5] == 'L' ? -100.0f : 100.0f, 0.0f, z});
        wheel->GetNode()->SetBox({0, 0, 0}, {10.0f, 30.0f, 30.0f});
      }
    }
    ReadProperties(spec);
    tank->PreInit();
    tank->PostInit();
    // Setting the parameter moves just the path. PlaceOnSpline then brings the tank itself to that
    // point.
    tank->GetPath()->SetSplinePos(at);
    tank->PlaceOnSpline(true);
    tank->GetBody()->GetNode()->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
    tank->SetSpeedParams(500.0f, 100000.0f, 100000.0f, 50.0f);
    return tank;
  }
  // The primitive buffer keeps room for the road's spline.
  void InstallScene() {
    primWriter.Install(&renderer, primWriter.Size() + 0x2000);
    objects.AttachTo(collision);
    // The octree is attached by pointer, so the block is kept in a member of the fixture and not
    // in a local.
    volumes = VolumeOctreeBlock(volumeSpecs);
    collision->AttachVolumeOctree(volumes.data(), s32(volumes.size()));
  }
  ZSHAPE* AddRoad() {
    std::vector<ZShapeKey> keys;
    // Five keys stand 5000 apart. The handles lie a third of that gap along, 20000 / 12, which
    // makes the curve straight and evenly paced, so parameter 0.5 is z = 10000. The last key has
    // no next one and its handles stay on it.
    for (int i = 0; i <= 4; ++i) {
      ZVec3 at = {0.0f, 0.0f, RoadLength * float(i) / 4.0f};
      ZVec3 third = {0.0f, 0.0f, i < 4 ? RoadLength / 12.0f : 0.0f};
      keys.push_back({at, at + third, at + third * 2.0f});
    }
    auto* shape = static_cast<ZSHAPE*>(Add("Road", "ZSHAPE"));
    shape->GetNode()->SetPrimitive(AppendShape(materials, keys.data(), int(keys.size())));
    Properties properties;
    properties.WriteGroup();
    DBLK block = properties.Read();
    shape->ReadProperties(&block);
    return shape;
  }
  // Two sections in a fixed order: path, seer list and sound set for the mover, then machine gun
  // and cannon templates for the vehicle. A 0 keeps the place of an unused entry.
  void ReadProperties(const TankSpec& spec) {
    Properties properties;
    properties.WriteGroup();  // the group's section
    properties.WriteGeomRef(Ref(road));
    properties.WriteGeomRef(0);
    properties.WriteSndRef(spec.soundSet);
    properties.WriteGroup();
    properties.WriteGroup();  // the vehicle's
    properties.WriteGeomRef(spec.machineGunTemplate);
    properties.WriteGeomRef(spec.cannonTemplate);
    properties.WriteGroup();
    DBLK block = properties.Read();
    tank->ReadProperties(&block);
  }
  void Run(int frames, ZTime ticks = FrameTicks) {
    for (int i = 0; i < frames; ++i) Step(ticks);
  }
  // Both clocks have to move before the tank is updated: the engine time in ticks and the real
  // frame duration in seconds. A test that passes its own tick count gets both changed alike.
  void Step(ZTime ticks = FrameTicks) {
    Frame(ticks);
    system->SetRealFrameDuration(float(ticks) / 1024.0f);
    tank->FrameUpdate();
  }
  ZGEOM* Object(const char* name, const ZVec3& at) {
    ZGEOM* geom = Add(name, "ZSTDOBJ");
    geom->SetPos(at);
    return geom;
  }
  ZVec3 Forward() const { return tank->GetHullHeading(); }
  // The id is widened to the type of the list's entries, so that std::count compares like with
  // like.
  int Heard(const char* message) const {
    return int(std::count(tank->heard.begin(), tank->heard.end(), u32(EngineMessageId(message))));
  }

  ZGameData gameData;
  ZSHAPE* road = nullptr;
  RecordingTank* tank = nullptr;
};

// The start ---------------------------------------------------------------------------------------

TEST_F(TankTest, TheStartFindsTheTurretAndItsBoxesAndSetsTheTankOnItsRoad) {
  Build();
  ZGEOM* turret = tank->GetTurret();
  ASSERT_NE(turret, nullptr);
  EXPECT_STREQ(turret->GetShownName(), "Tank_Turret");
  EXPECT_EQ(tank->GetCannonPos(), CannonBox);
  EXPECT_EQ(tank->GetMachineGunPos(), GunBox);
  // Messages to the turret's mesh go on to the tank.
  auto* mesh = static_cast<ZGROUP*>(turret)->FindChild("Turret");
  // The forwarder was put on the mesh by the tank's start, and it is the tank itself that it
  // names, not the turret group between them.
  auto* forwarder = dynamic_cast<ZGEOM_MsgForward*>(mesh->FindEvent("MsgForward"));
  ASSERT_NE(forwarder, nullptr);
  EXPECT_EQ(forwarder->GetTarget(), Ref(tank));
  EXPECT_TRUE(tank->GetUndercarriage().ready);
  EXPECT_EQ(tank->GetDrivingSign(), 1.0f);
  EXPECT_EQ(tank->GetHullHeading(), (ZVec3{0.0f, 0.0f, 1.0f}));
  ZMat3 mat;
  ZVec3 pos;
  tank->GetWorldMatPos(&mat, &pos);
  // The tank was built at parameter 0.5, which is z = 10000.
  EXPECT_NEAR(pos.z, RoadLength / 2.0f, 1.0f) << "on the road";
  // The wheels need some frames on the floor before the height of the hull means anything.
  Run(60);
  EXPECT_NEAR(pos.x, 0.0f, 1e-3f);
  tank->GetWorldMatPos(&mat, &pos);
  EXPECT_GT(pos.y, 0.0f) << "standing on its wheels";
  EXPECT_EQ(tank->GetPath()->GetSpeed(), 0.0f);
}

TEST_F(TankTest, WithoutATurretTheHookIsCalledAndTheTankRunsWithoutWeapons) {
  // The hook must be in place before Build, because the missing turret is reported during the
  // start.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  TankSpec spec;
  spec.turret = false;
  Build(spec);
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_TRUE(log.Contains("ERROR! Tank HAS NO Turret")) << log.text();
  EXPECT_TRUE(log.Contains("WARNING! Tank HAS NO CannonPosBox... Using Turret center."));
  EXPECT_TRUE(tank->GetUndercarriage().ready);
  // Cannon requests on a tank without a turret have to pass without effect, and they must not keep
  // it from driving.
  tank->SetCannonTarget(Ref(Object("Barn", {0, 0, 15000})), true);
  tank->SetCannonFire(true);
  tank->DriveForwardTo(0.9f, true);
  Run(30);
  EXPECT_EQ(tank->GetTurnState(), ZTank::DRIVING_FORWARD);
  EXPECT_FALSE(tank->CannonFiredLastFrame());
}

TEST_F(TankTest, WithoutPositionBoxesTheWeaponsSitAtTheTurretsCentre) {
  TankSpec spec;
  spec.boxes = false;
  Build(spec);
  // Positions are relative to the turret, so zero is its centre.
  EXPECT_EQ(tank->GetCannonPos(), (ZVec3{}));
  EXPECT_EQ(tank->GetMachineGunPos(), (ZVec3{}));
  EXPECT_TRUE(log.Contains("WARNING! Tank HAS NO CannonPosBox... Using Turret center."));
  EXPECT_TRUE(log.Contains("WARNING! Tank HAS NO MachineGunPosBox... Using Turret center."));
}

// Front wheels are looked for and missed, which leaves the undercarriage not ready. The tank then
// takes its position straight from the path.
TEST_F(TankTest, WithoutRoadWheelsTheTankMovesWithoutSuspension) {
  TankSpec spec;
  spec.wheels = false;
  Build(spec);
  EXPECT_TRUE(log.Contains("ERROR: Tank : tank has no front wheels")) << log.text();
  EXPECT_FALSE(tank->GetUndercarriage().ready);
  tank->DriveForwardTo(0.9f, false);
  Run(30);
  ZMat3 mat;
  ZVec3 pos;
  tank->GetWorldMatPos(&mat, &pos);
  // The comparison is exact: nothing is added to the path's position, where a tank on wheels would
  // stand higher.
  EXPECT_EQ(pos, tank->GetPath()->GetWorldPos()) << "on the path itself";
  EXPECT_GT(pos.z, RoadLength / 2.0f);
  EXPECT_LT(MoveAngleBetween(mat.ZAxis(), {0.0f, 0.0f, 1.0f}), 1e-4f) << "level, along the hull heading";
}

class TankWeaponTest : public TankTest {
 protected:
  ZItemTemplateWeapon* Template(const char* name, s32 type) {
    if (!items) items = AddGroup("Items");
    auto* weapon = static_cast<ZItemTemplateWeapon*>(Add(name, "ZItemTemplateWeapon", items));
    // The template is marked inactive. It is there to make the weapon from, and the items the tank
    // carries are separate objects under the turret.
    weapon->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
    weapon->SetType(type);
    return weapon;
  }
  ZGROUP* items = nullptr;
};

TEST_F(TankWeaponTest, BothWeaponsHangOnTheTurretAndACannonOfTypeElevenIsMarked) {
  TankSpec spec;
  spec.machineGunTemplate = Ref(Template("Tank_MG", 1));
  spec.cannonTemplate = Ref(Template("Tank_Cannon", ZTank::CannonWeaponType));
  Build(spec);
  ZItem* gun = tank->GetMachineGun();
  ZItem* cannon = tank->GetCannon();
  ASSERT_NE(gun, nullptr);
  ASSERT_NE(cannon, nullptr);
  EXPECT_EQ(gun->GetParent(), tank->GetTurret());
  EXPECT_EQ(cannon->GetParent(), tank->GetTurret());
  EXPECT_TRUE(tank->IsCannonKind());
  // A firing frame fires the cannon in the vehicles' mode; the machine gun, not asked, stays idle.
  auto* cannonWeapon = dynamic_cast<ZItemWeapon*>(cannon);
  auto* gunWeapon = dynamic_cast<ZItemWeapon*>(gun);
  ASSERT_NE(cannonWeapon, nullptr);
  ASSERT_NE(gunWeapon, nullptr);
  // The gun's mode is read before the frame, so the check below shows that it did not change,
  // whatever its starting value is.
  s32 gunMode = gunWeapon->GetFireMode();
  tank->SetCannonFire(true);
  Step();
  EXPECT_EQ(cannonWeapon->GetFireMode(), 3);
  EXPECT_EQ(gunWeapon->GetFireMode(), gunMode);
}

TEST_F(TankWeaponTest, ACannonOfAnotherTypeIsNotMarked) {
  TankSpec spec;
  // The same setup with type 1 in place of 11. The weapon is made and hung all the same, just
  // without the mark.
  spec.cannonTemplate = Ref(Template("Tank_Cannon", 1));
  Build(spec);
  EXPECT_NE(tank->GetCannon(), nullptr);
  EXPECT_EQ(tank->GetMachineGun(), nullptr);
  EXPECT_FALSE(tank->IsCannonKind());
}

// While the undercarriage settles it sets the tank's position in each frame. Afterwards it must
// leave the position alone, or it would pull back a tank that something else has moved.
TEST_F(TankTest, KeptUpdatingTheTankSettlesSevenSecondsThenStaysWhereItIsPutUntilSeen) {
  Build();
  tank->SetKeepUpdating(true);
  EXPECT_TRUE(tank->GetUndercarriage().keepUpdating);
  tank->PlaceOnSpline(true);
  ZTime settled = tank->GetUndercarriage().settleUntil;
  // 7168 ticks are 7 s at 1024 to the second.
  EXPECT_EQ(settled, system->GetEngineTime() + 7168);
  while (system->GetEngineTime() < settled) Step();
  ZMat3 mat;
  ZVec3 pos;
  tank->GetWorldMatPos(&mat, &pos);
  // Moved sideways off the road, so that a position taken from the path or the undercarriage could
  // not be mistaken for it.
  const ZVec3 moved = pos + ZVec3{300.0f, 0.0f, 0.0f};
  tank->SetPos(moved);
  Run(3);
  tank->GetWorldMatPos(&mat, &pos);
  EXPECT_EQ(pos, moved) << "settled: someone else moves the tank";
  // Seen by the camera again, it settles one more second.
  tank->ReceiveMessage(EngineMessageId("CAM_ENTERCAMERA"), 0, nullptr);
  EXPECT_EQ(tank->GetUndercarriage().settleUntil, system->GetEngineTime() + 1024);
  Step();
  tank->GetWorldMatPos(&mat, &pos);
  EXPECT_EQ(pos, tank->GetUndercarriage().position);
}

// Turning before driving ------------------------------------------------------------------------------

struct TurnCase {
  // The tank starts at 0.5 facing +z, so 0.2 is behind it and 0.8 ahead. Both rows end facing -z:
  // forward to a point behind turns the nose to it, backward to a point ahead turns the tail to
  // it.
  const char* name;
  bool forward;
  float destination;
  float facing;  // the hull's final heading along z
};

class TurnBeforeDrivingTest : public TankTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnBeforeDrivingTest, TheHullTurnsOnTheSpotUntilWithinOneDegreeThenThePathStarts) {
  const TurnCase& row = GetParam();
  Build();
  float start = tank->GetSplinePos();
  if (row.forward)
    tank->DriveForwardTo(row.destination, true);
  else
    tank->DriveBackwardTo(row.destination, true);
  const ZVec3 aim = {0.0f, 0.0f, row.facing};
  int frames = 0;
  float turned = 0.0f;
  // The loop follows the turn state and not a number of frames, and each pass checks what must
  // hold while the hull still turns. The cap of 2000 stops a hull that never arrives.
  while (tank->GetTurnState() == (row.forward ? ZTank::TURN_BEFORE_FORWARD : ZTank::TURN_BEFORE_BACKWARD)) {
    ASSERT_LT(++frames, 2000) << "the hull never came round";
    // Checked before the step: as long as the state says turning, the hull is still a degree or
    // more off.
    EXPECT_GE(MoveAngleBetween(Forward(), aim), Degree) << frames;
    Step();
    EXPECT_EQ(tank->GetPath()->GetSpeed(), 0.0f) << "the path waits, frame " << frames;
    EXPECT_EQ(tank->GetSplinePos(), start);
    const CUnderCarriageTank& carriage = tank->GetUndercarriage();
    EXPECT_FLOAT_EQ(carriage.leftTrackSpeed, -carriage.rightTrackSpeed) << "tracks run opposite";
    // Two tracks at rest would pass the opposite-speed check as well, so the highest speed is kept
    // and must be above 0 at the end.
    turned = std::max(turned, std::fabs(carriage.leftTrackSpeed));
  }
  EXPECT_GT(frames, 10);
  EXPECT_GT(turned, 0.0f);
  EXPECT_LT(MoveAngleBetween(Forward(), aim), Degree);
  EXPECT_EQ(tank->GetTurnState(), row.forward ? ZTank::DRIVING_FORWARD : ZTank::DRIVING_BACKWARD);
  EXPECT_EQ(tank->GetDrivingSign(), row.forward ? 1.0f : -1.0f);
  Run(20);
  EXPECT_GT(tank->GetPath()->GetSpeed(), 0.0f);
  // Both sides are true for the destination behind and both false for the one ahead, so one line
  // checks the direction of either row.
  EXPECT_EQ(tank->GetSplinePos() < start, row.destination < start) << "toward the destination";
}

INSTANTIATE_TEST_SUITE_P(Rows, TurnBeforeDrivingTest,
                         ::testing::Values(TurnCase{"ForwardToAPointBehind", true, 0.2f, -1.0f},
                                           TurnCase{"BackwardToAPointAhead", false, 0.8f, -1.0f}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) {
                           // The test name is built from the row's name, which may hold just
                           // letters and digits for the framework to accept it.
                           return std::string(info.param.name);
                         });

TEST_F(TankTest, DriveToPicksTheWayTheHullFaces) {
  Build();
  // No frame runs between the two requests, so the second replaces the first while its turn is
  // still pending. The turn state is entered even when no turn is needed, and the next frame
  // leaves it.
  tank->DriveTo(0.2f, true);
  EXPECT_EQ(tank->GetTurnState(), ZTank::TURN_BEFORE_BACKWARD) << "behind: backward";
  tank->DriveTo(0.8f, true);
  EXPECT_EQ(tank->GetTurnState(), ZTank::TURN_BEFORE_FORWARD);
  Step();
  EXPECT_EQ(tank->GetTurnState(), ZTank::DRIVING_FORWARD) << "already facing it";
}

TEST_F(TankTest, TurnToRepeatsItsReportWhileStandingUntilADriveRequest) {
  Build();
  tank->TurnTo({1.0f, 0.0f, 0.0f});
  // The script value is 1 from the request on, not from the end of the turn, and a drive request
  // sets it back to 0.
  EXPECT_EQ(tank->GetScriptValue(), 1);
  int frames = 0;
  while (Heard("MsgTankDoneTurning") == 0) {
    ASSERT_LT(++frames, 2000);
    Step();
  }
  EXPECT_LT(MoveAngleBetween(Forward(), {1.0f, 0.0f, 0.0f}), Degree);
  Run(5);
  // The report is sent anew while the tank stands, so a script that starts listening late still
  // hears it.
  EXPECT_GE(Heard("MsgTankDoneTurning"), 4) << "repeated while it stands";
  tank->DriveForwardTo(0.9f, true);
  EXPECT_EQ(tank->GetScriptValue(), 0);
  // Cleared after the request, so that a report counted below can only come from a frame after it.
  tank->heard.clear();
  Run(5);
  EXPECT_EQ(Heard("MsgTankDoneTurning"), 0);
}

TEST_F(TankTest, TurnToIsIgnoredAboveSpeedFifty) {
  Build();
  tank->DriveForwardTo(0.9f, false);
  Run(30);
  ASSERT_GT(tank->GetPath()->GetSpeed(), ZTank::TurnOnSpotMaxSpeed);
  // The target is kept from before the call, to show that a refused request leaves the old turn
  // target in place as well as the script value.
  ZVec3 target = tank->GetHullTarget();
  tank->TurnTo({1.0f, 0.0f, 0.0f});
  EXPECT_EQ(tank->GetScriptValue(), 0);
  EXPECT_EQ(tank->GetHullTarget(), target);
}

// Weapons ---------------------------------------------------------------------------------------------

struct RangeCase {
  const char* name;
  bool cannon;
  float distance;
  bool fires;
};

class RangeTest : public TankTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, EachWeaponFiresOnlyWithinItsRange) {
  const RangeCase& row = GetParam();
  Build();
  // The hull must have come to rest first. The rows lie 5 to either side of a limit, and a tank
  // still settling could shift the measured distance.
  Run(60);  // settled
  ZMat3 mat;
  ZVec3 from;
  if (row.cannon) {
    // The cannon's range counts from the tank's position, the machine gun's from its own box on
    // the turret, so each target is placed from the matching point.
    tank->GetWorldMatPos(&mat, &from);
  } else {
    from = tank->GetTurret()->LocalToWorldPoint(tank->GetMachineGunPos());
  }
  ZGEOM* target = Object("Target", from + ZVec3{0.0f, 0.0f, row.distance});
  if (row.cannon) {
    tank->SetCannonTarget(Ref(target), true);
    tank->SetCannonFire(true);
  } else {
    // The target and the fire request are accepted even for the row that is out of range. The
    // distance is tested in the frame, so a target may come into range later.
    EXPECT_EQ(tank->SetMachineGunTarget(Ref(target)), Ref(target));
    EXPECT_TRUE(tank->SetMachineGunFire(true));
  }
  Step();
  EXPECT_EQ(row.cannon ? tank->CannonFiredLastFrame() : tank->MachineGunFiredLastFrame(), row.fires);
}

// The machine gun has a longest distance, about 1200, and the cannon a shortest one, about 900, so
// near and far have opposite results for the two.
INSTANTIATE_TEST_SUITE_P(Rows, RangeTest,
                         ::testing::Values(RangeCase{"MachineGunNear", false, 1195.0f, true},
                                           RangeCase{"MachineGunFar", false, 1205.0f, false},
                                           RangeCase{"CannonNear", true, 895.0f, false},
                                           RangeCase{"CannonFar", true, 905.0f, true}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) {
                           return std::string(info.param.name);
                         });

// The weapons differ here: the machine gun refuses to fire without a target, and the cannon does
// not need one.
TEST_F(TankTest, AMachineGunTargetThatIsGoneIsNotUsable) {
  Build();
  EXPECT_EQ(tank->SetMachineGunTarget(0), 0u);
  EXPECT_FALSE(tank->SetMachineGunFire(true));
  Step();
  EXPECT_FALSE(tank->MachineGunFiredLastFrame());
  tank->SetCannonFire(true);
  Step();
  EXPECT_TRUE(tank->CannonFiredLastFrame()) << "without a target the cannon fires where it points";
}

TEST_F(TankTest, TheTurretGoesHomeAboveSpeed150WithoutATargetButKeepsItsAimBelow) {
  Build();
  Run(10);
  EXPECT_FALSE(tank->HadCannonTarget());
  ZMat3 mat;
  ZVec3 pos;
  tank->GetWorldMatPos(&mat, &pos);
  // Straight to the side, so that the turret has a quarter turn to make and its direction ends
  // along +x.
  tank->SetCannonTarget(Ref(Object("Barn", pos + ZVec3{3000.0f, 0.0f, 0.0f})), true);
  Run(400);
  EXPECT_GT(tank->GetTurretDirection().x, 0.99f) << "the turret points at the barn, to the side";
  tank->SetCannonTarget(0, false);
  // Losing the target is remembered. Before the first target this was false, and the turret then
  // had no aim to keep.
  EXPECT_TRUE(tank->HadCannonTarget());
  Run(30);
  EXPECT_GT(tank->GetTurretTarget().x, 0.99f) << "standing, it keeps the last aim point";
  tank->DriveForwardTo(0.9f, false);
  while (tank->GetPath()->GetSpeed() <= ZTank::TurretHomeSpeed) Step();
  // One more frame lets the turret act on the speed that has just been passed. Its target changes
  // at once, while the direction takes the 400 frames below to follow.
  Step();
  EXPECT_LT(MoveAngleBetween(tank->GetTurretTarget(), {0.0f, 0.0f, 1.0f}), Degree) << "home, forward";
  Run(400);
  EXPECT_LT(MoveAngleBetween(tank->GetTurretDirection(), {0.0f, 0.0f, 1.0f}), Degree);
}

struct ElevationCase {
  const char* name;
  float height;  // of the target above the tank, 1000 ahead
  float limit;
};

class ElevationTest : public TankTest, public ::testing::WithParamInterface<ElevationCase> {};

// Steps of a whole second make the rate easy to read: each may change the elevation by 3 degrees
// at most, plus a little for rounding. 40 steps allow 120 degrees, enough to reach either limit.
TEST_P(ElevationTest, TheCannonRisesAtMostThreeDegreesASecondAndStaysWithinItsLimits) {
  const ElevationCase& row = GetParam();
  Build();
  ZMat3 mat;
  ZVec3 pos;
  tank->GetWorldMatPos(&mat, &pos);
  tank->SetCannonTarget(Ref(Object("Bird", pos + ZVec3{0.0f, row.height, 1000.0f})), true);
  float elevation = tank->GetElevation();
  const ZTime second = 1024;
  for (int i = 0; i < 40; ++i) {
    Step(second);
    EXPECT_LE(std::fabs(tank->GetElevation() - elevation), 3.0f * Degree + 1e-5f) << i;
    EXPECT_GE(tank->GetElevation(), ZTank::MinElevation);
    EXPECT_LE(tank->GetElevation(), ZTank::MaxElevation);
    elevation = tank->GetElevation();
  }
  // The wanted angle itself is held at the limit: 100000 up at 1000 ahead would be over 89
  // degrees. The elevation then lands on the limit exactly, so plain equality is right.
  EXPECT_EQ(tank->GetElevationTarget(), row.limit);
  EXPECT_EQ(tank->GetElevation(), row.limit);
}

INSTANTIATE_TEST_SUITE_P(Rows, ElevationTest,
                         ::testing::Values(ElevationCase{"Overhead", 100000.0f, ZTank::MaxElevation},
                                           ElevationCase{"Deep", -100000.0f, ZTank::MinElevation}),
                         [](const ::testing::TestParamInfo<ElevationCase>& info) {
                           return std::string(info.param.name);
                         });

// Turret sounds -----------------------------------------------------------------------------------------

class TankSoundTest : public TankTest {
 protected:
  TankSoundTest() : module(system) {
    u32 clank = bank.AddWave("Clank", 0x100, 0.5f);
    u32 whirr = bank.AddWave("Whirr", 0x201, 3.0f);
    // The cues play the short wave, and the two loops play the long one with a final 1. The tank
    // finds them by these names in its set.
    start = bank.AddSound("Tank_Turret_Start", clank, 1.0f, 100.0f);
    stop = bank.AddSound("Tank_Turret_Stop", clank, 1.0f, 100.0f);
    turning = bank.AddSound("Tank_Turret_Turning", whirr, 1.0f, 100.0f, 1);
    rolling = bank.AddSound("Tank_Rolling", whirr, 1.0f, 100.0f, 1);
    speedUp = bank.AddSound("Tank_Engine_SpeedUp", clank, 1.0f, 100.0f);
    set = bank.AddSet("Tank", 0, {start, stop, turning, rolling, speedUp});
    module.SetBank(bank);
  }
  int Played(u32 entry) const { return int(std::count(tank->played.begin(), tank->played.end(), entry)); }

  TestSoundModule module;
  SoundBankWriter bank;
  RecordingTank* BuildWithSounds() {
    TankSpec spec;
    spec.soundSet = set;
    return Build(spec);
  }

  u32 start = 0, stop = 0, turning = 0, rolling = 0, speedUp = 0, set = 0;
};

TEST_F(TankSoundTest, TheSpeedUpCuePlaysOncePerAccelerationPhase) {
  BuildWithSounds();
  tank->DriveForwardTo(0.9f, false);
  Run(30);
  EXPECT_EQ(Played(speedUp), 1) << "speeding up to cruise";
  // Zero acceleration shows that the first phase is over. The higher speed set next therefore
  // starts a new phase and does not prolong the old one.
  EXPECT_EQ(tank->GetPath()->GetAcc(), 0.0f);
  tank->SetSpeedParams(900.0f, 2000.0f, 100000.0f, 50.0f);
  Run(30);
  EXPECT_EQ(Played(speedUp), 2) << "the next phase, once more";
}

TEST_F(TankSoundTest, TheRollingLoopPlaysWhileTheHullYawsAndFadesAfter) {
  BuildWithSounds();
  // Standing still must not start the loop.
  Run(5);
  EXPECT_EQ(Played(rolling), 0);
  tank->TurnTo({1.0f, 0.0f, 0.0f});
  ZSoundObject* loop = nullptr;
  while (Heard("MsgTankDoneTurning") == 0) {
    ASSERT_LT(tank->heard.size(), 1000u) << "the hull never came round";
    Step();
    if (tank->GetUndercarriage().yawRate > 0.0f) {
      // Checked in each yawing frame, so a loop started anew every frame would be caught at once.
      // The sound object is fetched here, because the tank gives up the id when the turn ends.
      EXPECT_EQ(Played(rolling), 1) << "started once";
      loop = module.sound->GetSoundObject(tank->GetRollingLoop());
    }
  }
  ASSERT_NE(loop, nullptr);
  Run(3);
  // The tank's id is back to 0 while the sound object is still there, fading.
  EXPECT_EQ(tank->GetRollingLoop(), 0u);
  EXPECT_TRUE(loop->fading);
  EXPECT_EQ(Played(rolling), 1);
}

TEST_F(TankSoundTest, TurretCuesWaitForAFifthOfASecondOfTurningAndOfStillness) {
  TankSpec spec;
  spec.soundSet = set;
  Build(spec);
  Run(10);
  ASSERT_EQ(tank->GetTurretTurningSound(), 0u);
  ZMat3 mat;
  ZVec3 pos;
  tank->GetWorldMatPos(&mat, &pos);
  // Behind and to the left, 135 degrees from straight ahead, so the turret turns long enough for
  // the start cue, the loop and its volume to be seen before it stops.
  tank->SetCannonTarget(Ref(Object("Barn", pos + ZVec3{-3000.0f, 0.0f, -3000.0f})), true);
  Step();  // the turn toward it starts
  // The start time is still 0 after this frame, so the delay counts from here and the loop below
  // runs frames 1 to 12 of it.
  ASSERT_EQ(tank->GetTurretStartTime(), 0.0f);
  // 0.2 s is 12.8 frames: the thirteenth frame of turning starts the cues.
  for (int i = 1; i <= 12; ++i) {
    Step();
    EXPECT_EQ(tank->GetTurretTurningSound(), 0u) << i;
    EXPECT_EQ(Played(start), 0) << i;
  }
  Step();
  ASSERT_NE(tank->GetTurretTurningSound(), 0u);
  EXPECT_EQ(Played(start), 1);
  EXPECT_EQ(Played(turning), 1);
  Step();
  ZSoundObject* loop = module.sound->GetSoundObject(tank->GetTurretTurningSound());
  ASSERT_NE(loop, nullptr);
  EXPECT_GT(loop->volumeFactor, 0.25f) << "louder while the turret turns fast";
  int frames = 0;
  // The loop ends after the first frame in which the turret stands still. That frame already
  // counts toward the stop delay, so the next loop begins at 2.
  while (tank->GetTurretStopTime() == 0.0f) {
    ASSERT_LT(++frames, 3000) << "the turret never came round";
    Step();
  }
  EXPECT_EQ(Played(turning), 1) << "started once";
  // Still now: the stop cue waits 0.2 s as well.
  for (int i = 2; i <= 12; ++i) {
    Step();
    EXPECT_EQ(Played(stop), 0) << i;
    EXPECT_NE(tank->GetTurretTurningSound(), 0u) << i;
  }
  // The thirteenth still frame: the stop cue plays and the tank lets go of the loop in the same
  // frame.
  Step();
  EXPECT_EQ(Played(stop), 1);
  EXPECT_EQ(tank->GetTurretTurningSound(), 0u);
  EXPECT_TRUE(loop->fading) << "the loop fades out";
}

// The player's ground and the record ---------------------------------------------------------------------

TEST_F(TankTest, APlayerGroundWithinReachHearsHowTheTankMoved) {
  Build();
  auto* ground = static_cast<MoveReportGround*>(Add("Hero", "MoveReportGround"));
  // The player's ground object is found through this scene variable, which holds its geom ref.
  database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(ground)), COMTYPE_GEOMREF);
  ZMat3 mat;
  ZVec3 pos;
  tank->GetWorldMatPos(&mat, &pos);
  ground->SetPos(pos + ZVec3{0.0f, 0.0f, 100.0f});
  tank->DriveForwardTo(0.9f, false);
  Run(10);
  ASSERT_FALSE(ground->reports.empty());
  const ZMoveModify& last = ground->reports.back();
  // The report names the body as the mover and not the tank, since the body is the part that has
  // the geometry to stand on.
  EXPECT_EQ(last.mover, tank->GetBody());
  EXPECT_EQ(last.strength, 100.0f);
  EXPECT_EQ(last.fraction, 1.0f);
  EXPECT_GT(last.endPos.z, last.startPos.z) << "it moved forward";
  tank->GetWorldMatPos(&mat, &pos);
  // The end position is the tank's position after its frame, so the report is sent once the move
  // is final.
  EXPECT_EQ(last.endPos, pos);
  // Far away, nothing is sent.
  ground->SetPos(pos + ZVec3{0.0f, 0.0f, 5000.0f});
  ground->reports.clear();
  Run(3);
  EXPECT_TRUE(ground->reports.empty());
}

TEST_F(TankTest, SaveLoadAndSaveGiveTheSameBytes) {
  Build();
  // A cannon target off to the side and a drive under way give the turret, the path and the
  // undercarriage values that are not the defaults.
  tank->SetCannonTarget(Ref(Object("Barn", {2000.0f, 0.0f, 12000.0f})), true);
  tank->DriveForwardTo(0.9f, false);
  Run(40);
  std::vector<u8> bytes = Saved(*tank);
  Run(40);  // everything moves on
  // The record is loaded into the same tank after 40 more frames, so each saved value that has
  // changed since must be set back for the bytes to match.
  ASSERT_TRUE(Load(*tank, bytes));
  EXPECT_EQ(Saved(*tank), bytes);
}

}  // namespace
