// Dampers on a floor written by the scene writer: placing at rest, the parameter sets, the ground
// probe and its misses, the step, kicks and moves, the ground's effect record, debug drawing and
// the record.
#include "engine/shared/vehicles/cdamper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/enginedata/zeffecttable.h"
#include "engine/geomsbase/dedivugeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "tests/vehicles/vehicletestsupport.h"

namespace {

// A debug geom that hands out handles and notes what it was asked.
class CountingDebugGeom : public DEdivuGeom {
 public:
  using DEdivuGeom::DEdivuGeom;
  // Lines and boxes take their handles from the same counter, so a handle also tells in which
  // order things were made.
  int DebugDraw3(uword, uword, uword colour) override {
    calls.push_back("line " + std::to_string(colour));
    return ++last;
  }
  int DebugDraw1(uword handle) override {
    calls.push_back("remove line " + std::to_string(handle));
    return 0;
  }
  int DebugDraw5Create(uword, uword pos, uword size, uword, uword) override {
    // The position and size arrive as addresses in plain words. They are read at once, because the
    // caller's vectors need not outlive the call.
    const ZVec3* point = reinterpret_cast<const ZVec3*>(pos);
    const ZVec3* half = reinterpret_cast<const ZVec3*>(size);
    calls.push_back("box " + std::to_string(int(point->y)) + " " + std::to_string(int(half->x)));
    return ++last;
  }
  int DebugDraw6(uword handle, uword, uword pos, uword, uword, uword) override {
    const ZVec3* point = reinterpret_cast<const ZVec3*>(pos);
    calls.push_back("update box " + std::to_string(handle) + " " + std::to_string(int(point->y)));
    return 0;
  }
  int DebugDraw1C(uword handle) override {
    calls.push_back("remove box " + std::to_string(handle));
    return 0;
  }
  std::vector<std::string> calls;
  int last = 0;
};

}  // namespace

ZGEOM_CLASSINFO(CountingDebugGeom, "DEdivuGeom", 0x2000E3, 0);

