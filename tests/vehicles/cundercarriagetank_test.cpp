// Tank undercarriages on a plain group with road-wheel and belt children over a floor written by the
// scene writer: finding the wheels, refusing an empty group, the tracks and belts, load factors,
// pitch and roll, keeping still and the record.
#include "engine/shared/vehicles/cundercarriagetank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/ztexturedirectory.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/vehicles/vehicletestsupport.h"

namespace {

// The rest heading: it matches the tank as built, so a Drive with this heading after a Place with
// it adds no yaw.
const ZVec3 Ahead = {0.0f, 0.0f, 1.0f};
// 30 degrees in radians (pi / 6), the bound checked for roll and pitch and for their targets.
constexpr float Thirty = 0.5235988f;
// 60 degrees a second (pi / 3). One second is 1024 ticks, so a frame of n ticks may turn the hull
// by n / 1024 * Tilt.
constexpr float Tilt = 1.0471976f;  // radians a second
constexpr float HalfTrack = 100.0f;
// Wheel n of a front side sits at z = 40 * n and of a back side at -40 * n, so the nearest front
// and back wheels are 80 apart.
constexpr float WheelGap = 40.0f;  // along the tank, between neighbouring wheels of a side

// Textures 1 and 2 exist; a primitive drawn with another id has none.
struct BeltTextures : ZTextureDirectory {
  // Ids index the array directly. Entry 0 is never handed out, so it must keep its initial offsets
  // whatever the belts do.
  ZTextureEntry* GetEntry(u32 id, u32) override { return id == 1 || id == 2 ? &entries[id] : nullptr; }
  ZTextureEntry entries[3];
};

// Fixture for the tests below. The order is Build, SetUpCarriage, Place, then one Drive per frame;
// BuildAndPlace covers the first three. A test that needs other wheels builds its own group and
// joins at SetUpCarriage.
class TankCarriageTest : public VehicleTest {
 protected:
  // The directory is a member of this class and dies right after this body, so the renderer has to
  // let go of its pointer here.
  ~TankCarriageTest() override { renderer.SetTextureDirectory(nullptr); }

  // A flat floor at 0, then a tank group standing on it with the wheels per side of each group
  // (1 to 4) and belts drawn with the textures (0: a belt without texture, -1: no belt).
  void Build(int frontPerSide = 4, int backPerSide = 4, int leftTexture = 1, int rightTexture = 2) {
    // The floor and belt meshes are written first and AttachScene follows. The tank and its
    // children come after that, since the belt children refer to the finished meshes.
    Floor(0.0f, 3);
    // Texture 0 still makes a mesh, one whose material id finds no entry. Only -1 leaves the
    // handle at 0, which further down means that no belt child is added.
    u32 leftMesh = leftTexture >= 0 ? BeltMesh(u16(leftTexture)) : 0;
    u32 rightMesh = rightTexture >= 0 ? BeltMesh(u16(rightTexture)) : 0;
    AttachScene();
    renderer.SetTextureDirectory(&textures);
    tank = AddGroup("Tank");
    // A height of 30 equals the wheels' vertical box extent, so wheels at local height 0 just
    // touch the floor at 0.
    tank->SetPos({0.0f, 30.0f, 0.0f});
    for (int n = 1; n <= frontPerSide; ++n) {
      AddRoadWheel("FrontLeft", n, -HalfTrack, WheelGap * float(n));
      AddRoadWheel("FrontRight", n, HalfTrack, WheelGap * float(n));
    }
    for (int n = 1; n <= backPerSide; ++n) {
      AddRoadWheel("BackLeft", n, -HalfTrack, -WheelGap * float(n));
      AddRoadWheel("BackRight", n, HalfTrack, -WheelGap * float(n));
    }
    if (leftMesh) Add("Tank_BeltLeft", "ZSTDOBJ", tank)->GetNode()->SetPrimitive(leftMesh);
    if (rightMesh) Add("Tank_BeltRight", "ZSTDOBJ", tank)->GetNode()->SetPrimitive(rightMesh);
  }
  u32 BeltMesh(u16 texture) {
    u32 mesh = primWriter.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    // The material id is patched into the finished record; it is the id by which the belt's
    // texture entry is looked up.
    primWriter.Set<u16>(mesh, ZPrimRecord::MaterialIdAt, texture);
    return mesh;
  }
  ZGEOM* AddRoadWheel(const char* side, int n, float x, float z) {
    // Gives names such as Tank_FrontLeft_01. The zero is fixed text, so n has to stay a single
    // digit.
    std::string name = std::string("Tank_") + side + "_0" + std::to_string(n);
    ZGEOM* wheel = Add(name.c_str(), "ZSTDOBJ", tank);
    wheel->SetPos({x, 0.0f, z});
    wheel->GetNode()->SetBox({0, 0, 0}, {10.0f, 30.0f, 30.0f});
    return wheel;
  }
  bool SetUpCarriage(bool keepUpdating = false) { return carriage.Setup(tank, 80.0f, 0, keepUpdating); }
  // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, and
  // the calling test carries on.
  void BuildAndPlace() {
    Build();
    ASSERT_TRUE(SetUpCarriage());
    carriage.Place({0.0f, 30.0f, 0.0f}, Ahead);
  }
  // Advances the clock before updating, so the update sees a frame of exactly these ticks. Speed
  // is passed without direction: sign -1 means driving backward. The results land in outMat and
  // outPos.
  void Drive(ZTime ticks, float speed = 0.0f, float acceleration = 0.0f, const ZVec3& heading = Ahead,
             float sign = 1.0f) {
    Frame(ticks);
    carriage.Update(&outMat, &outPos, {0.0f, 0.0f, 0.0f}, heading, speed, acceleration, sign);
  }

  BeltTextures textures;
  ZGROUP* tank = nullptr;
  CUnderCarriageTank carriage;
  ZMat3 outMat;
  ZVec3 outPos;
};

// Finding the wheels ---------------------------------------------------------------------------

TEST_F(TankCarriageTest, SixteenWheelsTakeTheirSlotsAndMeasureTrackAndLength) {
  Build();
  ASSERT_TRUE(SetUpCarriage());
  EXPECT_TRUE(carriage.ready);
  EXPECT_EQ(carriage.frontCount, 8u);
  EXPECT_EQ(carriage.backCount, 8u);
  EXPECT_EQ(carriage.track, 2.0f * HalfTrack);
  // 80 is the distance between the innermost wheels at z = 40 and z = -40, not the 320 between the
  // outermost ones.
  EXPECT_EQ(carriage.length, 2.0f * WheelGap);
  EXPECT_EQ(carriage.boxSize, (ZVec3{110.0f, 50.0f, 50.0f}));
  for (int i = 0; i < CUnderCarriageTank::MaxGroupWheels; ++i) {
    // Even slots left, odd right; slot i / 2 counts the wheels along the side.
    float x = i % 2 == 0 ? -HalfTrack : HalfTrack;
    // Slot 5, for example, is an odd one, so right, and 5 / 2 + 1 = 3 makes it FrontRight_03 at z
    // = 120.
    float along = WheelGap * float(i / 2 + 1);
    EXPECT_EQ(carriage.frontWheels[i].attachPoint, (ZVec3{x, 0.0f, along})) << i;
    EXPECT_EQ(carriage.backWheels[i].attachPoint, (ZVec3{x, 0.0f, -along})) << i;
    EXPECT_EQ(carriage.frontWheels[i].spinThreshold, 500.0f) << "the tank's wheel preset";
    EXPECT_EQ(carriage.frontWheels[i].dust.emissionProbability, 0.38f);
    EXPECT_EQ(carriage.backWheels[i].debris.baseSpeed, 500.0f);
    EXPECT_EQ(carriage.frontDampers[i].GetWheelHeight(), 0.0f) << "resting on the floor";
  }
  EXPECT_NE(carriage.leftBelt, 0u);
  EXPECT_NE(carriage.rightBelt, 0u);
}

struct EmptyGroupCase {
  const char* name;
  // Wheels per side, so 2 stands for four wheels in that group and 0 for none.
  int front, back;
  const char* error;
};

class EmptyGroupTest : public TankCarriageTest, public ::testing::WithParamInterface<EmptyGroupCase> {};

TEST_P(EmptyGroupTest, SetupRefusesTheUndercarriageNamingTheTank) {
  const EmptyGroupCase& row = GetParam();
  Build(row.front, row.back);
  EXPECT_FALSE(SetUpCarriage());
  EXPECT_FALSE(carriage.ready);
  EXPECT_TRUE(log.Contains(row.error)) << log.text();
  // Nothing rides on a refused undercarriage: placing and updating leave the tank alone.
  ZVec3 before = tank->GetNode()->GetPos();
  // A spot far from where the tank stands, so that a Place which did move it would show.
  carriage.Place({500.0f, 30.0f, 0.0f}, Ahead);
  // Marker values: an update that wrote its output would overwrite them.
  outPos = {1.0f, 2.0f, 3.0f};
  Drive(20, 100.0f);
  EXPECT_EQ(tank->GetNode()->GetPos(), before);
  EXPECT_EQ(outPos, (ZVec3{1.0f, 2.0f, 3.0f}));
}

// Each row leaves exactly one end without wheels, so the error has to name the right end.
INSTANTIATE_TEST_SUITE_P(
    Rows, EmptyGroupTest,
    ::testing::Values(EmptyGroupCase{"NoFront", 0, 2, "ERROR: Tank : tank has no front wheels"},
                      EmptyGroupCase{"NoBack", 2, 0, "ERROR: Tank : tank has no back wheels"}),
    [](const ::testing::TestParamInfo<EmptyGroupCase>& info) { return std::string(info.param.name); });

// Build(1, 1) fills front slots 0 and 1. The spare is renamed but still carries the FrontRight_01
// part, so it competes for slot 1. Had it won, the attach point would read 300 instead of 100.
TEST_F(TankCarriageTest, ASecondWheelForATakenSlotAndAThirdExhaustAreLeftOut) {
  Build(1, 1);
  AddTemplate("Car_Default_Exhaust");
  AddRoadWheel("FrontRight", 1, 300.0f, 0.0f)->SetName("Tank_FrontRight_01_Spare");
  // The order matters: the left and right exhausts are added first and take the two places, so the
  // centre one is the one named in the warning.
  for (const char* name : {"Tank_Exhaust_L", "Tank_Exhaust_R", "Tank_Exhaust_C"}) Add(name, "ZSTDOBJ", tank);
  ASSERT_TRUE(SetUpCarriage());
  EXPECT_EQ(carriage.frontCount, 2u);
  EXPECT_EQ(carriage.frontWheels[1].attachPoint.x, HalfTrack) << "the first wheel keeps its place";
  EXPECT_TRUE(log.Contains("WARNING: Tank : Wheel Tank_FrontRight_01_Spare skipped, its place is taken"));
  EXPECT_EQ(carriage.exhaustCount, 2u);
  EXPECT_TRUE(log.Contains("WARNING: Tank : Exhaust Tank_Exhaust_C ignored, two are in use"));
}

// Tracks and belts ---------------------------------------------------------------------------------

TEST_F(TankCarriageTest, TurningOnTheSpotRunsTheTracksOppositeAndScrollsEachBelt) {
  BuildAndPlace();
  const float rate = 1.0f;  // radians a second toward +x
  const ZTime ticks = 16;
  float angle = 0.0f;
  for (int i = 0; i < 20; ++i) {
    // 16 ticks are 1 / 64 second, so the heading advances 1 / 64 radian a frame. Dividing that by
    // the frame time gives back the rate of 1.
    angle += rate * float(ticks) / 1024.0f;
    Drive(ticks, 0.0f, 0.0f, {std::sin(angle), 0.0f, std::cos(angle)});
    EXPECT_NEAR(carriage.yawRate, rate, 1e-3f) << i;
    EXPECT_NEAR(carriage.leftTrackSpeed, carriage.track * rate * 0.5f, 0.1f) << i;
    EXPECT_EQ(carriage.rightTrackSpeed, -carriage.leftTrackSpeed) << i;
    // Default belts use texture 1 on the left and 2 on the right; the entry holds the negated
    // offset.
    EXPECT_EQ(textures.entries[1].vOffset, -carriage.leftBeltOffset) << i;
    EXPECT_EQ(textures.entries[2].vOffset, -carriage.rightBeltOffset) << i;
  }
  // The expected sum has no frame time in it: 20 updates at speed 100 over 13000 give about 0.154.
  EXPECT_NEAR(carriage.leftBeltOffset, 20.0f * 100.0f / 13000.0f, 1e-3f);
  EXPECT_NEAR(carriage.rightBeltOffset, -carriage.leftBeltOffset, 1e-6f);
  EXPECT_EQ(textures.entries[1].uOffset, 0.0f) << "only the v offset scrolls";
}

TEST_F(TankCarriageTest, DrivingStraightRunsBothTracksAtTheSignedSpeed) {
  BuildAndPlace();
  Drive(16, 300.0f, 0.0f, Ahead, -1.0f);
  EXPECT_EQ(carriage.leftTrackSpeed, -300.0f);
  EXPECT_EQ(carriage.rightTrackSpeed, -300.0f);
  // The track speed is -300, so the belt offset is negative and the negated texture offset comes
  // out positive.
  EXPECT_FLOAT_EQ(textures.entries[1].vOffset, 300.0f * CUnderCarriageTank::BeltScrollPerUnit);
}

TEST_F(TankCarriageTest, ABeltWithoutTextureOrChildDoesNotScroll) {
  // Texture 0 on the left gives a belt child whose texture lookup finds nothing; -1 on the right
  // gives no belt child at all.
  Build(2, 2, 0, -1);
  ASSERT_TRUE(SetUpCarriage());
  carriage.Place({0.0f, 30.0f, 0.0f}, Ahead);
  EXPECT_NE(carriage.leftBelt, 0u);
  EXPECT_EQ(carriage.rightBelt, 0u);
  Drive(16, 300.0f);
  EXPECT_NE(carriage.leftBeltOffset, 0.0f) << "the offsets still add up";
  for (const ZTextureEntry& entry : textures.entries) EXPECT_EQ(entry.vOffset, 0.0f);
}

// Loads, pitch and roll ----------------------------------------------------------------------------

struct LoadCase {
  const char* name;
  float acceleration, sign;
  float front, back;
};

class TankLoadTest : public TankCarriageTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(TankLoadTest, BrakingLoadsTheFrontAndSpeedingUpTheBackWithoutLimit) {
  const LoadCase& row = GetParam();
  BuildAndPlace();
  // The heading stays Ahead, so no turn adds load and both sides of a group get the same factor.
  Drive(16, 100.0f, row.acceleration, Ahead, row.sign);
  for (int i = 0; i < CUnderCarriageTank::MaxGroupWheels; ++i) {
    EXPECT_EQ(carriage.frontDampers[i].loadFactor, row.front) << i;
    EXPECT_EQ(carriage.backDampers[i].loadFactor, row.back) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, TankLoadTest,
                         ::testing::Values(LoadCase{"HardBraking", -40000.0f, 1.0f, 101.0f, 1.0f},
                                           LoadCase{"SpeedingUp", 800.0f, 1.0f, 1.0f, 3.0f},
                                           LoadCase{"BrakingBackward", 800.0f, -1.0f, 3.0f, 1.0f},
                                           LoadCase{"Coasting", 0.0f, 1.0f, 1.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                           return std::string(info.param.name);
                         });

// A quarter turn in 16 ticks is about 100 radians a second. The added load stops at 3, so the
// outer, left wheels in the even slots get 1 + 3 = 4 and the inner ones keep 1. Without
// acceleration, front and back agree.
TEST_F(TankCarriageTest, ATurnLoadsTheOuterSideByAtMostThree) {
  BuildAndPlace();
  // A quarter turn toward +x within one frame: far beyond three yaw scales.
  Drive(16, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f});
  EXPECT_GT(carriage.yawRate, 0.0f);
  for (int i = 0; i < CUnderCarriageTank::MaxGroupWheels; ++i) {
    float expected = i % 2 == 0 ? 4.0f : 1.0f;
    EXPECT_EQ(carriage.frontDampers[i].loadFactor, expected) << i;
    EXPECT_EQ(carriage.backDampers[i].loadFactor, expected) << i;
  }
}

// The heading change is still recorded, but with zero ticks there is no time to divide it by, so
// the rate is 0. The track speed, which follows from the rate, is 0 as well.
TEST_F(TankCarriageTest, APausedFrameHasNoYawRate) {
  BuildAndPlace();
  Drive(0, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f});
  EXPECT_NE(carriage.yawChange, 0.0f);
  EXPECT_EQ(carriage.yawRate, 0.0f);
  EXPECT_EQ(carriage.leftTrackSpeed, 0.0f);
}

TEST_F(TankCarriageTest, PitchAndRollTurnAtMost60DegreesASecondAndStayWithin30) {
  BuildAndPlace();
  // The right side and the back held up far for a second: both targets stay at 30 degrees.
  auto lift = [this] {
    // Gives a right side about 400 higher over a track of 200, and a back about 400 higher over a
    // length of 80. Both slopes are well past 30 degrees, so the targets sit at their limit.
    for (int i = 0; i < CUnderCarriageTank::MaxGroupWheels; ++i) {
      if (i % 2 == 1) carriage.frontDampers[i].SetBodyHeight(400.0f);
      carriage.backDampers[i].SetBodyHeight(i % 2 == 1 ? 800.0f : 400.0f);
    }
  };
  float roll = carriage.roll, pitch = carriage.pitch;
  float mostRoll = 0.0f, mostPitch = 0.0f;
  for (int i = 0; i < 60; ++i) {
    // Repeated before each of the first ten updates, because an update moves the dampers on. Ten
    // frames of 103 ticks last about a second, while turning 30 degrees at 60 a second takes half
    // of that. The other 50 frames check the same limits on the way back.
    if (i < 10) lift();
    Drive(103);
    // About 0.105 radian a frame, with a little room for rounding.
    const float step = 103.0f / 1024.0f * Tilt + 1e-5f;
    EXPECT_LE(std::fabs(carriage.roll - roll), step) << i;
    EXPECT_LE(std::fabs(carriage.pitch - pitch), step) << i;
    for (float angle : {carriage.roll, carriage.pitch, carriage.targetRoll, carriage.targetPitch})
      EXPECT_LE(std::fabs(angle), Thirty) << i;
    // The largest angle seen is kept because the hull levels out after the lift ends, so the last
    // frame would not show that the limit was reached.
    mostRoll = std::max(mostRoll, std::fabs(carriage.roll));
    mostPitch = std::max(mostPitch, std::fabs(carriage.pitch));
    roll = carriage.roll;
    pitch = carriage.pitch;
  }
  EXPECT_FLOAT_EQ(mostRoll, Thirty) << "the roll reached its limit";
  EXPECT_FLOAT_EQ(mostPitch, Thirty) << "and so did the pitch";
}

// Built by hand, since Build would spread the wheels. One back wheel is enough for Setup to
// succeed.
TEST_F(TankCarriageTest, WithoutATrackOrLengthTheTargetsAreLevel) {
  Floor(0.0f, 3);
  AttachScene();
  tank = AddGroup("Tank");
  tank->SetPos({0.0f, 30.0f, 0.0f});
  // Both front wheels and the back wheel on one spot.
  for (const char* side : {"FrontLeft", "FrontRight", "BackLeft"}) AddRoadWheel(side, 1, 0.0f, 0.0f);
  ASSERT_TRUE(SetUpCarriage());
  carriage.Place({0.0f, 30.0f, 0.0f}, Ahead);
  EXPECT_EQ(carriage.track, 0.0f);
  EXPECT_EQ(carriage.length, 0.0f);
  // Different heights across a width and length of 0 have no meaningful slope. The targets must
  // come out as 0, and the matrix must hold no infinity or NaN.
  carriage.frontDampers[1].SetBodyHeight(300.0f);
  carriage.backDampers[0].SetBodyHeight(500.0f);
  Drive(20);
  EXPECT_EQ(carriage.targetRoll, 0.0f);
  EXPECT_EQ(carriage.targetPitch, 0.0f);
  EXPECT_TRUE(std::isfinite(outMat.YAxis().y));
}

TEST_F(TankCarriageTest, TheHullRidesTwentyFiveAboveTheMeanBodyHeight) {
  BuildAndPlace();
  for (int i = 0; i < 50; ++i) Drive(20);
  float sum = 0.0f;
  for (int i = 0; i < CUnderCarriageTank::MaxGroupWheels; ++i)
    sum += carriage.frontDampers[i].GetBodyHeight() + carriage.backDampers[i].GetBodyHeight();
  // The mean covers the 8 front and 8 back dampers; dividing by 16 holds only because every slot
  // is filled here.
  EXPECT_FLOAT_EQ(outPos.y, sum / 16.0f + CUnderCarriageTank::HullRaise);
  EXPECT_NEAR(carriage.roll, 0.0f, 1e-4f);
  EXPECT_NEAR(carriage.pitch, 0.0f, 1e-4f);
}

// Keeping still and the record ----------------------------------------------------------------------

TEST_F(TankCarriageTest, WithKeepUpdatingItSettlesSevenSecondsThenCopiesTheTank) {
  Build();
  ASSERT_TRUE(SetUpCarriage(true));
  carriage.Place({0.0f, 30.0f, 0.0f}, Ahead);
  carriage.frontDampers[0].Kick(3.0f);
  // 7168 ticks are 7 * 1024, seven seconds counted from the Place above, as no frame has passed
  // since.
  ZTime end = system->GetEngineTime() + 7168;
  // Stops while another 20 ticks would still end before the limit: 358 frames reach tick 7160. The
  // Drive after the loop then takes the last 8 and lands exactly on the end.
  while (system->GetEngineTime() + 20 < end) {
    Drive(20, 500.0f);
    ZMat3 mat;
    ZVec3 pos;
    tank->GetWorldMatPos(&mat, &pos);
    EXPECT_EQ(pos, carriage.position) << "the undercarriage places the tank while it settles";
    EXPECT_EQ(outPos, carriage.position);
  }
  Drive(end - system->GetEngineTime());
  // Settled: the tank is moved by someone else and the undercarriage follows it.
  tank->SetPos({250.0f, 60.0f, -40.0f});
  // Remembered to show that following the tank changes only the output, while the undercarriage's
  // own position stays as it was.
  ZVec3 hull = carriage.position;
  Drive(20);
  EXPECT_EQ(outPos, (ZVec3{250.0f, 60.0f, -40.0f}));
  EXPECT_EQ(carriage.position, hull);
  // An impact settles it again.
  carriage.Impact(2.0f, {0.0f, 0.0f, 40.0f});
  Drive(20);
  EXPECT_EQ(outPos, carriage.position);
}

TEST_F(TankCarriageTest, SaveLoadAndSaveGiveTheSameBytes) {
  BuildAndPlace();
  // Changing headings, speed and acceleration move the state away from its defaults. A value lost
  // in loading would then differ from the saved one and show up in the second save.
  for (int i = 0; i < 5; ++i) Drive(16, 200.0f, 50.0f, {std::sin(0.1f * float(i)), 0.0f, 1.0f});
  std::vector<u8> bytes = Saved(carriage);
  CUnderCarriageTank loaded;
  ASSERT_TRUE(Load(loaded, bytes));
  // The record has to lead back to the same tank object in the scene, not merely to equal numbers.
  EXPECT_EQ(loaded.tank, tank);
  EXPECT_TRUE(loaded.ready);
  EXPECT_EQ(loaded.leftBelt, carriage.leftBelt);
  EXPECT_EQ(Saved(loaded), bytes);
}

}  // namespace