namespace {

class DamperTest : public VehicleTest {
 protected:
  // A floor at 0 whose material index is 3.
  void FlatFloor() {
    floor = Floor(0.0f, 3);
    AttachScene();
  }
  ZGEOM* floor = nullptr;
  CDamper damper;
};

// The body rests where the spring carries it: 200 mass times 1000 gravity is 200000, which a
// stiffness of 25000 gives at 8 units of compression, so a rest length of 80 leaves 72.
TEST_F(DamperTest, PlacedOnFlatGroundItRestsWithTheWheelOnItAndTheBodyAt72) {
  FlatFloor();
  damper.PlaceAt({50.0f, 30.0f, -80.0f});
  EXPECT_EQ(damper.GetWheelHeight(), 0.0f);
  EXPECT_EQ(damper.wheel.GetFloor(), 0.0f);
  EXPECT_EQ(damper.GetBodyHeight(), 72.0f);
  // The height given to PlaceAt does not survive: x and z are taken over, while y becomes the
  // body's resting height above the ground found.
  EXPECT_EQ(damper.position, (ZVec3{50.0f, 72.0f, -80.0f}));
  EXPECT_EQ(damper.probe.hitObject, floor);
  EXPECT_EQ(damper.spring.length, 72.0f);
  EXPECT_EQ(damper.spring.first, &damper.wheel);
  // At rest it stays at rest.
  for (int i = 0; i < 200; ++i) damper.Step(0.005f);
  // 200 steps of 5 ms make one second, long enough for a wrong balance of spring and gravity to
  // show as drift.
  EXPECT_NEAR(damper.GetWheelHeight(), 0.0f, 1e-3f);
  EXPECT_NEAR(damper.GetBodyHeight(), 72.0f, 1e-3f);
  EXPECT_EQ(damper.bottomedOut, 0);
  EXPECT_EQ(damper.GetBodyPoint(), (ZVec3{50.0f, damper.GetBodyHeight(), -80.0f}));
}

struct SetCase {
  const char* name;
  // A pointer to the setter under test, so that one test body can serve the different parameter
  // sets.
  void (CDamper::*set)(float);
  // Rest length handed to the setter. 0 selects the set's own length, another value replaces it:
  // Set0 rests at 50 with 0 and at 65 with 65.
  float p;
  float gravity, value0, value1, bottomOut, stiffness, damping, rest;
};

class DamperSetTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(DamperSetTest, EachSetGivesItsValues) {
  const SetCase& row = GetParam();
  CDamper damper;
  (damper.*row.set)(row.p);
  EXPECT_EQ(damper.gravity, row.gravity);
  EXPECT_EQ(damper.setValues[0], row.value0);
  EXPECT_EQ(damper.setValues[1], row.value1);
  EXPECT_EQ(damper.bottomOutDistance, row.bottomOut);
  EXPECT_EQ(damper.spring.stiffness, row.stiffness);
  EXPECT_EQ(damper.spring.damping, row.damping);
  EXPECT_EQ(damper.spring.restLength, row.rest);
  EXPECT_EQ(damper.loadFactor, 1.0f);
  // Compared loosely because a mass point stores the inverse of its mass, and the reciprocal of
  // 1/20 need not come back as exactly 20.
  EXPECT_FLOAT_EQ(damper.wheel.GetMass(), 20.0f);
  EXPECT_FLOAT_EQ(damper.body.GetMass(), 200.0f);
}

// The two "Given" rows repeat Set0 and Tank with a length of 65. Only the last column may differ
// from the plain rows, which shows that the parameter touches nothing else.
INSTANTIATE_TEST_SUITE_P(
    Rows, DamperSetTest,
    ::testing::Values(
        SetCase{"Set0", &CDamper::SetParams0, 0.0f, -1000.0f, 40.0f, 110.0f, 60.0f, 25000.0f, 1000.0f, 50.0f},
        SetCase{"Set1", &CDamper::SetParams1, 0.0f, -1000.0f, 40.0f, 110.0f, 60.0f, 25000.0f, 2000.0f, 80.0f},
        SetCase{"Set2", &CDamper::SetParams2, 0.0f, -1500.0f, 60.0f, 120.0f, 95.0f, 25000.0f, 2000.0f, 80.0f},
        SetCase{"Set3", &CDamper::SetParams3, 0.0f, -1500.0f, 40.0f, 140.0f, 95.0f, 25000.0f, 2000.0f, 80.0f},
        SetCase{"Tank", &CDamper::SetParamsTank, 0.0f, -1500.0f, 30.0f, 130.0f, 60.0f, 12500.0f, 800.0f,
                30.0f},
        SetCase{"Set0Given", &CDamper::SetParams0, 65.0f, -1000.0f, 40.0f, 110.0f, 60.0f, 25000.0f, 1000.0f,
                65.0f},
        SetCase{"TankGiven", &CDamper::SetParamsTank, 65.0f, -1500.0f, 30.0f, 130.0f, 60.0f, 12500.0f, 800.0f,
                65.0f}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

TEST_F(DamperTest, AProbeThatMissesKeepsThePreviousGround) {
  FlatFloor();
  damper.PlaceAt({0.0f, 30.0f, 0.0f});
  // The floor geom is now at 25 and the probe below starts at 10, underneath it.
  floor->SetPos({0.0f, 25.0f, 0.0f});
  // From below the floor nothing is hit (its back face does not count).
  damper.SetGround(100.0f, true, 10.0f, nullptr);
  EXPECT_EQ(damper.wheel.GetFloor(), 0.0f);
  // A miss keeps the old ground height but clears the hit object. The effect record is looked up
  // through that object, so it is gone as well.
  EXPECT_EQ(damper.probe.hitObject, nullptr);
  EXPECT_EQ(damper.GetGroundMaterial(), nullptr);
  // Without probing the ground stays too.
  damper.SetGround(100.0f, false, 100.0f, nullptr);
  // A probe from 100 would have met the floor at 25. The ground still being 0 shows that the false
  // flag really suppressed it.
  EXPECT_EQ(damper.wheel.GetFloor(), 0.0f);
}

TEST_F(DamperTest, ACollisionTreeProbesFromTheDampersOwnPosition) {
  FlatFloor();
  damper.PlaceAt({0.0f, 30.0f, 0.0f});
  floor->SetPos({0.0f, 20.0f, 0.0f});
  // From below the floor the scene's query misses; the tree's starts at the body's rest height.
  EXPECT_EQ(damper.ProbeGround(-100.0f, nullptr), 0.0f);
  EXPECT_EQ(damper.ProbeGround(-100.0f, root), 20.0f);
  // With a tree given, the height argument of -100 is ignored and the ray starts at the body's 72,
  // reaching 2000 units down.
  EXPECT_EQ(damper.probe.start, (ZVec3{0.0f, 72.0f, 0.0f}));
  EXPECT_EQ(damper.probe.delta, (ZVec3{0.0f, -2000.0f, 0.0f}));
}

TEST_F(DamperTest, ADamperThatNeverFoundGroundFallsFreely) {
  AttachScene();
  damper.SetGround(0.0f, true, 100.0f, nullptr);
  // The value that stands for "no floor yet". It lies so low that the wheel cannot land on it.
  EXPECT_EQ(damper.wheel.GetFloor(), -1e38f);
  for (int i = 0; i < 100; ++i) {
    float before = damper.GetWheelHeight();
    damper.Step(0.005f);
    EXPECT_LT(damper.GetWheelHeight(), before);
    // A mass moves at most 1.5 in one step, however fast it would fall, so the drop is bounded
    // while it still has to go down each time.
    EXPECT_GE(damper.GetWheelHeight(), before - 1.5f);
  }
}

TEST_F(DamperTest, RisingGroundLiftsTheWheelWithHalfThePenetrationAsSpeed) {
  FlatFloor();
  damper.PlaceAt({0.0f, 30.0f, 0.0f});
  // The wheel stays at 0 while its floor rises to 10, so the next step finds it 10 deep.
  floor->SetPos({0.0f, 10.0f, 0.0f});
  damper.SetGround(0.0f, true, 500.0f, nullptr);
  ASSERT_EQ(damper.wheel.GetFloor(), 10.0f);
  damper.Step(0.005f);
  // The wheel is put exactly on the floor. Its previous position is set about 5 below that, and
  // this difference is the speed the next step carries on with.
  EXPECT_EQ(damper.GetWheelHeight(), 10.0f);
  // Half of the 10 it sank below, less what gravity took in the step.
  EXPECT_NEAR(damper.wheel.position - damper.wheel.previous, 5.0f, 0.2f);
}

TEST_F(DamperTest, KicksAndBodyMovesKeepWhatTheySay) {
  FlatFloor();
  damper.PlaceAt({0.0f, 30.0f, 0.0f});
  // A kick of 2 lifts the wheel by 20 and the body by 10 without touching their previous
  // positions, so the jump itself becomes upward speed.
  damper.Kick(2.0f);
  EXPECT_EQ(damper.GetWheelHeight(), 20.0f);
  EXPECT_EQ(damper.GetBodyHeight(), 82.0f);
  EXPECT_EQ(damper.wheel.previous, 0.0f);
  damper.SetBodyHeight(100.0f);
  EXPECT_EQ(damper.GetBodyHeight(), 100.0f);
  // The wheel moves along by the same 18 as the body (82 to 100), from 20 to 38. Both previous
  // positions shift too, which is why the speeds of 10 and 20 below are unchanged.
  EXPECT_EQ(damper.GetWheelHeight(), 38.0f);
  EXPECT_EQ(damper.body.position - damper.body.previous, 10.0f);
  EXPECT_EQ(damper.wheel.position - damper.wheel.previous, 20.0f);
  damper.Reset({5.0f, 200.0f, 6.0f});
  EXPECT_EQ(damper.GetBodyHeight(), 200.0f);
  // Reset uses the spring's unloaded rest length, so the wheel hangs 80 below the body at 200 and
  // not the 72 of a loaded damper. The known ground is kept.
  EXPECT_EQ(damper.GetWheelHeight(), 120.0f);
  EXPECT_EQ(damper.wheel.GetFloor(), 0.0f);
  EXPECT_EQ(damper.spring.rate, 0.0f);
}

TEST_F(DamperTest, TheGroundsEffectRecordComesFromItsMaterialIndex) {
  FlatFloor();
  damper.PlaceAt({0.0f, 30.0f, 0.0f});
  EXPECT_EQ(damper.GetGroundMaterial(), nullptr) << "an empty table";
  ZEffectTable& table = database->GetEffectTable();
  // Setting index 1 leaves the table too short for the floor's material 3, so the lookup must
  // check the range before it reads.
  table.Set(1, {"Grass_Dust", "Grass_Debris"});
  EXPECT_EQ(damper.GetGroundMaterial(), nullptr) << "index 3 lies past the table";
  table.Set(3, {"Sand_Dust", "Sand_Debris"});
  const ZEffectTemplate* ground = damper.GetGroundMaterial();
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->dustTemplate, "Sand_Dust");
  EXPECT_EQ(ground->debrisTemplate, "Sand_Debris");
  // Setting index 3 made room for index 2 as well, but a slot without a record still has to read
  // as none.
  EXPECT_EQ(table.Find(2), nullptr) << "never set";
}

TEST_F(DamperTest, DebugDrawingsGoToTheScenesDebugGeomAndLeaveWithTheDamper) {
  FlatFloor();
  auto* debug = static_cast<CountingDebugGeom*>(Add("DebugGeomIntern", "CountingDebugGeom"));
  // The scene finds its debug geom through this reference, so it must be set before the first
  // drawing.
  database->SetDebugGeomRef(Ref(debug));
  {
    // The inner scope ends the damper's life before the calls are compared, so the list includes
    // what its destructor removes.
    CDamper drawn;
    drawn.PlaceAt({0.0f, 30.0f, 0.0f});
    drawn.DrawDebug(7);
    drawn.DrawDebug(7);
  }
  // The line is removed and drawn again (handle 1, then 3), while the box is made once as handle 2
  // and then updated. The last two entries come from the destructor.
  EXPECT_EQ(debug->calls, (std::vector<std::string>{"line 7", "box 0 10", "remove line 1", "line 7",
                                                    "update box 2 0", "remove line 3", "remove box 2"}));
}

TEST_F(DamperTest, WithoutADebugGeomOneIsMadeAndNothingIsHeld) {
  FlatFloor();
  damper.PlaceAt({0.0f, 30.0f, 0.0f});
  damper.DrawDebug(7);
  ZGEOM* made = ZGEOM::GeomOf(database->GetDebugGeomRef());
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetShownName(), "DebugGeomIntern");
  // The new geom is hung under the scene's root and registered in the database, where a later
  // drawing can find it.
  EXPECT_EQ(made->GetParent(), root);
}

TEST_F(DamperTest, SaveLoadAndSaveGiveTheSameBytesWithTheProbesHitObject) {
  FlatFloor();
  damper.SetParams2(0.0f);
  damper.PlaceAt({50.0f, 30.0f, -80.0f});
  // Set to something other than the starting 1, so that a record without this field would be
  // noticed.
  damper.loadFactor = 3.0f;
  for (int i = 0; i < 10; ++i) damper.Step(0.005f);
  std::vector<u8> bytes = Saved(damper);
  CDamper loaded;
  ASSERT_TRUE(Load(loaded, bytes));
  // Comparing a second save with the first covers the recorded fields that are not checked by name
  // below.
  EXPECT_EQ(Saved(loaded), bytes);
  EXPECT_EQ(loaded.probe.hitObject, floor);
  EXPECT_EQ(loaded.gravity, -1500.0f);
  EXPECT_EQ(loaded.loadFactor, 3.0f);
  // The spring points at masses inside its own damper. After loading, these must be the new
  // damper's masses, since pointers to the old one would make the two share state.
  EXPECT_EQ(loaded.spring.first, &loaded.wheel);
  EXPECT_EQ(loaded.spring.second, &loaded.body);
  // Both go on alike.
  damper.Step(0.005f);
  loaded.Step(0.005f);
  // Exact equality is meant: the same state and the same step must give the same bits.
  EXPECT_EQ(loaded.GetBodyHeight(), damper.GetBodyHeight());
}

}  // namespace
